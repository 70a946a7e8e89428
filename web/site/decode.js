(() => {
// A classic script (the worker loads it with importScripts, beside the
// emscripten module, which is not an ES module).
// Pictures the core does not read in the browser, turned into grey levels
// by the desktop's rules: PNG and GIF by our own decoders here (the
// browser's DecompressionStream inflates), JPEG and WebP through the
// browser's decoder, then the same luma.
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

self.RavixDecode = { crc32, luma, orient, decodePng, decodeGif, decodeByBrowser, Refusal };
})();
