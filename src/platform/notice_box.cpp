/*
 * Writes the notice to stderr first, then shows a blocking SDL information box unless the
 * offscreen video driver is running.
 */
#include "platform/notice_box.h"

#include <SDL.h>

#include <cstdio>

void showNoticeBox(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_strcmp(driver, "offscreen") == 0) {
        return; // nobody could see or dismiss the box
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr);
}
