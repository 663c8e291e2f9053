/*
 * Wraps one SDL playback device. Opening stores the caller's fill routine, which SDL's callback
 * thread then calls with a sample count, and every entry point bumps a counter that tests read.
 */
#include "platform/audio.h"

#include "platform/platform.h"

#include <SDL.h>

namespace {

SDL_AudioDeviceID openDevice = 0;
AudioFillFn fillRoutine = nullptr;
void* fillUser = nullptr;
int backendCalls = 0;

void SDLCALL pullSamples(void*, Uint8* stream, int bytes) {
    // SDL passes a byte count: 2048 bytes of 16-bit samples become 1024 samples.
    fillRoutine(fillUser, reinterpret_cast<int16_t*>(stream), bytes / int(sizeof(int16_t)));
}

} // namespace

bool audioOpenDevice(int rate, AudioFillFn fill, void* user, const char** error) {
    ++backendCalls;
    // Reopening closes the previous device first, so at most one is open.
    if (openDevice != 0)
        audioCloseDevice();
    // A forced failure returns before SDL is touched; only the counter has changed.
    if (platformFaults().failOpenAudio) {
        if (error)
            *error = "refused (forced failure)";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    fillRoutine = fill;
    fillUser = user;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024; // ~23 ms: fine-grained enough for the position the clock follows
    want.callback = pullSamples;
    SDL_AudioSpec have{};
    // No changes allowed: the player's samples are exactly this format.
    openDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (openDevice == 0) {
        if (error)
            *error = SDL_GetError();
        // Pairs with the SDL_InitSubSystem above, as audioCloseDevice does for an open device.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void audioSetPlaying(bool playing) {
    ++backendCalls;
    if (openDevice != 0)
        SDL_PauseAudioDevice(openDevice, playing ? 0 : 1);
}

void audioCloseDevice() {
    ++backendCalls;
    if (openDevice == 0)
        return;
    SDL_CloseAudioDevice(openDevice);
    openDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool audioDeviceOpen() {
    return openDevice != 0;
}

int audioCallCount() {
    return backendCalls;
}
