/*
 * Turns per-pixel colour or grey functions into supersampled images, samples grey images with
 * wrap-around, encodes images to JPEG in memory, and supplies hash-based value noise, cellular
 * distances, shape distances and FreeType text masks. The tileable helpers (tileNoise, tileFbm,
 * tileCells, sampleWrap, blurWrap) all reduce lattice or pixel indices modulo the period or size,
 * so their output repeats without seams. Text is drawn in two passes, measuring first and then
 * rasterising; drawText blends the resulting mask into an image.
 */
#include "tex_image.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <stdexcept>

// ---- images ------------------------------------------------------------------------------------
Image shade(int w, int h, const std::function<Rgb(float, float)>& f, int ss) {
    // ss is the sample count per axis, and samples sit at the centres of an ss by ss grid of
    // sub-cells. With ss=2, w=16 and pixel x=3, the u values are 3.25/16 and 3.75/16. ss must be
    // at least 1.
    Image img(w, h);
    const float inv = 1.0f / float(ss * ss);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgb sum;
            for (int j = 0; j < ss; ++j) {
                for (int i = 0; i < ss; ++i) {
                    sum = sum + f((x + (i + 0.5f) / ss) / w, (y + (j + 0.5f) / ss) / h);
                }
            }
            img.at(x, y) = sum * inv;
        }
    }
    return img;
}

// Same sampling scheme as shade, with a scalar result.
Gray shadeGray(int w, int h, const std::function<float(float, float)>& f, int ss) {
    Gray g(w, h);
    const float inv = 1.0f / float(ss * ss);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int j = 0; j < ss; ++j) {
                for (int i = 0; i < ss; ++i) {
                    sum += f((x + (i + 0.5f) / ss) / w, (y + (j + 0.5f) / ss) / h);
                }
            }
            g.at(x, y) = sum * inv;
        }
    }
    return g;
}

// Each pixel becomes the tint scaled by the grey value at the same index; both buffers share the
// row-major layout.
Image fromGray(const Gray& g, Rgb tint) {
    Image img(g.width, g.height);
    for (size_t i = 0; i < g.v.size(); ++i) {
        img.px[i] = tint * g.v[i];
    }
    return img;
}

// Keeps only the green channel; it does not mix the channels into a luminance.
Gray toGray(const Image& img) {
    Gray g(img.width, img.height);
    for (size_t i = 0; i < img.px.size(); ++i) {
        g.v[i] = img.px[i].g;
    }
    return g;
}

// Bilinear lookup with pixel centres at (x+0.5)/width, wrapping on both axes. With width 4 and
// u=0, fx is -0.5, so columns 3 and 0 are averaged with weight 0.5 each.
float Gray::sampleWrap(float u, float vv) const {
    float fx = u * width - 0.5f, fy = vv * height - 0.5f;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto w = [](int i, int n) { return ((i % n) + n) % n; };
    int xa = w(x0, width), xb = w(x0 + 1, width), ya = w(y0, height), yb = w(y0 + 1, height);
    float top = lerpf(at(xa, ya), at(xb, ya), tx);
    float bottom = lerpf(at(xa, yb), at(xb, yb), tx);
    return lerpf(top, bottom, ty);
}

// ---- JPEG --------------------------------------------------------------------------------------
namespace {
// mgr must stay the first member: libjpeg only holds a pointer to it, and onJpegError casts that
// pointer back to the whole trap.
struct JpegErrorTrap {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
// libjpeg's error_exit must not return, so this jumps back to the setjmp in encodeJpeg.
void onJpegError(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegErrorTrap*>(info->err)->jump, 1);
}
// Clamps, then rounds to the nearest byte: 0.5 gives 128.
uint8_t toByte(float v) {
    return uint8_t(clamp01(v) * 255.0f + 0.5f);
}
} // namespace

Bytes encodeJpeg(const Image& img, int quality) {
    jpeg_compress_struct cinfo;
    JpegErrorTrap trap;
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = onJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // A nonzero return means an error longjmp'd here; the compressor and the output buffer that
    // jpeg_mem_dest allocated are released before throwing.
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error("JPEG encoding failed");
    }
    // Created only after the trap is armed, so failures during setup also reach the handler.
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(img.width);
    cinfo.image_height = JDIMENSION(img.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Computes image-specific Huffman tables, which gives smaller files at the cost of an extra
    // pass.
    cinfo.optimize_coding = TRUE;
    cinfo.dct_method = JDCT_ISLOW; // the same bytes on every machine
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(img.width) * 3);
    // next_scanline advances by one after each jpeg_write_scanlines call, and the row buffer is
    // refilled each time.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < img.width; ++x) {
            const Rgb& c = img.at(x, y);
            row[3 * x] = toByte(c.r);
            row[3 * x + 1] = toByte(c.g);
            row[3 * x + 2] = toByte(c.b);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the library-owned buffer is freed.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// ---- noise -------------------------------------------------------------------------------------
uint32_t hash32(uint32_t x) {
    // Alternating xor-shifts and odd multiplies spread every input bit across the whole 32-bit
    // word.
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Each coordinate is scaled by its own odd constant and folded in turn, so swapping x and y gives
// a different hash.
uint32_t hash3(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    uint32_t h = hash32(uint32_t(x) * 0x9E3779B1u ^ seed);
    h = hash32(h ^ (uint32_t(y) * 0x85EBCA77u));
    return hash32(h ^ (uint32_t(z) * 0xC2B2AE3Du));
}

namespace {
// Quintic 6t^5-15t^4+10t^3: it maps 0 to 0 and 1 to 1 with zero first and second derivatives, so
// no creases show at lattice lines.
float fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
// C++ % keeps the sign of i, so adding n once maps -1 to n-1.
int wrapIndex(int i, int n) {
    return ((i % n) + n) % n;
}
} // namespace

// Value noise on an integer lattice, with x and y in lattice units. Corner indices wrap by period,
// so the value at x+period equals the value at x. With period 4 and x=3.5, corners 3 and 0 are
// blended.
float tileNoise(float x, float y, int period, uint32_t seed) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float tx = fade(x - x0), ty = fade(y - y0);
    int xa = wrapIndex(x0, period), xb = wrapIndex(x0 + 1, period);
    int ya = wrapIndex(y0, period), yb = wrapIndex(y0 + 1, period);
    float a = hashUnit(xa, ya, 0, seed), b = hashUnit(xb, ya, 0, seed);
    float c = hashUnit(xa, yb, 0, seed), d = hashUnit(xb, yb, 0, seed);
    return lerpf(lerpf(a, b, tx), lerpf(c, d, tx), ty);
}

// u and v are in 0..1 tile space. period doubles each octave, so every octave still tiles, and
// each octave gets its own seed. Dividing by the total amplitude keeps the 0..1 range; three
// octaves at gain 0.5 give norm 1.75.
float tileFbm(float u, float v, int period, int octaves, uint32_t seed, float gain) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * tileNoise(u * period, v * period, period, seed + 101u * o);
        norm += amp;
        amp *= gain;
        period *= 2;
    }
    return sum / norm;
}

float noise3(float x, float y, float z, uint32_t seed) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y)), z0 = int(std::floor(z));
    float tx = fade(x - x0), ty = fade(y - y0), tz = fade(z - z0);
    float c[2][2][2];
    for (int k = 0; k < 2; ++k) {
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 2; ++i) {
                c[k][j][i] = hashUnit(x0 + i, y0 + j, z0 + k, seed);
            }
        }
    }
    auto plane = [&](int k) {
        return lerpf(lerpf(c[k][0][0], c[k][0][1], tx), lerpf(c[k][1][0], c[k][1][1], tx), ty);
    };
    return lerpf(plane(0), plane(1), tz);
}

// Frequencies grow by 2.03 rather than 2, so successive octaves' lattice points do not line up.
// This noise does not tile.
float fbm3(float x, float y, float z, int octaves, uint32_t seed, float gain) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise3(x, y, z, seed + 101u * o);
        norm += amp;
        amp *= gain;
        x *= 2.03f;
        y *= 2.03f;
        z *= 2.03f;
    }
    return sum / norm;
}

// Worley-style nearest (d1) and second-nearest (d2) feature distances, with d1 <= d2. Each cell's
// jitter comes from its wrapped index, but the point is placed at the unwrapped cell, so distances
// across the tile edge come out right. Only the 3x3 neighbourhood is searched.
void tileCells(float u, float v, int period, uint32_t seed, float& d1, float& d2) {
    float x = u * period, y = v * period;
    int cx = int(std::floor(x)), cy = int(std::floor(y));
    d1 = d2 = 1e9f;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            int gx = cx + i, gy = cy + j;
            int wx = wrapIndex(gx, period), wy = wrapIndex(gy, period);
            float px = gx + hashUnit(wx, wy, 1, seed), py = gy + hashUnit(wx, wy, 2, seed);
            float d = std::hypot(px - x, py - y);
            if (d < d1) {
                d2 = d1;
                d1 = d;
            } else if (d < d2) {
                d2 = d;
            }
        }
    }
}

// ---- shapes ------------------------------------------------------------------------------------
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a, ap = p - a;
    float len2 = dot(ab, ab);
    // A zero-length segment falls back to t=0, which is the distance to a.
    float t = len2 > 0 ? clamp01(dot(ap, ab) / len2) : 0.0f;
    return length(ap - ab * t);
}

float polygonDistance(Vec2 p, const std::vector<Vec2>& poly) {
    float d = 1e9f;
    bool inside = false;
    // j trails i and starts at the last vertex, which closes the polygon. Even-odd ray casting
    // toward +x sets inside, and the division runs only when the edge straddles p.y, so a.y never
    // equals b.y there. Points inside get a negative distance.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[j], b = poly[i];
        d = std::min(d, segmentDistance(p, a, b));
        if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x) {
            inside = !inside;
        }
    }
    return inside ? -d : d;
}

// Quadratic curve with control point c. n segments yield n+1 points, including both ends.
std::vector<Vec2> bezier(Vec2 a, Vec2 c, Vec2 b, int n) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= n; ++i) {
        float t = float(i) / n;
        pts.push_back(a * ((1 - t) * (1 - t)) + c * (2 * t * (1 - t)) + b * (t * t));
    }
    return pts;
}

// ---- text --------------------------------------------------------------------------------------
namespace {
const char* fontPath(bool bold) {
    return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// Decodes UTF-8 (the texts are plain, but the credits use a middle dot).
std::vector<uint32_t> codepoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        uint8_t c = uint8_t(s[i]);
        // The lead byte's high bits give the continuation count, and the mask strips the length
        // marker. Middle dot C2 B7: extra=1, cp=(0x02<<6)|0x37=0xB7. A truncated sequence at the
        // end of the string keeps only the bytes present.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < s.size(); ++k) {
            cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}
} // namespace

Gray textMask(int w, int h, const std::string& text, float cu, float cv, int size, bool bold,
              float tracking) {
    Gray mask(w, h);
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        throw std::runtime_error("FreeType cannot start");
    }
    if (FT_New_Face(lib, fontPath(bold), 0, &face) != 0) {
        FT_Done_FreeType(lib);
        throw std::runtime_error(std::string("font missing: ") + fontPath(bold) +
                                 " (install fonts-dejavu-core)");
    }
    // A width of 0 tells FreeType to use the height as well, so size is the nominal pixel size.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    const std::vector<uint32_t> cps = codepoints(text);
    // tracking is a fraction of size: 0.1 at size 40 adds 4 px after each glyph.
    const int track = int(tracking * size);
    // First pass: the advance width, so the text can be centred.
    long pen = 0;
    FT_UInt previous = 0;
    for (uint32_t cp : cps) {
        FT_UInt glyph = FT_Get_Char_Index(face, cp);
        if (previous && glyph) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k);
            // Kerning and advances are 26.6 fixed point, and >>6 truncates them to whole pixels.
            pen += k.x >> 6;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) {
            pen += (face->glyph->advance.x >> 6) + track;
        }
        previous = glyph;
    }
    // The tracking added after the last glyph is removed, so the centring is not pushed left.
    const int textWidth = int(pen) - (cps.empty() ? 0 : track);
    // Taking cap height as 0.73 of size, the baseline is placed so capitals sit centred on cv.
    const int capHeight = int(0.73f * size);
    int x0 = int(cu * w) - textWidth / 2;
    const int baseline = int(cv * h) + capHeight / 2;
    pen = 0;
    previous = 0;
    for (uint32_t cp : cps) {
        FT_UInt glyph = FT_Get_Char_Index(face, cp);
        if (previous && glyph) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k);
            pen += k.x >> 6;
        }
        previous = glyph;
        // previous is updated before loading, so kerning still applies after a glyph that fails to
        // render.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r) {
            for (unsigned c = 0; c < bm.width; ++c) {
                // bitmap_left and bitmap_top offset the bitmap from the pen and baseline.
                // Off-image pixels are dropped, and max keeps overlapping glyphs from adding up.
                int x = x0 + int(pen) + slot->bitmap_left + int(c);
                int y = baseline - slot->bitmap_top + int(r);
                if (x >= 0 && x < w && y >= 0 && y < h) {
                    float cov = bm.buffer[r * unsigned(bm.pitch) + c] / 255.0f;
                    mask.at(x, y) = std::max(mask.at(x, y), cov);
                }
            }
        }
        pen += (slot->advance.x >> 6) + track;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return mask;
}

int drawText(Image& img, const std::string& text, float cu, float cv, int size, Rgb colour,
             bool bold, float tracking) {
    // Blends colour by coverage and returns the inked horizontal extent in pixels, or 0 if nothing
    // landed in the image.
    Gray m = textMask(img.width, img.height, text, cu, cv, size, bold, tracking);
    int minX = img.width, maxX = -1;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            float a = m.at(x, y);
            if (a > 0) {
                img.at(x, y) = mixRgb(img.at(x, y), colour, a);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    }
    return maxX >= minX ? maxX - minX + 1 : 0;
}

// Separable box blur with kernel width 2*radius+1: a horizontal pass into tmp, then a vertical
// pass back into g, both wrapping so tiles stay seamless. Repeated passes approach a Gaussian, and
// radius 0 leaves g unchanged.
void blurWrap(Gray& g, int radius, int passes) {
    std::vector<float> tmp(g.v.size());
    const float inv = 1.0f / float(2 * radius + 1);
    for (int p = 0; p < passes; ++p) {
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) {
                    s += g.at(wrapIndex(x + k, g.width), y);
                }
                tmp[size_t(y) * g.width + x] = s * inv;
            }
        }
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) {
                    s += tmp[size_t(wrapIndex(y + k, g.height)) * g.width + x];
                }
                g.at(x, y) = s * inv;
            }
        }
    }
}
