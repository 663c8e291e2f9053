// The presentation's single window with its GL context, and the handling of its events.
#pragma once

#include "platform/platform.h"

// Title of the presentation window: two leading blanks and one trailing blank.
constexpr const char* kWindowTitle = "  = Tessarvane. QRV 2005 = ";
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr int kWindowBits = 32;
constexpr int kWindowedPosition = 50; // x and y of a windowed window

// Opens the window and its context, sets the viewport and runs the whole start-up
// (initGlDefaults). False after a failure has been reported; the caller then returns 0.
bool createGlWindow(const char* title, int width, int height, int bits, bool fullscreen);
// Viewport and projection for a client area; a height of 0 counts as 1.
void resizeGlScene(int width, int height);
// Applies one window event to the shell's state (the window procedure).
void handleWindowEvent(const PlatformEvent& event);
// Releases everything createGlWindow acquired, reporting each failure in a "SHUTDOWN ERROR" box
// and carrying on.
void killGlWindow();

// The window, null when there is none.
PlatformWindow* glWindow();

// A quit message posted by the close box; taken by the message loop.
bool quitMessagePosted();
int quitMessageCode();
void postQuitMessage(int code);
void clearQuitMessage();
