/*
 * Reads the pointer's global position from SDL, or (0, 0) before SDL video is started.
 */
#include "platform/cursor.h"

#include <SDL.h>

void platformCursorPosition(double* x, double* y) {
    int screenX = 0;
    int screenY = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_GetGlobalMouseState(&screenX, &screenY);
    }
    *x = static_cast<double>(screenX);
    *y = static_cast<double>(screenY);
}
