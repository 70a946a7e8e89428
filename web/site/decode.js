(() => {
// A classic script (the worker loads it with importScripts, beside the
// emscripten module, which is not an ES module).
// Pictures the core does not read in the browser, turned into grey levels
// by the desktop's rules: PNG and GIF by our own decoders here (the
// browser's DecompressionStream inflates), TIFF through UTIF's decoder (npm),
// JPEG and WebP through the browser's decoder, then the same luma.
const luma = (r, g, b) => Math.floor((299 * r + 587 * g + 114 * b + 500) / 1000);
const scale16 = (v) => Math.floor((v * 255 + 32767) / 65535);

class Refusal extends Error {}

function crc32(bytes, start, end) {
  let c = 0xffffffff;
  for (let i = start; i < end; ++i) {
    c ^= bytes[i];
    for (let k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xffffffff) >>> 0;
}

async function inflate(data) {
  const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream("deflate"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// EXIF orientation (1..8) of a TIFF-structured block, 1 when it has none.
function exifOrientation(b) {
  let o = 0;
  if (b.length >= 6 && String.fromCharCode(...b.subarray(0, 4)) === "Exif") o = 6;
  if (b.length < o + 8) return 1;
  const le = b[o] === 0x49;
  const u16 = (p) => (le ? b[p] | (b[p + 1] << 8) : (b[p] << 8) | b[p + 1]);
  const u32 = (p) => (le ? (b[p] | (b[p + 1] << 8) | (b[p + 2] << 16)) + b[p + 3] * 16777216
                         : b[p] * 16777216 + ((b[p + 1] << 16) | (b[p + 2] << 8) | b[p + 3]));
  const ifd = o + u32(o + 4);
  if (ifd + 2 > b.length) return 1;
  const n = u16(ifd);
  for (let i = 0; i < n; ++i) {
    const e = ifd + 2 + 12 * i;
    if (e + 12 > b.length) break;
    if (u16(e) === 0x0112 && u16(e + 2) === 3 && u32(e + 4) === 1) return u16(e + 8);
  }
  return 1;
}

function orient(levels, w, h, o) {
  if (o < 2 || o > 8) return { levels, width: w, height: h };
  const swap = o >= 5, ow = swap ? h : w, oh = swap ? w : h;
  const out = new Uint8Array(ow * oh);
  for (let y = 0; y < oh; ++y)
    for (let x = 0; x < ow; ++x) {
      let sx = x, sy = y;
      switch (o) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        case 8: sx = w - 1 - y; sy = x; break;
      }
      out[y * ow + x] = levels[sy * w + sx];
    }
  return { levels: out, width: ow, height: oh };
}

async function decodePng(bytes) {
  const damaged = () => new Refusal("the PNG data is damaged or cut short");
  if (bytes.length < 8 || bytes[0] !== 0x89 || bytes[1] !== 0x50) throw new Refusal("the content is not a PNG picture");
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let pos = 8, ihdr = null, palette = null, exif = null;
  const idat = [];
  for (;;) {
    if (pos + 12 > bytes.length) throw damaged();
    const n = dv.getUint32(pos), type = String.fromCharCode(...bytes.subarray(pos + 4, pos + 8));
    if (pos + 12 + n > bytes.length) throw damaged();
    const critical = (bytes[pos + 4] & 0x20) === 0;
    if ((critical || type === "eXIf") && crc32(bytes, pos + 4, pos + 8 + n) !== dv.getUint32(pos + 8 + n)) throw damaged();
    const body = bytes.subarray(pos + 8, pos + 8 + n);
    if (type === "IHDR") ihdr = { w: dv.getUint32(pos + 8), h: dv.getUint32(pos + 12), depth: body[8], colour: body[9], interlace: body[12] };
    else if (type === "PLTE") palette = body;
    else if (type === "IDAT") idat.push(body);
    else if (type === "eXIf") exif = body;
    else if (type === "IEND") break;
    pos += 12 + n;
  }
  if (!ihdr || idat.length === 0) throw damaged();
  const { w, h, depth, colour, interlace } = ihdr;
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colour];
  if (!channels || (colour === 3 && !palette)) throw damaged();
  let raw;
  try { raw = await inflate(new Uint8Array(await new Blob(idat).arrayBuffer())); } catch { throw damaged(); }
  const out = new Uint8Array(w * h);
  const bitsPerPixel = channels * depth, bpp = Math.max(1, bitsPerPixel >> 3);
  let at = 0;
  const passes = interlace ? [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]] : [[0, 0, 1, 1]];
  for (const [x0, y0, dx, dy] of passes) {
    const cols = Math.ceil((w - x0) / dx), rows = Math.ceil((h - y0) / dy);
    if (cols <= 0 || rows <= 0) continue;
    const stride = Math.ceil(cols * bitsPerPixel / 8);
    let prev = new Uint8Array(stride);
    for (let r = 0; r < rows; ++r) {
      if (at + 1 + stride > raw.length) throw damaged();
      const f = raw[at], line = raw.slice(at + 1, at + 1 + stride);
      at += 1 + stride;
      for (let i = 0; i < stride; ++i) {
        const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
        if (f === 1) line[i] += a;
        else if (f === 2) line[i] += b;
        else if (f === 3) line[i] += (a + b) >> 1;
        else if (f === 4) {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          line[i] += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        } else if (f !== 0) throw damaged();
      }
      prev = line;
      const y = y0 + r * dy;
      for (let k = 0; k < cols; ++k) {
        let v;
        if (depth < 8) {
          const bit = k * depth, s = (line[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
          if (colour === 3) { if (3 * s + 2 >= palette.length) v = 0; else v = luma(palette[3 * s], palette[3 * s + 1], palette[3 * s + 2]); }
          else v = s * (255 / ((1 << depth) - 1));
        } else if (depth === 8) {
          const p = k * channels;
          if (colour === 3) { const s = line[p]; v = 3 * s + 2 < palette.length ? luma(palette[3 * s], palette[3 * s + 1], palette[3 * s + 2]) : 0; }
          else v = channels < 3 ? line[p] : luma(line[p], line[p + 1], line[p + 2]);
        } else {
          const p = 2 * k * channels, s = (j) => scale16((line[p + 2 * j] << 8) | line[p + 2 * j + 1]);
          v = channels < 3 ? s(0) : luma(s(0), s(1), s(2));
        }
        out[y * w + x0 + k * dx] = v;
      }
    }
  }
  return orient(out, w, h, exif ? exifOrientation(exif) : 1);
}

function decodeGif(b) {
  const damaged = (what = "the GIF data is damaged or cut short") => new Refusal(what);
  if (b.length < 13 || String.fromCharCode(...b.subarray(0, 3)) !== "GIF") throw new Refusal("the content is not a GIF picture");
  const u16 = (p) => b[p] | (b[p + 1] << 8);
  const w = u16(6), h = u16(8), flags = b[10], bgIndex = b[11];
  let pos = 13, global = null;
  if (flags & 0x80) { const n = 3 << ((flags & 7) + 1); global = b.subarray(pos, pos + n); pos += n; }
  for (;;) {
    if (pos >= b.length) throw damaged();
    const t = b[pos];
    if (t === 0x3b) throw new Refusal("the GIF holds no picture");
    if (t === 0x2c) break;
    if (t !== 0x21) throw damaged();
    pos += 2;
    while (pos < b.length && b[pos]) pos += b[pos] + 1;
    ++pos;
  }
  if (pos + 10 > b.length) throw damaged("the GIF data is damaged or cut short");
  const left = u16(pos + 1), top = u16(pos + 3), fw = u16(pos + 5), fh = u16(pos + 7), ff = b[pos + 9];
  pos += 10;
  if (fw <= 0 || fh <= 0 || left + fw > w || top + fh > h)
    throw new Refusal(`the GIF's first frame (${fw} x ${fh} at ${left}, ${top}) does not fit its screen of ${w} x ${h}`);
  let table = global;
  if (ff & 0x80) { const n = 3 << ((ff & 7) + 1); table = b.subarray(pos, pos + n); pos += n; }
  if (!table) throw new Refusal("the GIF's first frame has no colour table");
  const count = Math.min(table.length / 3, 256);
  const grey = new Uint8Array(256);
  for (let i = 0; i < count; ++i) grey[i] = luma(table[3 * i], table[3 * i + 1], table[3 * i + 2]);
  const out = new Uint8Array(w * h);
  if (fw !== w || fh !== h) {
    const bg = global && bgIndex < Math.min(global.length / 3, 256) ? luma(global[3 * bgIndex], global[3 * bgIndex + 1], global[3 * bgIndex + 2]) : 0;
    out.fill(bg);
  }
  // LZW over the data sub-blocks.
  const minSize = b[pos++];
  const data = [];
  while (pos < b.length && b[pos]) { data.push(b.subarray(pos + 1, pos + 1 + b[pos])); pos += b[pos] + 1; }
  const stream = new Uint8Array(data.reduce((n, d) => n + d.length, 0));
  data.reduce((at, d) => (stream.set(d, at), at + d.length), 0);
  const indices = new Uint8Array(fw * fh);
  const clear = 1 << minSize, end = clear + 1;
  const prefix = new Int32Array(4096), suffix = new Uint8Array(4096), first = new Uint8Array(4096);
  for (let i = 0; i < clear; ++i) { prefix[i] = -1; suffix[i] = i; first[i] = i; }
  let size = minSize + 1, next = end + 1, old = -1, bits = 0, acc = 0, n = 0, sp = 0;
  const stack = new Uint8Array(4097);
  for (let i = 0; i < stream.length && n < indices.length; ++i) {
    acc |= stream[i] << bits; bits += 8;
    while (bits >= size && n < indices.length) {
      const code = acc & ((1 << size) - 1);
      acc >>= size; bits -= size;
      if (code === clear) { size = minSize + 1; next = end + 1; old = -1; continue; }
      if (code === end) { i = stream.length; break; }
      let c = code;
      if (old === -1) { if (c >= clear) throw damaged(); indices[n++] = c; old = c; continue; }
      if (c > next || (c === next && next >= 4096)) throw damaged();
      if (c === next) { stack[sp++] = first[old]; c = old; }
      while (c >= clear) { stack[sp++] = suffix[c]; c = prefix[c]; }
      stack[sp++] = c;
      if (next < 4096) { prefix[next] = old; suffix[next] = c; first[next] = first[old]; ++next; if (next === 1 << size && size < 12) ++size; }
      while (sp > 0 && n < indices.length) indices[n++] = stack[--sp];
      sp = 0;
      old = code;
    }
  }
  if (n < indices.length) throw damaged("the GIF data is damaged or ends before all its pixels");
  const rowsInOrder = [];
  if (ff & 0x40) for (const [s, d] of [[0, 8], [4, 8], [2, 4], [1, 2]]) for (let y = s; y < fh; y += d) rowsInOrder.push(y);
  else for (let y = 0; y < fh; ++y) rowsInOrder.push(y);
  rowsInOrder.forEach((y, r) => {
    for (let x = 0; x < fw; ++x) {
      const v = indices[r * fw + x];
      if (v >= count) throw new Refusal("a GIF pixel's colour index lies outside its colour table");
      out[(top + y) * w + left + x] = grey[v];
    }
  });
  return { levels: out, width: w, height: h };
}

// TIFF: UTIF (npm) finds the strips or tiles and decompresses them; the
// samples become grey by the desktop's rules (docs/formats.md): MinIsWhite
// inverted, a palette's 16-bit map scaled as any 16-bit sample (a map all
// below 256 taken as 8-bit levels), RGB and CMYK inks through the luma, alpha
// ignored, the orientation tag applied. The horizontal predictor is undone
// here, per tile row, for every sample size. JPEG strips and tiles go to the
// browser's JPEG decoder (libjpeg-turbo, as on the desktop), not UTIF's.
// None, CCITT G3 and G4, LZW, JPEG, deflate (both codes), PackBits.
const TIFF_COMPRESSIONS = new Set([1, 3, 4, 5, 7, 8, 32773, 32946]);

// A JPEG-compressed TIFF's 8-bit samples (1 or 3 a pixel): each strip or
// tile (tw x th) is its JPEGTables and its own data joined into one JPEG.
async function tiffJpegSamples(bytes, img, width, height, spp, tw, th, offsets, counts, damaged) {
  const tables = img.t347 && img.t347.length > 4 ? Uint8Array.from(img.t347) : null;
  const samples = new Uint8Array(width * height * spp), across = Math.ceil(width / tw);
  for (let i = 0; i < offsets.length; ++i) {
    let stream = bytes.subarray(offsets[i], offsets[i] + counts[i]);
    if (tables) {
      const head = tables[tables.length - 2] === 0xff && tables[tables.length - 1] === 0xd9 ? tables.subarray(0, -2) : tables;
      stream = new Uint8Array(await new Blob([head, stream[0] === 0xff && stream[1] === 0xd8 ? stream.subarray(2) : stream]).arrayBuffer());
    }
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([stream], { type: "image/jpeg" }), { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    } catch { throw damaged(); }
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height), ctx = canvas.getContext("2d", { colorSpace: "srgb" });
    ctx.drawImage(bitmap, 0, 0);
    const rgba = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const x0 = (i % across) * tw, y0 = Math.floor(i / across) * th;
    for (let y = 0; y < bitmap.height && y0 + y < height; ++y)
      for (let x = 0; x < bitmap.width && x0 + x < width; ++x)
        for (let s = 0; s < spp; ++s) samples[((y0 + y) * width + x0 + x) * spp + s] = rgba[4 * (y * bitmap.width + x) + s];
  }
  return samples;
}

async function decodeTiff(bytes) {
  if (!self.UTIF) importScripts("pako_inflate.min.js", "UTIF.js");
  const damaged = () => new Refusal("the TIFF data is damaged or of a kind not supported");
  const notHere = (what) => new Refusal(what + " is not read in the browser; ravix-cli run can turn it into a PGM");
  if (bytes.length < 8) throw damaged();
  const le = bytes[0] === 0x49;
  const version = le ? bytes[2] | (bytes[3] << 8) : (bytes[2] << 8) | bytes[3];
  if (version === 43) throw notHere("a BigTIFF file");
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
  let img;
  try { img = self.UTIF.decode(buffer)[0]; } catch { throw damaged(); }
  if (!img || !img.t256 || !img.t257) throw damaged();
  const tag = (n, d) => (img["t" + n] && img["t" + n].length ? img["t" + n][0] : d);
  const width = tag(256), height = tag(257), spp = tag(277, 1), bps = tag(258, 1), format = tag(339, 1);
  const photometric = tag(262, 1), compression = tag(259, 1), planar = tag(284, 1), predictor = tag(317, 1);
  if (photometric === 8 || photometric === 9 || photometric === 10)
    throw new Refusal("its colours are CIE L*a*b* values, which have no fixed grey scale; L*a*b* TIFF pictures are not read");
  if (format === 3)
    throw new Refusal(`its samples are ${bps}-bit floating-point numbers, which have no fixed grey scale; only integer samples are read`);
  if (format === 5 || format === 6)
    throw new Refusal("its samples are complex numbers, which have no fixed grey scale; only integer samples are read");
  if (format === 2 && [8, 16, 32].includes(bps))
    throw new Refusal(`its samples are signed ${bps}-bit numbers; only unsigned integer samples are read`);
  const grey = photometric <= 1 || photometric === 3, cmyk = photometric === 5;
  const most = grey ? 2 : cmyk ? 5 : 4;
  if (spp < 1 || spp > most)
    throw new Refusal(`its pixels have ${spp} samples each; ` + (grey ? "a grey picture has at most 2 (grey and alpha)"
      : cmyk ? "a CMYK picture has at most 5 (CMYK and alpha)" : "an RGB picture has at most 4 (RGB and alpha)"));
  if (![0, 1, 2, 3, 5, 6].includes(photometric)) throw damaged();
  if (photometric === 6 && compression !== 7) throw notHere("a YCbCr TIFF not compressed as JPEG");
  if (!TIFF_COMPRESSIONS.has(compression)) throw notHere(`a TIFF compressed by scheme ${compression}`);
  if (![1, 2, 4, 8, 16, 32].includes(bps) || (bps < 8 && (spp > 1 || !grey))) throw notHere(`a TIFF of ${bps}-bit samples`);
  if (compression === 32946) img.t259 = [8];  // the old code of deflate
  const tiled = !!img.t322;
  const offsetsTag = tiled ? "t324" : "t273", countsTag = tiled ? "t325" : "t279";
  if (!img[offsetsTag] || !img[countsTag]) throw damaged();
  delete img.t317;  // undone below, where tiles restart it

  // The samples in order, widened: bytes below 8 bits and at 8, else 16 or 32 bits.
  const n = width * height;
  const Samples = bps <= 8 ? Uint8Array : bps === 16 ? Uint16Array : Uint32Array;
  let samples = new Samples(n * spp);
  const separate = planar === 2 && spp > 1;
  const planes = separate ? spp : 1, perPlane = img[offsetsTag].length / planes, planeSpp = separate ? 1 : spp;
  if (compression === 7) {
    if (bps !== 8 || (spp !== 1 && spp !== 3) || separate || ![1, 2, 6].includes(photometric))
      throw notHere("a JPEG-compressed TIFF other than grey or RGB");
    samples = await tiffJpegSamples(bytes, img, width, height, spp, tiled ? tag(322) : width,
                                    tiled ? tag(323) : Math.min(tag(278, height), height), img[offsetsTag], img[countsTag], damaged);
  }
  for (let p = 0; p < (compression === 7 ? 0 : planes); ++p) {
    const part = separate ? Object.assign({}, img, { t277: [1], t258: [bps], t284: [1],
      [offsetsTag]: img[offsetsTag].slice(p * perPlane, (p + 1) * perPlane),
      [countsTag]: img[countsTag].slice(p * perPlane, (p + 1) * perPlane) }) : img;
    try { self.UTIF.decodeImage(buffer, part, [part]); } catch { throw damaged(); }
    const d = part.data, rowBytes = Math.ceil(width * planeSpp * bps / 8);
    if (!d || d.length < rowBytes * height) throw damaged();
    // UTIF leaves 16-bit samples little-endian, 32-bit ones as the file has them.
    const dv = new DataView(d.buffer, d.byteOffset, d.byteLength);
    for (let y = 0; y < height; ++y) {
      const row = y * rowBytes;
      for (let i = 0; i < width * planeSpp; ++i) {
        let v;
        if (bps < 8) v = (d[row + ((i * bps) >> 3)] >> (8 - bps - ((i * bps) & 7))) & ((1 << bps) - 1);
        else if (bps === 8) v = d[row + i];
        else if (bps === 16) v = dv.getUint16(row + 2 * i, true);
        else v = dv.getUint32(row + 4 * i, le);
        samples[separate ? (y * width + i) * spp + p : y * width * spp + i] = v;
      }
    }
  }
  // libtiff undoes the predictor for LZW and deflate only.
  const predicted = compression === 5 || compression === 8 || compression === 32946;
  if (predicted && predictor === 2 && bps >= 8) {
    const tw = tiled ? tag(322) : width;
    for (let y = 0; y < height; ++y)
      for (let x0 = 0; x0 < width; x0 += tw)
        for (let x = x0 + 1; x < Math.min(width, x0 + tw); ++x)
          for (let s = 0; s < spp; ++s) {
            const at = (y * width + x) * spp + s;
            samples[at] = samples[at] + samples[at - spp];  // the typed array wraps
          }
  } else if (predicted && predictor !== 1 && predictor !== 2) throw notHere(`a TIFF with predictor ${predictor}`);

  const max = 2 ** bps - 1;
  const level = bps === 8 ? (v) => v : (v) => Math.floor((v * 255 + Math.floor(max / 2)) / max);
  const out = new Uint8Array(n);
  if (photometric === 3) {
    const map = img.t320;
    if (!map || map.length < 3 << bps) throw damaged();
    const eight = map.every((v) => v < 256);
    const entry = (v) => (eight ? v : scale16(v));
    const k = 1 << bps;
    const greyOf = new Uint8Array(k);
    for (let i = 0; i < k; ++i) greyOf[i] = luma(entry(map[i]), entry(map[k + i]), entry(map[2 * k + i]));
    for (let i = 0; i < n; ++i) out[i] = greyOf[samples[i * spp]];
  } else if (cmyk && spp >= 4) {
    const light = (ink, black) => level(max - Math.min(max, ink + black));
    for (let i = 0; i < n; ++i) {
      const p = i * spp, k = samples[p + 3];
      out[i] = luma(light(samples[p], k), light(samples[p + 1], k), light(samples[p + 2], k));
    }
  } else if (spp >= 3) {
    for (let i = 0; i < n; ++i) out[i] = luma(level(samples[i * spp]), level(samples[i * spp + 1]), level(samples[i * spp + 2]));
  } else {
    const white = photometric === 0;
    for (let i = 0; i < n; ++i) out[i] = level(white ? max - samples[i * spp] : samples[i * spp]);
  }
  return orient(out, width, height, tag(274, 1));
}

// JPEG, WebP and whatever else the browser reads: its own decoder, without
// colour management, then the luma of each pixel (alpha ignored).
async function decodeByBrowser(bytes) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]), { colorSpaceConversion: "none", premultiplyAlpha: "none", imageOrientation: "from-image" });
  } catch {
    throw new Refusal("the browser cannot read this picture");
  }
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const ctx = canvas.getContext("2d", { colorSpace: "srgb" });
  ctx.drawImage(bitmap, 0, 0);
  const rgba = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
  const out = new Uint8Array(bitmap.width * bitmap.height);
  for (let i = 0; i < out.length; ++i) out[i] = luma(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
  return { levels: out, width: bitmap.width, height: bitmap.height };
}

self.RavixDecode = { crc32, luma, orient, decodePng, decodeGif, decodeTiff, decodeByBrowser, Refusal };
})();
