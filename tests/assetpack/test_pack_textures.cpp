// The textures of the stand-in pack: readable by libjpeg-turbo after unscrambling, and shaped for
// the way the scenes use them (sprites fade out at their edges, tiles repeat without seams, sky
// faces join at the cube's edges, the birds beat their wings).
#include "pack_support.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace packtest;

namespace {

bool isPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

double meanAbs(const Picture& a, int ax, int ay, const Picture& b, int bx, int by) {
    double d = 0;
    for (int c = 0; c < 3; ++c) {
        d += std::abs(a.at(ax, ay, c) - b.at(bx, by, c));
    }
    return d / 3.0;
}

} // namespace

TEST(PackTextures, EveryTextureIsAScrambledColourJpegWithPowerOfTwoSides) {
    REQUIRE_PACK();
    for (const std::string& path : manifestTextures()) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> raw = readBytes(runDir() / path);
        ASSERT_GE(raw.size(), 2u);
        EXPECT_EQ(raw[0], uint8_t(0xFF ^ kMask)) << "stored scrambled";
        Picture p;
        ASSERT_TRUE(decodeWithLibjpeg(unscrambled(runDir() / path), p));
        EXPECT_EQ(p.components, 3) << "the loaders expect colour images";
        EXPECT_TRUE(isPowerOfTwo(p.width) && isPowerOfTwo(p.height)) << p.width << "x" << p.height;
        EXPECT_TRUE(p.width >= 256 && p.width <= 1024 && p.height >= 256 && p.height <= 1024);
    }
}

TEST(PackTextures, AlphaTwinsHaveTheSizeOfTheirPictures) {
    REQUIRE_PACK();
    for (const ManifestAlphaPair& pair : kAlphaPairs) {
        Picture colour = packPicture(pair.colour), alpha = packPicture(pair.alpha);
        EXPECT_EQ(colour.width, alpha.width) << pair.alpha;
        EXPECT_EQ(colour.height, alpha.height) << pair.alpha;
    }
}

// Sprites are drawn on square billboards, additively or as darkening masks: any light at the
// border would show the quad's outline.
TEST(PackTextures, SpritesFadeToBlackAtTheirEdges) {
    REQUIRE_PACK();
    const char* sprites[] = {
        "textures/blob41b.jpg",    "textures/blobor2.jpg",     "textures/cross.jpg",
        "textures/starburst2.jpg", "textures/more.jpg",        "textures/shadow.jpg",
        "textures/Shadowbox.jpg",  "textures/sharkshadow.jpg", "textures/clouds4.jpg",
        "textures/cloudalpha.jpg", "textures/moonalpha.jpg",   "textures/rose.jpg",
        "textures/bird0.jpg",      "textures/bird2.jpg",       "textures/bird4.jpg",
        "textures/bird6.jpg",
    };
    for (const char* path : sprites) {
        Picture p = packPicture(path);
        int brightest = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                if (x < 2 || y < 2 || x >= p.width - 2 || y >= p.height - 2) {
                    for (int c = 0; c < 3; ++c) {
                        brightest = std::max(brightest, p.at(x, y, c));
                    }
                }
            }
        }
        EXPECT_LE(brightest, 12) << path;
    }
}

// Tiles repeat (film grain tiled three times, wrapped normal maps, tube textures repeated
// along the tube): the step across the wrap must look like any step inside the picture.
TEST(PackTextures, TilingTexturesHaveNoSeams) {
    REQUIRE_PACK();
    struct Tile {
        const char* path;
        bool acrossX, acrossY;
    };
    const Tile tiles[] = {
        {"textures/superfilm3.jpg", true, true}, {"textures/water.jpg", true, true},
        {"textures/cloudalpha.jpg", true, true}, {"textures/gcaustic.jpg", true, true},
        {"textures/Lines.jpg", true, true},      {"meshes/holes.jpg", true, true},
        {"meshes/wood02.jpg", true, true},       {"textures/squared.jpg", true, true},
        {"textures/barbwire.jpg", false, true},  {"textures/barbwirea.jpg", false, true},
        {"textures/line.jpg", false, true},      {"textures/barbwirear.jpg", true, false},
    };
    for (const Tile& t : tiles) {
        Picture p = packPicture(t.path);
        if (t.acrossX) {
            double seam = 0, inside = 0;
            for (int y = 0; y < p.height; ++y) {
                seam += meanAbs(p, p.width - 1, y, p, 0, y);
                for (int x = 0; x + 1 < p.width; ++x) {
                    inside += meanAbs(p, x, y, p, x + 1, y) / (p.width - 1);
                }
            }
            EXPECT_LE(seam / p.height, 2.5 * inside / p.height + 3.0) << t.path << " across x";
        }
        if (t.acrossY) {
            double seam = 0, inside = 0;
            for (int x = 0; x < p.width; ++x) {
                seam += meanAbs(p, x, p.height - 1, p, x, 0);
                for (int y = 0; y + 1 < p.height; ++y) {
                    inside += meanAbs(p, x, y, p, x, y + 1) / (p.height - 1);
                }
            }
            EXPECT_LE(seam / p.width, 2.5 * inside / p.width + 3.0) << t.path << " across y";
        }
    }
}

// The sky box draws face i with centre C, s along U and t along V (t = 0 at the bottom row of
// the picture). Every edge pixel's direction lies on an edge of a neighbouring face too; the
// two pictures must agree there.
TEST(PackTextures, SkyBoxFacesJoinAtTheCubeEdges) {
    REQUIRE_PACK();
    struct Face {
        const char* name;
        int c[3], u[3], v[3];
    };
    const Face faces[6] = {
        {"posx", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {"negx", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"posy", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {"negy", {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"posz", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {"negz", {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    auto dotI = [](const double* d, const int* a) {
        return d[0] * a[0] + d[1] * a[1] + d[2] * a[2];
    };
    for (const char* prefix : {"textures/night_", "textures/1night_"}) {
        std::vector<Picture> pics;
        for (const Face& f : faces) {
            pics.push_back(packPicture(std::string(prefix) + f.name + ".jpg"));
        }
        double edgeDiff = 0, neighbourDiff = 0;
        int samples = 0;
        for (int a = 0; a < 6; ++a) {
            const Picture& pa = pics[size_t(a)];
            const int n = pa.width;
            for (int i = 0; i < n; i += 3) {
                // The four edges of face a: left, right, top, bottom.
                const int xs[4] = {0, n - 1, i, i}, ys[4] = {i, i, 0, n - 1};
                for (int e = 0; e < 4; ++e) {
                    const double s = (xs[e] + 0.5) / n, t = 1.0 - (ys[e] + 0.5) / n;
                    double d[3];
                    for (int k = 0; k < 3; ++k) {
                        d[k] = faces[a].c[k] + (2 * s - 1) * faces[a].u[k] +
                               (2 * t - 1) * faces[a].v[k];
                    }
                    // The neighbour: the other face whose centre axis the direction reaches.
                    int b = -1;
                    for (int f = 0; f < 6; ++f) {
                        if (f != a && dotI(d, faces[f].c) > 0.99) {
                            b = f;
                        }
                    }
                    ASSERT_GE(b, 0);
                    const Picture& pb = pics[size_t(b)];
                    const double sb = (dotI(d, faces[b].u) + 1) / 2,
                                 tb = (dotI(d, faces[b].v) + 1) / 2;
                    const int xb = std::clamp(int(sb * n), 0, n - 1);
                    const int yb = std::clamp(int((1 - tb) * n), 0, n - 1);
                    edgeDiff += meanAbs(pa, xs[e], ys[e], pb, xb, yb);
                    // Control: the same pixel against one three rows/columns further in.
                    const int xi = std::clamp(xs[e] + (xs[e] == 0       ? 3
                                                       : xs[e] == n - 1 ? -3
                                                                        : 0),
                                              0, n - 1);
                    const int yi = std::clamp(ys[e] + (ys[e] == 0       ? 3
                                                       : ys[e] == n - 1 ? -3
                                                                        : 0),
                                              0, n - 1);
                    neighbourDiff += meanAbs(pa, xs[e], ys[e], pa, xi, yi);
                    ++samples;
                }
            }
        }
        EXPECT_LE(edgeDiff / samples, neighbourDiff / samples + 1.0) << prefix;
    }
}

// Eight frames of one wing beat: all different, the wing tips rising and falling in turn.
TEST(PackTextures, BirdFramesAreOneWingBeat) {
    REQUIRE_PACK();
    std::vector<Picture> frames;
    for (int k = 0; k < 8; ++k) {
        frames.push_back(packPicture("textures/bird" + std::to_string(k) + ".jpg"));
    }
    // Height of the left wing tip: the topmost bright row in the outer fifth of the picture.
    auto tipRow = [](const Picture& p) {
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width / 5; ++x) {
                if (p.at(x, y, 1) > 128) {
                    return y;
                }
            }
        }
        return p.height;
    };
    for (int a = 0; a < 8; ++a) {
        for (int b = a + 1; b < 8; ++b) {
            double diff = 0;
            for (size_t i = 0; i < frames[size_t(a)].px.size(); ++i) {
                diff += std::abs(frames[size_t(a)].px[i] - frames[size_t(b)].px[i]);
            }
            EXPECT_GT(diff / frames[size_t(a)].px.size(), 1.0) << "frames " << a << " and " << b;
        }
    }
    EXPECT_LT(tipRow(frames[2]), tipRow(frames[0])) << "wings up a quarter beat in";
    EXPECT_LT(tipRow(frames[0]), tipRow(frames[6])) << "wings down three quarters in";
}

// The logo is drawn with its alpha as a strip across the picture: opaque letters in a band,
// transparent above and below so the strip shows only the title.
TEST(PackTextures, LogoAlphaHoldsOnlyTheTitleBand) {
    REQUIRE_PACK();
    Picture alpha = packPicture("textures/tessalogo3alpha.jpg");
    int opaqueInBand = 0, outside = 0;
    for (int y = 0; y < alpha.height; ++y) {
        const double v = (y + 0.5) / alpha.height;
        for (int x = 0; x < alpha.width; ++x) {
            const int a = alpha.at(x, y, 1);
            if (v < 0.3 || v > 0.7) {
                outside = std::max(outside, a);
            } else if (a > 200) {
                ++opaqueInBand;
            }
        }
    }
    EXPECT_LE(outside, 10);
    EXPECT_GT(opaqueInBand, alpha.width * alpha.height / 100) << "letters present";
}
