#include "platform/dev_platform.h"

#include <SDL.h>

bool platformSetWindowTitle(const char* title) {
    // Both GL contexts of the run are made current on the one window, so the current window is
    // the presentation window whichever context is bound.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (window == nullptr) {
        return false;
    }
    SDL_SetWindowTitle(window, title);
    return true;
}

bool platformSetClipboardText(const char* text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return false;
    }
    return SDL_SetClipboardText(text) == 0;
}
