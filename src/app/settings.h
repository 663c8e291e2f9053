// Run switches and the process-wide state of the application shell.
#pragma once

#include "framework/scene_schedule.h"
#include "platform/keys.h"

#include <cstdint>
#include <string>

struct DemoSettings {
    bool releaseBuild = true;             // selects the release override and release-only behaviour
    double quitFadeRate = 100.8;          // per second; the quit fade lasts 1 / rate seconds
    bool musicEnabled = true;             // the dialog's "Music" box
    int32_t runMode = -1;                 // -1: preview of one scene alone; other values: full run
    SceneId previewScene = SceneId::Logo; // the scene a preview builds and plays
    int32_t startSection = -4;            // developer jump on the first frame; below 0: none
    bool developerMode = true;    // no music sync, instant quit, music re-seek while warping
    bool windowActive = true;     // false while the window is minimised
    bool showSetupDialog = false; // show the setup dialog before the window opens
    bool fullscreen = false;      // true unless "Windowed" is ticked
    bool loadReportEnabled = false;
    bool perfLogEnabled = false;
    std::string developerFilesDir; // where the two files above go; empty: the current directory
};

extern DemoSettings demoSettings;

// The values every shipped run uses; applied at the top of the entry point when releaseBuild.
void applyReleaseOverride(DemoSettings& settings);

// ---- state kept by the window's event handling
// -----------------------------------------------------
extern bool keys[kKeyCount]; // true while the key with that virtual-key code is down
extern bool leftButtonDown;
extern bool rightButtonDown;
extern double wheelAccum; // sum of wheel deltas x 1/600 (in single precision, as shipped)

// ---- quit request
// --------------------------------------------------------------------------------------
extern bool quitting;    // set once, when Escape is first seen down
extern double quitStart; // the presentation time at that moment

// Puts the process-wide shell state back to its start values (tests run several programs in one
// process).
void resetShellState();
