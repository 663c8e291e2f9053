// Start-up steps of the music: the player is set up after the third scene has loaded and started
// once every scene is loaded, right before the frame clock restarts.
#include "app/startup.h"

#include "audio/music_player.h"

void initMusic() {
    musicInit();
}

void startMusic() {
    musicStart();
}

void seekMusic(double seconds) {
    musicSeek(seconds);
}
