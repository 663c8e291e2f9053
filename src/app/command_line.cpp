/*
 * Turns argv into a CommandLine, then lets the caller fold the scene choice into the settings and
 * make the capture path absolute. parseCommandLine tests its own options first, then hands an
 * argument to parseCaptureOption and lastly to parseDeveloperOption, so an argument is reported as
 * unknown only when none of them claims it. The capture options are checked as a whole only after
 * every argument has been read. printUsage writes the main text, then the developer section, then
 * the closing notes.
 */
#include "app/command_line.h"

#include "app/settings.h"
#include "framework/scene_table.h"

#include <cstring>
#include <filesystem>

bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    // Resetting first means a reused struct keeps nothing from an earlier call; every field starts
    // at its default before any option is applied.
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
            // An empty next argument counts as missing, so "--data ''" fails here instead of
            // setting an empty dataDir, which would mean the program's own directory.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "--data needs a directory";
                return false;
            }
            out.dataDir = argv[++i];
        } else if (!std::strncmp(arg, "--data=", 7) && arg[7] != '\0') {
            out.dataDir = arg + 7;
        } else if (!std::strcmp(arg, "--scene") || !std::strncmp(arg, "--scene=", 8)) {
            // arg[7] is '=' only in the "--scene=NAME" form, since in "--scene" it is the
            // terminator. The separate form takes the next argument whatever it is, so "--scene
            // --windowed" asks for a scene named "--windowed". With no next argument the name is
            // "", and if that is rejected the message lists the choices without the ", not '...'"
            // part.
            const char* name = arg[7] == '=' ? arg + 8 : (i + 1 < argc ? argv[++i] : "");
            if (!sceneIdFromName(name, out.scene)) {
                error = std::string("--scene needs one of ") + sceneNameList() +
                        (name[0] ? std::string(", not '") + name + "'" : std::string());
                return false;
            }
            out.sceneGiven = true;
        } else if (CaptureOptionParse capture =
                       parseCaptureOption(out.captureOptions, argc, argv, i, error);
                   capture != CaptureOptionParse::NotCaptureOption) {
            if (capture == CaptureOptionParse::Error) {
                return false;
            }
            out.capture = true;
        } else {
            // parseDeveloperOption may also move i past a consumed value; Taken simply continues
            // the loop.
            OptionResult developer = parseDeveloperOption(argc, argv, i, out.developer, error);
            if (developer == OptionResult::Bad) {
                return false;
            }
            if (developer == OptionResult::NotMine) {
                error = std::string("unknown option '") + arg + "'";
                return false;
            }
        }
    }
    // Checked once after the loop, so the capture options are judged together whatever their
    // order; without --capture they are not checked at all.
    if (out.capture && !validateCaptureOptions(out.captureOptions, error)) {
        return false;
    }
    return true;
}

void applySceneChoice(const CommandLine& choices, DemoSettings& settings) {
    // Without --scene the settings stay untouched, so the run mode chosen earlier remains.
    if (choices.sceneGiven) {
        settings.runMode = kPreviewRunMode;
        settings.previewScene = choices.scene;
    }
}

void resolveCapturePath(CaptureOptions& options) {
    // An empty path is left as it is.
    if (options.path.empty()) {
        return;
    }
    std::error_code failure;
    // The error_code overload reports failure instead of throwing; on failure the relative path is
    // kept.
    std::filesystem::path absolute = std::filesystem::absolute(options.path, failure);
    if (failure) {
        return;
    }
    std::string resolved = absolute.string();
    // A trailing '/' selects the folder of PNG frames, so it is put back if the conversion lost
    // it: "frames/" becomes "/run/dir/frames/", never "/run/dir/frames".
    if (options.path.back() == '/' && resolved.back() != '/') {
        resolved += '/';
    }
    options.path = resolved;
}

void printUsage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: tessarvane [OPTIONS]\n"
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
        "  --scene NAME   play one scene alone (logo, island, moon, twirl, water or shark):\n"
        "                 only it is loaded, and the clock and the music start where it\n"
        "                 starts in the presentation (0, 46.0, 112.8, 167.4, 240.6 or\n"
        "                 330.0 s). Only the shark scene ends the run by itself\n"
        "  -h, --help     show this text\n"
        "\n"
        "capture (frame by frame, repeatable; needs no display and no audio device):\n"
        "  --capture PATH render into PATH instead of playing: a folder ending in '/' gets\n"
        "                 frame-000000.png, frame-000001.png, ...; a .mp4, .mkv or .mov file\n"
        "                 gets a video with the matching part of the music (needs ffmpeg).\n"
        "                 Implies --no-dialog and --windowed; a progress line goes to stderr.\n"
        "                 Files appear whole or not at all; Ctrl-C (SIGINT), SIGTERM or\n"
        "                 SIGHUP stop it in order, keeping the frames written\n"
        "  --fps N        frames per second of presentation time (default 60)\n"
        "  --from T       first presentation second written (frames before it are still\n"
        "                 rendered, so they match a capture from 0 or from the scene's start)\n"
        "  --to T         last presentation second written (default, and at most: the end\n"
        "                 of the presentation, or of the --scene, or of the music)\n"
        "\n");
    // The developer section sits between the capture text and the closing notes.
    printDeveloperUsage(out);
    std::fprintf(out,
                 "\n"
                 "While it plays, Escape quits. With no display (SDL_VIDEODRIVER=offscreen) the\n"
                 "dialog cannot be shown and the run starts with its choices; full screen falls\n"
                 "back to a window, and messages go to stderr.\n");
}
