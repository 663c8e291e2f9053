// tessarvane-assetgen: writes the stand-in asset pack into a run directory.
//
// Deterministic: every asset is computed from fixed seeds, so two runs give identical bytes.
// Incremental: a stamp file records, for every file written here, the recipe key it was made
// from and a hash of its content. A file whose stamp matches is left alone; a file that was not
// written here (or was changed since) is someone's own data and is kept unless --force is given.
#include "pack_asset.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#ifndef TV_SCRAMBLE_MASK
#define TV_SCRAMBLE_MASK 0xA5
#endif
#ifndef TV_ASSETGEN_TEXTURE_CODE
#define TV_ASSETGEN_TEXTURE_CODE "dev"
#endif
#ifndef TV_ASSETGEN_MODEL_CODE
#define TV_ASSETGEN_MODEL_CODE "dev"
#endif
#ifndef TV_ASSETGEN_MUSIC_CODE
#define TV_ASSETGEN_MUSIC_CODE "dev"
#endif

namespace fs = std::filesystem;

namespace {

// Build-time mask shared by recipeKey and the worker's XOR pass. A build with a different
// TV_SCRAMBLE_MASK gives every scrambled asset a new recipe key, so the next run rewrites those
// files. XOR with the same mask twice gives back the original bytes.
constexpr uint8_t kScrambleMask = static_cast<uint8_t>(TV_SCRAMBLE_MASK);
// Stamp file kept in the run directory. Each line holds the recipe key, the content hash and the
// path.
constexpr const char* kStampFile = ".assetgen-stamps";

// Both fields must match for a file to count as up to date: key is the recipeKey at build time,
// and content is the hash of the bytes as written (after scrambling).
struct Stamp {
    uint64_t key = 0;
    uint64_t content = 0;
};

// Command-line state. The default is all three groups, no filter, no force; jobs stays 0 unless
// --jobs gives 1 to 64.
struct Settings {
    fs::path outDir = ".";
    bool textures = true, models = true, music = true;
    bool force = false, list = false, quiet = false;
    std::string match; // only paths containing this text
    unsigned jobs = 0;
    PackOptions pack;
};

// Returns the per-group code fingerprint from the build defines ("dev" when none is given). The
// empty string is reached only for a value outside the three enumerators.
const char* groupCode(AssetGroup g) {
    switch (g) {
    case AssetGroup::Texture:
        return TV_ASSETGEN_TEXTURE_CODE;
    case AssetGroup::Model:
        return TV_ASSETGEN_MODEL_CODE;
    case AssetGroup::Music:
        return TV_ASSETGEN_MUSIC_CODE;
    }
    return "";
}

// Joins path, group code, recipe and scramble state, then hashes the result. For example, an
// unscrambled asset with an empty recipe keys "path|code||-1". The build lambda itself is not part
// of the key, so a change to recipe code reaches existing files only through the group's code
// define.
uint64_t recipeKey(const PackAsset& a) {
    std::ostringstream s;
    s << a.path << '|' << groupCode(a.group) << '|' << a.recipe << '|'
      << (a.scrambled ? int(kScrambleMask) : -1);
    return fnv1a64(s.str());
}

// Returns false only when the file cannot be opened or a read error occurs. An empty file reads as
// success with no bytes.
bool readFile(const fs::path& p, Bytes& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

uint64_t contentHash(const Bytes& b) {
    return fnv1a64(b.data(), b.size());
}

// A missing stamp file leaves the loop with nothing to read and gives an empty map, so every
// existing file then counts as not written here. The path is taken as the rest of the line after
// %n, so paths with spaces (such as the music file) survive. Lines with fewer than two hex fields
// are skipped, and a repeated path keeps its last line.
std::map<std::string, Stamp> loadStamps(const fs::path& file) {
    std::map<std::string, Stamp> stamps;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long key = 0, content = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%16llx %16llx %n", &key, &content, &used) >= 2 && used > 0) {
            stamps[line.substr(used)] = {key, content};
        }
    }
    return stamps;
}

// Writes to a .tmp sibling and renames it over the stamp file, so a reader sees either the old set
// or the new one. Entries come out sorted by path because the map is ordered.
bool saveStamps(const fs::path& file, const std::map<std::string, Stamp>& stamps) {
    fs::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (const auto& [path, st] : stamps) {
            char head[64];
            // Sixteen zero-padded hex digits per field, which is the width loadStamps scans with
            // %16llx.
            std::snprintf(head, sizeof head, "%016llx %016llx ", (unsigned long long)st.key,
                          (unsigned long long)st.content);
            out << head << path << '\n';
        }
        if (!out) {
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    return !ec;
}

// Writes through a temporary file and a rename, so an interrupted run never leaves a
// half-written asset that a later run would mistake for finished.
bool writeAtomically(const fs::path& p, const Bytes& bytes, std::string& error) {
    // Any failure to create the directory shows up as the open/write failure reported below.
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    fs::path tmp = p;
    tmp += ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    // The rename replaces an existing target, so a rebuilt asset never sits beside a stale copy.
    fs::rename(tmp, p, ec);
    if (ec) {
        error = "cannot rename " + tmp.string() + ": " + ec.message();
        return false;
    }
    return true;
}

void printHelp(FILE* out) {
    std::fprintf(out,
                 "usage: tessarvane-assetgen [--out DIR] [options]\n"
                 "\n"
                 "Writes the stand-in asset pack (scrambled JPEG textures, 3DS models and the\n"
                 "Ogg Vorbis track) under DIR/textures, DIR/meshes and DIR/music. Files that are\n"
                 "up to date are skipped; files not written by this tool are kept.\n"
                 "\n"
                 "options:\n"
                 "  --out DIR            run directory to fill (default: current directory)\n"
                 "  --only LIST          comma-separated groups: textures, models, music\n"
                 "  --match TEXT         only the files whose path contains TEXT\n"
                 "  --music-seconds S    write a short track of S seconds (for tests)\n"
                 "  --force              also replace files that were not written by this tool\n"
                 "  --jobs N             worker threads (default: number of processors)\n"
                 "  --list               print the files of the pack and exit\n"
                 "  --quiet              print only the summary line and problems\n"
                 "  --help               show this help\n"
                 "\n"
                 "The JPEG and 3DS files are scrambled with the build's mask 0x%02X.\n",
                 unsigned(kScrambleMask));
}

// Returns false on the first bad argument, and main then exits with status 2. --help exits at once
// with status 0, even after other options. The value lambda consumes the next argument by
// advancing i.
bool parseArgs(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tessarvane-assetgen: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            printHelp(stdout);
            std::exit(0);
        } else if (a == "--out") {
            const char* v = value("--out");
            if (!v) {
                return false;
            }
            s.outDir = v;
        } else if (a == "--only") {
            const char* v = value("--only");
            if (!v) {
                return false;
            }
            // --only first clears all three groups, then turns on just the listed ones. A repeated
            // --only therefore wins over earlier ones, and an empty item (as in "music,,models")
            // is rejected as an unknown group.
            s.textures = s.models = s.music = false;
            std::stringstream list(v);
            std::string g;
            while (std::getline(list, g, ',')) {
                if (g == "textures") {
                    s.textures = true;
                } else if (g == "models") {
                    s.models = true;
                } else if (g == "music") {
                    s.music = true;
                } else {
                    std::fprintf(stderr, "tessarvane-assetgen: unknown group '%s'\n", g.c_str());
                    return false;
                }
            }
        } else if (a == "--match") {
            const char* v = value("--match");
            if (!v) {
                return false;
            }
            s.match = v;
        } else if (a == "--music-seconds") {
            const char* v = value("--music-seconds");
            char* end = nullptr;
            // strtod must use the whole text; "!(sec > 0.0)" also rejects NaN.
            double sec = v ? std::strtod(v, &end) : 0.0;
            if (!v || *end || !(sec > 0.0) || sec > 3600.0) {
                std::fprintf(stderr, "tessarvane-assetgen: --music-seconds wants 0 < S <= 3600\n");
                return false;
            }
            s.pack.musicSeconds = sec;
        } else if (a == "--jobs") {
            const char* v = value("--jobs");
            // atoi reads only a leading number, so "abc" gives 0 and is refused, while "4x" is
            // taken as 4.
            int n = v ? std::atoi(v) : 0;
            if (n < 1 || n > 64) {
                std::fprintf(stderr, "tessarvane-assetgen: --jobs wants 1 to 64\n");
                return false;
            }
            s.jobs = unsigned(n);
        } else if (a == "--force") {
            s.force = true;
        } else if (a == "--list") {
            s.list = true;
        } else if (a == "--quiet") {
            s.quiet = true;
        } else {
            std::fprintf(stderr, "tessarvane-assetgen: unknown option '%s' (see --help)\n",
                         a.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!parseArgs(argc, argv, settings)) {
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();

    std::vector<PackAsset> assets;
    auto append = [&](std::vector<PackAsset> more) {
        for (auto& a : more) {
            assets.push_back(std::move(a));
        }
    };
    if (settings.textures) {
        append(textureAssets());
    }
    if (settings.models) {
        append(modelAssets());
    }
    if (settings.music) {
        append(musicAssets(settings.pack));
    }
    // The substring filter applies after group selection and before --list, so --list shows
    // exactly what a build would consider.
    if (!settings.match.empty()) {
        assets.erase(std::remove_if(assets.begin(), assets.end(),
                                    [&](const PackAsset& a) {
                                        return a.path.find(settings.match) == std::string::npos;
                                    }),
                     assets.end());
    }
    // Listing exits before stamps are read or any file is touched.
    if (settings.list) {
        for (const PackAsset& a : assets) {
            std::printf("%s\n", a.path.c_str());
        }
        return 0;
    }

    const fs::path stampPath = settings.outDir / kStampFile;
    std::map<std::string, Stamp> stamps = loadStamps(stampPath);

    // Decide what to (re)build.
    std::vector<const PackAsset*> todo;
    int upToDate = 0, kept = 0;
    for (const PackAsset& a : assets) {
        const fs::path target = settings.outDir / a.path;
        const uint64_t key = recipeKey(a);
        Bytes existing;
        // Four outcomes. A missing or unreadable file is built. A stamped file with matching
        // content and key is skipped. A stamped file with matching content but a changed key is
        // rebuilt. Any other existing file is kept unless --force is given, which rebuilds it.
        if (fs::exists(target) && readFile(target, existing)) {
            auto it = stamps.find(a.path);
            const bool ours = it != stamps.end() && it->second.content == contentHash(existing);
            if (ours && it->second.key == key) {
                ++upToDate;
                continue;
            }
            if (!ours && !settings.force) {
                ++kept;
                std::printf(
                    "assetgen: keeping %s (not written by this tool; --force replaces it)\n",
                    a.path.c_str());
                continue;
            }
        }
        todo.push_back(&a);
    }
    // Heaviest first, so long jobs do not finish last. The stable sort keeps catalog order among
    // equal weights.
    std::stable_sort(todo.begin(), todo.end(),
                     [](const PackAsset* x, const PackAsset* y) { return x->weight > y->weight; });

    // Thread count is capped by the work. For example, 3 assets on 16 processors give 3 threads;
    // an empty list gives 1 thread whose loop runs zero times.
    unsigned jobs =
        settings.jobs ? settings.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = std::min<unsigned>(jobs, std::max<size_t>(1, todo.size()));
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::vector<std::string> errors;
    int built = 0;
    auto worker = [&] {
        // Each fetch-and-increment hands one index to exactly one thread; indexes past the end
        // stop that thread.
        for (size_t i = next++; i < todo.size(); i = next++) {
            const PackAsset& a = *todo[i];
            const auto t0 = std::chrono::steady_clock::now();
            std::string error;
            Bytes bytes;
            try {
                // Only std::exception types become per-asset errors; the remaining assets still
                // run.
                bytes = a.build();
            } catch (const std::exception& e) {
                error = a.path + ": " + e.what();
            }
            if (error.empty() && a.scrambled) {
                for (uint8_t& b : bytes) {
                    b ^= kScrambleMask;
                }
            }
            if (error.empty()) {
                writeAtomically(settings.outDir / a.path, bytes, error);
            }
            const double secs =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // One lock covers stamps, errors, built and the progress output.
            std::lock_guard<std::mutex> guard(lock);
            if (!error.empty()) {
                errors.push_back(error);
                continue;
            }
            // The content hash is taken over the scrambled bytes, which are what readFile sees on
            // the next run.
            stamps[a.path] = {recipeKey(a), contentHash(bytes)};
            ++built;
            if (!settings.quiet) {
                std::printf("assetgen: wrote %-44s %8zu bytes  %6.2f s\n", a.path.c_str(),
                            bytes.size(), secs);
                std::fflush(stdout);
            }
        }
    };
    std::vector<std::thread> threads;
    // The main thread runs the worker too, so only jobs-1 extra threads start.
    for (unsigned j = 1; j < jobs; ++j) {
        threads.emplace_back(worker);
    }
    worker();
    for (auto& t : threads) {
        t.join();
    }

    // Stamps are saved only when something was built. A failed asset keeps whatever stamp it had
    // before.
    if (built > 0 && !saveStamps(stampPath, stamps)) {
        errors.push_back("cannot write " + stampPath.string());
    }
    for (const std::string& e : errors) {
        std::fprintf(stderr, "assetgen: error: %s\n", e.c_str());
    }
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("assetgen: %d written, %d up to date, %d kept, %zu failed in %.2f s (%s)\n", built,
                upToDate, kept, errors.size(), total, settings.outDir.string().c_str());
    // Exit status 1 on any build, write or stamp error; status 2 is reserved for bad arguments.
    return errors.empty() ? 0 : 1;
}
