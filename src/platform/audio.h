// The audio backend: one SDL playback device for the music player, 16-bit signed mono. Nothing
// above src/platform talks to SDL audio directly.
#pragma once

#include <cstdint>

// Fills `count` mono samples; runs on the backend's own thread.
using AudioFillFn = void (*)(void* user, int16_t* out, int count);

// Starts the audio subsystem and opens a paused device at `rate`. False when no device can be
// opened (no driver, no hardware); `error` then holds the backend's reason.
bool audioOpenDevice(int rate, AudioFillFn fill, void* user, const char** error);
// Starts or pauses the device's pull of samples.
void audioSetPlaying(bool playing);
// Stops the device and the audio subsystem. Safe to call when nothing is open.
void audioCloseDevice();

// True while a device is open.
bool audioDeviceOpen();

// Number of backend calls made since start (every routine above counts once): lets tests check
// that a run with music off never touches the audio system.
int audioCallCount();
