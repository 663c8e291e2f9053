// Figures: birds, leaves, the rose, barbed wire, shark shapes, the polaroid and photographs.
#include "tex_recipes.h"

#include <algorithm>

namespace {
// Coverage of a stroke along a polyline whose half width tapers from w0 to w1.
float taperedStroke(Vec2 p, const std::vector<Vec2>& line, float w0, float w1, float aa) {
    float best = 0;
    for (size_t i = 1; i < line.size(); ++i) {
        float t = float(i - 1) / float(line.size() - 1);
        float w = lerpf(w0, w1, t);
        float d = segmentDistance(p, line[i - 1], line[i]);
        best = std::max(best, 1.0f - smoothstep(w - aa, w + aa, d));
    }
    return best;
}
} // namespace

// Birds are drawn as darkening sprites: white where the bird is, black around it. The eight
// frames are one wing beat; frame k has the wings at phase 2*pi*k/8.
Image birdFrame(int size, int frame) {
    const float phase = 2 * kPi * float(frame) / 8.0f;
    const float lift = std::sin(phase);        // +1: wings up
    const float bend = std::sin(phase + 0.9f); // the wrist leads the tip
    std::vector<Vec2> wings[2];
    for (int side = 0; side < 2; ++side) {
        float s = side == 0 ? -1.0f : 1.0f;
        Vec2 shoulder{0.5f + s * 0.03f, 0.5f};
        Vec2 wrist{0.5f + s * 0.2f, 0.5f - 0.1f * bend - 0.02f};
        Vec2 tip{0.5f + s * (0.42f - 0.06f * std::fabs(lift)), 0.5f - 0.3f * lift};
        std::vector<Vec2> inner =
            bezier(shoulder, Vec2{0.5f + s * 0.12f, 0.5f - 0.12f * bend}, wrist, 8);
        std::vector<Vec2> outer =
            bezier(wrist, Vec2{0.5f + s * 0.32f, wrist.y - 0.1f * lift}, tip, 8);
        wings[side] = inner;
        wings[side].insert(wings[side].end(), outer.begin() + 1, outer.end());
    }
    const float aa = 0.6f / size;
    return shade(
        size, size,
        [&](float u, float v) {
            Vec2 p{u, v};
            float body = 1.0f - smoothstep(1.0f - 8 * aa, 1.0f,
                                           std::hypot((u - 0.5f) / 0.045f, (v - 0.52f) / 0.08f));
            float head =
                1.0f - smoothstep(0.028f - aa, 0.028f + aa, std::hypot(u - 0.5f, v - 0.43f));
            float tail =
                1.0f -
                smoothstep(
                    -aa, aa,
                    polygonDistance(
                        p, {{0.47f, 0.58f}, {0.53f, 0.58f}, {0.55f, 0.66f}, {0.45f, 0.66f}}));
            float wing = std::max(taperedStroke(p, wings[0], 0.035f, 0.006f, aa),
                                  taperedStroke(p, wings[1], 0.035f, 0.006f, aa));
            return grey(std::max(std::max(body, head), std::max(tail, wing)));
        },
        2);
}

namespace {
// Leaf outline: a pointed oval along the vertical axis, stalk at the bottom.
float leafShape(float u, float v, float aa) {
    float y = (0.92f - v) / 0.8f; // 0 at the base, 1 at the tip
    float half = 0.32f * std::pow(std::sin(kPi * clamp01(y)), 0.8f) * (1.0f - 0.25f * y);
    float dx = std::fabs(u - 0.5f - 0.04f * std::sin(kPi * y));
    float blade = (y > 0 && y < 1) ? 1.0f - smoothstep(half - aa, half + aa, dx) : 0.0f;
    float stalk =
        (v > 0.9f && v < 0.99f) ? 1.0f - smoothstep(0.008f, 0.014f, std::fabs(u - 0.5f)) : 0.0f;
    return std::max(blade, stalk);
}
} // namespace

Image leafColour(int size) {
    return shade(
        size, size,
        [=](float u, float v) {
            float y = (0.92f - v) / 0.8f;
            float mid = 0.5f + 0.04f * std::sin(kPi * y);
            float midrib = std::exp(-std::pow((u - mid) * 120.0f, 2.0f));
            // Side veins run up and out from the midrib.
            float side = std::fabs(u - mid);
            float veins =
                std::pow(0.5f + 0.5f * std::cos(2 * kPi * (y * 9.0f - side * 6.0f)), 16.0f);
            float tex = tileFbm(u, v, 16, 3, 400);
            Rgb base =
                mixRgb(Rgb{0.35f, 0.55f, 0.15f}, Rgb{0.7f, 0.8f, 0.3f}, 0.5f * y + 0.3f * tex);
            Rgb c = mixRgb(base, Rgb{0.85f, 0.9f, 0.6f}, std::max(midrib, 0.4f * veins));
            return c * (0.35f + 0.65f * leafShape(u, v, 1.5f / size));
        },
        2);
}

Image leafAlpha(int size) {
    return shade(
        size, size, [=](float u, float v) { return grey(leafShape(u, v, 1.0f / size)); }, 2);
}

// A rose seen from above: rings of petals, each ring turned and smaller than the last, painted
// from the outside in; petal edges darker and rolled.
Image rose(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            float x = (u - 0.5f) * 2, y = (v - 0.5f) * 2;
            float r = std::hypot(x, y), a = std::atan2(y, x);
            Rgb c;
            float alphaTotal = 0;
            for (int ring = 0; ring < 7; ++ring) {
                float radius = 0.88f * std::pow(0.74f, float(ring));
                int petals = ring < 2 ? 5 : (ring < 4 ? 4 : 3);
                float turn = ring * 0.9f;
                float lobe = std::fabs(std::cos((a + turn) * petals * 0.5f));
                float outline = radius * (0.72f + 0.28f * std::pow(lobe, 0.5f));
                float inside = 1.0f - smoothstep(outline - 0.012f, outline + 0.004f, r);
                if (inside <= 0) {
                    continue;
                }
                float edge = smoothstep(outline * 0.6f, outline, r);
                float fold = 0.5f + 0.5f * std::cos((a + turn) * petals);
                Rgb petal = mixRgb(Rgb{0.55f, 0.03f, 0.08f}, Rgb{0.9f, 0.2f, 0.25f},
                                   0.6f * fold * (1 - edge));
                petal = petal * (0.45f + 0.55f * (1.0f - edge * 0.7f));
                petal = petal + Rgb{0.25f, 0.05f, 0.05f} *
                                    std::exp(-std::pow((r - outline + 0.01f) * 60.0f, 2.0f));
                c = mixRgb(c, petal * (1.0f - 0.06f * ring), inside);
                alphaTotal = std::max(alphaTotal, inside);
            }
            float centre = std::exp(-r * r * 300.0f);
            return c * (1.0f - 0.6f * centre) + Rgb{0.2f, 0.0f, 0.02f} * centre * alphaTotal;
        },
        2);
}

namespace {
// Two strands twisted round each other along the axis, with a barb every half period. `along`
// and `across` are in picture units; the pattern repeats every 1.0 of `along`.
void wireSample(float along, float across, float& cover, float& shadeOut) {
    cover = 0;
    shadeOut = 0;
    for (int s = 0; s < 2; ++s) {
        float phase = 2 * kPi * (2.0f * along) + s * kPi;
        float centre = 0.5f + 0.11f * std::sin(phase);
        float front = std::cos(phase); // > 0: this strand passes in front
        float d = std::fabs(across - centre);
        float c = 1.0f - smoothstep(0.035f, 0.048f, d);
        float lit = 0.55f + 0.45f * std::cos(d / 0.048f * kPi * 0.5f) + 0.15f * front;
        if (c > 0 && (cover == 0 || front > 0)) {
            cover = std::max(cover, c);
            shadeOut = lit;
        }
    }
    for (int b = 0; b < 2; ++b) {
        float pos = 0.25f + 0.5f * b;
        for (int arm = -1; arm <= 1; arm += 2) {
            // A short spike crossing the wire at an angle.
            Vec2 p{across, along};
            Vec2 a{0.5f - 0.26f, pos - 0.07f * arm}, e{0.5f + 0.26f, pos + 0.07f * arm};
            float d = std::min(segmentDistance(p, a, e),
                               std::min(segmentDistance({across, along - 1}, a, e),
                                        segmentDistance({across, along + 1}, a, e)));
            float c = 1.0f - smoothstep(0.016f, 0.026f, d);
            if (c > cover * 0.5f && c > 0) {
                cover = std::max(cover, c);
                shadeOut = std::max(shadeOut, 0.5f + 0.5f * (1.0f - d / 0.026f));
            }
        }
    }
}
} // namespace

// For tubes: across the wire runs along s (picture x), the wire along t (picture y), tiling.
Image barbedWire(int width, int height, bool alpha) {
    return shade(
        width, height,
        [=](float u, float v) {
            float cover, lit;
            wireSample(v, u, cover, lit);
            if (alpha) {
                return grey(cover);
            }
            Rgb steel = mixRgb(Rgb{0.2f, 0.2f, 0.22f}, Rgb{0.85f, 0.85f, 0.9f}, clamp01(lit));
            return steel * cover;
        },
        2);
}

// For the ribbon the wire runs along the picture's x axis; colour and alpha in one file.
Image barbedRibbon(int width, int height) {
    return shade(
        width, height,
        [=](float u, float v) {
            float cover, lit;
            wireSample(u * 2.0f, v, cover, lit); // two twists across the width, still tiling
            return grey(cover * (0.55f + 0.45f * clamp01(lit)));
        },
        2);
}

// Darkening sprites, white where the shape is: a dorsal fin standing on the bottom edge and the
// soft shadow of a shark seen from above (head at the top).
Image sharkFin(int size) {
    std::vector<Vec2> fin;
    for (Vec2 p : bezier({0.22f, 0.98f}, {0.36f, 0.55f}, {0.62f, 0.12f}, 16)) {
        fin.push_back(p);
    }
    for (Vec2 p : bezier({0.62f, 0.12f}, {0.58f, 0.6f}, {0.82f, 0.98f}, 16)) {
        fin.push_back(p);
    }
    return shade(
        size, size,
        [&](float u, float v) {
            float d = polygonDistance({u, v}, fin);
            return grey(1.0f - smoothstep(-1.0f / size, 1.0f / size, d));
        },
        2);
}

Image sharkShadow(int size) {
    std::vector<Vec2> outline;
    for (int i = 0; i <= 40; ++i) { // spindle body, head up
        float t = float(i) / 40.0f, y = 0.1f + 0.62f * t;
        outline.push_back(
            {0.5f + 0.028f + 0.08f * std::pow(std::sin(kPi * std::pow(t, 0.7f)), 0.9f), y});
    }
    outline.push_back({0.66f, 0.86f}); // tail fluke
    outline.push_back({0.5f, 0.79f});
    outline.push_back({0.34f, 0.86f});
    for (int i = 40; i >= 0; --i) {
        float t = float(i) / 40.0f, y = 0.1f + 0.62f * t;
        outline.push_back(
            {0.5f - 0.028f - 0.08f * std::pow(std::sin(kPi * std::pow(t, 0.7f)), 0.9f), y});
    }
    std::vector<Vec2> fins = {{0.42f, 0.36f}, {0.2f, 0.52f}, {0.44f, 0.46f},
                              {0.56f, 0.46f}, {0.8f, 0.52f}, {0.58f, 0.36f}};
    Gray g = shadeGray(size, size, [&](float u, float v) {
        bool in = polygonDistance({u, v}, outline) < 0 || polygonDistance({u, v}, fins) < 0;
        return in ? 0.85f : 0.0f;
    });
    blurWrap(g, std::max(1, size / 64), 3);
    return fromGray(g);
}

Image polaroidFrame(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            // Paper with a square window; the wide margin at the bottom.
            bool window = u > 0.08f && u < 0.92f && v > 0.07f && v < 0.79f;
            float paper = 0.9f + 0.06f * (tileFbm(u, v, 32, 2, 420) - 0.5f) - 0.05f * v;
            if (window) {
                float inner =
                    std::min(std::min(u - 0.08f, 0.92f - u), std::min(v - 0.07f, 0.79f - v));
                float shadowK = 1.0f - smoothstep(0.0f, 0.02f, inner);
                return mixRgb(Rgb{0.06f, 0.06f, 0.07f}, Rgb{0.02f, 0.02f, 0.02f}, shadowK);
            }
            return Rgb{0.97f, 0.95f, 0.9f} * paper;
        },
        2);
}

// Small landscapes: sky, sun or moon, layered hills, sometimes water with a reflection, trees,
// then the print's tint and vignette. Each index has its own palette and layout.
Image photograph(int size, int index) {
    Rng rng(500u + uint32_t(index) * 7919u);
    const Rgb skies[5][2] = {
        {{0.95f, 0.6f, 0.35f}, {0.25f, 0.3f, 0.6f}},  // dusk
        {{0.75f, 0.85f, 0.95f}, {0.3f, 0.5f, 0.85f}}, // noon
        {{1.0f, 0.8f, 0.6f}, {0.55f, 0.6f, 0.8f}},    // morning
        {{0.15f, 0.15f, 0.3f}, {0.02f, 0.03f, 0.1f}}, // night
        {{0.85f, 0.8f, 0.7f}, {0.55f, 0.55f, 0.6f}},  // overcast
    };
    const int mood = index % 5;
    const Rgb horizonSky = skies[mood][0], topSky = skies[mood][1];
    const float horizon = rng.range(0.45f, 0.7f);
    const bool water = rng.unit() < 0.5f;
    const Vec2 sun{rng.range(0.2f, 0.8f), rng.range(0.12f, horizon - 0.15f)};
    const float sunSize = rng.range(0.04f, 0.08f);
    struct Hill {
        float base, height;
        int period;
        Rgb colour;
    };
    std::vector<Hill> hills;
    const int layers = 2 + int(rng.unit() * 2.5f);
    for (int l = 0; l < layers; ++l) {
        float depth = float(l) / layers;
        Rgb far = mixRgb(horizonSky, Rgb{0.2f, 0.25f, 0.3f}, 0.5f);
        Rgb nearC =
            mood == 3 ? Rgb{0.03f, 0.04f, 0.06f}
                      : Rgb{rng.range(0.1f, 0.25f), rng.range(0.2f, 0.35f), rng.range(0.08f, 0.2f)};
        hills.push_back({horizon - 0.02f + 0.05f * depth,
                         rng.range(0.08f, 0.25f) * (1.0f - 0.4f * depth), 2 + int(rng.unit() * 4),
                         mixRgb(far, nearC, 0.3f + 0.7f * depth)});
    }
    std::vector<Vec2> trees;
    const int treeCount = water ? 0 : int(rng.unit() * 6);
    for (int t = 0; t < treeCount; ++t) {
        trees.push_back({rng.range(0.05f, 0.95f), rng.range(horizon + 0.1f, 0.95f)});
    }
    const uint32_t seed = 510u + uint32_t(index);

    auto scene = [&](float u, float v) -> Rgb {
        float skyT = clamp01(v / horizon);
        Rgb c = mixRgb(topSky, horizonSky, std::pow(skyT, 1.5f));
        float cloud = tileFbm(u * 0.5f, v, 4, 5, seed);
        c = mixRgb(c, mixRgb(horizonSky, grey(1), 0.5f),
                   0.5f * smoothstep(0.55f, 0.75f, cloud) * (1 - skyT));
        float ds = std::hypot(u - sun.x, v - sun.y);
        Rgb sunColour = mood == 3 ? Rgb{0.9f, 0.9f, 0.85f} : Rgb{1.0f, 0.95f, 0.8f};
        c = mixRgb(c, sunColour, 1.0f - smoothstep(sunSize * 0.9f, sunSize, ds));
        c = c + sunColour * (0.25f * std::exp(-ds * 8.0f));
        if (mood == 3) { // stars
            c = c +
                grey(std::pow(hashUnit(int(u * size), int(v * size), 0, seed), 80.0f) * (1 - skyT));
        }
        for (const Hill& h : hills) {
            float ridge = h.base - h.height * tileFbm(u, 0.37f, h.period, 4, seed + h.period);
            if (v > ridge) {
                float shadeK = 0.85f + 0.15f * tileFbm(u, v, 16, 3, seed + 3);
                c = h.colour * shadeK;
            }
        }
        for (Vec2 t : trees) {
            float hgt = 0.12f + 0.1f * (t.y - horizon);
            float dy = t.y - v;
            if (dy > 0 && dy < hgt &&
                std::fabs(u - t.x) < 0.05f * (1 - dy / hgt) * (1 + 0.3f * std::sin(dy * 80))) {
                c = Rgb{0.05f, 0.1f, 0.05f};
            }
            if (dy < 0 && dy > -0.02f && std::fabs(u - t.x) < 0.006f) {
                c = Rgb{0.15f, 0.1f, 0.05f};
            }
        }
        return c;
    };
    return shade(
        size, size,
        [&](float u, float v) {
            Rgb c;
            if (water && v > horizon + 0.02f) {
                // Mirror the land and sky, broken by ripples, darker and bluer.
                float ripple = 0.01f * std::sin(v * 300.0f + 6.0f * tileFbm(u, v, 8, 2, seed + 5));
                float mv = 2 * (horizon + 0.02f) - v;
                c = scene(u + ripple, std::max(0.0f, mv)) * 0.7f + Rgb{0.0f, 0.03f, 0.06f};
            } else {
                c = scene(u, v);
            }
            float vig = 1.0f - 0.45f * std::pow(std::hypot(u - 0.5f, v - 0.5f) * 1.4f, 2.5f);
            Rgb tint{1.0f, 0.95f, 0.85f};
            float grain = 0.04f * (hashUnit(int(u * size * 2), int(v * size * 2), 1, seed) - 0.5f);
            return c * tint * vig + grey(grain);
        },
        2);
}
