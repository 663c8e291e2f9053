// check: lists every data file the presentation loads that a run directory lacks or that cannot
// be decoded, so someone bringing their own data sees at once what is missing.
#include "command_registry.h"

#include "assetgen/pack_manifest.h"

#include "assets/asset_stream.h"
#include "assets/jpeg_decoder.h"
#include "assets/mesh_textures.h"
#include "assets/model3ds.h"
#include "assets/ogg_pages.h"
#include "files/input_files.h"
#include "shipped_effects.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counts and prints the outcome of every check: checked counts files looked at, problems counts
// what makes the command exit with 1, and missingModels is kept apart so that only --strict turns
// missing models into problems.
struct Report {
    int checked = 0;
    int problems = 0;
    int missingModels = 0;
    bool quiet = false;
    // A problem is always printed, even with quiet set, as a padded kind, the path and the reason.
    void problem(const char* what, const std::string& path, const std::string& detail) {
        ++problems;
        std::printf("%-10s %s  (%s)\n", what, path.c_str(), detail.c_str());
    }
    // Notes never raise the exit status; quiet suppresses them.
    void note(const char* what, const std::string& path, const std::string& detail) {
        if (!quiet) {
            std::printf("%-10s %s  (%s)\n", what, path.c_str(), detail.c_str());
        }
    }
};

// Size and pixel depth of a texture that decoded; stays zero otherwise, and is what the
// colour/alpha pairs are compared by.
struct JpegInfo {
    int width = 0, height = 0, bytesPerPixel = 0;
};

// Decodes every row with the program's own decoder, as the texture loaders do. Returns an empty
// string on success, else the reason.
std::string decodeTexture(const fs::path& file, JpegInfo& info) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(file.string(), bytes, error)) {
        return error;
    }
    if (bytes.empty()) {
        return "empty";
    }
    // The source removes assetScrambleMask while the decoder reads, so a file must be stored
    // scrambled to decode here.
    MemoryByteSource source(bytes.data(), bytes.size(), assetScrambleMask);
    JpegDecoder decoder(source, true);
    if (decoder.errorCode() != 0 || decoder.begin() != 0) {
        if (decoder.errorCode() == NotJpeg) {
            // FF D8 is the marker every JPEG opens with; a file that starts with it but fails as
            // scrambled data is a JPEG that was never scrambled, which gets its own message naming
            // the scramble command.
            const bool plain = bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
            char text[128];
            std::snprintf(text, sizeof text,
                          plain ? "a plain JPEG; the program reads them scrambled with mask 0x%02X "
                                  "(tessarvane-assets scramble)"
                                : "not a JPEG scrambled with mask 0x%02X",
                          assetScrambleMask);
            return text;
        }
        return std::string("decoder error ") + jpegErrorName(decoder.errorCode());
    }
    const uint8_t* row = nullptr;
    int rowBytes = 0, rows = 0, status;
    // decodeRow gives 0 for each row decoded and 1 is taken as the regular end; any other status,
    // or fewer rows than the header's height, reports the error name with the row count reached,
    // e.g. "in row 37" when the 38th row failed.
    while ((status = decoder.decodeRow(row, rowBytes)) == 0) {
        ++rows;
    }
    if (status != 1 || rows != decoder.height()) {
        return std::string("decoder error ") + jpegErrorName(decoder.errorCode()) + " in row " +
               std::to_string(rows);
    }
    // A decoder that ran out of input can still hand out every row, so truncation is checked
    // separately after a full decode.
    if (decoder.inputRanOut()) {
        return "truncated at byte " + std::to_string(decoder.inputBytes()) +
               ": the picture stops short of its end marker";
    }
    info = {decoder.width(), decoder.height(), decoder.bytesPerPixel()};
    return "";
}

// Checks one texture relative to dir; usedBy names its user in any message. Only textures that
// decode enter decoded, which later spares model textures a second decode and feeds the size
// comparison of alpha pairs.
void checkTexture(Report& report, const fs::path& dir, const std::string& path,
                  const std::string& usedBy, std::map<std::string, JpegInfo>& decoded) {
    ++report.checked;
    const fs::path file = dir / path;
    if (!fs::exists(file)) {
        report.problem("missing", path, usedBy);
        return;
    }
    JpegInfo info;
    const std::string why = decodeTexture(file, info);
    if (!why.empty()) {
        report.problem("broken", path, usedBy + ": " + why);
        return;
    }
    decoded[path] = info;
    // Four bytes per pixel is taken as colour; anything else only earns a note.
    if (info.bytesPerPixel != 4) {
        report.note("note", path, "greyscale; the presentation's textures are colour images");
    }
}

// Opens the music at kMusicPath, then decodes the whole stream to find breaks that opening alone
// does not reveal.
void checkMusic(Report& report, const fs::path& dir) {
    ++report.checked;
    const fs::path file = dir / kMusicPath;
    if (!fs::exists(file)) {
        report.problem("missing", kMusicPath, "music");
        return;
    }
    // A directory would pass fs::exists, so it is refused before the Vorbis library tries to open
    // it.
    if (fs::is_directory(file)) {
        report.problem("broken", kMusicPath, "music: a folder, not a file");
        return;
    }
    OggVorbis_File vf;
    // After a successful ov_fopen, every return path below calls ov_clear to release the file and
    // decoder state.
    if (ov_fopen(file.c_str(), &vf) != 0) {
        report.problem("broken", kMusicPath, "music: not an Ogg Vorbis file");
        return;
    }
    if (const std::string fault = describeOggFault(file.string()); !fault.empty()) {
        ov_clear(&vf);
        report.problem("broken", kMusicPath, "music: " + fault);
        return;
    }
    // vi may be null; that case is treated below like a rate other than 44100.
    const vorbis_info* vi = ov_info(&vf, -1);
    const double seconds = ov_time_total(&vf, -1);
    char buffer[16384];
    int section = 0;
    long got;
    // The arguments ask for little-endian, 16-bit, signed samples; the samples are discarded and
    // only the return matters: 0 at the end, a negative value when decoding fails.
    while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
    }
    // Only one outcome is reported: a break wins over the rate note, and the rate note over the
    // length note, so a 48000 Hz file shorter than 475 s gets only the rate note.
    if (got < 0) {
        report.problem("broken", kMusicPath, "music: the stream breaks off while decoding");
    } else if (!vi || vi->rate != 44100) {
        report.note("note", kMusicPath, "not 44100 Hz; the player plays it at 44100 Hz");
    } else if (seconds < 475.0) {
        report.note("note", kMusicPath,
                    "lasts " + std::to_string(int(seconds)) + " s; the presentation runs 475 s");
    }
    ov_clear(&vf);
}

// A model that is present must load; the textures its materials name are loaded with it and
// stop the program when missing, so they are checked like the others.
void checkModel(Report& report, const fs::path& dir, const std::string& path,
                const std::string& usedBy, std::set<std::string>& modelTextures) {
    ++report.checked;
    const fs::path file = dir / path;
    if (!fs::exists(file)) {
        // A missing model is a note, not a problem, unless --strict later adds missingModels to
        // the problem count.
        ++report.missingModels;
        report.note("no model", path, usedBy + " draws without it");
        return;
    }
    Mesh3ds mesh;
    const bool loaded = mesh.loadFile(file.c_str());
    // A model can load yet report a fault; that is a problem, but its textures are still collected
    // because the model is still used.
    if (!mesh.fault.empty() || !loaded) {
        report.problem("broken", path,
                       usedBy + ": " +
                           (mesh.fault.empty() ? "not a readable 3DS model" : mesh.fault));
        if (!loaded) {
            return;
        }
    }
    // Every non-empty colour, alpha and normal path the plan would load is gathered into
    // modelTextures for checking after the manifest pass.
    const MeshTexturePlan plan = planMeshTextures(mesh);
    for (const MeshTextureLoad& load : plan.loads) {
        for (const std::string& t : {load.colourPath, load.alphaPath, load.normalPath}) {
            if (!t.empty()) {
                modelTextures.insert(t);
            }
        }
    }
    // Each line in plan.refused is passed on as a note.
    for (const std::string& line : plan.refused) {
        report.note("note", path, line);
    }
}

// An effect source is compiled by the program at start-up; a failing one leaves its scene's layer
// undrawn. Without a GL context this can only look for what every source has: text and a main.
void checkEffect(Report& report, const fs::path& dir, const std::string& path) {
    ++report.checked;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!fs::exists(dir / path)) {
        report.problem("missing", path, "effect program");
        return;
    }
    if (!readWholeFile((dir / path).string(), bytes, error)) {
        report.problem("broken", path, "effect program: " + error);
        return;
    }
    const std::string text(bytes.begin(), bytes.end());
    // Checks go in order and only the first failing one is reported: whitespace-only text counts
    // as empty, a NUL byte as not text, and a source lacking the letters "main" anywhere is
    // refused.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        report.problem("broken", path, "effect program: empty");
    } else if (text.find('\0') != std::string::npos) {
        report.problem("broken", path, "effect program: not text");
    } else if (text.find("main") == std::string::npos) {
        report.problem("broken", path, "effect program: holds no main");
    }
}

// out is stdout for --help and stderr when the usage is printed for an error.
void printUsage(FILE* out) {
    std::fprintf(out,
                 "usage: tessarvane-assets check DIR [--strict] [--quiet]\n"
                 "Checks that DIR (a run directory) holds every texture, model, effect program\n"
                 "and the music the presentation loads, and that each one decodes with the\n"
                 "program's own readers: a damaged file (cut off, a chunk whose length lies, an\n"
                 "empty effect) is named with its fault. Prints one line per file that is\n"
                 "missing or broken. A missing model only leaves its scene without that object;\n"
                 "--strict counts it as a problem too.\n"
                 "Exit status: 0 all present, 1 problems found, 2 usage error.\n");
}

int runCheck(const std::vector<std::string>& args) {
    bool strict = false;
    Report report;
    std::vector<std::string> dirs;
    for (const std::string& a : args) {
        if (a == "--strict") {
            strict = true;
        } else if (a == "--quiet") {
            report.quiet = true;
        } else if (a == "--help" || a == "-h") {
            printUsage(stdout);
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "check: unknown option %s\n", a.c_str());
            printUsage(stderr);
            return 2;
        } else {
            dirs.push_back(a);
        }
    }
    // Exactly one directory is required; none or several is a usage error with status 2.
    if (dirs.size() != 1) {
        printUsage(stderr);
        return 2;
    }
    const fs::path dir = dirs[0];
    if (!fs::is_directory(dir)) {
        std::fprintf(stderr, "check: %s is not a directory\n", dir.c_str());
        return 2;
    }

    std::map<std::string, JpegInfo> decoded;
    std::set<std::string> modelTextures;
    // Manifest entries come first, so the textures they name are in decoded before the model
    // textures are checked.
    for (const ManifestEntry& e : kManifest) {
        switch (e.kind) {
        case ManifestKind::Texture:
        case ManifestKind::HeightMap:
            checkTexture(report, dir, e.path, e.usedBy, decoded);
            break;
        case ManifestKind::Model:
            checkModel(report, dir, e.path, e.usedBy, modelTextures);
            break;
        case ManifestKind::Music:
            checkMusic(report, dir);
            break;
        }
    }
    for (const char* effect : kShippedEffects) {
        checkEffect(report, dir, effect);
    }
    // A model texture already decoded by the manifest pass is not checked again; any other is
    // checked as named by a material.
    for (const std::string& t : modelTextures) {
        if (!decoded.count(t)) {
            checkTexture(report, dir, t, "named by a model's material", decoded);
        }
    }
    // A colour picture and its alpha picture must have the same width and height; the comparison
    // is made only when both decoded, so a missing or broken one is reported only by its own
    // check.
    for (const ManifestAlphaPair& p : kAlphaPairs) {
        auto c = decoded.find(p.colour), a = decoded.find(p.alpha);
        if (c != decoded.end() && a != decoded.end() &&
            (c->second.width != a->second.width || c->second.height != a->second.height)) {
            report.problem("size", p.alpha,
                           std::string("differs from its colour picture ") + p.colour);
        }
    }
    // Added after all checks, so missing models stay listed as notes but still count toward the
    // exit status.
    if (strict) {
        report.problems += report.missingModels;
    }
    std::printf("check: %d files checked in %s: %d problem%s, %d model%s missing\n", report.checked,
                dir.c_str(), report.problems, report.problems == 1 ? "" : "s", report.missingModels,
                report.missingModels == 1 ? "" : "s");
    return report.problems == 0 ? 0 : 1;
}

} // namespace

TV_ASSET_COMMAND(check, "check", "DIR [--strict] [--quiet]",
                 "list the data files the presentation loads that DIR lacks or cannot decode",
                 runCheck);
