#include "app/command_line.h"

#include <cstring>

bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    out = CommandLine();
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            out.help = true;
        } else if (!std::strcmp(arg, "--windowed")) {
            out.windowed = true;
        } else if (!std::strcmp(arg, "--fullscreen")) {
            out.windowed = false;
        } else if (!std::strcmp(arg, "--no-music")) {
            out.music = false;
        } else if (!std::strcmp(arg, "--no-dialog")) {
            out.skipDialog = true;
        } else if (!std::strcmp(arg, "--data")) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "--data needs a directory";
                return false;
            }
            out.dataDir = argv[++i];
        } else if (!std::strncmp(arg, "--data=", 7) && arg[7] != '\0') {
            out.dataDir = arg + 7;
        } else {
            error = std::string("unknown option '") + arg + "'";
            return false;
        }
    }
    return true;
}

void printUsage(std::FILE* out) {
    std::fprintf(
        out, "usage: tessarvane [OPTIONS]\n"
             "\n"
             "Plays the Tessarvane presentation. A setup dialog asks for music and windowed\n"
             "mode first; the options below preset its boxes or skip it.\n"
             "\n"
             "options:\n"
             "  --windowed     tick \"Windowed\": an 800 x 600 window instead of full screen\n"
             "  --fullscreen   leave \"Windowed\" unticked (the default)\n"
             "  --no-music     untick \"Music\": no sound, the picture runs on its own clock\n"
             "  --no-dialog    run at once with the choices above, without the dialog\n"
             "  --data DIR     run directory holding textures/, meshes/, cgeffects/ and music/\n"
             "                 (default: the directory of the program)\n"
             "  -h, --help     show this text\n"
             "\n"
             "While it plays, Escape quits. With no display (SDL_VIDEODRIVER=offscreen) the\n"
             "dialog cannot be shown and the run starts with its choices; full screen falls\n"
             "back to a window, and messages go to stderr.\n");
}
