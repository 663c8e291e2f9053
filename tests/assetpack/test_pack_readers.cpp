// The pack against the program's own readers, and `tessarvane-assets check` on the pack and on a
// damaged copy of it.
#include "pack_support.h"

#include "assets/asset_stream.h"
#include "assets/jpeg_decoder.h"
#include "common/writer_3ds.h"

#include <cmath>

using namespace packtest;

namespace {

// The asset tool is expected beside the pack in the run directory; every `check` test runs it from
// there.
fs::path assetTool() {
    return runDir() / "tessarvane-assets";
}

// Decodes a stored (scrambled) file with the program's decoder, as the texture loaders do.
bool decodeWithProgram(const fs::path& file, Picture& out) {
    const std::vector<uint8_t> bytes = readBytes(file);
    // The mask goes to the byte source rather than being undone here, so the decoder reads the
    // stored bytes the way the texture loaders do.
    MemoryByteSource source(bytes.data(), bytes.size(), kMask);
    JpegDecoder decoder(source, true);
    // A decoder that reports an error at construction, or whose `begin()` returns non-zero, fails
    // before any size is read.
    if (decoder.errorCode() != 0 || decoder.begin() != 0) {
        return false;
    }
    out.width = decoder.width();
    out.height = decoder.height();
    out.components = decoder.bytesPerPixel();
    const uint8_t* row = nullptr;
    int rowBytes = 0, status;
    // `decodeRow` returns 0 while rows remain, and each row is appended. Success needs a final
    // status of 1 and exactly width × height × components bytes. For example, 256 × 256 at 4
    // components needs 262144 bytes, so a decode that stops early or returns short rows fails.
    while ((status = decoder.decodeRow(row, rowBytes)) == 0) {
        out.px.insert(out.px.end(), row, row + rowBytes);
    }
    return status == 1 && out.px.size() == size_t(out.width) * out.height * out.components;
}

// Only lines that begin with "missing ", "broken " or "size " are kept; `rfind(kind, 0) == 0` is a
// prefix test. The three prefixes start with different letters, so no line is pushed twice.
std::vector<std::string> problemLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        for (const char* kind : {"missing ", "broken ", "size "}) {
            if (line.rfind(kind, 0) == 0) {
                lines.push_back(line);
            }
        }
    }
    return lines;
}

bool mentions(const std::vector<std::string>& lines, const std::string& kind,
              const std::string& path) {
    for (const std::string& l : lines) {
        // The path must have a space on each side, so "meshes/fan.3ds" does not match inside a
        // longer path that merely starts with it. The kind is matched as a plain prefix.
        if (l.rfind(kind, 0) == 0 && l.find(" " + path + " ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(PackReaders, EveryTextureDecodesWithTheProgramsDecoderLikeLibjpeg) {
    REQUIRE_PACK();
    for (const std::string& path : manifestTextures()) {
        SCOPED_TRACE(path);
        Picture ours, reference;
        // Our decode, through the scrambled bytes, and libjpeg's decode of the unscrambled copy
        // must agree in size. Only the three colour channels are compared, because ours carries a
        // fourth.
        ASSERT_TRUE(decodeWithProgram(runDir() / path, ours));
        ASSERT_TRUE(decodeWithLibjpeg(unscrambled(runDir() / path), reference));
        ASSERT_EQ(ours.width, reference.width);
        ASSERT_EQ(ours.height, reference.height);
        ASSERT_EQ(ours.components, 4); // R, G, B, 0: the loaders' colour layout
        double diff = 0;
        for (int y = 0; y < ours.height; ++y) {
            for (int x = 0; x < ours.width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    diff += std::abs(ours.at(x, y, c) - reference.at(x, y, c));
                }
            }
        }
        // The mean absolute difference per colour sample must stay under 2 levels. For 512 × 512
        // that allows a summed difference below 2 × 3 × 262144 = 1572864.
        EXPECT_LT(diff / (3.0 * ours.width * ours.height), 2.0);
    }
}

TEST(PackReaders, CheckPassesOnThePack) {
    REQUIRE_PACK();
    std::string output;
    // On the untouched pack the tool must exit 0, print no problem line and report zero problems;
    // all three are checked separately.
    EXPECT_EQ(runCommand(quoted(assetTool()) + " check " + quoted(runDir()), output), 0) << output;
    EXPECT_TRUE(problemLines(output).empty()) << output;
    EXPECT_NE(output.find(": 0 problems"), std::string::npos) << output;
}

// A copy of the pack with one fault of each kind: check names each file, and nothing else.
TEST(PackReaders, CheckNamesWhatIsMissingOrBrokenInADamagedCopy) {
    REQUIRE_PACK();
    // The four pack folders are copied into a scratch folder, then one fault of each kind is
    // planted: two files removed, two unreadable, a size mismatch, a model naming an absent
    // texture, and a model file holding text.
    const fs::path dir = scratchDir("check");
    for (const char* sub : {"textures", "meshes", "music", "cgeffects"}) {
        fs::copy(runDir() / sub, dir / sub, fs::copy_options::recursive);
    }
    fs::remove(dir / "textures/bird3.jpg");
    fs::remove(dir / kMusicPath);
    std::ofstream(dir / "textures/rose.jpg", std::ios::binary | std::ios::trunc) << "not a picture";
    { // a plain JPEG where a scrambled one belongs
        const std::vector<uint8_t> plain = unscrambled(runDir() / "textures/leaf.jpg");
        std::ofstream(dir / "textures/leaf.jpg", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(plain.data()), std::streamsize(plain.size()));
    }
    fs::copy_file(runDir() / "textures/shadow.jpg", dir / "textures/tessalogo3alpha.jpg",
                  fs::copy_options::overwrite_existing); // 256 x 256 against a 512 x 512 logo
    { // a model whose material names a texture the directory lacks
        Model3dsFile model;
        Model3dsMaterial stone;
        stone.name = "STONE";
        stone.textureMap.fileName = "ROCK.JPG";
        model.materials = {stone};
        Model3dsObject cube = makeCube("rock", 1.0f, true);
        // Triangle indices 0 to 11 cover the twelve triangles of a triangulated cube, so every
        // face uses STONE and its ROCK.JPG map.
        cube.groups = {{"STONE", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
        model.objects = {cube};
        std::vector<uint8_t> bytes = write3ds(model);
        // The model is scrambled with the pack's mask like the stored models, so the check can
        // read it and reach its material.
        scrambleBytes(bytes, kMask);
        ASSERT_TRUE(writeFile((dir / "meshes/island.3ds").string(), bytes));
    }
    std::ofstream(dir / "meshes/fan.3ds", std::ios::binary | std::ios::trunc) << "no model here";

    std::string output;
    EXPECT_EQ(runCommand(quoted(assetTool()) + " check " + quoted(dir), output), 1) << output;
    const std::vector<std::string> lines = problemLines(output);
    EXPECT_TRUE(mentions(lines, "missing", "textures/bird3.jpg")) << output;
    EXPECT_TRUE(mentions(lines, "missing", kMusicPath)) << output;
    EXPECT_TRUE(mentions(lines, "broken", "textures/rose.jpg")) << output;
    EXPECT_TRUE(mentions(lines, "broken", "textures/leaf.jpg")) << output;
    EXPECT_NE(output.find("a plain JPEG"), std::string::npos) << "says why leaf.jpg fails";
    EXPECT_TRUE(mentions(lines, "size", "textures/tessalogo3alpha.jpg")) << output;
    // The absent texture is reported under meshes/, the folder of the model that names it.
    EXPECT_TRUE(mentions(lines, "missing", "meshes/ROCK.JPG")) << output;
    EXPECT_TRUE(mentions(lines, "broken", "meshes/fan.3ds")) << output;
    // Exactly seven problem lines, one per planted fault: a fault reported twice, or an intact
    // file flagged, changes the count.
    EXPECT_EQ(lines.size(), 7u) << output;
}

// Damaged files -- cut off, lying, empty, a folder where a file belongs -- are each named with
// their fault, and the check fails.
TEST(PackReaders, CheckNamesTheFaultOfEveryDamagedFile) {
    REQUIRE_PACK();
    const fs::path dir = scratchDir("faults");
    for (const char* sub : {"textures", "meshes", "music", "cgeffects"}) {
        fs::copy(runDir() / sub, dir / sub, fs::copy_options::recursive);
    }
    // Copies the pack's file cut to `size` bytes into the scratch folder; a size of 0 leaves an
    // empty file. Every caller passes a size no larger than the file.
    auto keep = [&](const char* path, size_t size) {
        std::vector<uint8_t> bytes = readBytes(runDir() / path);
        bytes.resize(size);
        ASSERT_TRUE(writeFile((dir / path).string(), bytes));
    };
    keep("meshes/fan.3ds", 100);
    keep("textures/rose.jpg", readBytes(runDir() / "textures/rose.jpg").size() / 2);
    keep("textures/bird3.jpg", 0);
    keep(kMusicPath, readBytes(runDir() / kMusicPath).size() / 2);
    { // a main chunk that claims only its first 100 bytes
        std::vector<uint8_t> bytes = unscrambled(runDir() / "meshes/saw.3ds");
        // In a 3DS chunk header, bytes 2 to 5 hold the chunk length, little-endian, after the
        // 2-byte id. Setting it to 100 makes the main chunk end at byte 100, so its first
        // sub-chunk runs past its parent there.
        bytes[2] = 100;
        bytes[3] = bytes[4] = bytes[5] = 0;
        scrambleBytes(bytes, kMask);
        ASSERT_TRUE(writeFile((dir / "meshes/saw.3ds").string(), bytes));
    }
    std::ofstream(dir / "cgeffects/fragment_Blur256.cpp", std::ios::trunc).close();
    fs::remove(dir / "meshes/island.3ds");
    // A directory now stands at the path where the tool expects a model file.
    fs::create_directory(dir / "meshes/island.3ds");

    std::string output;
    EXPECT_EQ(runCommand(quoted(assetTool()) + " check " + quoted(dir), output), 1) << output;
    const std::vector<std::string> lines = problemLines(output);
    struct Expected {
        std::string path, fault;
    };
    for (const Expected& e : {
             Expected{"meshes/fan.3ds", "truncated at byte 100: the model claims"},
             Expected{"textures/rose.jpg", "truncated at byte"},
             Expected{"textures/bird3.jpg", "empty"},
             Expected{kMusicPath, "music: truncated at byte"},
             Expected{"meshes/saw.3ds", "past the end of its parent at byte 100"},
             Expected{"cgeffects/fragment_Blur256.cpp", "effect program: empty"},
             Expected{"meshes/island.3ds", "a folder, not a file"},
         }) {
        SCOPED_TRACE(e.path);
        EXPECT_TRUE(mentions(lines, "broken", e.path)) << output;
        // Each fault line is found as the path followed by two spaces and "(". The text up to the
        // next newline must contain the expected phrase. A path not found stops the test at the
        // ASSERT.
        const size_t line = output.find(e.path + "  (");
        ASSERT_NE(line, std::string::npos) << output;
        const std::string text = output.substr(line, output.find('\n', line) - line);
        EXPECT_NE(text.find(e.fault), std::string::npos) << text;
    }
    EXPECT_EQ(lines.size(), 7u) << output;
}

TEST(PackReaders, CheckRejectsABadDirectory) {
    REQUIRE_PACK();
    std::string output;
    // Exit code 2 marks a usage error (a bad directory or no argument), distinct from 1 for
    // problems found in a pack.
    EXPECT_EQ(runCommand(quoted(assetTool()) + " check /nonexistent/run", output), 2);
    EXPECT_NE(output.find("is not a directory"), std::string::npos) << output;
    EXPECT_EQ(runCommand(quoted(assetTool()) + " check", output), 2);
    EXPECT_NE(output.find("usage: tessarvane-assets check DIR"), std::string::npos) << output;
}
