// zlib's calls for the core's writers (web/compat/zlib.h) in the WebAssembly
// build: the checksums here, deflate by pako, which tools/build_web.sh
// installs from npm and the link puts before the module's code (--extern-pre-js:
// `ravixPako`, on the page's threads too).
#include <emscripten/emscripten.h>

#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

// Deflates `source` into `out` (at most `capacity` bytes) as zlib's deflateInit2
// with these parameters, then its dictionary, then one deflate call with
// `flush`, would; the bytes written, or -1 when they do not fit or pako fails.
EM_JS(int, ravix_pako_deflate,
      (const Bytef* source, uInt size, const Bytef* dictionary, uInt dictionarySize, int level, int windowBits,
       int memLevel, int strategy, int flush, Bytef* out, uInt capacity),
      {
          // Addresses above 2 GiB arrive as negative numbers.
          source >>>= 0; size >>>= 0; dictionary >>>= 0; dictionarySize >>>= 0; out >>>= 0; capacity >>>= 0;
          var options = { level: level, windowBits: windowBits, memLevel: memLevel, strategy: strategy,
                          chunkSize: Math.max(capacity, 64) };
          if (dictionarySize) options.dictionary = HEAPU8.slice(dictionary, dictionary + dictionarySize);
          var d = new ravixPako.Deflate(options);
          if (d.err) return -1;
          var chunks = [];
          d.onData = function(chunk) { chunks.push(chunk.slice()); };
          d.push(HEAPU8.slice(source, source + size), flush);
          if (d.err) return -1;
          var total = 0;
          for (var i = 0; i < chunks.length; ++i) total += chunks[i].length;
          if (total > capacity) return -1;
          var at = out;
          for (var i = 0; i < chunks.length; ++i) {
              HEAPU8.set(chunks[i], at);
              at += chunks[i].length;
          }
          return total;
      });

namespace {

constexpr uLong kAdlerBase = 65521;

struct Parameters {
    int level, windowBits, memLevel, strategy;
    std::vector<Bytef> dictionary;
    bool used = false;
};

}  // namespace

extern "C" {

uLong crc32(uLong crc, const Bytef* buf, uInt len) {
    static const auto table = [] {
        std::vector<uLong> t(256);
        for (uLong i = 0; i < 256; ++i) {
            uLong c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320ul ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    if (!buf) return 0;
    crc = ~crc & 0xfffffffful;
    for (uInt i = 0; i < len; ++i) crc = table[(crc ^ buf[i]) & 0xff] ^ (crc >> 8);
    return ~crc & 0xfffffffful;
}

uLong adler32(uLong adler, const Bytef* buf, uInt len) {
    if (!buf) return 1;
    uLong a = adler & 0xffff, b = (adler >> 16) & 0xffff;
    for (uInt i = 0; i < len; ++i) {
        a = (a + buf[i]) % kAdlerBase;
        b = (b + a) % kAdlerBase;
    }
    return (b << 16) | a;
}

// The checksum of two pieces joined: every byte of the second adds the
// first piece's sum (less the initial 1) once more to the second sum.
uLong adler32_combine(uLong adler1, uLong adler2, z_off_t len2) {
    const unsigned long long a1 = adler1 & 0xffff, b1 = (adler1 >> 16) & 0xffff;
    const unsigned long long a2 = adler2 & 0xffff, b2 = (adler2 >> 16) & 0xffff;
    const unsigned long long n = static_cast<unsigned long long>(len2) % kAdlerBase;
    const unsigned long long a = (a1 + a2 + kAdlerBase - 1) % kAdlerBase;
    const unsigned long long b = (b1 + b2 + n * ((a1 + kAdlerBase - 1) % kAdlerBase)) % kAdlerBase;
    return static_cast<uLong>((b << 16) | a);
}

int deflateInit2(z_stream* strm, int level, int method, int windowBits, int memLevel, int strategy) {
    if (!strm || method != Z_DEFLATED) return Z_STREAM_ERROR;
    strm->state = new (std::nothrow) Parameters{level, windowBits, memLevel, strategy, {}};
    strm->total_in = strm->total_out = 0;
    return strm->state ? Z_OK : Z_MEM_ERROR;
}

int deflateSetDictionary(z_stream* strm, const Bytef* dictionary, uInt dictLength) {
    auto* p = strm ? static_cast<Parameters*>(strm->state) : nullptr;
    if (!p || p->used) return Z_STREAM_ERROR;
    p->dictionary.assign(dictionary, dictionary + dictLength);
    return Z_OK;
}

// More than zlib's own bound; the output does not depend on it.
uLong deflateBound(z_stream*, uLong sourceLen) { return sourceLen + (sourceLen >> 3) + (sourceLen >> 6) + 64; }
uLong compressBound(uLong sourceLen) { return deflateBound(nullptr, sourceLen); }

int deflate(z_stream* strm, int flush) {
    auto* p = strm ? static_cast<Parameters*>(strm->state) : nullptr;
    if (!p || p->used) return Z_STREAM_ERROR;
    p->used = true;
    const int n = ravix_pako_deflate(strm->next_in, strm->avail_in, p->dictionary.data(),
                                     static_cast<uInt>(p->dictionary.size()), p->level, p->windowBits, p->memLevel,
                                     p->strategy, flush, strm->next_out, strm->avail_out);
    if (n < 0) return Z_BUF_ERROR;
    strm->total_in += strm->avail_in;
    strm->next_in += strm->avail_in;
    strm->avail_in = 0;
    strm->total_out += static_cast<uLong>(n);
    strm->next_out += n;
    strm->avail_out -= static_cast<uInt>(n);
    return flush == Z_FINISH ? Z_STREAM_END : Z_OK;
}

int deflateEnd(z_stream* strm) {
    if (!strm) return Z_STREAM_ERROR;
    delete static_cast<Parameters*>(strm->state);
    strm->state = nullptr;
    return Z_OK;
}

// A zlib stream (header and Adler-32) at `level`, as zlib's compress2.
int compress2(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen, int level) {
    const int n = ravix_pako_deflate(source, static_cast<uInt>(sourceLen), nullptr, 0, level, 15, 8,
                                     Z_DEFAULT_STRATEGY, Z_FINISH, dest, static_cast<uInt>(*destLen));
    if (n < 0) return Z_BUF_ERROR;
    *destLen = static_cast<uLongf>(n);
    return Z_OK;
}

}  // extern "C"
