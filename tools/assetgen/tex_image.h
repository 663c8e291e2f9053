// Float images and the small drawing kit the texture recipes are written with.
//
// Coordinates: u grows to the right, v grows downwards, both 0..1 across the picture (row 0 is
// the top of the picture, as it is stored in the JPEG file).
#pragma once

#include "pack_asset.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    float r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator-(Rgb a, Rgb b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Rgb operator*(Rgb a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
inline Rgb operator*(Rgb a, Rgb b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
inline Rgb grey(float v) {
    return {v, v, v};
}
inline Rgb mixRgb(Rgb a, Rgb b, float t) {
    return a + (b - a) * t;
}

struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> px;
    Image() = default;
    Image(int w, int h) : width(w), height(h), px(size_t(w) * h) {}
    Rgb& at(int x, int y) { return px[size_t(y) * width + x]; }
    const Rgb& at(int x, int y) const { return px[size_t(y) * width + x]; }
};

// A single-channel image (masks, heights, glyph coverage).
struct Gray {
    int width = 0, height = 0;
    std::vector<float> v;
    Gray() = default;
    Gray(int w, int h) : width(w), height(h), v(size_t(w) * h) {}
    float& at(int x, int y) { return v[size_t(y) * width + x]; }
    float at(int x, int y) const { return v[size_t(y) * width + x]; }
    // Bilinear sample with wrap-around (u, v in picture units 0..1).
    float sampleWrap(float u, float vv) const;
};

inline float clamp01(float x) {
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}
inline float smoothstep(float a, float b, float x) {
    float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
inline float lerpf(float a, float b, float t) {
    return a + (b - a) * t;
}
constexpr float kPi = 3.14159265358979f;

// Fills every pixel from a function of (u, v) at the pixel centre; with ss > 1, averages an
// ss x ss grid of samples per pixel for clean edges.
Image shade(int w, int h, const std::function<Rgb(float u, float v)>& f, int ss = 1);
Gray shadeGray(int w, int h, const std::function<float(float u, float v)>& f, int ss = 1);

Image fromGray(const Gray& g, Rgb tint = {1, 1, 1});
Gray toGray(const Image& img); // green channel, as the alpha loaders read it

// Encodes a picture as a baseline JFIF colour JPEG (libjpeg, 4:2:0).
Bytes encodeJpeg(const Image& img, int quality = 90);

// ---- noise -------------------------------------------------------------------------------------
uint32_t hash32(uint32_t x);
uint32_t hash3(int32_t x, int32_t y, int32_t z, uint32_t seed);
inline float hashUnit(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    return float(hash3(x, y, z, seed) >> 8) * (1.0f / 16777216.0f);
}
// Smooth value noise in 0..1 that repeats every `period` lattice cells in x and y.
float tileNoise(float x, float y, int period, uint32_t seed);
// Fractal sum of tileNoise over `octaves`, starting at `period` cells across the tile; 0..1.
float tileFbm(float u, float v, int period, int octaves, uint32_t seed, float gain = 0.5f);
// Non-tiling 3D value noise and its fractal sum, 0..1.
float noise3(float x, float y, float z, uint32_t seed);
float fbm3(float x, float y, float z, int octaves, uint32_t seed, float gain = 0.5f);
// Distance to the nearest and second-nearest feature point of a tiling cell grid (u, v in 0..1).
void tileCells(float u, float v, int period, uint32_t seed, float& d1, float& d2);

// A small deterministic generator for layout draws inside recipes.
struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(hash32(seed) | 1u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float unit() { return float(next() >> 8) * (1.0f / 16777216.0f); }
    float range(float a, float b) { return a + (b - a) * unit(); }
};

// ---- shapes ------------------------------------------------------------------------------------
struct Vec2 {
    float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float k) {
    return {a.x * k, a.y * k};
}
inline float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float length(Vec2 a) {
    return std::sqrt(dot(a, a));
}

// Distance from p to the segment ab.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b);
// Signed distance to a closed polygon (negative inside).
float polygonDistance(Vec2 p, const std::vector<Vec2>& poly);
// Points along a quadratic Bezier curve.
std::vector<Vec2> bezier(Vec2 a, Vec2 c, Vec2 b, int n);

// Paints text typeset with a DejaVu font, centred at (cu, cv) in picture
// units, `size` pixels per em. Returns the width of the text in pixels.
int drawText(Image& img, const std::string& text, float cu, float cv, int size, Rgb colour,
             bool bold = true, float tracking = 0.0f);
// The same text as a coverage mask the size of the picture.
Gray textMask(int w, int h, const std::string& text, float cu, float cv, int size, bool bold = true,
              float tracking = 0.0f);

// Separable box blur with wrap-around (applied `passes` times, approximating a Gaussian).
void blurWrap(Gray& g, int radius, int passes = 3);
