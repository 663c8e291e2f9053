// Clouds, water, caustics, skies and surface materials.
#include "tex_recipes.h"

#include <algorithm>

namespace {
float centreRadius(float u, float v) {
    return 2.0f * std::hypot(u - 0.5f, v - 0.5f);
}

// A cloud puff in a unit square: billowy density that thins out towards the rim.
float puffDensity(float u, float v, uint32_t seed) {
    float warp = tileFbm(u, v, 3, 3, seed + 7) - 0.5f;
    float r = centreRadius(u + 0.15f * warp, v + 0.1f * warp);
    float body = 1.0f - smoothstep(0.2f, 0.95f, r);
    float billows = tileFbm(u, v, 4, 5, seed, 0.55f);
    return clamp01((billows * 1.6f - 0.35f) * body * 1.8f);
}
} // namespace

// Four puffs in the quadrants (the scene shows one quarter per sprite). The colour is a lit
// grey, lighter on top; the alpha twin holds the density.
Image cloudAtlas(int size, bool alpha) {
    return shade(size, size, [=](float u, float v) {
        int q = (u >= 0.5f ? 1 : 0) + (v >= 0.5f ? 2 : 0);
        float lu = (u - (q & 1) * 0.5f) * 2, lv = (v - (q >> 1) * 0.5f) * 2;
        float d = puffDensity(lu, lv, 200u + q * 13u);
        if (alpha) {
            return grey(d);
        }
        float light = 0.75f + 0.25f * (1.0f - lv) + 0.1f * (tileFbm(lu, lv, 8, 3, 210u + q) - 0.5f);
        return Rgb{0.92f, 0.9f, 0.95f} * (light * (0.35f + 0.65f * d));
    });
}

Image cloudSprite(int size) {
    return shade(size, size, [](float u, float v) {
        float d = puffDensity(u, v, 230);
        float detail = tileFbm(u, v, 16, 3, 231);
        return Rgb{0.9f, 0.92f, 1.0f} * (d * (0.7f + 0.3f * detail));
    });
}

Image puffColour(int size) {
    return shade(size, size, [](float u, float v) {
        float n = tileFbm(u, v, 4, 5, 240);
        float r = centreRadius(u, v);
        return grey(clamp01(0.75f + 0.35f * (n - 0.5f) - 0.2f * r * r));
    });
}

// The puff's alpha erodes under a rising alpha-test threshold: high in the middle, ragged and
// low towards the rim, so it breaks up from the outside in. Also read as a height map.
Image puffAlpha(int size) {
    return shade(size, size, [](float u, float v) {
        float n = tileFbm(u, v, 4, 6, 241, 0.55f);
        float r = centreRadius(u, v);
        float body = 1.0f - smoothstep(0.1f, 0.98f, r);
        return grey(clamp01(body * (0.45f + 1.1f * (n - 0.5f) + 0.55f)));
    });
}

// Height map for the water normals: the loader wraps at the edges, so every term repeats
// across the tile (whole wave numbers and tiling noise).
Image waterHeights(int size) {
    return shade(size, size, [](float u, float v) {
        float waves = 0;
        const int k[4][2] = {{3, 1}, {-2, 4}, {5, -3}, {1, 7}};
        for (int i = 0; i < 4; ++i) {
            waves += std::sin(2 * kPi * (k[i][0] * u + k[i][1] * v) + i * 1.7f) / (1.0f + i);
        }
        float n = tileFbm(u, v, 8, 4, 250);
        return grey(clamp01(0.5f + 0.18f * waves + 0.35f * (n - 0.5f)));
    });
}

Image caustics(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            float wu = u + 0.03f * (tileFbm(u, v, 4, 3, 260) - 0.5f);
            float wv = v + 0.03f * (tileFbm(u, v, 4, 3, 261) - 0.5f);
            float d1, d2;
            tileCells(wu, wv, 10, 262, d1, d2);
            float net = std::exp(-(d2 - d1) * 9.0f);
            tileCells(wu, wv, 23, 263, d1, d2);
            float fine = std::exp(-(d2 - d1) * 12.0f) * 0.5f;
            float k = std::pow(net, 2.2f) + std::pow(fine, 2.5f);
            return Rgb{0.6f, 0.95f, 0.9f} * std::min(1.0f, k * 1.1f);
        },
        2);
}

// Streaks of flowing light in a round soft blob (the blobs on the shark scene's tree B).
Image flowStreaks(int size) {
    return shade(size, size, [](float u, float v) {
        float warp = tileFbm(u, v, 3, 4, 270);
        float stripes = 0.5f + 0.5f * std::sin(2 * kPi * (9 * v + 2.5f * warp));
        float fibres = tileFbm(u, v * 0.25f + 0.0f, 16, 3, 271);
        float k = std::pow(stripes, 4.0f) * (0.5f + 0.5f * fibres);
        // A round blob of flowing streaks: black round it, so an added sprite shows no card.
        float r = 2.0f * std::hypot(u - 0.5f, v - 0.5f);
        float blob = 1.0f - smoothstep(0.35f, 0.95f, r);
        return (Rgb{0.55f, 0.8f, 1.0f} * k + Rgb{0.05f, 0.06f, 0.1f}) * blob;
    });
}

// Face `faceIndex` of a star-field sky box (0..5: posx, negx, posy, negy, posz, negz). Each
// pixel looks up its direction with the sky-box corner layout of the renderer, so stars and the
// nebula continue across the cube's edges.
Image starSkyFace(int size, int faceIndex, uint32_t seed, Rgb nebulaA, Rgb nebulaB, float density) {
    struct Face {
        float c[3], u[3], v[3];
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    const float cells = 34.0f;
    const Face& face = faces[faceIndex];
    return shade(size, size, [&](float u, float v) {
        // Texture s = u; texture t = 1 - v (row 0 of the file is the top of the picture).
        float s = 2 * u - 1, t = 2 * (1 - v) - 1;
        float d[3];
        for (int i = 0; i < 3; ++i) {
            d[i] = face.c[i] + s * face.u[i] + t * face.v[i];
        }
        float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (float& x : d) {
            x /= len;
        }
        // Stars: at most one per cell of a 3D grid around the unit sphere.
        float p[3] = {d[0] * cells, d[1] * cells, d[2] * cells};
        // A star's light reaches less than half a cell, so the 2 x 2 x 2 cells nearest to the
        // point hold every star that can touch this pixel.
        int base[3], side[3];
        for (int axis = 0; axis < 3; ++axis) {
            float fl = std::floor(p[axis]);
            base[axis] = int(fl);
            side[axis] = p[axis] - fl < 0.5f ? -1 : 1;
        }
        float stars = 0;
        Rgb starColour;
        for (int k = 0; k <= 1; ++k) {
            for (int j = 0; j <= 1; ++j) {
                for (int i = 0; i <= 1; ++i) {
                    int gx = base[0] + i * side[0], gy = base[1] + j * side[1],
                        gz = base[2] + k * side[2];
                    if (hashUnit(gx, gy, gz, seed) > density) {
                        continue;
                    }
                    float q[3] = {gx + hashUnit(gx, gy, gz, seed + 1),
                                  gy + hashUnit(gx, gy, gz, seed + 2),
                                  gz + hashUnit(gx, gy, gz, seed + 3)};
                    float ql = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                    float dx = q[0] / ql - d[0], dy = q[1] / ql - d[1], dz = q[2] / ql - d[2];
                    float ang = std::sqrt(dx * dx + dy * dy + dz * dz) * size; // ~ pixels
                    float mag = std::pow(hashUnit(gx, gy, gz, seed + 4), 6.0f);
                    float radius = 0.55f + 1.1f * mag;
                    float k2 = (0.15f + 0.85f * mag) * std::exp(-ang * ang / (radius * radius));
                    if (k2 > stars) {
                        stars = k2;
                        float hue = hashUnit(gx, gy, gz, seed + 5);
                        starColour = hue < 0.3f   ? Rgb{1.0f, 0.85f, 0.7f}
                                     : hue < 0.6f ? Rgb{0.8f, 0.9f, 1.0f}
                                                  : Rgb{1, 1, 1};
                    }
                }
            }
        }
        // A faint band across the sky with nebula clouds in it.
        float band = std::exp(-std::pow((0.35f * d[0] + 0.8f * d[1] - 0.48f * d[2]) * 3.0f, 2.0f));
        float cloud = fbm3(d[0] * 3 + 10, d[1] * 3, d[2] * 3, 5, seed + 9);
        float dark = fbm3(d[0] * 7, d[1] * 7 + 4, d[2] * 7, 4, seed + 10);
        float neb = std::pow(clamp01(cloud * 1.4f - 0.35f), 2.0f) * (0.25f + 0.75f * band);
        neb *= clamp01(1.3f - dark);
        float dust = std::pow(fbm3(d[0] * 40, d[1] * 40, d[2] * 40, 2, seed + 11), 8.0f) * band;
        Rgb sky = mixRgb(nebulaA, nebulaB, clamp01(cloud * 1.5f - 0.4f)) * (0.35f * neb) +
                  grey(0.5f * dust) + Rgb{0.004f, 0.006f, 0.014f};
        return sky + starColour * stars;
    });
}

Image moonDisc(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            float x = (u - 0.5f) * 2.1f, y = (v - 0.5f) * 2.1f;
            float r = std::hypot(x, y);
            if (r > 1.02f) {
                return Rgb{};
            }
            float edge = 1.0f - smoothstep(0.985f, 1.015f, r);
            float z = std::sqrt(std::max(0.0f, 1 - std::min(1.0f, r * r)));
            // Surface lookups on the sphere, so features foreshorten towards the limb.
            float px = x, py = y, pz = z;
            float maria = fbm3(px * 1.6f + 3, py * 1.6f, pz * 1.6f, 5, 280);
            float albedo = 0.78f - 0.32f * smoothstep(0.45f, 0.65f, maria);
            float craters = 0;
            for (int scale = 0; scale < 3; ++scale) {
                float c = 6.0f * float(1 << scale);
                float cx = px * c, cy = py * c, cz = pz * c;
                int ix = int(std::floor(cx)), iy = int(std::floor(cy)), iz = int(std::floor(cz));
                for (int k = 0; k < 2; ++k) {
                    for (int j = -1; j <= 1; ++j) {
                        for (int i = -1; i <= 1; ++i) {
                            int gx = ix + i, gy = iy + j, gz = iz + k - 1;
                            if (hashUnit(gx, gy, gz, 281u + scale) > 0.35f) {
                                continue;
                            }
                            float qx = gx + hashUnit(gx, gy, gz, 282),
                                  qy = gy + hashUnit(gx, gy, gz, 283);
                            float qz = gz + hashUnit(gx, gy, gz, 284);
                            float rad = 0.25f + 0.3f * hashUnit(gx, gy, gz, 285);
                            float d = std::sqrt((cx - qx) * (cx - qx) + (cy - qy) * (cy - qy) +
                                                (cz - qz) * (cz - qz)) /
                                      rad;
                            if (d < 1.3f) {
                                // A darker floor and a lit rim.
                                craters += (d < 1 ? -0.12f * (1 - d * d) : 0.0f) +
                                           0.15f * std::exp(-std::pow((d - 1.0f) * 6.0f, 2.0f));
                            }
                        }
                    }
                }
            }
            float limb = 0.55f + 0.45f * std::pow(z, 0.6f);
            float k = clamp01((albedo + craters) * limb) * edge;
            return Rgb{1.0f, 0.97f, 0.9f} * k;
        },
        2);
}

// A sphere map: the disc holds every reflected direction (centre: towards the viewer).
Image environmentMap(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            float x = (u - 0.5f) * 2, y = (0.5f - v) * 2;
            float r = std::hypot(x, y);
            float ry = y; // the reflected direction's height
            float sky = clamp01(ry * 0.5f + 0.5f);
            Rgb c = mixRgb(Rgb{0.08f, 0.06f, 0.05f}, Rgb{0.55f, 0.7f, 0.95f},
                           smoothstep(0.35f, 0.75f, sky));
            c = c +
                Rgb{1.0f, 0.8f, 0.55f} * (0.6f * std::exp(-std::pow((ry + 0.05f) * 9.0f, 2.0f)));
            float clouds = fbm3(x * 3, y * 3, 1.5f, 4, 290);
            c = c + grey(0.25f * smoothstep(0.5f, 0.7f, clouds) * smoothstep(0.5f, 0.8f, sky));
            // Two window-like highlights.
            c = c + grey(1.2f * std::exp(-std::pow(std::hypot(x - 0.35f, y - 0.4f) * 9.0f, 2.0f)));
            c = c + grey(0.7f * std::exp(-std::pow(std::hypot(x + 0.45f, y - 0.2f) * 12.0f, 2.0f)));
            return c * (1.0f - smoothstep(0.97f, 1.0f, r) * 0.7f);
        },
        2);
}

Image perforatedPlate(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            const int holes = 16;
            float cx = u * holes, cy = v * holes;
            float row = std::floor(cy);
            float shift = std::fmod(row, 2.0f) * 0.5f; // staggered rows; 16 is even, so it tiles
            float fx = cx + shift - std::floor(cx + shift) - 0.5f, fy = cy - row - 0.5f;
            float d = std::hypot(fx, fy);
            float hole = 1.0f - smoothstep(0.27f, 0.31f, d);
            float brushed = 0.8f + 0.2f * tileNoise(u * 256, v * 4, 256, 300);
            float rim = std::exp(-std::pow((d - 0.31f) * 30.0f, 2.0f)) * 0.25f;
            Rgb metal = Rgb{0.62f, 0.64f, 0.68f} * brushed + grey(rim);
            return mixRgb(metal, Rgb{0.02f, 0.02f, 0.03f}, hole);
        },
        2);
}

Image woodGrain(int size) {
    return shade(size, size, [](float u, float v) {
        float warp = tileFbm(u, v, 3, 4, 310);
        float rings =
            0.5f + 0.5f * std::sin(2 * kPi * (12 * v + 3.0f * warp + 0.6f * std::sin(2 * kPi * u)));
        float fibre = tileFbm(u, v, 64, 2, 311);
        float k = 0.55f + 0.3f * std::pow(rings, 3.0f) + 0.15f * fibre;
        return mixRgb(Rgb{0.35f, 0.18f, 0.08f}, Rgb{0.75f, 0.5f, 0.28f}, k - 0.3f);
    });
}

Image squaredTiles(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            const int n = 8;
            float x = u * n, y = v * n;
            int ix = int(x), iy = int(y);
            float fx = x - ix, fy = y - iy;
            float edge = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy));
            float bevel = smoothstep(0.0f, 0.08f, edge);
            float tone = 0.35f + 0.4f * hashUnit(ix, iy, 0, 320);
            float inner = std::exp(-std::pow((edge - 0.18f) * 40.0f, 2.0f)) * 0.3f;
            float k = tone * bevel + inner + 0.1f * tileFbm(u, v, 16, 2, 321);
            return Rgb{0.7f, 0.85f, 1.0f} * k;
        },
        2);
}

// A grid of small stylised faces: an oval, two eyes and a mouth, each a little different.
Image faceMosaic(int size) {
    return shade(
        size, size,
        [](float u, float v) {
            const int n = 4;
            int ix = std::min(n - 1, int(u * n)), iy = std::min(n - 1, int(v * n));
            float x = u * n - ix - 0.5f, y = v * n - iy - 0.5f;
            auto h = [&](int k) { return hashUnit(ix, iy, k, 330); };
            float w = 0.3f + 0.06f * h(1), ht = 0.38f + 0.05f * h(2);
            float oval = std::hypot(x / w, y / ht);
            float faceMask = 1.0f - smoothstep(0.95f, 1.0f, oval);
            float eyeY = -0.08f - 0.04f * h(3), eyeX = 0.11f + 0.03f * h(4);
            float eyes = std::min(std::hypot(x - eyeX, y - eyeY), std::hypot(x + eyeX, y - eyeY));
            float eye = 1.0f - smoothstep(0.035f, 0.05f, eyes);
            float smile = (h(5) - 0.4f) * 0.6f;
            float mouthY = 0.17f + smile * x * x * 4.0f;
            float mouth = (1.0f - smoothstep(0.012f, 0.025f, std::fabs(y - mouthY))) *
                          (1.0f - smoothstep(0.1f, 0.13f, std::fabs(x)));
            Rgb skin = mixRgb(Rgb{0.85f, 0.65f, 0.5f}, Rgb{0.55f, 0.4f, 0.35f}, h(6));
            Rgb back = mixRgb(Rgb{0.1f, 0.15f, 0.25f}, Rgb{0.25f, 0.1f, 0.15f}, h(7));
            float shadeK = 0.75f + 0.25f * (0.5f - y);
            Rgb c = mixRgb(back, skin * shadeK, faceMask);
            return mixRgb(c, Rgb{0.08f, 0.05f, 0.05f}, std::max(eye, mouth) * faceMask);
        },
        2);
}
