#include "app/shutdown.h"

#include "app/gl_window.h"
#include "audio/music_player.h"

void shutdownPresentation() {
    musicClose();
    killGlWindow();
}
