// Texture loaders of the DemoContext: scrambled JPEGs decoded into bottom-up images and uploaded
// into the texture table. Any failure shows a box naming the file and ends the process.
#include "assets/asset_stream.h"
#include "assets/asset_warnings.h"
#include "assets/jpeg_decoder.h"
#include "assets/textures.h"
#include "framework/demo_context.h"
#include "platform/process_end.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kOpenCaption = "Jpg";
const char* const kDecodeCaption = "Jpg !";

[[noreturn]] void stopLoading(const char* caption, const char* path) {
    endProcessWithMessage(caption, path, 0);
}

// The box shows only the path; the line beside it on stderr says what is wrong with the file.
[[noreturn]] void stopLoading(const char* caption, const char* path, const std::string& reason) {
    std::fprintf(stderr, "tessarvane: %s: %s\n", path, reason.c_str());
    stopLoading(caption, path);
}

std::string openFailure() {
    return errno == ENOENT ? std::string("missing")
                           : std::string("cannot open: ") + std::strerror(errno);
}

std::string decoderFailure(int code, const char* where = "") {
    char text[160];
    if (code == NotJpeg) {
        std::snprintf(text, sizeof text,
                      "not a JPEG picture scrambled with mask 0x%02X (decoder error %d %s%s)",
                      assetScrambleMask, code, jpegErrorName(code), where);
    } else {
        std::snprintf(text, sizeof text, "cannot be decoded (decoder error %d %s%s)", code,
                      jpegErrorName(code), where);
    }
    return text;
}

// A decoded picture as three bytes per pixel, row 0 the bottom of the picture.
struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* row(int32_t r) const { return pixels.data() + size_t(r) * width * 3; }
};

// Decodes the file open on `stream`. Greyscale pictures become R = G = B; a row that fails to
// decode counts like a decoder error. False with the reason in `failure`. A picture cut off in the
// middle still decodes (its rest made up); that is named in a warning.
bool decodeBottomUp(AssetStream& stream, const char* path, int32_t slot, bool report,
                    DemoContext& ctx, RgbImage& image, std::string& failure) {
    JpegDecoder decoder(stream, true);
    if (decoder.errorCode() != 0) {
        failure =
            decoder.inputBytes() == 0 ? std::string("empty") : decoderFailure(decoder.errorCode());
        return false;
    }
    image.width = decoder.width();
    image.height = decoder.height();
    if (report) {
        ctx.loadReport.push_back({path, slot, image.width, image.height, kLoadReportImage});
    }
    if (decoder.begin() != 0) {
        failure = decoderFailure(decoder.errorCode());
        return false;
    }
    image.pixels.assign(size_t(image.width) * image.height * 3, 0);
    for (int32_t k = 0; k < image.height; ++k) {
        const uint8_t* row = nullptr;
        int rowBytes = 0;
        if (decoder.decodeRow(row, rowBytes) != 0) {
            failure = decoderFailure(decoder.errorCode(), (" in row " + std::to_string(k)).c_str());
            return false;
        }
        const int bytesPerPixel = rowBytes / image.width;
        if (bytesPerPixel != 1 && bytesPerPixel != 4) {
            failure = "rows of " + std::to_string(rowBytes) + " bytes for " +
                      std::to_string(image.width) + " pixels";
            return false;
        }
        uint8_t* out = image.pixels.data() + size_t(image.height - 1 - k) * image.width * 3;
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* in = row + size_t(x) * bytesPerPixel;
            out[3 * x + 0] = in[0];
            out[3 * x + 1] = bytesPerPixel == 4 ? in[1] : in[0];
            out[3 * x + 2] = bytesPerPixel == 4 ? in[2] : in[0];
        }
    }
    if (decoder.inputRanOut()) {
        warnAboutAsset(path, "truncated at byte " + std::to_string(decoder.inputBytes()) +
                                 ": the picture stops short of its end marker, and what is "
                                 "missing is made up");
    }
    return true;
}

// The table entry of a slot. A slot outside the table is refused like an unreadable file: its
// name would be written outside the table.
uint32_t& tableEntry(DemoContext& ctx, int32_t slot, const char* path) {
    const int64_t index = int64_t(ctx.textureBase) + slot;
    if (index < 0 || index >= int64_t(ctx.textureNames.size())) {
        std::fprintf(stderr, "Texture slot %d is outside the texture table\n", slot);
        stopLoading(kDecodeCaption, path);
    }
    ctx.textureCoverage.erase(index); // measured for the texture this one replaces
    return ctx.textureNames[size_t(index)];
}

void generateLinearTexture(uint32_t& entry) {
    GLuint name = 0;
    glGenTextures(1, &name);
    entry = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Uploads tightly packed rows: rows of 3-byte pixels are not 4-byte aligned for every width, and
// the default alignment would read past the end of the buffer.
void uploadPacked(GLint components, GLenum format, int32_t width, int32_t height,
                  const uint8_t* pixels) {
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void reportProgress(DemoContext& ctx, double step) {
    if (ctx.progressCallback != nullptr) {
        ctx.progressCallback(step);
    }
}

// Normal map from the red bytes of a height image, with Sobel gradients that wrap at the edges
// so that the map tiles. Works top-down (y + 1 is the row below) and returns the result
// bottom-up.
std::vector<uint8_t> normalsFromHeights(const RgbImage& bottomUp) {
    const int32_t w = bottomUp.width;
    const int32_t h = bottomUp.height;
    auto height = [&](int32_t x, int32_t y) {
        x = (x % w + w) % w;
        y = (y % h + h) % h;
        return bottomUp.row(h - 1 - y)[3 * x];
    };
    const float one = 1.0f / 255.0f;
    const float two = 2.0f / 255.0f;
    std::vector<uint8_t> normals(size_t(w) * h * 3);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* outRow = normals.data() + size_t(h - 1 - y) * w * 3;
        for (int32_t x = 0; x < w; ++x) {
            const float gx =
                (height(x + 1, y - 1) * one + height(x + 1, y) * two + height(x + 1, y + 1) * one) -
                (height(x - 1, y - 1) * one + height(x - 1, y) * two + height(x - 1, y + 1) * one);
            const float gy =
                (height(x - 1, y + 1) * one + height(x, y + 1) * two + height(x + 1, y + 1) * one) -
                (height(x - 1, y - 1) * one + height(x, y - 1) * two + height(x + 1, y - 1) * one);
            const float length = std::sqrt(gx * gx + gy * gy + 1.0f);
            const float n[3] = {-gx / length, gy / length, 1.0f / length};
            for (int k = 0; k < 3; ++k) {
                outRow[3 * x + k] = static_cast<uint8_t>((n[k] + 1.0f) * 0.5f * 255.0f);
            }
        }
    }
    return normals;
}

} // namespace

void DemoContext::loadTexture(const char* path, int32_t slot) {
    reportProgress(*this, 0.1);
    AssetStream stream;
    if (!stream.open(path)) {
        stopLoading(kOpenCaption, path, openFailure());
    }
    RgbImage image;
    std::string failure;
    if (!decodeBottomUp(stream, path, slot, true, *this, image, failure)) {
        stopLoading(kDecodeCaption, path, failure);
    }
    generateLinearTexture(tableEntry(*this, slot, path));
    uploadPacked(3, GL_RGB, image.width, image.height, image.pixels.data());
}

void DemoContext::loadNormalMap(const char* path, int32_t slot) {
    AssetStream stream;
    if (!stream.open(path)) {
        stopLoading(kDecodeCaption, path, openFailure());
    }
    RgbImage heights;
    std::string failure;
    if (!decodeBottomUp(stream, path, slot, true, *this, heights, failure)) {
        stopLoading(kDecodeCaption, path, failure);
    }
    const std::vector<uint8_t> normals = normalsFromHeights(heights);
    generateLinearTexture(tableEntry(*this, slot, path));
    uploadPacked(3, GL_RGB, heights.width, heights.height, normals.data());
}

// The texture takes the alpha image's size. Bottom-up row r gets colour row r and the green byte
// of the alpha picture's row, with r clamped to at least 1: row 0 stays transparent black and
// row 1 ends up with the alpha of the picture's last row. Where the colour image does not reach
// (a smaller colour picture) the colour stays black.
void DemoContext::loadTextureWithAlpha(const char* colourPath, const char* alphaPath,
                                       int32_t slot) {
    reportProgress(*this, 0.1);
    AssetStream stream;
    if (!stream.open(colourPath)) {
        stopLoading(kDecodeCaption, colourPath, openFailure());
    }
    RgbImage colour;
    std::string failure;
    if (!decodeBottomUp(stream, colourPath, slot, true, *this, colour, failure)) {
        stopLoading(kDecodeCaption, colourPath, failure);
    }
    if (!stream.open(alphaPath)) {
        stopLoading(kDecodeCaption, alphaPath, openFailure());
    }
    RgbImage alpha;
    if (!decodeBottomUp(stream, alphaPath, slot, false, *this, alpha, failure)) {
        stopLoading(kDecodeCaption, alphaPath, failure);
    }
    const int32_t w = alpha.width;
    const int32_t h = alpha.height;
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 0);
    for (int32_t k = 0; k < h; ++k) {
        const int32_t r = std::max(h - 1 - k, 1);
        if (r >= h) {
            continue; // a one-row picture has no row 1
        }
        const uint8_t* alphaRow = alpha.row(h - 1 - k);
        uint8_t* out = rgba.data() + size_t(r) * w * 4;
        for (int32_t x = 0; x < w; ++x) {
            if (r < colour.height && x < colour.width) {
                std::memcpy(out + 4 * x, colour.row(r) + 3 * x, 3);
            }
            out[4 * x + 3] = alphaRow[3 * x + 1];
        }
    }
    generateLinearTexture(tableEntry(*this, slot, colourPath));
    uploadPacked(4, GL_RGBA, w, h, rgba.data());
}

void DemoContext::createRenderTexture(int32_t slot, int32_t width, int32_t height) {
    generateLinearTexture(tableEntry(*this, slot, "render texture"));
    const size_t bytes = width > 0 && height > 0 ? size_t(width) * size_t(height) * 3 : 0;
    const std::vector<uint8_t> black(bytes, 0);
    uploadPacked(3, GL_RGB, width, height, bytes > 0 ? black.data() : nullptr);
}

void DemoContext::loadFilmTexture() {
    loadTexture("textures/superfilm3.jpg", kFilmTextureSlot);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

ScreenCopyObserver screenCopyObserver = nullptr;

void copyFramebufferToTexture(uint32_t glName, int32_t width, int32_t height) {
    glBindTexture(GL_TEXTURE_2D, glName);
    const int32_t rows = width == 800 ? 600 : height;
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, rows);
    if (screenCopyObserver != nullptr) {
        screenCopyObserver(glName);
    }
}

void uploadRgbTexture(uint32_t glName, int32_t width, int32_t height, const uint8_t* pixels) {
    glBindTexture(GL_TEXTURE_2D, glName);
    uploadPacked(3, GL_RGB, width, height, pixels);
}
