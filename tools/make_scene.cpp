// Writes a photograph-like 320 x 200 grey picture (raw bytes) for the filter
// gallery: sky with clouds and sun, mountains, a house, a tree, a lake and a
// meadow, with soft and sharp edges, smooth and rough texture and a little
// sensor noise.
// Usage: make_scene OUTPUT [WIDTH HEIGHT]
// With a size the same scene is drawn over that many pixels (the noise at
// the finer pixels) and written as a binary PGM: a large photograph for the
// workbench's screenshots and timings.
// Only + - * / and square roots on doubles, and integer hashing: the bytes
// are the same on every machine and with every maths library.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int W = 320, H = 200;

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x27d4eb2du ^ y * 0x165667b1u ^ seed * 0x9e3779b9u;
    h ^= h >> 15;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    return h ^ (h >> 16);
}

double Unit(std::uint32_t x, std::uint32_t y, std::uint32_t seed) { return (Hash(x, y, seed) >> 8) / 16777216.0; }

double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise on a lattice of `cell` pixels, 0..1.
double Noise(double x, double y, double cell, std::uint32_t seed) {
    const double fx = x / cell, fy = y / cell;
    const auto ix = static_cast<std::uint32_t>(static_cast<int>(fx) + 1000);
    const auto iy = static_cast<std::uint32_t>(static_cast<int>(fy) + 1000);
    const double tx = Smooth(fx - static_cast<int>(fx)), ty = Smooth(fy - static_cast<int>(fy));
    const double a = Unit(ix, iy, seed), b = Unit(ix + 1, iy, seed);
    const double c = Unit(ix, iy + 1, seed), d = Unit(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Several octaves, -0.5..0.5 roughly.
double Fractal(double x, double y, double cell, int octaves, std::uint32_t seed) {
    double sum = 0, amplitude = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * Noise(x, y, cell, seed + static_cast<std::uint32_t>(o));
        norm += amplitude;
        amplitude *= 0.5;
        cell *= 0.5;
    }
    return sum / norm - 0.5;
}

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Height of the mountain ridge (row of its top) at column x.
double Ridge(double x) { return 78 - 38 * Fractal(x, 0, 90, 4, 7) - 12 * Noise(x, 3, 23, 8); }

double Sky(double x, double y) {
    double v = 150 + 70 * y / 100;  // brighter towards the horizon
    const double cloud = Clamp01((Fractal(x, y * 2.2, 70, 5, 1) + 0.02) * 5);
    v += (232 - v) * cloud * Clamp01(1 - y / 95);
    const double dx = x - 248, dy = y - 32, d2 = dx * dx + dy * dy;
    if (d2 < 13 * 13) return 252;
    return v + 60 / (1 + d2 / 250);  // the sun's glow
}

double Mountains(double x, double y, double top) {
    const double depth = y - top;
    double v = 118 + 30 * Fractal(x, y, 18, 4, 11) - depth * 0.5;
    // Snow on the peaks, its lower edge ragged.
    const double snow = Clamp01((64 + 8 * Fractal(x, y, 12, 3, 12) - y) / 4);
    return v + (228 + 20 * Fractal(x, y, 6, 2, 13) - v) * snow;
}

double Meadow(double x, double y) {
    const double fromHorizon = (y - 112) / 88;
    double v = 112 - 40 * fromHorizon + 26 * Fractal(x, y, 40, 3, 21);
    v += (18 + 30 * fromHorizon) * (Unit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 22) - 0.5);
    return v;
}

// The lake mirrors the sky and the mountains, darker and rippled.
double Lake(double x, double y) {
    const double ripple = 3 * (Noise(x, y * 6, 9, 31) - 0.5);
    // Row 140, the far shore, shows the foot of the mountains; the near shore the sky.
    const double mirror = 112 - (y - 140) * 2.5 + ripple * 2;
    const double top = Ridge(x);
    const double seen = mirror < top ? Sky(x, mirror) : Mountains(x, mirror, top);
    return 0.8 * seen + 8 + 14 * (Noise(x * 0.5, y * 8, 5, 32) - 0.5);
}

bool InLake(double x, double y) {
    const double dx = (x - 238) / 78, dy = (y - 158) / 20;
    return y >= 140 && dx * dx + dy * dy < 1;
}

double House(double x, double y, bool& hit) {
    hit = true;
    // Roof: a triangle over the wall, shingled.
    if (y >= 100 && y < 122 && std::abs(x - 72) < (y - 100) * 1.7 + 2) {
        return 62 + ((static_cast<int>(y) / 3) % 2) * 10 + 8 * Fractal(x, y, 4, 2, 41);
    }
    if (x >= 40 && x < 104 && y >= 122 && y < 160) {
        if (x >= 64 && x < 78 && y >= 136) return 48;                      // door
        if ((x >= 46 && x < 58) || (x >= 86 && x < 98)) {
            if (y >= 128 && y < 142) return (x == 51 || x == 52 || x == 91 || x == 92 || y == 134) ? 205 : 34;  // windows
        }
        return 196 + 10 * Fractal(x, y, 8, 3, 42) - (x > 96 ? 28 : 0);  // wall, its right side in shade
    }
    hit = false;
    return 0;
}

double Tree(double x, double y, bool& hit) {
    hit = true;
    if (x >= 152 && x < 160 && y >= 118 && y < 168) return 52 + 12 * Fractal(x, y, 3, 2, 51);  // trunk
    const double dx = x - 156, dy = (y - 104) * 1.15;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double edge = 30 + 9 * Fractal(x, y, 10, 3, 52);
    if (r < edge) {
        const double light = Clamp01(0.5 - (dx + dy) / 70);  // lit from the upper left
        return 38 + 55 * light + 40 * Fractal(x, y, 5, 3, 53);
    }
    hit = false;
    return 0;
}

std::uint8_t Level(double v) {
    const double r = std::nearbyint(v);
    return static_cast<std::uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

std::vector<std::uint8_t> Scene(int width = W, int height = H) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(width) * height);
    const double sx = static_cast<double>(W) / width, sy = static_cast<double>(H) / height;
    for (int yi = 0; yi < height; ++yi)
        for (int xi = 0; xi < width; ++xi) {
            const double x = xi * sx, y = yi * sy;
            double v;
            bool hit = false;
            const double top = Ridge(x);
            if (const double t = Tree(x, y, hit); hit) v = t;
            else if (const double h = House(x, y, hit); hit) v = h;
            else if (y < top) v = Sky(x, y);
            else if (y < 112) v = Mountains(x, y, top);
            else if (InLake(x, y)) v = Lake(x, y);
            else v = Meadow(x, y);
            // Lens fall-off towards the corners and a little sensor noise.
            const double cx = (x - 160) / 160, cy = (y - 100) / 100;
            v *= 1 - 0.18 * (cx * cx + cy * cy) / 2;
            v += 4 * (Unit(static_cast<std::uint32_t>(xi), static_cast<std::uint32_t>(yi), 99) - 0.5);
            p[static_cast<std::size_t>(yi) * width + xi] = Level(v);
        }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: make_scene OUTPUT [WIDTH HEIGHT]\n");
        return 2;
    }
    const int width = argc == 4 ? std::atoi(argv[2]) : W, height = argc == 4 ? std::atoi(argv[3]) : H;
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        std::fprintf(stderr, "make_scene: size out of range\n");
        return 2;
    }
    const std::vector<std::uint8_t> p = Scene(width, height);
    std::FILE* f = std::fopen(argv[1], "wb");
    bool ok = f != nullptr;
    if (ok && argc == 4) ok = std::fprintf(f, "P5\n%d %d\n255\n", width, height) > 0;
    if (ok) ok = std::fwrite(p.data(), 1, p.size(), f) == p.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "make_scene: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
