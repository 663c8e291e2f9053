// Stand-in texture loaders of the DemoContext, so that the first scenes load and draw while the
// framework's own loaders are being finished. Same behaviour in brief: progress call, decode with
// the program's JPEG decoder, load-report entry, bottom-up upload with linear filters, and a
// message box naming the file (then exit 0) on any failure. Delete this file when the framework's
// loaders land.
#include "app/shutdown.h"
#include "assets/asset_stream.h"
#include "assets/jpeg_decoder.h"
#include "framework/demo_context.h"
#include "platform/message_box.h"

#include <GL/gl.h>

#include <vector>

namespace {

[[noreturn]] void failLoad(const char* caption, const char* path) {
    showMessageBox(caption, path, MessageBoxStyle::OkInformation);
    endProcess(0);
}

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rows; // width x height x 3, bottom row first
};

// Decodes a scrambled JPEG into a bottom-up RGB image; greyscale is expanded to R = G = B.
RgbImage decodeBottomUp(AssetStream& stream, const char* path, const char* openCaption) {
    if (!stream.open(path)) {
        failLoad(openCaption, path);
    }
    JpegDecoder decoder(stream, true);
    if (decoder.errorCode() != 0 || decoder.begin() != 0) {
        failLoad("Jpg !", path);
    }
    RgbImage image;
    image.width = decoder.width();
    image.height = decoder.height();
    image.rows.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
    const int bpp = decoder.bytesPerPixel();
    for (int k = 0; k < image.height; ++k) {
        const uint8_t* row = nullptr;
        int rowBytes = 0;
        if (decoder.decodeRow(row, rowBytes) != 0 || rowBytes < image.width * bpp) {
            failLoad("Jpg !", path);
        }
        uint8_t* out = &image.rows[static_cast<size_t>(image.height - 1 - k) * image.width * 3];
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = row + x * bpp;
            out[x * 3 + 0] = p[0];
            out[x * 3 + 1] = bpp >= 3 ? p[1] : p[0];
            out[x * 3 + 2] = bpp >= 3 ? p[2] : p[0];
        }
    }
    return image;
}

void generateInto(DemoContext& ctx, int32_t slot) {
    GLuint name = 0;
    glGenTextures(1, &name);
    ctx.textureNames[ctx.textureBase + slot] = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void reportProgress(DemoContext& ctx) {
    if (ctx.progressCallback != nullptr) {
        ctx.progressCallback(0.1);
    }
}

} // namespace

void DemoContext::loadTexture(const char* path, int32_t slot) {
    reportProgress(*this);
    AssetStream stream;
    const RgbImage image = decodeBottomUp(stream, path, "Jpg");
    loadReport.push_back({path, slot, image.width, image.height, kLoadReportImage});
    generateInto(*this, slot);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 image.rows.data());
}

void DemoContext::loadTextureWithAlpha(const char* colourPath, const char* alphaPath,
                                       int32_t slot) {
    reportProgress(*this);
    AssetStream stream;
    const RgbImage colour = decodeBottomUp(stream, colourPath, "Jpg !");
    loadReport.push_back({colourPath, slot, colour.width, colour.height, kLoadReportImage});
    const RgbImage alpha = decodeBottomUp(stream, alphaPath, "Jpg !");
    // Alpha from the alpha picture's green; colour only where both pictures have the texel. Row 0
    // is never written and stays transparent black.
    const int width = alpha.width;
    const int height = alpha.height;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (int r = 1; r < height; ++r) {
        for (int x = 0; x < width; ++x) {
            uint8_t* out = &rgba[(static_cast<size_t>(r) * width + x) * 4];
            if (r < colour.height && x < colour.width) {
                const uint8_t* c = &colour.rows[(static_cast<size_t>(r) * colour.width + x) * 3];
                out[0] = c[0];
                out[1] = c[1];
                out[2] = c[2];
            }
            // The picture's last row lands on row 1 (it is written last); row 0 stays clear.
            const int alphaRow = r == 1 ? 0 : r;
            out[3] = alpha.rows[(static_cast<size_t>(alphaRow) * width + x) * 3 + 1];
        }
    }
    generateInto(*this, slot);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

void DemoContext::createRenderTexture(int32_t slot, int32_t width, int32_t height) {
    generateInto(*this, slot);
    const std::vector<uint8_t> black(static_cast<size_t>(width) * height * 3, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, black.data());
}

void DemoContext::loadFilmTexture() {
    loadTexture("textures/superfilm3.jpg", kFilmTextureSlot);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}
