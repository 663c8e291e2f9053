// The setup dialog: "Music" and "Windowed", then "Run ... " or "Quit".
#pragma once

#include "platform/dialog.h"

constexpr int kMusicBoxId = 1011;
constexpr int kWindowedBoxId = 1012;

const DialogTemplate& setupDialogTemplate();

// The boxes' state when the dialog opens ("Music" ticked, "Windowed" not, unless the command
// line says otherwise).
struct SetupDialogPresets {
    bool music = true;
    bool windowed = false;
};
extern SetupDialogPresets setupDialogPresets;

bool setupDialogProc(Dialog& dialog, DialogMessage message, int commandId);

// Shows the dialog in its window. On "Run ... " the choices are in demoSettings and the result
// is true; on "Quit" the process ends with code 0. False when no window could be shown.
bool runSetupDialog();
// As runSetupDialog, but with no display to show it on the presets are taken as if "Run ... "
// was pressed, and the user is told so on stderr.
void showSetupDialog();
