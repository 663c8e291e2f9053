/*
 * Creates the presentation window with its GL context, translates window events into the shell's
 * state, and holds a one-slot quit message. createGlWindow registers shutdownPresentation before
 * acquiring anything, so any exit runs killGlWindow, and sets each held flag right after its
 * acquisition succeeds. killGlWindow releases in reverse order and clears each flag it handles.
 * handleWindowEvent writes keys, buttons, wheel and the active flag that runIdleTurn reads. It
 * also posts the quit message on Close, which runMessageLoop takes to leave its loop.
 */
#include "app/gl_window.h"

#include "app/developer_aids.h"
#include "app/settings.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "framework/demo_context.h"
#include "platform/message_box.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

// What killGlWindow has to release: the window class (the video subsystem), the window, its
// drawable and its rendering context.
bool windowClassRegistered = false;
// Set by createGlWindow and nulled by killGlWindow; glWindow hands it to the buffer swap.
PlatformWindow* window = nullptr;
// Set as soon as the window exists, since the drawable comes with it.
bool deviceContextHeld = false;
bool renderingContextHeld = false;

// One pending quit message; a second post overwrites the code and the message loop reads it once
// it breaks out.
bool quitPosted = false;
int quitCode = 0;

// The single-precision 1/600 of the original: one 120-unit notch adds 0.2.
constexpr float kWheelFactor = 0.0016666667f;

// Releases whatever is held so far before the box is shown, and returns false so createGlWindow
// can return its result directly.
bool fail(const char* text) {
    killGlWindow();
    showMessageBox("ERROR", text, MessageBoxStyle::OkExclamation);
    return false;
}

// Only reports; killGlWindow carries on with the next release after each box.
void shutdownError(const char* text) {
    showMessageBox("SHUTDOWN ERROR", text, MessageBoxStyle::OkInformation);
}

// The display refuses the full-screen mode: offer a window instead.
bool acceptWindowedInstead() {
    MessageBoxAnswer answer =
        showMessageBox("QRV GL ;-)",
                       "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use "
                       "Windowed Mode Instead?",
                       MessageBoxStyle::YesNoExclamation);
    // Only "Yes" keeps the run going; "No" shows the closing box and createGlWindow returns false.
    if (answer == MessageBoxAnswer::Yes) {
        return true;
    }
    showMessageBox("ERROR", "Program Will Now Close.", MessageBoxStyle::OkStop);
    return false;
}

} // namespace

bool createGlWindow(const char* title, int width, int height, int bits, bool fullscreen) {
    // From here on there is something to give back on the way out, whichever way that is.
    setShutdownRoutine(shutdownPresentation);
    // Stored in the settings because the fallback below may change it, and killGlWindow reads it
    // to decide whether to leave full screen.
    demoSettings.fullscreen = fullscreen;
    if (!platformInitVideo()) {
        showMessageBox("ERROR", "Failed To Register The Window Class.",
                       MessageBoxStyle::OkExclamation);
        return false;
    }
    windowClassRegistered = true;

    if (demoSettings.fullscreen && !platformFullscreenModeAvailable(width, height)) {
        if (!acceptWindowedInstead()) {
            return false;
        }
        demoSettings.fullscreen = false;
    }
    if (demoSettings.fullscreen) {
        platformShowCursor(false);
    }

    // A full-screen window sits at the origin, a windowed one at (50, 50).
    int position = demoSettings.fullscreen ? 0 : kWindowedPosition;
    PixelFormatRequest format;
    format.colourBits = bits;
    // SDL fixes the pixel format when it creates the window, so a format the display cannot give
    // surfaces here as a window creation failure.
    window = platformCreateWindow(title, position, position, width, height, demoSettings.fullscreen,
                                  format);
    if (!window) {
        return fail("Window Creation Error.");
    }
    deviceContextHeld = true;
    if (!platformCreateContext(window)) {
        return fail("Can't Create A GL Rendering Context.");
    }
    renderingContextHeld = true;
    if (!platformMakeCurrent(window)) {
        return fail("Can't Activate The GL Rendering Context.");
    }
    platformShowWindow(window);
    // Known before loading starts, so that every load step can present the loading screen.
    demoContext.windowDC = window;
    // The viewport and projection are set before initGlDefaults runs the whole start-up, which
    // builds the loading screen.
    resizeGlScene(width, height);
    initGlDefaults();
    return true;
}

void resizeGlScene(int width, int height) {
    // Keeps the aspect ratio division finite; 800 x 600 gives 1.333, and a height of 0 gives width
    // / 1.
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 0.1f, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void handleWindowEvent(const PlatformEvent& event) {
    switch (event.kind) {
    case PlatformEventKind::Minimised:
        demoSettings.windowActive = false;
        break;
    case PlatformEventKind::Restored:
        demoSettings.windowActive = true;
        break;
    case PlatformEventKind::Close:
        postQuitMessage(0);
        break;
    case PlatformEventKind::KeyDown:
    case PlatformEventKind::KeyUp:
        // Key codes outside 0 to kKeyCount - 1 are dropped rather than written past the array.
        if (event.key >= 0 && event.key < kKeyCount) {
            keys[event.key] = event.kind == PlatformEventKind::KeyDown;
        }
        break;
    case PlatformEventKind::Resized:
        resizeGlScene(event.width, event.height);
        break;
    case PlatformEventKind::ButtonDown:
    case PlatformEventKind::ButtonUp: {
        bool down = event.kind == PlatformEventKind::ButtonDown;
        if (event.button == MouseButton::Left) {
            leftButtonDown = down;
        } else if (event.button == MouseButton::Right) {
            rightButtonDown = down;
        }
        // Only the press of the middle button records a camera mark; its release changes nothing.
        if (event.button == MouseButton::Middle && down) {
            recordCameraMark();
        }
        break;
    }
    case PlatformEventKind::Wheel:
        // The delta is cut to 16 bits and read as signed before scaling, so 120 adds about 0.2 and
        // -120 takes about 0.2 away.
        wheelAccum += static_cast<double>(static_cast<int16_t>(event.wheelDelta)) *
                      static_cast<double>(kWheelFactor);
        break;
    }
}

void killGlWindow() {
    if (demoSettings.perfLogEnabled) {
        closeFrameRateLog(demoContext);
    }
    // Puts back the desktop's display mode and the cursor hidden at creation.
    if (demoSettings.fullscreen) {
        platformLeaveFullscreen(window);
        platformShowCursor(true);
    }
    // The context is made non-current before it is deleted, then the drawable and the window go.
    if (renderingContextHeld) {
        if (!platformReleaseCurrent(window)) {
            shutdownError("Release Of DC And RC Failed.");
        }
        if (!platformDeleteContext(window)) {
            shutdownError("Release Rendering Context Failed.");
        }
        renderingContextHeld = false;
    }
    if (deviceContextHeld) {
        if (!platformReleaseDevice(window)) {
            shutdownError("Release Device Context Failed.");
        }
        deviceContextHeld = false;
    }
    if (window) {
        // The video subsystem is shut down and its flag cleared only on the path where destroying
        // the window reports a failure.
        if (!platformDestroyWindow(window)) {
            shutdownError("Could Not Release hWnd.");
            if (!platformQuitVideo()) {
                shutdownError("Could Not Unregister Class.");
            }
            windowClassRegistered = false;
        }
        // Forgotten either way: a destroyed window's record is gone.
        window = nullptr;
        // Cleared with the window so the demo context does not keep a pointer to a destroyed
        // window.
        demoContext.windowDC = nullptr;
    }
}

PlatformWindow* glWindow() {
    return window;
}

bool quitMessagePosted() {
    return quitPosted;
}
int quitMessageCode() {
    return quitCode;
}
void postQuitMessage(int code) {
    quitPosted = true;
    quitCode = code;
}
// Called at the top of runMessageLoop so a message left from an earlier run does not end the new
// one.
void clearQuitMessage() {
    quitPosted = false;
    quitCode = 0;
}
