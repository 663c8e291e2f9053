// Modal dialogs built from a template of controls placed in dialog units, with a dialog
// procedure that receives the initialisation and the commands, as dialog resources work in the
// original. The state machine is plain data so that it runs without a window; runModalDialog
// puts it on the screen.
#pragma once

#include <string>
#include <vector>

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

enum class DialogControlKind { DefaultButton, Button, GroupBox, AutoCheckBox };

struct DialogControl {
    DialogControlKind kind;
    int id;
    const char* text;
    int x, y, width, height; // dialog units
};

struct DialogTemplate {
    const char* caption;
    int x, y, width, height; // dialog units
    std::vector<DialogControl> controls;
};

enum class DialogMessage { InitDialog, Command };

struct Dialog;
// Returns whether the message was handled (the value is informational, as in the original).
using DialogProc = bool (*)(Dialog& dialog, DialogMessage message, int commandId);

struct Dialog {
    const DialogTemplate* layout = nullptr;
    DialogProc proc = nullptr;
    std::vector<bool> checked; // one per control
    int focus = -1;            // index of the control with the keyboard focus
    int pressed = -1;          // index of the control the mouse went down on
    bool ended = false;
    int result = 0;
};

// Pixels per dialog unit on screen.
constexpr int kDialogUnitPixels = 2;

enum class DialogKey { Enter, Escape, Space, Tab };

void dialogStart(Dialog& dialog, const DialogTemplate& layout, DialogProc proc);
void checkDlgButton(Dialog& dialog, int id, bool checked);
bool isDlgButtonChecked(const Dialog& dialog, int id);
void endDialog(Dialog& dialog, int result);

// Input, from a window or from a test.
void dialogActivateControl(Dialog& dialog, int id); // a click on the control
void dialogPressKey(Dialog& dialog, DialogKey key);
void dialogCloseBox(Dialog& dialog);
void dialogMouseDown(Dialog& dialog, int pixelX, int pixelY);
void dialogMouseUp(Dialog& dialog, int pixelX, int pixelY);
int dialogControlAt(const Dialog& dialog, int pixelX, int pixelY); // control id, or 0

// Runs the dialog in a window of its own until the procedure ends it; returns the result given
// to endDialog, or -1 when no window could be opened.
int runModalDialog(const DialogTemplate& layout, DialogProc proc, Dialog* state = nullptr);
