// scramble / unscramble: XOR every byte of a file with the asset mask. The operation is its own
// inverse; the two names exist so that scripts say what they mean.
#include "command_registry.h"

#include "assets/asset_stream.h"
#include "files/input_files.h"
#include "files/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Base 0 lets strtoul take decimal, 0x hex or leading-0 octal, so "0xA5" gives 165 while "256"
// (over 0xFF) and "0x1Fz" (trailing 'z') are rejected; on failure mask keeps its old value.
bool parseMask(const std::string& text, uint8_t& mask) {
    // Cleared first so that only an ERANGE from this strtoul call counts as failure.
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // The explicit empty test is needed because strtoul on "" returns 0 with end at the
    // terminator, which would otherwise pass as mask 0.
    if (text.empty() || errno != 0 || *end != '\0' || value > 0xFF) {
        return false;
    }
    mask = static_cast<uint8_t>(value);
    return true;
}

int runXor(const char* name, const std::vector<std::string>& args) {
    uint8_t mask = assetScrambleMask;
    std::vector<std::string> paths;
    // Options and paths may come in any order, and a later --mask overrides an earlier one.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--mask") {
            // The bounds test comes before the parse, so a trailing "--mask" with no value is
            // reported rather than read past the end.
            if (i + 1 >= args.size() || !parseMask(args[i + 1], mask)) {
                std::fprintf(stderr, "%s: --mask needs a byte value such as 0xA5\n", name);
                return 2;
            }
            // Skips the value just consumed so it is not taken as a path.
            ++i;
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::printf("usage: tessarvane-assets %s IN OUT [--mask 0xNN]\n"
                        "XORs every byte of IN with the mask (default 0x%02X, the build setting) "
                        "and writes OUT.\n",
                        name, assetScrambleMask);
            return 0;
        } else {
            paths.push_back(args[i]);
        }
    }
    if (paths.size() != 2) {
        std::fprintf(stderr, "usage: tessarvane-assets %s IN OUT [--mask 0xNN]\n", name);
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(paths[0], bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return 1;
    }
    // The whole file is held in memory and masked in place before anything is written.
    scrambleBytes(bytes.data(), bytes.size(), mask);
    // OUT appears whole or not at all: a failed write leaves what was there.
    if (!writeWholeFile(paths[1], bytes.data(), bytes.size(), error)) {
        std::fprintf(stderr, "%s: %s; %s was not changed\n", name, error.c_str(), paths[1].c_str());
        return 1;
    }
    return 0;
}

// Both names run the same XOR; the name passed only changes the messages.
int runScramble(const std::vector<std::string>& args) {
    return runXor("scramble", args);
}
int runUnscramble(const std::vector<std::string>& args) {
    return runXor("unscramble", args);
}

} // namespace

TV_ASSET_COMMAND(scramble, "scramble", "IN OUT [--mask 0xNN]",
                 "store a plain file in the scrambled form the program reads", runScramble);
TV_ASSET_COMMAND(unscramble, "unscramble", "IN OUT [--mask 0xNN]",
                 "turn a scrambled data file back into its plain form", runUnscramble);
