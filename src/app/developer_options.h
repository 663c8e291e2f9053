// Command-line switches of the developer run: they set the developer settings at run time, so a
// developer build is the same program as the shipped one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct DemoSettings;

struct DeveloperOptions {
    bool developer = false;    // --developer: no release override, preview, developer behaviour
    int32_t startSection = -4; // --start-section N (1..5); below 0: none
    bool frameLog = false;     // --frame-log
    bool loadReport = false;   // --load-report
    std::string filesDir;      // --dev-files DIR; empty: the directory the program starts in
};

enum class OptionResult {
    NotMine, // not a developer option; argv[index] is left to the caller
    Taken,   // understood; index points at its last argument
    Bad,     // a developer option with a missing or bad value; error says why
};

// Looks at argv[index] and, for a developer option, also at its value.
OptionResult parseDeveloperOption(int argc, const char* const* argv, int& index,
                                  DeveloperOptions& out, std::string& error);

// Makes a relative --dev-files directory (or the default, the current directory) absolute, so the
// files land where the program was started even after it enters its run directory.
void resolveDeveloperFilesDir(DeveloperOptions& options);

// Turns the switches into settings. Runs before the release override, which a developer run
// skips; the logs and the start section work in any run.
void applyDeveloperOptions(const DeveloperOptions& options, DemoSettings& settings);

// The lines --help shows for the options above.
void printDeveloperUsage(std::FILE* out);
