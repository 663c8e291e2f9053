// Helpers for the asset pack tests: where the pack is, file access, libjpeg decoding.
#pragma once

#include "assetgen/pack_manifest.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef TV_SCRAMBLE_MASK
// Defined only when the build has not already supplied TV_SCRAMBLE_MASK, so the tests use whatever
// the build passes in.
#define TV_SCRAMBLE_MASK 0xA5
#endif

namespace packtest {

namespace fs = std::filesystem;

inline constexpr uint8_t kMask = static_cast<uint8_t>(TV_SCRAMBLE_MASK);

inline fs::path runDir() {
    return fs::path(TV_RUN_DIR);
}
inline fs::path generator() {
    return runDir() / "tessarvane-assetgen";
}

// The pack the build wrote into the run directory (absent with TV_ASSETS=OFF).
inline bool packPresent() {
    // The pack counts as present only when both the generator and one known texture exist in the
    // run directory.
    return fs::exists(generator()) && fs::exists(runDir() / "textures/blob41b.jpg");
}
// Expands to an unbraced if, so it must stand alone as a statement at the start of a test body.
#define REQUIRE_PACK()                                                                             \
    if (!packtest::packPresent())                                                                  \
    GTEST_SKIP() << "no asset pack in " << packtest::runDir() << " (built with TV_ASSETS=OFF?)"

inline std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened yields an empty vector, not an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> unscrambled(const fs::path& p) {
    std::vector<uint8_t> b = readBytes(p);
    // XOR with the same byte undoes itself, so this function both scrambles and unscrambles.
    for (uint8_t& x : b) {
        x ^= kMask;
    }
    return b;
}

struct Picture {
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> px; // rows top first, `components` bytes per pixel
    // The byte index is (y × width + x) × components + c. With width 4 and 3 components, pixel (1,
    // 2) channel 0 is byte (8 + 1) × 3 = 27.
    int at(int x, int y, int c) const { return px[(size_t(y) * width + x) * components + c]; }
};

namespace detail {
struct Trap {
    // mgr is the first member, so the err pointer libjpeg holds, which points at mgr, also points
    // at the whole Trap.
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
inline void onError(j_common_ptr info) {
    // Jumps back to the setjmp in decodeWithLibjpeg instead of running libjpeg's default error
    // exit.
    longjmp(reinterpret_cast<Trap*>(info->err)->jump, 1);
}
} // namespace detail

// Decodes plain JPEG bytes with libjpeg-turbo; false on any error.
inline bool decodeWithLibjpeg(const std::vector<uint8_t>& bytes, Picture& out) {
    jpeg_decompress_struct cinfo;
    detail::Trap trap;
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = detail::onError;
    // setjmp returns 0 on the first pass and 1 when onError jumps back. In that case the decoder
    // is destroyed and false is returned.
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.components = cinfo.output_components;
    out.px.resize(size_t(out.width) * out.height * out.components);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each call writes one scanline into its place in px, computed from output_scanline, which
        // libjpeg advances.
        JSAMPROW row = out.px.data() + size_t(cinfo.output_scanline) * out.width * out.components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

inline Picture packPicture(const std::string& path) {
    Picture p;
    // Failure is only an EXPECT, so the test goes on with the empty Picture.
    EXPECT_TRUE(decodeWithLibjpeg(unscrambled(runDir() / path), p)) << path;
    return p;
}

// Every JPEG file of the manifest, once each.
inline std::vector<std::string> manifestTextures() {
    std::vector<std::string> out;
    for (const ManifestEntry& e : kManifest) {
        // Both kinds are JPEG files in the pack.
        if (e.kind == ManifestKind::Texture || e.kind == ManifestKind::HeightMap) {
            out.push_back(e.path);
        }
    }
    return out;
}

// Runs a command line, returns its exit status and captures stdout + stderr.
inline int runCommand(const std::string& command, std::string& output) {
    output.clear();
    // Appending 2>&1 lets the shell merge stderr into the captured pipe.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    int status = pclose(pipe);
    // -1 also covers a child that did not exit normally, for example one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string quoted(const fs::path& p) {
    // Single quotes keep spaces in the path as one shell word.
    return "'" + p.string() + "'";
}

// A fresh, empty directory under the test binary's folder.
inline fs::path scratchDir(const std::string& name) {
    fs::path dir = fs::path(TV_BINARY_DIR) / "tests" / "assetpack-scratch" / name;
    // Removes anything a previous run left, so each test starts from an empty directory.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace packtest
