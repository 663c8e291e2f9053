/*
 * Wraps SDL for the rest of the program: video start and stop, display-mode checks, the window and
 * its GL context, event polling translated into PlatformEvent, the performance counter and the
 * program directory. File-scope state holds the fault switches that many fallible calls read, the
 * full-screen window count and cursor flag that platformHeld reports, and the window id that
 * synthetic events are addressed to. Tests schedule synthetic events against a count of idle
 * polls. platformPollEvent pushes the due events into SDL's queue before polling, so they return
 * through the same translation as real input.
 */
#include "platform/platform.h"

#include "platform/audio.h"
#include "platform/builtin_programs.h"
#include "platform/keys.h"

#include <SDL.h>

#include <cstring>
#include <vector>

struct PlatformWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool fullscreen = false;
};

namespace {

// A synthetic event that waits until idleTurns reaches dueTurn.
struct ScheduledEvent {
    int dueTurn;
    SyntheticEvent event;
};

// Kept in scheduling order; delivery removes the due entries and keeps the rest.
std::vector<ScheduledEvent> scheduledEvents;
// Counts polls that found no event. Only platformCountIdleTurn changes it, and nothing here resets
// it.
int idleTurns = 0;
bool screenSaverSuppressed = false;

PlatformFaults faults;
int fullscreenWindows = 0; // windows created full screen that have not left it
bool cursorHidden = false;

// The window that synthetic events are addressed to: the last one created.
uint32_t focusWindowId = 0;

// Maps SDL key codes to the virtual-key values of keys.h. Left and right modifiers fold into one
// code, and keypad Enter counts as Return. Unlisted keys give -1, which translateEvent drops. The
// range arithmetic relies on SDL's letter, digit and F-key codes being consecutive, e.g. SDLK_c is
// SDLK_a + 2 and yields 0x41 + 2 = 0x43.
int virtualKeyFromSdl(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return kKeyLetterA + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return kKeyDigit0 + (key - SDLK_0);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return kKeyF1 + (key - SDLK_F1);
    }
    switch (key) {
    case SDLK_ESCAPE:
        return kKeyEscape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return kKeyReturn;
    case SDLK_SPACE:
        return kKeySpace;
    case SDLK_TAB:
        return kKeyTab;
    case SDLK_BACKSPACE:
        return kKeyBackspace;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return kKeyShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return kKeyControl;
    case SDLK_LALT:
    case SDLK_RALT:
        return kKeyAlt;
    case SDLK_LEFT:
        return kKeyLeft;
    case SDLK_UP:
        return kKeyUp;
    case SDLK_RIGHT:
        return kKeyRight;
    case SDLK_DOWN:
        return kKeyDown;
    default:
        return -1;
    }
}

// Inverts only letters, digits, Escape, Return, Space and Tab. Other virtual keys, arrows and
// F-keys included, become SDLK_UNKNOWN, which virtualKeyFromSdl turns into -1, so a synthetic
// press of them is dropped when polled.
SDL_Keycode sdlKeyFromVirtual(int key) {
    if (key >= kKeyLetterA && key < kKeyLetterA + 26) {
        return SDLK_a + (key - kKeyLetterA);
    }
    if (key >= kKeyDigit0 && key < kKeyDigit0 + 10) {
        return SDLK_0 + (key - kKeyDigit0);
    }
    switch (key) {
    case kKeyEscape:
        return SDLK_ESCAPE;
    case kKeyReturn:
        return SDLK_RETURN;
    case kKeySpace:
        return SDLK_SPACE;
    case kKeyTab:
        return SDLK_TAB;
    default:
        return SDLK_UNKNOWN;
    }
}

uint8_t sdlButton(MouseButton button) {
    switch (button) {
    case MouseButton::Left:
        return SDL_BUTTON_LEFT;
    case MouseButton::Right:
        return SDL_BUTTON_RIGHT;
    case MouseButton::Middle:
        return SDL_BUTTON_MIDDLE;
    }
    return SDL_BUTTON_LEFT;
}

// Builds the SDL event for a synthetic one, addressed to focusWindowId. Zeroing first leaves every
// field not set below, such as the timestamp and modifiers, at 0.
SDL_Event toSdlEvent(const SyntheticEvent& s) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    switch (s.kind) {
    case SyntheticKind::KeyDown:
    case SyntheticKind::KeyUp:
        e.type = s.kind == SyntheticKind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = focusWindowId;
        e.key.state = s.kind == SyntheticKind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sdlKeyFromVirtual(s.key);
        // The scancode is derived from the key code so that both fields agree, as in a real press.
        e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
        break;
    case SyntheticKind::Close:
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = focusWindowId;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    case SyntheticKind::Minimise:
    case SyntheticKind::Restore:
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = focusWindowId;
        e.window.event = s.kind == SyntheticKind::Minimise ? SDL_WINDOWEVENT_MINIMIZED
                                                           : SDL_WINDOWEVENT_RESTORED;
        break;
    case SyntheticKind::ButtonDown:
    case SyntheticKind::ButtonUp:
        e.type = s.kind == SyntheticKind::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = focusWindowId;
        e.button.button = sdlButton(s.button);
        e.button.state = s.kind == SyntheticKind::ButtonDown ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = s.x;
        e.button.y = s.y;
        break;
    case SyntheticKind::Wheel:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = focusWindowId;
        e.wheel.y = s.wheelNotches;
        // preciseY must carry the count too, because wheelUnits reads preciseY and not y; one
        // notch comes back as 120 units.
        e.wheel.preciseY = static_cast<float>(s.wheelNotches);
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        break;
    }
    return e;
}

// Only minimise, restore, size change and close become events. Any other window event returns
// false and is skipped by the poll loop.
bool translateWindowEvent(const SDL_WindowEvent& w, PlatformEvent& out) {
    switch (w.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        out.kind = PlatformEventKind::Minimised;
        return true;
    case SDL_WINDOWEVENT_RESTORED:
        out.kind = PlatformEventKind::Restored;
        return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.kind = PlatformEventKind::Resized;
        // For SIZE_CHANGED, SDL puts the new width and height in data1 and data2.
        out.width = w.data1;
        out.height = w.data2;
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        out.kind = PlatformEventKind::Close;
        return true;
    default:
        return false;
    }
}

bool translateMouseButton(uint8_t button, MouseButton& out) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        out = MouseButton::Left;
        return true;
    case SDL_BUTTON_RIGHT:
        out = MouseButton::Right;
        return true;
    case SDL_BUTTON_MIDDLE:
        out = MouseButton::Middle;
        return true;
    default:
        return false;
    }
}

// One wheel notch is 120 units, as the original's messages count them; smooth wheels send
// fractions of a notch.
int wheelUnits(const SDL_MouseWheelEvent& w) {
    // A flipped direction is negated, then the value is truncated toward zero: preciseY 0.25 gives
    // 30, flipped 0.5 gives -60, and less than 1/120 of a notch gives 0.
    double notches = w.preciseY;
    if (w.direction == SDL_MOUSEWHEEL_FLIPPED) {
        notches = -notches;
    }
    return static_cast<int>(notches * 120.0);
}

// Sets only the fields the kind needs and returns false for events to skip, so other fields of
// `out` keep whatever they held before.
bool translateEvent(const SDL_Event& e, PlatformEvent& out) {
    switch (e.type) {
    case SDL_QUIT:
        out.kind = PlatformEventKind::Close;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.key = virtualKeyFromSdl(e.key.keysym.sym);
        if (out.key < 0) {
            return false;
        }
        out.kind = e.type == SDL_KEYDOWN ? PlatformEventKind::KeyDown : PlatformEventKind::KeyUp;
        return true;
    case SDL_WINDOWEVENT:
        return translateWindowEvent(e.window, out);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (!translateMouseButton(e.button.button, out.button)) {
            return false;
        }
        out.kind = e.type == SDL_MOUSEBUTTONDOWN ? PlatformEventKind::ButtonDown
                                                 : PlatformEventKind::ButtonUp;
        return true;
    case SDL_MOUSEWHEEL:
        out.kind = PlatformEventKind::Wheel;
        out.wheelDelta = wheelUnits(e.wheel);
        // A movement that truncates to 0 units is not reported.
        return out.wheelDelta != 0;
    default:
        return false;
    }
}

} // namespace

// ---- video subsystem
// -----------------------------------------------------------------------------------

bool platformInitVideo() {
    // Starting video also starts SDL's event subsystem, which scheduled delivery checks for.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    return true;
}

bool platformQuitVideo() {
    // With the fault switch set, video is left running and false is returned.
    if (faults.failQuitVideo) {
        return false;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

// Before video starts SDL reports no driver, so the SDL_VIDEODRIVER environment value is used
// instead. Returns an empty string when neither is set.
const char* platformVideoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) {
        driver = SDL_getenv("SDL_VIDEODRIVER");
    }
    return driver ? driver : "";
}

// Starts video only to ask for the driver when it is not running yet, and stops it again
// afterwards, so the call leaves SDL as it found it. A failed start, the offscreen driver and the
// dummy driver all count as no display.
bool platformHasDisplay() {
    bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    bool visible =
        driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    if (!started) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return visible;
}

void platformShutdown() {
    // Stops every SDL subsystem, so afterwards platformHeld reports sdl as false.
    SDL_Quit();
}

// ---- display mode
// ------------------------------------------------------------------------------------------------

bool platformFullscreenModeAvailable(int width, int height) {
    // The fault switches override the display: fullscreenMode 1 answers false for every size, 2
    // answers true for every size, and a test mode list replaces the queried one.
    if (faults.fullscreenMode == 1) {
        return false;
    }
    if (faults.fullscreenMode == 2) {
        return true;
    }
    if (faults.displayModes != nullptr) {
        return displayModesOffer(*faults.displayModes, width, height);
    }
    std::vector<DisplayMode> modes;
    // Only display 0 is queried, and modes whose query fails are skipped.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0) {
            modes.push_back({mode.w, mode.h, int(SDL_BITSPERPIXEL(mode.format))});
        }
    }
    return displayModesOffer(modes, width, height);
}

// Needs an exact size match and at least 24 bits per pixel, e.g. a 1024x768 mode at 16 bits does
// not offer 1024x768, while one at 32 bits does.
bool displayModesOffer(const std::vector<DisplayMode>& modes, int width, int height) {
    for (const DisplayMode& mode : modes) {
        if (mode.width == width && mode.height == height && mode.bitsPerPixel >= 24) {
            return true;
        }
    }
    return false;
}

void platformShowCursor(bool shown) {
    // cursorHidden records the request for platformHeld, while platformCursorShown asks SDL.
    cursorHidden = !shown;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool platformCursorShown() {
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

// ---- window and GL context
// --------------------------------------------------------------------------------------------

PlatformWindow* platformCreateWindow(const char* title, int x, int y, int width, int height,
                                     bool fullscreen, const PixelFormatRequest& format) {
    if (faults.failCreateWindow) {
        return nullptr;
    }
    // colourBits below 24 asks for 5 bits per channel, 24 and above asks for 8; alpha is never
    // requested.
    int channelBits = format.colourBits >= 24 ? 8 : 5;
    // Resetting first keeps attributes from an earlier request out of this window's context.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);

    // Created hidden; platformShowWindow shows it once the context is up.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    SDL_Window* sdlWindow = SDL_CreateWindow(title, x, y, width, height, flags);
    if (!sdlWindow) {
        return nullptr;
    }
    auto* window = new PlatformWindow;
    window->window = sdlWindow;
    window->fullscreen = fullscreen;
    // Counted so that platformHeld can report the display as still held full screen.
    fullscreenWindows += fullscreen ? 1 : 0;
    // The newest window becomes the target of synthetic events.
    focusWindowId = SDL_GetWindowID(sdlWindow);
    return window;
}

bool platformCreateContext(PlatformWindow* window) {
    if (faults.failCreateContext) {
        return false;
    }
    // Uses the GL attributes set by platformCreateWindow; SDL makes the new context current on
    // creation.
    window->context = SDL_GL_CreateContext(window->window);
    return window->context != nullptr;
}

bool platformMakeCurrent(PlatformWindow* window) {
    if (faults.failMakeCurrent) {
        return false;
    }
    return SDL_GL_MakeCurrent(window->window, window->context) == 0;
}

bool platformReleaseCurrent(PlatformWindow* window) {
    if (faults.failReleaseCurrent) {
        return false;
    }
    return SDL_GL_MakeCurrent(window->window, nullptr) == 0;
}

bool platformDeleteContext(PlatformWindow* window) {
    if (faults.failDeleteContext) {
        return false;
    }
    builtInForgetGlContext(window->context);
    SDL_GL_DeleteContext(window->context);
    window->context = nullptr;
    return true;
}

// Nothing to release with SDL; only the fault switch makes this fail.
bool platformReleaseDevice(PlatformWindow*) {
    return !faults.failReleaseDevice;
}

bool platformHasContext(const PlatformWindow* window) {
    return window && window->context != nullptr;
}

// A null window, or one not full screen, counts as success. The flag and count drop before SDL is
// asked, whatever SDL then returns.
bool platformLeaveFullscreen(PlatformWindow* window) {
    if (!window || !window->fullscreen) {
        return true;
    }
    window->fullscreen = false;
    --fullscreenWindows;
    return SDL_SetWindowFullscreen(window->window, 0) == 0;
}

bool platformDestroyWindow(PlatformWindow* window) {
    if (faults.failDestroyWindow) {
        return false;
    }
    // After this, synthetic events carry id 0 rather than the id of a destroyed window.
    if (focusWindowId == SDL_GetWindowID(window->window)) {
        focusWindowId = 0;
    }
    SDL_DestroyWindow(window->window); // a full-screen window gives the display back as it goes
    // A window that already left full screen was uncounted by platformLeaveFullscreen, so only one
    // still flagged is subtracted here.
    fullscreenWindows -= window->fullscreen ? 1 : 0;
    delete window;
    return true;
}

void platformShowWindow(PlatformWindow* window) {
    SDL_ShowWindow(window->window);
    // Raising after showing also asks SDL to give the window input focus.
    SDL_RaiseWindow(window->window);
}

void platformSwapBuffers(PlatformWindow* window) {
    if (window) {
        SDL_GL_SwapWindow(window->window);
    }
}

void platformWindowPosition(const PlatformWindow* window, int* x, int* y) {
    SDL_GetWindowPosition(window->window, x, y);
}

void platformWindowSize(const PlatformWindow* window, int* width, int* height) {
    // Drawable size in pixels, which can differ from the window size on high-density displays.
    SDL_GL_GetDrawableSize(window->window, width, height);
}

bool platformWindowIsFullscreen(const PlatformWindow* window) {
    // Reads SDL's flags rather than the window's own field, so it reports what SDL actually set.
    return (SDL_GetWindowFlags(window->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void platformSuppressScreenSaver(bool suppress) {
    if (suppress) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
    screenSaverSuppressed = suppress;
}

bool platformScreenSaverSuppressed() {
    // True only when suppression was requested and SDL confirms the screen saver is off.
    return screenSaverSuppressed && !SDL_IsScreenSaverEnabled();
}

// ---- events
// --------------------------------------------------------------------------------------------------------------

bool platformPollEvent(PlatformEvent& event) {
    // Due synthetic events are pushed first so that this same poll can return them. The first
    // translatable event is returned, and untranslatable ones are consumed. Only a poll that
    // drains the queue counts an idle turn, and idle turns are what bring scheduled events due.
    platformDeliverScheduledEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (translateEvent(e, event)) {
            return true;
        }
    }
    platformCountIdleTurn();
    return false;
}

// ---- performance counter
// ---------------------------------------------------------------------------------------------------

uint64_t platformCounter() {
    // Raw ticks; divide a difference by platformCounterFrequency to get seconds.
    return SDL_GetPerformanceCounter();
}

uint64_t platformCounterFrequency() {
    return SDL_GetPerformanceFrequency();
}

// ---- files
// ---------------------------------------------------------------------------------------------------------------------

std::string platformProgramDirectory() {
    // Empty when SDL cannot tell. SDL allocates the string, so it is copied and then freed.
    char* base = SDL_GetBasePath();
    if (!base) {
        return std::string();
    }
    std::string dir(base);
    SDL_free(base);
    return dir;
}

// ---- test hooks
// ------------------------------------------------------------------------------------------------------------------

void platformScheduleEvent(int afterIdleTurns, const SyntheticEvent& event) {
    // The due turn is relative to the current idle count, so afterIdleTurns 0 makes the event due
    // at the next poll.
    scheduledEvents.push_back({idleTurns + afterIdleTurns, event});
}

void platformClearScheduledEvents() {
    scheduledEvents.clear();
}

void platformDeliverScheduledEvents() {
    // SDL_PushEvent needs the events subsystem, so without it events keep waiting instead of being
    // lost.
    if (scheduledEvents.empty() || !SDL_WasInit(SDL_INIT_EVENTS)) {
        return;
    }
    // Due events are pushed in scheduling order and the rest are kept. For example, an event
    // scheduled at idle turn 3 with afterIdleTurns 2 becomes due once idleTurns reaches 5.
    std::vector<ScheduledEvent> waiting;
    for (const ScheduledEvent& s : scheduledEvents) {
        if (s.dueTurn <= idleTurns) {
            SDL_Event e = toSdlEvent(s.event);
            SDL_PushEvent(&e);
        } else {
            waiting.push_back(s);
        }
    }
    scheduledEvents.swap(waiting);
}

void platformCountIdleTurn() {
    ++idleTurns;
}

// Tests set the fault switches through this reference, and the calls above read them afresh on
// each call.
PlatformFaults& platformFaults() {
    return faults;
}

PlatformHeld platformHeld() {
    PlatformHeld held;
    // SDL_WasInit(0) reports every started subsystem, so any one still running counts as SDL held.
    held.sdl = SDL_WasInit(0) != 0;
    held.fullscreen = fullscreenWindows > 0;
    held.cursorHidden = cursorHidden;
    held.audio = audioDeviceOpen();
    return held;
}

// Lets the dialog runner address synthetic events to its own window.
void platformSetFocusWindow(uint32_t windowId) {
    focusWindowId = windowId;
}
