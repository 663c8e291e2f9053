// The thin layer over SDL2: window and GL context, events, the performance counter, display
// facts and the hooks tests use to drive the program without a person at the keyboard.
// Nothing above src/platform includes SDL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The window with its GL context: the system's device context and rendering context in one.
struct PlatformWindow;

// ---- video subsystem (the window class of the original) -----------------------------------------
bool platformInitVideo();  // false when no video driver can start
bool platformQuitVideo();  // the class is unregistered; false when that fails
bool platformHasDisplay(); // false under the offscreen and dummy drivers: nobody can see or click
const char* platformVideoDriver();
void platformShutdown(); // releases everything SDL holds; called right before the process ends

// ---- display mode
// --------------------------------------------------------------------------------
struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};
// True when the list holds exactly width x height in true colour (24 bits per pixel or more).
// A bigger mode does not count: full screen would switch to it, and the picture, made for the
// exact size, would no longer fill the screen.
bool displayModesOffer(const std::vector<DisplayMode>& modes, int width, int height);
// True when the display can show width x height full screen (the mode switch of the original).
bool platformFullscreenModeAvailable(int width, int height);
void platformShowCursor(bool shown);
bool platformCursorShown();

// ---- window and GL context
// -------------------------------------------------------------------------
struct PixelFormatRequest {
    int colourBits = 32;
    int depthBits = 24;
    int stencilBits = 8;
    bool doubleBuffer = true;
};

// The pixel format is fixed when the window is created (the GL visual belongs to the window).
PlatformWindow* platformCreateWindow(const char* title, int x, int y, int width, int height,
                                     bool fullscreen, const PixelFormatRequest& format);
bool platformCreateContext(PlatformWindow* window); // compatibility profile
bool platformMakeCurrent(PlatformWindow* window);
bool platformReleaseCurrent(PlatformWindow* window); // makes no context current
bool platformDeleteContext(PlatformWindow* window);
bool platformReleaseDevice(PlatformWindow* window);
bool platformHasContext(const PlatformWindow* window);
bool platformLeaveFullscreen(PlatformWindow* window);
bool platformDestroyWindow(PlatformWindow* window); // frees the record on success
void platformShowWindow(PlatformWindow* window);    // shows, raises and focuses
void platformSwapBuffers(PlatformWindow* window);
void platformWindowPosition(const PlatformWindow* window, int* x, int* y);
void platformWindowSize(const PlatformWindow* window, int* width, int* height);
bool platformWindowIsFullscreen(const PlatformWindow* window);
void platformSuppressScreenSaver(bool suppress);
bool platformScreenSaverSuppressed();

// ---- events (the window procedure's messages)
// --------------------------------------------------------
enum class PlatformEventKind {
    KeyDown, // key: virtual-key code
    KeyUp,
    Minimised,  // the window left the screen
    Restored,   // the window is back
    Resized,    // width, height: the new client area
    Close,      // the close box (or the system asked the program to end)
    ButtonDown, // button
    ButtonUp,
    Wheel, // wheelDelta: 120 units per notch, positive away from the user
};
enum class MouseButton { Left, Right, Middle };

struct PlatformEvent {
    PlatformEventKind kind = PlatformEventKind::Close;
    int key = 0;
    MouseButton button = MouseButton::Left;
    int width = 0;
    int height = 0;
    int wheelDelta = 0;
};

// Takes the next waiting event the system understands; false when none is waiting (an idle
// turn). Never blocks.
bool platformPollEvent(PlatformEvent& event);

// ---- performance counter
// -------------------------------------------------------------------------------
uint64_t platformCounter();
uint64_t platformCounterFrequency();

// ---- files
// ---------------------------------------------------------------------------------------------------
std::string platformProgramDirectory(); // ends with '/', empty when unknown

// ---- test hooks
// ---------------------------------------------------------------------------------------------------
// Events a test wants the program to receive: they enter SDL's own queue (SDL_PushEvent) once the
// given number of idle turns has passed since they were scheduled, and so go through the same
// translation as events from a real window.
enum class SyntheticKind { KeyDown, KeyUp, Close, Minimise, Restore, ButtonDown, ButtonUp, Wheel };
struct SyntheticEvent {
    SyntheticKind kind = SyntheticKind::Close;
    int key = 0; // virtual-key code for key events
    MouseButton button = MouseButton::Left;
    int x = 0, y = 0; // client coordinates for button events
    int wheelNotches = 0;
};
void platformScheduleEvent(int afterIdleTurns, const SyntheticEvent& event);
void platformClearScheduledEvents();
// Moves the scheduled events that are due into SDL's queue; called by every event pump.
void platformDeliverScheduledEvents();
void platformCountIdleTurn();

// Failures a test can force, to reach the paths a healthy machine never takes.
struct PlatformFaults {
    int fullscreenMode = 0; // 0: ask the display, 1: always refuse, 2: always grant
    const std::vector<DisplayMode>* displayModes = nullptr; // set: the display's mode list
    bool failCreateOffscreen = false;
    bool failOpenAudio = false;
    bool failCreateWindow = false;
    bool failCreateContext = false;
    bool failMakeCurrent = false;
    bool failReleaseCurrent = false;
    bool failDeleteContext = false;
    bool failReleaseDevice = false;
    bool failDestroyWindow = false;
    bool failQuitVideo = false;
};
PlatformFaults& platformFaults();

// What the process still holds from the system. Kept outside SDL, so that it can still be read
// after platformShutdown: a test's exit handler looks at it to see that the way out released all.
struct PlatformHeld {
    bool sdl = false;          // an SDL subsystem is up
    bool fullscreen = false;   // a window of ours holds the display in a full-screen mode
    bool cursorHidden = false; // the cursor was hidden and not shown again
    bool audio = false;        // the audio device is open
};
PlatformHeld platformHeld();
