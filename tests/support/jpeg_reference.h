// libjpeg-turbo as the reference codec of the JPEG tests and benchmarks: encodes test images with
// chosen layouts and decodes with the accurate integer IDCT and fancy upsampling off.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace jpegref {

// Pixels are stored row by row with the channels interleaved, width * height * channels bytes;
// encode reads this layout and decode writes it.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 3; // 1 grey, 3 RGB, 4 CMYK (encoder input only)
    std::vector<uint8_t> pixels;
};

struct EncodeOptions {
    int quality = 90;
    // Used only for three-channel images; grey and CMYK keep the factors jpeg_set_defaults gives
    // them.
    int hSamp = 2, vSamp = 2; // luma sampling factors; chroma is always 1x1
    bool progressive = false;
    // Zero writes no restart markers.
    int restartInterval = 0; // in MCUs
    bool arithmetic = false;
    bool optimize = false;
};

// Deterministic photo-like content: smooth shading, hard edges and noise of +-noise/2.
inline Image makePhotoImage(int width, int height, int channels, unsigned seed = 1,
                            int noise = 32) {
    Image img{width, height, channels, std::vector<uint8_t>(size_t(width) * height * channels)};
    // The offset keeps the state nonzero for seed 0, which starts at 12345.
    unsigned state = seed * 2654435761u + 12345u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            // The grain lies in [-noise/2, noise - 1 - noise/2], e.g. -16..15 for noise 32; noise
            // 0 takes the modulus as 1 and gives grain 0.
            int grain = int((state >> 16) % unsigned(noise > 0 ? noise : 1)) - noise / 2;
            // A disc centred at (width/3, height/2) with radius width/5, since its squared
            // distance is compared with width²/25; width 100 gives radius 20 around x = 33.
            bool disc = ((x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2)) <
                        (width * width) / 25;
            // Diagonal stripes: one band in five of x/7 + y/11 is brightened.
            bool stripe = ((x / 7 + y / 11) % 5) == 0;
            for (int c = 0; c < channels; ++c) {
                // The gradient slopes differ per channel, so the channels never share one ramp;
                // the guards avoid dividing by zero for images one pixel wide or tall.
                int v = (x * (200 + 30 * c)) / (width > 1 ? width : 1) +
                        (y * (120 - 40 * c)) / (height > 1 ? height : 1) + grain;
                if (disc) {
                    // Reversing the shading inside the disc makes a hard edge at its rim.
                    v = 220 - v / 3 + c * 10;
                }
                if (stripe) {
                    v += 40;
                }
                img.pixels[(size_t(y) * width + x) * channels + c] =
                    uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    }
    return img;
}

inline std::vector<uint8_t> encode(const Image& img, const EncodeOptions& opt = {}) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(img.width);
    cinfo.image_height = JDIMENSION(img.height);
    cinfo.input_components = img.channels;
    // Four channels are encoded as CMYK, one as grey, and every other count as RGB.
    cinfo.in_color_space =
        img.channels == 1 ? JCS_GRAYSCALE : (img.channels == 4 ? JCS_CMYK : JCS_RGB);
    // The input colour space must be set before this call, and quality and sampling only after it,
    // because it overwrites them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, opt.quality, TRUE);
    if (img.channels == 3) {
        cinfo.comp_info[0].h_samp_factor = opt.hSamp;
        cinfo.comp_info[0].v_samp_factor = opt.vSamp;
        for (int c = 1; c < 3; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    if (opt.progressive) {
        jpeg_simple_progression(&cinfo);
    }
    cinfo.restart_interval = JDIMENSION(opt.restartInterval);
    cinfo.arith_code = opt.arithmetic ? TRUE : FALSE;
    cinfo.optimize_coding = opt.optimize ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    size_t stride = size_t(img.width) * img.channels;
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes rows through non-const pointers, hence the cast; the row index comes from
        // next_scanline, so rows go out strictly in order.
        JSAMPROW row = const_cast<JSAMPROW>(img.pixels.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocates the output itself, so the bytes are copied out and the buffer freed
    // with free.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Decodes with libjpeg-turbo: RGB or grey, accurate integer IDCT, no fancy upsampling. Returns an
// empty image when libjpeg rejects the data.
inline Image decode(const std::vector<uint8_t>& bytes) {
    struct ErrorManager {
        jpeg_error_mgr base;
    };
    jpeg_decompress_struct cinfo;
    ErrorManager jerr;
    cinfo.err = jpeg_std_error(&jerr.base);
    // Callers only hand well-formed files to the reference: a failure there is a broken test
    // setup, reported and stopped at once.
    jerr.base.error_exit = [](j_common_ptr info) {
        char message[JMSG_LENGTH_MAX];
        info->err->format_message(info, message);
        std::fprintf(stderr, "reference decoder: %s\n", message);
        std::abort();
    };
    // Warnings are dropped, so only fatal errors reach stderr.
    jerr.base.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // These settings take effect only between reading the header and starting decompression.
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = FALSE;
    // A single component is decoded as grey; every other component count is requested as RGB.
    cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // Output sizes are known only after jpeg_start_decompress.
    Image img{int(cinfo.output_width), int(cinfo.output_height), int(cinfo.output_components), {}};
    img.pixels.resize(size_t(img.width) * img.height * img.channels);
    size_t stride = size_t(img.width) * img.channels;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = img.pixels.data() + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return img;
}

// Returns an empty vector when the file cannot be opened, and otherwise reads the whole file in
// chunks of 64 KiB.
inline std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return bytes;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(f);
    return bytes;
}

} // namespace jpegref
