// Runs the program's JPEG decoder over a whole buffer and collects the rows as packed RGB or grey.
#pragma once

#include "assets/asset_stream.h"
#include "assets/jpeg_decoder.h"

#include <cstdint>
#include <vector>

struct DecodedJpeg {
    int constructError = 0; // errorCode after construction
    int error = 0;          // errorCode at the end
    int width = 0, height = 0;
    int channels = 0; // 1 or 3
    int rowsDelivered = 0;
    int rowBytes = 0;        // as reported for the last row
    bool ranOut = false;     // decoding went past the end of the bytes
    uint64_t inputBytes = 0; // bytes the decoder took from the source
    std::vector<uint8_t> pixels;
};

inline DecodedJpeg decodeWithDecoder(const std::vector<uint8_t>& bytes, bool useSimd,
                                     uint8_t mask = 0) {
    DecodedJpeg out;
    MemoryByteSource source(bytes.data(), bytes.size(), mask);
    JpegDecoder decoder(source, useSimd);
    out.constructError = decoder.errorCode();
    if (decoder.begin() != 0) {
        out.error = decoder.errorCode();
        return out;
    }
    out.width = decoder.width();
    out.height = decoder.height();
    int bpp = decoder.bytesPerPixel();
    out.channels = bpp == 1 ? 1 : 3;
    const uint8_t* row = nullptr;
    int rowBytes = 0;
    int status;
    while ((status = decoder.decodeRow(row, rowBytes)) == 0) {
        ++out.rowsDelivered;
        out.rowBytes = rowBytes;
        for (int x = 0; x < out.width; ++x) {
            for (int c = 0; c < out.channels; ++c) {
                out.pixels.push_back(row[x * bpp + c]);
            }
        }
    }
    out.error = decoder.errorCode();
    out.ranOut = decoder.inputRanOut();
    out.inputBytes = decoder.inputBytes();
    return out;
}
