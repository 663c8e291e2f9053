// The program's command line: presets for the setup dialog, skipping it, and the run directory.
#pragma once

#include <cstdio>
#include <string>

struct CommandLine {
    bool help = false;
    bool music = true;     // preset of the "Music" box
    bool windowed = false; // preset of the "Windowed" box
    bool skipDialog = false;
    std::string dataDir; // empty: the program's own directory
};

// False with a message in `error` when the arguments are not understood.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);
void printUsage(std::FILE* out);
