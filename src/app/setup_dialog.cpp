/*
 * Lays out the setup dialog, handles its messages and runs it. On InitDialog the presets tick the
 * two boxes. "Run ... " copies the boxes into demoSettings, and "Quit" ends the process with code
 * 0. When there is no display, or the dialog ends any other way, showSetupDialog applies the
 * presets instead.
 */
#include "app/setup_dialog.h"

#include "app/settings.h"
#include "app/shutdown.h"
#include "platform/platform.h"

#include <cstdio>

SetupDialogPresets setupDialogPresets;

const DialogTemplate& setupDialogTemplate() {
    static const DialogTemplate layout{
        "=  Tessarvane . QRV 2005  =",
        300,
        300,
        103,
        94,
        {
            {DialogControlKind::DefaultButton, kIdOk, "Run ... ", 2, 64, 64, 21},
            {DialogControlKind::Button, kIdCancel, "Quit", 71, 64, 29, 21},
            {DialogControlKind::GroupBox, -1, "Setup", 2, 3, 98, 56},
            {DialogControlKind::AutoCheckBox, kMusicBoxId, "Music", 11, 15, 80, 15},
            {DialogControlKind::AutoCheckBox, kWindowedBoxId, "Windowed", 11, 33, 80, 15},
        }};
    return layout;
}

bool setupDialogProc(Dialog& dialog, DialogMessage message, int commandId) {
    if (message == DialogMessage::InitDialog) {
        checkDlgButton(dialog, kMusicBoxId, setupDialogPresets.music);
        checkDlgButton(dialog, kWindowedBoxId, setupDialogPresets.windowed);
        // Returning false means the message is not handled here; any other command than the two
        // buttons is also passed on.
        return false;
    }
    if (commandId == kIdOk) {
        demoSettings.musicEnabled = isDlgButtonChecked(dialog, kMusicBoxId);
        // Full screen is the inverse of the "Windowed" box.
        demoSettings.fullscreen = !isDlgButtonChecked(dialog, kWindowedBoxId);
        endDialog(dialog, kIdOk);
        return true;
    }
    if (commandId == kIdCancel) {
        endDialog(dialog, kIdCancel);
        return true;
    }
    return false;
}

bool runSetupDialog() {
    int result = runModalDialog(setupDialogTemplate(), setupDialogProc);
    if (result == kIdCancel) {
        // The process ends here, so a caller of runSetupDialog never sees the cancel result.
        endProcess(0);
    }
    return result == kIdOk;
}

void showSetupDialog() {
    // The presets are also used when runModalDialog returns something other than either button's
    // id.
    if (platformHasDisplay() && runSetupDialog()) {
        return;
    }
    demoSettings.musicEnabled = setupDialogPresets.music;
    demoSettings.fullscreen = !setupDialogPresets.windowed;
    std::fprintf(stderr,
                 "tessarvane: no display for the setup dialog; running with Music %s, %s "
                 "(see --help)\n",
                 demoSettings.musicEnabled ? "on" : "off",
                 demoSettings.fullscreen ? "full screen" : "windowed");
}
