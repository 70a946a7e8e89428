// The part of zlib's interface the core's PNG and TIFF writers call
// (core/files/png_writer.cpp), for the WebAssembly build, where no zlib can
// be linked: the checksums are computed here, the compression is the npm
// package pako's deflate (web/zlib_pako.cpp), which gives Debian's zlib's
// bytes for the same level, window, memory level, strategy, dictionary and
// flush (the web tests compare the files). A stream is deflated by one call
// with all its input, as those writers make it.
#pragma once

typedef unsigned char Bytef;
typedef unsigned int uInt;
typedef unsigned long uLong;
typedef uLong uLongf;
typedef long z_off_t;

#define Z_NO_FLUSH 0
#define Z_SYNC_FLUSH 2
#define Z_FINISH 4
#define Z_OK 0
#define Z_STREAM_END 1
#define Z_STREAM_ERROR (-2)
#define Z_MEM_ERROR (-4)
#define Z_BUF_ERROR (-5)
#define Z_DEFAULT_STRATEGY 0
#define Z_FILTERED 1
#define Z_DEFLATED 8

struct z_stream {
    Bytef* next_in;
    uInt avail_in;
    uLong total_in;
    Bytef* next_out;
    uInt avail_out;
    uLong total_out;
    void* state;  // the parameters and dictionary until the call
};

extern "C" {
uLong crc32(uLong crc, const Bytef* buf, uInt len);
uLong adler32(uLong adler, const Bytef* buf, uInt len);
uLong adler32_combine(uLong adler1, uLong adler2, z_off_t len2);
int deflateInit2(z_stream* strm, int level, int method, int windowBits, int memLevel, int strategy);
int deflateSetDictionary(z_stream* strm, const Bytef* dictionary, uInt dictLength);
uLong deflateBound(z_stream* strm, uLong sourceLen);
int deflate(z_stream* strm, int flush);
int deflateEnd(z_stream* strm);
uLong compressBound(uLong sourceLen);
int compress2(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen, int level);
}
