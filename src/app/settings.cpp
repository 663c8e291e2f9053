/*
 * Defines the shell's process-wide settings, input and quit state, with the release override that
 * forces shipped values onto the settings, and resetShellState, which restores every global here
 * to its start value.
 */
#include "app/settings.h"

#include <algorithm>
#include <iterator>

DemoSettings demoSettings;

bool keys[kKeyCount] = {};
bool leftButtonDown = false;
bool rightButtonDown = false;
double wheelAccum = 0.0;

bool quitting = false;
double quitStart = 0.0;

void applyReleaseOverride(DemoSettings& settings) {
    settings.showSetupDialog = true;
    settings.quitFadeRate = 0.8;
    settings.musicEnabled = true;
    settings.runMode = 1;
    settings.developerMode = false;
}

void resetShellState() {
    demoSettings = DemoSettings();
    std::fill(std::begin(keys), std::end(keys), false);
    leftButtonDown = false;
    rightButtonDown = false;
    wheelAccum = 0.0;
    quitting = false;
    quitStart = 0.0;
}
