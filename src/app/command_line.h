// The program's command line: presets for the setup dialog, skipping it, and the run directory.
#pragma once

#include "app/developer_options.h"
#include "driver/capture.h"

#include <cstdio>
#include <string>

struct DemoSettings;

struct CommandLine {
    bool help = false;
    bool music = true;     // preset of the "Music" box
    bool windowed = false; // preset of the "Windowed" box
    bool skipDialog = false;
    std::string dataDir; // empty: the program's own directory
    DeveloperOptions developer;
    bool capture = false;    // --capture PATH: render frame by frame into PNG files or a video
    bool sceneGiven = false; // --scene NAME: that scene alone, from its place in the schedule
    SceneId scene = SceneId::Logo;
    CaptureOptions captureOptions;
};

// False with a message in `error` when the arguments are not understood.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);
void printUsage(std::FILE* out);

// Puts --scene into the settings (after the release override): a preview of that scene.
void applySceneChoice(const CommandLine& choices, DemoSettings& settings);

// Makes a relative capture path absolute (keeping a trailing '/'), so that it names a place
// beside where the program was started even after it enters its run directory.
void resolveCapturePath(CaptureOptions& options);
