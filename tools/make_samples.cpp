// Writes the grey palette and the sample pictures the project ships.
// Usage: make_samples OUTDIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each picture is W * H = 64000 bytes, row by row, with no header.
constexpr int W = 320, H = 200;

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and its result counts because buffered bytes may only
    // reach the disk then.
    return std::fclose(f) == 0 && ok;
}

// The range is tested before rounding, so the cast gets 0 to 255: 254.6 becomes 255 and -3 becomes
// 0.
std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

// A small deterministic generator, so the samples never change.
struct Lcg {
    std::uint32_t s;
    // Unsigned overflow wraps modulo 2^32, which the generator relies on.
    std::uint32_t Next() { return s = s * 1664525u + 1013904223u; }
    // Drops the low 8 bits, the least random ones in such a generator; the other 24 give a value
    // from 0 up to but not including 1.
    double Unit() { return (Next() >> 8) / double(1 << 24); }
};

std::vector<std::uint8_t> Gradient() {
    std::vector<std::uint8_t> p(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) p[y * W + x] = Clamp(x * 255.0 / (W - 1) * 0.7 + y * 255.0 / (H - 1) * 0.3);
    return p;
}

std::vector<std::uint8_t> Shapes() {
    std::vector<std::uint8_t> p(W * H, 40);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t& v = p[y * W + x];
            if (x >= 30 && x < 130 && y >= 30 && y < 110) v = 220;                      // rectangle
            double dx = x - 220, dy = y - 80;
            if (dx * dx + dy * dy < 55 * 55) v = 160;                                     // disc
            // The apex is at (100, 130) and each row down adds 1.2 to the half-width; row 184
            // reaches 64.8, so x runs from 36 to 164.
            if (y >= 130 && y < 185 && std::abs(x - 100) <= (y - 130) * 1.2) v = 250;     // triangle
            if (x >= 200 && x < 300 && y >= 150 && y < 180) v = 90;                       // bar
        }
    return p;
}

std::vector<std::uint8_t> Texture() {
    std::vector<std::uint8_t> p(W * H);
    Lcg rng{12345};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double base = 128 + 60 * std::sin(x * 0.11) * std::cos(y * 0.07);
            // Centred on zero: up to 20 either way in the left half and 60 in the right. One
            // number is drawn per pixel in row order, so another loop order would change the
            // picture.
            double noise = (rng.Unit() - 0.5) * (x < W / 2 ? 40 : 120);
            p[y * W + x] = Clamp(base + noise);
        }
    return p;
}

std::vector<std::uint8_t> Lines() {
    std::vector<std::uint8_t> p(W * H, 230);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t& v = p[y * W + x];
            if (x % 16 == 0 || y % 20 == 0) v = 20;                 // grid of one-pixel lines
            // Later tests overwrite earlier ones, so the diagonal cuts through the grid. In row 1
            // it covers x = 1 and 2, both within 0.8 of 1.6.
            if (std::abs(x - 1.6 * y) < 0.8) v = 0;                 // a thin diagonal
            // Halving x makes the stripes two pixels wide: 204 and 205 are set, 206 and 207 keep
            // what was drawn before.
            if (x > 200 && (x / 2) % 2 == 0 && y > 120) v = 100;    // fine vertical stripes
        }
    return p;
}

std::vector<std::uint8_t> Portrait() {
    // Soft blobs over a vignette: a picture with smooth and sharp parts.
    std::vector<std::uint8_t> p(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double cx = x - 160.0, cy = y - 100.0;
            // The vertical distance counts double, so the shading is elliptical: 200 at the
            // centre, 17.6 at the top left corner before the blobs are added.
            double v = 200 - 0.004 * (cx * cx + 2 * cy * cy);
            v += 50 * std::exp(-((x - 100) * (x - 100) + (y - 70) * (y - 70)) / 600.0);
            v -= 70 * std::exp(-((x - 230) * (x - 230) + (y - 120) * (y - 120)) / 900.0);
            // Integer division yields 40-pixel tiles; darkening every other one right of x = 260
            // adds the hard edges.
            if (((x / 40) + (y / 40)) % 2 == 0 && x > 260) v -= 60;
            p[y * W + x] = Clamp(v);
        }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    std::vector<std::uint8_t> pal(768);
    // Scales 0..255 to palette levels 0..63, so four neighbouring entries share one level: 200 to
    // 203 all give 50.
    for (int i = 0; i < 256; ++i) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = static_cast<std::uint8_t>(i >> 2);
    struct Item { const char* name; std::vector<std::uint8_t> bytes; };
    Item items[] = {
        {"GRAY2.PAL", pal},       {"GRADIENT.VGA", Gradient()}, {"SHAPES.VGA", Shapes()},
        {"TEXTURE.VGA", Texture()}, {"LINES.VGA", Lines()},       {"PORTRAIT.VGA", Portrait()},
    };
    // Stops at the first failure and leaves the files already written. OUTDIR must exist, since
    // nothing here creates it.
    for (const Item& it : items)
        if (!WriteFile(dir + "/" + it.name, it.bytes)) {
            std::fprintf(stderr, "make_samples: cannot write %s/%s\n", dir.c_str(), it.name);
            return 1;
        }
    return 0;
}
