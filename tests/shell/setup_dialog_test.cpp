/*
 * Drives the setup dialog in two ways: directly on a Dialog with dialogStart and the control, key
 * and mouse calls, and through runModalDialog and runSetupDialog fed by events scheduled on the
 * platform. Run copies both boxes into demoSettings, every way of quitting gives kIdCancel and
 * leaves the settings alone, and presets from the command line set the boxes at start. Each test
 * starts from the fixture's reset shell state.
 */
#include "shell_fixture.h"

#include "app/setup_dialog.h"
#include "app/shutdown.h"
#include "platform/keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Pixel at the centre of a control of the setup dialog.
void controlCentre(int id, int* x, int* y) {
    // Controls are placed in dialog units; the midpoint is taken in units with integer halving,
    // then scaled, e.g. x 10 and width 41 give 10 + 20 = 30 units times kDialogUnitPixels.
    for (const DialogControl& c : setupDialogTemplate().controls) {
        if (c.id == id) {
            *x = (c.x + c.width / 2) * kDialogUnitPixels;
            *y = (c.y + c.height / 2) * kDialogUnitPixels;
            return;
        }
    }
    // FAIL() marks the test failed and returns from this helper only.
    FAIL() << "no control " << id;
}

using SetupDialog = ShellTest;

} // namespace

// Order matters: index 0 is the default button, which Enter presses when a box has focus.
TEST_F(SetupDialog, TemplateHasTheSystemsCaptionAndControls) {
    const DialogTemplate& t = setupDialogTemplate();
    EXPECT_STREQ(t.caption, "=  Tessarvane . QRV 2005  =");
    ASSERT_EQ(t.controls.size(), 5u);
    EXPECT_STREQ(t.controls[0].text, "Run ... ");
    EXPECT_EQ(t.controls[0].kind, DialogControlKind::DefaultButton);
    EXPECT_STREQ(t.controls[1].text, "Quit");
    EXPECT_STREQ(t.controls[2].text, "Setup");
    EXPECT_STREQ(t.controls[3].text, "Music");
    EXPECT_STREQ(t.controls[4].text, "Windowed");
}

// The four cases cover every combination of the two boxes; fullscreen comes out as the opposite of
// Windowed, e.g. tickWindowed true gives fullscreen false.
TEST_F(SetupDialog, RunTakesBothBoxesInEveryCombination) {
    struct Case {
        bool untickMusic, tickWindowed;
        bool music, fullscreen;
    };
    const Case cases[] = {
        {false, false, true, true},
        {true, false, false, true},
        {false, true, true, false},
        {true, true, false, false},
    };
    for (const Case& c : cases) {
        // Settings are reset on each pass so one case's result cannot carry into the next.
        demoSettings = DemoSettings();
        Dialog dialog;
        dialogStart(dialog, setupDialogTemplate(), setupDialogProc);
        EXPECT_TRUE(isDlgButtonChecked(dialog, kMusicBoxId)); // ticked at start
        EXPECT_FALSE(isDlgButtonChecked(dialog, kWindowedBoxId));
        if (c.untickMusic) {
            // Activating a box toggles it; Music starts ticked, so one activation unticks it.
            dialogActivateControl(dialog, kMusicBoxId);
        }
        if (c.tickWindowed) {
            dialogActivateControl(dialog, kWindowedBoxId);
        }
        EXPECT_FALSE(dialog.ended); // ticking a box does not close the dialog
        dialogActivateControl(dialog, kIdOk);
        EXPECT_TRUE(dialog.ended);
        EXPECT_EQ(dialog.result, kIdOk);
        EXPECT_EQ(demoSettings.musicEnabled, c.music);
        EXPECT_EQ(demoSettings.fullscreen, c.fullscreen);
    }
}

TEST_F(SetupDialog, QuitButtonEscapeAndCloseBoxAllQuitWithoutTouchingSettings) {
    for (int way = 0; way < 3; ++way) {
        demoSettings = DemoSettings();
        // musicEnabled starts false while the Music box starts ticked, so it staying false shows
        // the quit copied nothing.
        demoSettings.musicEnabled = false;
        Dialog dialog;
        dialogStart(dialog, setupDialogTemplate(), setupDialogProc);
        if (way == 0) {
            dialogActivateControl(dialog, kIdCancel);
        } else if (way == 1) {
            dialogPressKey(dialog, DialogKey::Escape);
        } else {
            dialogCloseBox(dialog);
        }
        EXPECT_TRUE(dialog.ended);
        EXPECT_EQ(dialog.result, kIdCancel);
        EXPECT_FALSE(demoSettings.musicEnabled);
    }
}

TEST_F(SetupDialog, KeyboardAndMouseFollowDialogRules) {
    Dialog dialog;
    dialogStart(dialog, setupDialogTemplate(), setupDialogProc);
    // Space on the focused box toggles it; Tab moves on; Enter on a box presses the default.
    int musicX, musicY, windowedX, windowedY;
    controlCentre(kMusicBoxId, &musicX, &musicY);
    controlCentre(kWindowedBoxId, &windowedX, &windowedY);
    EXPECT_EQ(dialogControlAt(dialog, musicX, musicY), kMusicBoxId);
    EXPECT_EQ(dialogControlAt(dialog, 0, 0), 0);

    // Pressed on one control and released over another: no click.
    dialogMouseDown(dialog, musicX, musicY);
    dialogMouseUp(dialog, windowedX, windowedY);
    EXPECT_TRUE(isDlgButtonChecked(dialog, kMusicBoxId));
    EXPECT_FALSE(isDlgButtonChecked(dialog, kWindowedBoxId));

    dialogMouseDown(dialog, windowedX, windowedY);
    dialogMouseUp(dialog, windowedX, windowedY);
    EXPECT_TRUE(isDlgButtonChecked(dialog, kWindowedBoxId));
    // The click moved focus to Windowed, so Space toggles that box back off.
    dialogPressKey(dialog, DialogKey::Space); // focus followed the click
    EXPECT_FALSE(isDlgButtonChecked(dialog, kWindowedBoxId));

    // Enter with a box focused presses the default Run; Windowed is unticked again, so fullscreen
    // comes out true.
    dialogPressKey(dialog, DialogKey::Enter);
    EXPECT_EQ(dialog.result, kIdOk);
    EXPECT_TRUE(demoSettings.fullscreen);
}

TEST_F(SetupDialog, PresetsFromTheCommandLineTickTheBoxes) {
    // Presets are read when dialogStart fills the boxes, so they must be set before it.
    setupDialogPresets.music = false;
    setupDialogPresets.windowed = true;
    Dialog dialog;
    dialogStart(dialog, setupDialogTemplate(), setupDialogProc);
    EXPECT_FALSE(isDlgButtonChecked(dialog, kMusicBoxId));
    EXPECT_TRUE(isDlgButtonChecked(dialog, kWindowedBoxId));
}

// The dialog in a real window, clicked through SDL's own event queue.
TEST_F(SetupDialog, WindowTakesClicksAndEnter) {
    int x, y;
    controlCentre(kWindowedBoxId, &x, &y);
    SyntheticEvent down = simpleEvent(SyntheticKind::ButtonDown);
    down.x = x;
    down.y = y;
    // The release copies the press position, so both land on the Windowed box and count as a
    // click.
    SyntheticEvent up = down;
    up.kind = SyntheticKind::ButtonUp;
    platformScheduleEvent(1, down);
    platformScheduleEvent(2, up);
    platformScheduleEvent(3, keyEvent(SyntheticKind::KeyDown, kKeyReturn));
    Dialog state;
    // Return presses Run after Windowed was ticked: music stays on and fullscreen is off.
    ASSERT_EQ(runModalDialog(setupDialogTemplate(), setupDialogProc, &state), kIdOk);
    EXPECT_TRUE(demoSettings.musicEnabled);
    EXPECT_FALSE(demoSettings.fullscreen);
}

// runSetupDialog ends the process itself on Quit; if it returned, exit(3) would fail the expected
// code 0. Escape and the window's close event are checked in separate children.
TEST_F(SetupDialog, QuitInTheWindowEndsTheProcessWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(60); // a dialog that ignores Escape fails by the alarm instead of hanging
            platformScheduleEvent(1, keyEvent(SyntheticKind::KeyDown, kKeyEscape));
            runSetupDialog();
            std::exit(3); // not reached when Quit ends the process
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            alarm(60);
            platformScheduleEvent(1, simpleEvent(SyntheticKind::Close));
            runSetupDialog();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}
