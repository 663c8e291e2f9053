// Light sprites, gradients and whole-screen layers. Sprites fade to exact black at their edges,
// because the scenes draw them additively or as darkening masks on square billboards.
#include "tex_recipes.h"

#include <algorithm>

namespace {
// Radius from the picture centre, 1 at the middle of each edge.
float centreRadius(float u, float v) {
    return 2.0f * std::hypot(u - 0.5f, v - 0.5f);
}
// 1 inside, falling smoothly to 0 before the inscribed circle's rim.
float edgeFade(float r) {
    return 1.0f - smoothstep(0.75f, 0.98f, r);
}
} // namespace

Image roundGlow(int size, Rgb colour, float softness) {
    return shade(size, size, [=](float u, float v) {
        float r = centreRadius(u, v);
        float core = std::exp(-r * r * 9.0f / softness);
        float halo = std::exp(-r * 3.2f / softness) * 0.35f;
        float k = (core + halo) * edgeFade(r);
        // The hot centre bleaches towards white.
        return mixRgb(colour * k, grey(k), core * 0.5f);
    });
}

Image crossSparkle(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            float x = std::fabs(u - 0.5f) * 2, y = std::fabs(v - 0.5f) * 2;
            float r = std::hypot(x, y);
            float rays = std::exp(-x * 60.0f) * std::exp(-y * 2.2f) +
                         std::exp(-y * 60.0f) * std::exp(-x * 2.2f);
            float diag = std::exp(-std::fabs(x - y) * 40.0f) * std::exp(-r * 5.0f) * 0.35f;
            float k = (rays + diag + std::exp(-r * r * 40.0f)) * edgeFade(r);
            return Rgb{0.85f, 0.95f, 1.0f} * k;
        },
        2);
}

Image starBurst(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            float x = u - 0.5f, y = v - 0.5f;
            float r = 2 * std::hypot(x, y);
            float a = (std::atan2(y, x) + kPi) / (2 * kPi); // 0..1 around the centre
            // Ray strength and length vary with the angle; tiling noise keeps the seam at a = 0
            // closed.
            float strength = std::pow(tileNoise(a * 96, 0.5f, 96, 71), 5.0f);
            float reach = 0.35f + 0.6f * tileNoise(a * 24, 3.5f, 24, 72);
            float rays = strength * std::exp(-r / (0.25f * reach)) * 2.5f;
            float fine = std::pow(tileNoise(a * 400, 0.5f, 400, 73), 12.0f) * std::exp(-r * 4.0f);
            float core = std::exp(-r * r * 60.0f) + 0.3f * std::exp(-r * 6.0f);
            float k = (rays + fine + core) * edgeFade(r);
            return Rgb{1.0f, 0.92f, 0.8f} * k;
        },
        2);
}

Image flowerGlow(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            float x = u - 0.5f, y = v - 0.5f;
            float r = 2 * std::hypot(x, y);
            float a = std::atan2(y, x);
            float petal = 0.55f + 0.45f * std::pow(std::fabs(std::cos(3.0f * a)), 2.0f);
            float lobes = std::exp(-std::pow(r / (0.62f * petal), 2.0f) * 3.0f);
            float core = std::exp(-r * r * 50.0f);
            float k = (0.6f * lobes + core) * edgeFade(r);
            return mixRgb(Rgb{1.0f, 0.55f, 0.7f} * k, grey(k), core);
        },
        2);
}

Image softEllipse(int size, float aspect) {
    return shade(size, size, [=](float u, float v) {
        float x = (u - 0.5f) * 2, y = (v - 0.5f) * 2 * aspect;
        float r = std::hypot(x, y);
        return grey(1.0f - smoothstep(0.25f, 0.95f, r));
    });
}

Image softSquare(int size) {
    return shade(size, size, [](float u, float v) {
        float d = std::max(std::fabs(u - 0.5f), std::fabs(v - 0.5f)) * 2;
        float n = tileFbm(u, v, 8, 3, 88) - 0.5f;
        return grey(1.0f - smoothstep(0.62f, 0.96f, d + 0.06f * n));
    });
}

// Beams: s runs across the beam, t from its origin (bottom row) to its head (top row).
Image beamGradient(int size) {
    return shade(size, size, [](float u, float v) {
        float across = std::fabs(u - 0.5f) * 2;
        float along = 1.0f - v; // 0 at the origin, 1 at the head
        float core = std::exp(-across * across * 40.0f);
        float glow = std::exp(-across * 4.0f) * 0.35f * (1 - smoothstep(0.8f, 1.0f, across));
        float ramp = 0.25f + 0.75f * std::pow(along, 1.5f);
        float tip = std::exp(-std::pow((1 - along) * 14.0f, 2.0f));
        Rgb cool{0.45f, 0.7f, 1.0f}, hot{1.0f, 0.95f, 0.85f};
        return mixRgb(cool, hot, core) * ((core + glow) * ramp + tip * core);
    });
}

// Tubes read s across and t along; the music-box strings the other way round. A bright ridge at
// mid-s over a vertical colour ramp reads well both ways.
Image tubeGradient(int size) {
    return shade(size, size, [](float u, float v) {
        float across = std::fabs(u - 0.5f) * 2;
        float ridge = std::exp(-across * across * 6.0f);
        float rim = std::exp(-std::pow((across - 0.8f) * 8.0f, 2.0f)) * 0.3f;
        Rgb low{0.1f, 0.35f, 0.9f}, high{0.7f, 1.0f, 0.95f};
        return mixRgb(low, high, 1.0f - v) * (ridge + rim);
    });
}

Image strandLine(int size) {
    return shade(size, size, [](float u, float v) {
        float across = std::fabs(u - 0.5f) * 2;
        float line = std::exp(-across * across * 30.0f) + 0.25f * std::exp(-across * 3.0f);
        float flicker = 0.8f + 0.2f * tileNoise(0.5f, v * 16, 16, 91); // seamless along the tube
        return Rgb{0.8f, 0.95f, 1.0f} * (line * flicker * (1 - smoothstep(0.85f, 1.0f, across)));
    });
}

Image projectedLines(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            // Two families of thin lines with whole periods across the tile, so it repeats cleanly.
            float a = std::fabs(std::sin(kPi * (24 * u + 8 * v)));
            float b = std::fabs(std::sin(kPi * (6 * u - 30 * v)));
            float lines = std::pow(1 - a, 6.0f) + 0.6f * std::pow(1 - b, 10.0f);
            float patches = 0.6f + 0.8f * tileFbm(u, v, 4, 3, 93);
            return Rgb{0.75f, 0.9f, 1.0f} * std::min(1.0f, lines * patches);
        },
        2);
}

Image streakStrips(int size, bool vertical) {
    return shade(
        size, size,
        [=](float u, float v) {
            float along = vertical ? v : u, across = vertical ? u : v;
            float k = 0;
            for (int i = 0; i < 7; ++i) {
                float centre = 0.2f + 0.6f * hashUnit(i, 0, 0, 95);
                float width = 0.01f + 0.04f * hashUnit(i, 1, 0, 95);
                float bright = 0.3f + 0.7f * hashUnit(i, 2, 0, 95);
                float start = 0.05f + 0.3f * hashUnit(i, 3, 0, 95);
                float end = 0.65f + 0.3f * hashUnit(i, 4, 0, 95);
                float band = std::exp(-std::pow((across - centre) / width, 2.0f));
                float span = smoothstep(start, start + 0.15f, along) *
                             (1 - smoothstep(end - 0.15f, end, along));
                k += bright * band * span;
            }
            return grey(std::min(1.0f, k));
        },
        2);
}

Image borderVignette(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            float x = std::fabs(u - 0.5f) * 2, y = std::fabs(v - 0.5f) * 2;
            // Rounded-rectangle distance from the edge of the inner frame.
            float qx = std::max(x - 0.8f, 0.0f), qy = std::max(y - 0.74f, 0.0f);
            float d = std::hypot(qx, qy);
            float vignette = 1.0f - smoothstep(0.0f, 0.2f, d);
            float soft = 1.0f - 0.25f * std::pow(std::hypot(x, y) / 1.414f, 3.0f);
            float line = 1.0f - 0.35f * std::exp(-std::pow((d - 0.06f) * 90.0f, 2.0f));
            return grey(vignette * soft * line);
        },
        2);
}

Image ringPlanes(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            float x = u - 0.5f, y = v - 0.5f;
            float r = 2 * std::hypot(x, y);
            float a = std::atan2(y, x);
            float rings = 0.5f + 0.5f * std::cos(r * 38.0f + 2.0f * std::sin(a * 3.0f));
            float arcs = smoothstep(0.3f, 0.9f, std::sin(a * 5.0f + r * 6.0f));
            float cloud = tileFbm(u, v, 4, 5, 97);
            float k = (0.45f * rings * arcs + 0.55f * cloud * cloud) * edgeFade(r * 0.95f);
            return Rgb{0.75f, 0.8f, 1.0f} * k;
        },
        2);
}

Image lightLeakOverlay(int size) {
    Rng rng(99);
    struct Leak {
        float x, y, r;
        Rgb c;
    };
    std::vector<Leak> leaks;
    for (int i = 0; i < 5; ++i) {
        leaks.push_back(
            {rng.range(-0.1f, 1.1f), rng.range(-0.1f, 1.1f), rng.range(0.2f, 0.5f),
             Rgb{rng.range(0.8f, 1.0f), rng.range(0.35f, 0.7f), rng.range(0.1f, 0.3f)}});
    }
    return shade(size, size, [&](float u, float v) {
        Rgb c{0.05f, 0.03f, 0.04f};
        for (const Leak& l : leaks) {
            float d = std::hypot(u - l.x, v - l.y) / l.r;
            c = c + l.c * (0.7f * std::exp(-d * d));
        }
        // Vertical scratches, as on a worn print.
        float scratch = std::pow(tileNoise(u * 180, v * 2, 180, 100), 30.0f);
        float dust = std::pow(tileNoise(u * 90, v * 90, 90, 101), 24.0f);
        return c + grey(0.6f * scratch + 0.5f * dust);
    });
}

// Additive grain drawn tiled three times across the screen: mostly black, with fine specks, a
// few dust flecks and hairs. Everything wraps so the tile has no seams.
Image filmGrain(int size) {
    Gray g(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float n = hashUnit(x, y, 0, 103);
            g.at(x, y) = 0.35f * std::pow(n, 9.0f);
        }
    }
    Rng rng(104);
    auto plot = [&](float px, float py, float value, float radius) {
        int r = int(std::ceil(radius * 2));
        for (int j = -r; j <= r; ++j) {
            for (int i = -r; i <= r; ++i) {
                int x = ((int(std::floor(px)) + i) % size + size) % size;
                int y = ((int(std::floor(py)) + j) % size + size) % size;
                float d =
                    std::hypot(float(i) + std::floor(px) - px, float(j) + std::floor(py) - py);
                g.at(x, y) = std::max(g.at(x, y), value * std::exp(-d * d / (radius * radius)));
            }
        }
    };
    for (int i = 0; i < 40; ++i) { // dust flecks
        plot(rng.range(0, size), rng.range(0, size), rng.range(0.3f, 0.9f), rng.range(0.6f, 1.8f));
    }
    for (int h = 0; h < 4; ++h) { // hairs: wandering curves
        float x = rng.range(0, size), y = rng.range(0, size), a = rng.range(0, 2 * kPi);
        int steps = int(rng.range(40, 120));
        float bright = rng.range(0.4f, 0.8f);
        for (int s = 0; s < steps * 2; ++s) {
            a += rng.range(-0.12f, 0.12f);
            x += 0.5f * std::cos(a);
            y += 0.5f * std::sin(a);
            plot(x, y, bright, 0.55f);
        }
    }
    return fromGray(g, Rgb{0.95f, 1.0f, 1.0f});
}
