/*
 * Ignores its argument and swaps the window of the current GL context.
 */
#include "platform/present.h"

#include <SDL.h>

void presentWindow(PlatformWindow*) {
    if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
        SDL_GL_SwapWindow(window);
    }
}
