/*
 * Opens the shell's GL window with createGlWindow under the platform's fakes and checks what it
 * leaves behind: position and size, pixel format, projection, the fixed GL defaults, and
 * full-screen handling, including the question asked when the exact mode is not offered. Setting a
 * field of platformFaults() before a call makes one step fail, so each creation and shutdown
 * message is read back from the boxes the fixture records. Later tests feed input through
 * handleWindowEvent and scheduled platform events, run the message loop and runProgram to their
 * end, and call winMain and the fragment-program warning.
 */
#include "shell_fixture.h"

#include "app/frame_driver_seam.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "platform/keys.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace {

using GlWindow = ShellTest;

bool openWindowed() {
    // The last argument false asks for a window rather than full screen.
    return createGlWindow(kWindowTitle, kWindowWidth, kWindowHeight, kWindowBits, false);
}

// The matrix gluPerspective(45, aspect, 0.1f, 100) sets, column-major.
void expectPerspective(double aspect) {
    // For gluPerspective with fovy 45 degrees, f is the cotangent of half the angle (45 * pi / 360
    // radians), about 2.414, so an aspect of 800 / 600 gives m[0] near 1.811.
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    // zNear is widened from the float 0.1f the projection was set with, so the expected values use
    // the same number and not 0.1 exactly.
    double zNear = static_cast<double>(0.1f);
    double zFar = 100.0;
    double f = 1.0 / std::tan(45.0 * M_PI / 360.0);
    EXPECT_NEAR(m[0], f / aspect, 1e-6);
    EXPECT_NEAR(m[5], f, 1e-6);
    // With near 0.1 and far 100, m[10] is about -1.002 and m[14] about -0.2002; m[11] is the -1
    // that puts -z into w.
    EXPECT_NEAR(m[10], (zFar + zNear) / (zNear - zFar), 1e-6);
    EXPECT_NEAR(m[11], -1.0, 1e-9);
    EXPECT_NEAR(m[14], 2.0 * zFar * zNear / (zNear - zFar), 1e-6);
}

} // namespace

TEST_F(GlWindow, WindowedOpensAnOrdinaryContextAt50With800x600) {
    ASSERT_TRUE(openWindowed());
    ASSERT_NE(glWindow(), nullptr);
    EXPECT_TRUE(boxes.empty());
    int x, y, width, height;
    platformWindowPosition(glWindow(), &x, &y);
    platformWindowSize(glWindow(), &width, &height);
    // A window that is not full screen is placed at (50, 50).
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_FALSE(platformWindowIsFullscreen(glWindow()));

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Elements 2 and 3 of the viewport are its width and height.
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    expectPerspective(800.0 / 600.0);

    // (Double buffering is asked for too, but the offscreen driver's surface has one buffer.)
    GLint depthBits = 0, stencilBits = 0, redBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_RED_BITS, &redBits);
    // Start-up asked for 24 depth bits, 8 stencil bits and 8 bits per colour channel.
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);
    EXPECT_EQ(redBits, 8);

    // The fixed defaults of start-up.
    GLint value;
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);
    // Start-up goes on to make the offscreen buffer, which resets the window's enables.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // Only the clear colour's alpha is checked; start-up sets it to 0.5.
    EXPECT_FLOAT_EQ(clear[3], 0.5f);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);

    // A clean shutdown leaves no window and shows no box.
    killGlWindow();
    EXPECT_EQ(glWindow(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GlWindow, ResizeSetsViewportAndProjectionAndTreatsHeightZeroAsOne) {
    ASSERT_TRUE(openWindowed());
    resizeGlScene(640, 480);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    expectPerspective(640.0 / 480.0);

    // A height of 0 is taken as 1 for both the viewport and the aspect, so the aspect is 800 / 1 =
    // 800 with no division by zero, and no GL error is raised.
    resizeGlScene(800, 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 1);
    expectPerspective(800.0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlWindow, RefusedFullscreenAsksAndYesOpensTheWindowAt50) {
    // fullscreenMode 1 makes the fake refuse full screen, so createGlWindow asks whether to open a
    // window instead.
    platformFaults().fullscreenMode = 1;
    questionAnswer = MessageBoxAnswer::Yes;
    ASSERT_TRUE(createGlWindow(kWindowTitle, 800, 600, 32, true));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "QRV GL ;-)");
    EXPECT_EQ(boxes[0].text, "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. "
                             "Use Windowed Mode Instead?");
    EXPECT_EQ(boxes[0].style, MessageBoxStyle::YesNoExclamation);
    // Answering Yes clears demoSettings.fullscreen and the window opens at (50, 50) with the
    // requested size.
    EXPECT_FALSE(demoSettings.fullscreen);
    int x, y, width, height;
    platformWindowPosition(glWindow(), &x, &y);
    platformWindowSize(glWindow(), &width, &height);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

TEST_F(GlWindow, RefusedFullscreenAnsweredNoCloses) {
    platformFaults().fullscreenMode = 1;
    questionAnswer = MessageBoxAnswer::No;
    // Answering No adds a second box, ERROR "Program Will Now Close.", and createGlWindow returns
    // false with no window left.
    EXPECT_FALSE(createGlWindow(kWindowTitle, 800, 600, 32, true));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, "ERROR");
    EXPECT_EQ(boxes[1].text, "Program Will Now Close.");
    EXPECT_EQ(boxes[1].style, MessageBoxStyle::OkStop);
    EXPECT_EQ(glWindow(), nullptr);
}

// Full screen needs the exact mode: with only bigger ones the display would switch to one of them
// and the 800 x 600 picture would no longer fill it.
TEST(FullscreenModeCheck, OnlyTheExactTrueColourModeCounts) {
    struct Case {
        const char* what;
        std::vector<DisplayMode> modes;
        bool offered;
    };
    // 24 and 32 bits both count and 16 does not; width and height must both match exactly, and an
    // empty list offers nothing.
    const Case cases[] = {
        {"exact mode among others", {{1920, 1080, 24}, {800, 600, 24}, {640, 480, 24}}, true},
        {"exact mode at 32 bits", {{800, 600, 32}}, true},
        {"only bigger modes", {{1920, 1080, 24}, {1024, 768, 24}, {800, 640, 24}}, false},
        {"same width, other height", {{800, 480, 24}, {800, 800, 24}}, false},
        {"exact size, 16-bit colour only", {{800, 600, 16}}, false},
        {"no modes at all", {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayModesOffer(c.modes, 800, 600), c.offered) << c.what;
    }
}

TEST_F(GlWindow, OnlyBiggerDisplayModesAskForTheWindowInstead) {
    const std::vector<DisplayMode> bigger{{1920, 1080, 24}, {1024, 768, 24}};
    // The fault holds a pointer to the local vector, which lives until the end of the test, past
    // both calls that read it.
    platformFaults().displayModes = &bigger;
    questionAnswer = MessageBoxAnswer::Yes;
    ASSERT_TRUE(createGlWindow(kWindowTitle, 800, 600, 32, true));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "QRV GL ;-)");
    EXPECT_FALSE(demoSettings.fullscreen);
    EXPECT_FALSE(platformWindowIsFullscreen(glWindow()));
    // The window is closed before the second attempt, which must open full screen with no question
    // once 800 x 600 is offered.
    killGlWindow();

    const std::vector<DisplayMode> exact{{1024, 768, 24}, {800, 600, 24}};
    platformFaults().displayModes = &exact;
    boxes.clear();
    ASSERT_TRUE(createGlWindow(kWindowTitle, 800, 600, 32, true));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(platformWindowIsFullscreen(glWindow()));
}

TEST_F(GlWindow, FullscreenHidesTheCursorAndShutdownRestoresIt) {
    // fullscreenMode 2 grants full screen: the window sits at (0, 0) and the cursor stays hidden
    // until killGlWindow shows it again.
    platformFaults().fullscreenMode = 2;
    ASSERT_TRUE(createGlWindow(kWindowTitle, 800, 600, 32, true));
    EXPECT_TRUE(demoSettings.fullscreen);
    EXPECT_TRUE(platformWindowIsFullscreen(glWindow()));
    int x, y;
    platformWindowPosition(glWindow(), &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(platformCursorShown());
    killGlWindow();
    EXPECT_TRUE(platformCursorShown());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GlWindow, EachCreationFailureReportsItsMessageAndReleasesTheWindow) {
    struct Case {
        // A pointer to a PlatformFaults member picks the one fault each case switches on.
        bool PlatformFaults::*fault;
        const char* text;
    };
    const Case cases[] = {
        {&PlatformFaults::failCreateWindow, "Window Creation Error."},
        {&PlatformFaults::failCreateContext, "Can't Create A GL Rendering Context."},
        {&PlatformFaults::failMakeCurrent, "Can't Activate The GL Rendering Context."},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // Faults are reset on each pass so only this case's fault is set; each failure gives one
        // OkExclamation box captioned ERROR and leaves no window.
        platformFaults() = PlatformFaults();
        platformFaults().*c.fault = true;
        EXPECT_FALSE(openWindowed());
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes[0].caption, "ERROR");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].style, MessageBoxStyle::OkExclamation);
        EXPECT_EQ(glWindow(), nullptr);
    }
}

TEST_F(GlWindow, ShutdownReportsEveryFailureInOrderAndCarriesOn) {
    ASSERT_TRUE(openWindowed());
    PlatformFaults& f = platformFaults();
    // With every shutdown step failing, killGlWindow reports each one in the order below as a
    // SHUTDOWN ERROR box and goes on to the next step instead of stopping, still ending with no
    // window.
    f.failReleaseCurrent = f.failDeleteContext = f.failReleaseDevice = true;
    f.failDestroyWindow = f.failQuitVideo = true;
    killGlWindow();
    const std::vector<std::string> expected{
        "Release Of DC And RC Failed.", "Release Rendering Context Failed.",
        "Release Device Context Failed.", "Could Not Release hWnd.", "Could Not Unregister Class."};
    EXPECT_EQ(boxTexts(), expected);
    for (const RecordedBox& b : boxes) {
        EXPECT_EQ(b.caption, "SHUTDOWN ERROR");
        EXPECT_EQ(b.style, MessageBoxStyle::OkInformation);
    }
    EXPECT_EQ(glWindow(), nullptr);

    // The class is only unregistered when the window could not be destroyed.
    platformFaults() = PlatformFaults();
    boxes.clear();
    ASSERT_TRUE(openWindowed());
    platformFaults().failQuitVideo = true;
    killGlWindow();
    // With only the video shutdown failing and the window destroyed, no box appears.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GlWindow, WindowEventsReachTheShellState) {
    // handleWindowEvent writes shell globals: the keys array, windowActive, the button flags,
    // wheelAccum and the quit message.
    handleWindowEvent({PlatformEventKind::KeyDown, kKeyEscape});
    EXPECT_TRUE(keys[kKeyEscape]);
    handleWindowEvent({PlatformEventKind::KeyUp, kKeyEscape});
    EXPECT_FALSE(keys[kKeyEscape]);

    handleWindowEvent({PlatformEventKind::Minimised});
    EXPECT_FALSE(demoSettings.windowActive);
    handleWindowEvent({PlatformEventKind::Restored});
    EXPECT_TRUE(demoSettings.windowActive);

    PlatformEvent button{PlatformEventKind::ButtonDown};
    button.button = MouseButton::Right;
    handleWindowEvent(button);
    EXPECT_TRUE(rightButtonDown);
    EXPECT_FALSE(leftButtonDown);
    button.kind = PlatformEventKind::ButtonUp;
    handleWindowEvent(button);
    EXPECT_FALSE(rightButtonDown);

    PlatformEvent wheel{PlatformEventKind::Wheel};
    wheel.wheelDelta = 120;
    handleWindowEvent(wheel);
    // Each 120 of wheel delta moves the total by 0.2 and the total accumulates: 0.2 plus -240
    // (that is -0.4) gives -0.2.
    EXPECT_NEAR(wheelAccum, 0.2, 1e-7);
    wheel.wheelDelta = -240;
    handleWindowEvent(wheel);
    EXPECT_NEAR(wheelAccum, -0.2, 1e-7);

    EXPECT_FALSE(quitMessagePosted());
    handleWindowEvent({PlatformEventKind::Close});
    // Close posts a quit message with code 0.
    EXPECT_TRUE(quitMessagePosted());
    EXPECT_EQ(quitMessageCode(), 0);
}

// Synthesized SDL events come back out of the platform as the system's own events.
TEST_F(GlWindow, SdlEventsTranslateToWindowEvents) {
    ASSERT_TRUE(openWindowed());
    PlatformEvent drain;
    // The queue is drained first so events left from opening the window do not mix with the four
    // scheduled below.
    while (platformPollEvent(drain)) {
    }
    SyntheticEvent wheel = simpleEvent(SyntheticKind::Wheel);
    // One notch down comes back as wheelDelta -120, and the events arrive in the order they were
    // scheduled.
    wheel.wheelNotches = -1;
    platformScheduleEvent(0, keyEvent(SyntheticKind::KeyDown, kKeyEscape));
    platformScheduleEvent(0, wheel);
    platformScheduleEvent(0, simpleEvent(SyntheticKind::Minimise));
    platformScheduleEvent(0, simpleEvent(SyntheticKind::Close));
    std::vector<PlatformEvent> got;
    PlatformEvent e;
    while (platformPollEvent(e)) {
        got.push_back(e);
    }
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].kind, PlatformEventKind::KeyDown);
    EXPECT_EQ(got[0].key, kKeyEscape);
    EXPECT_EQ(got[1].kind, PlatformEventKind::Wheel);
    EXPECT_EQ(got[1].wheelDelta, -120);
    EXPECT_EQ(got[2].kind, PlatformEventKind::Minimised);
    EXPECT_EQ(got[3].kind, PlatformEventKind::Close);
}

TEST_F(GlWindow, CloseEndsTheLoopWithCodeZeroAfterRunningFrames) {
    ASSERT_TRUE(openWindowed());
    platformScheduleEvent(5, simpleEvent(SyntheticKind::Close));
    // The loop returns 0 after the Close; by then frames have advanced presentationTime, the
    // window is released and the screen saver is allowed again.
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_GT(presentationTime, 0.0); // frames ran
    EXPECT_EQ(glWindow(), nullptr);   // released on the way out
    EXPECT_FALSE(platformScreenSaverSuppressed());
}

// Looked at from inside the frames the loop runs: suppressed while they run, allowed again after.
TEST_F(GlWindow, ScreenSaverIsSuppressedWhileTheLoopRuns) {
    // Static so the capture-less lambda below can record into it.
    static std::vector<bool> seenInFrames;
    seenInFrames.clear();
    ASSERT_TRUE(openWindowed());
    EXPECT_FALSE(platformScreenSaverSuppressed());
    // The services are put back after the loop so the replacement cursor reader does not outlive
    // this test.
    const FrameDriverServices saved = frameDriverServices;
    frameDriverServices.readCursor = [](double* x, double* y) {
        seenInFrames.push_back(platformScreenSaverSuppressed());
        *x = 400.0;
        *y = 300.0;
    };
    platformScheduleEvent(4, simpleEvent(SyntheticKind::Close));
    EXPECT_EQ(runMessageLoop(), 0);
    frameDriverServices = saved;
    ASSERT_FALSE(seenInFrames.empty());
    for (bool suppressed : seenInFrames) {
        EXPECT_TRUE(suppressed);
    }
    EXPECT_FALSE(platformScreenSaverSuppressed());
}

// Escape while minimised: the quit request is taken at once, the frame driver waits for the
// restore, and a second Escape does not move the start of the fade.
TEST_F(GlWindow, EscapeRequestsQuitOnceEvenWhileMinimised) {
    ASSERT_TRUE(openWindowed());
    // windowActive false is the minimised state; with Escape held, one idle turn sets quitting and
    // records quitStart from presentationTime without running a frame.
    demoSettings.windowActive = false;
    presentationTime = 12.5;
    keys[kKeyEscape] = true;
    runIdleTurn();
    EXPECT_TRUE(quitting);
    EXPECT_DOUBLE_EQ(quitStart, 12.5);
    EXPECT_DOUBLE_EQ(presentationTime, 12.5); // no frame ran

    keys[kKeyEscape] = false;
    runIdleTurn();
    keys[kKeyEscape] = true;
    // Escape released and pressed again later, at 13.0, must leave quitStart at 12.5.
    presentationTime = 13.0;
    runIdleTurn();
    EXPECT_DOUBLE_EQ(quitStart, 12.5);
    quitting = false;
}

// The whole program, as main runs it, ended by the user.
TEST_F(GlWindow, ProgramEndsWithCodeZeroOnEscapeAndOnClose) {
    // In the child, the quit fade started by Escape ends the process from inside a frame with code
    // 0; if runProgram returned instead, the exit code would be 100 or more.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string dataDir = startupDataDir().path().string();
    const char* argv[] = {"tessarvane", "--no-dialog", "--windowed",
                          "--no-music", "--data",      dataDir.c_str()};
    EXPECT_EXIT(
        {
            alarm(60); // a run that ignores Escape fails by the alarm instead of hanging
            platformScheduleEvent(3, keyEvent(SyntheticKind::KeyDown, kKeyEscape));
            std::exit(100 + runProgram(6, argv)); // Escape ends the process from the frame
        },
        ::testing::ExitedWithCode(0), "");
    // Run in this process, Close makes runProgram return 0, and --windowed and --no-music leave
    // full screen and music off.
    platformScheduleEvent(3, simpleEvent(SyntheticKind::Close));
    EXPECT_EQ(runProgram(6, argv), 0);
    EXPECT_FALSE(demoSettings.fullscreen);
    EXPECT_FALSE(demoSettings.musicEnabled);
}

TEST_F(GlWindow, FragmentProgramWarningOnlyWhenTheExtensionIsMissing) {
    // The warning box appears only when GL_ARB_fragment_program is absent from the extension
    // string, and a null string also counts as absent; the return value says whether it warned.
    EXPECT_FALSE(warnIfNoFragmentPrograms("GL_ARB_multitexture GL_ARB_fragment_program"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(warnIfNoFragmentPrograms("GL_ARB_multitexture GL_ARB_vertex_program"));
    EXPECT_TRUE(warnIfNoFragmentPrograms(nullptr));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "  = Tessarvane. QRV 2005 = ");
    EXPECT_EQ(boxes[0].text,
              "Graphics card does not support fragment programs. \n \nCards supported are: \n"
              "-------------------------- \n NVidia Geforce FX+ \n Radeon 9500+ \n \n The demo "
              "will NOT play properly \n Proceed at your own (planet) risk.");
    EXPECT_EQ(boxes[0].style, MessageBoxStyle::OkInformation);
}

TEST_F(GlWindow, EntryReturnsZeroWhenTheWindowCannotOpen) {
    CommandLine choices;
    choices.skipDialog = true; // full screen, as the dialog's defaults
    platformFaults().fullscreenMode = 1;
    questionAnswer = MessageBoxAnswer::No;
    // Declining the windowed fallback makes winMain return 0 with the closing message as its last
    // box.
    EXPECT_EQ(winMain(choices), 0);
    EXPECT_EQ(boxTexts().back(), "Program Will Now Close.");

    // State and faults are reset between the two halves so the first run's answers do not carry
    // over.
    resetShellState();
    platformFaults() = PlatformFaults();
    platformFaults().fullscreenMode = 2; // the headless display has no 800 x 600 mode
    platformFaults().failCreateContext = true;
    boxes.clear();
    EXPECT_EQ(winMain(choices), 0);
    // A failed context gives exactly one box, and winMain still returns 0.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Can't Create A GL Rendering Context."});
    // The release override ran before the window was asked for.
    EXPECT_FALSE(demoSettings.developerMode);
    EXPECT_EQ(demoSettings.runMode, 1);
}
