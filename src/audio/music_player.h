// The music player: decodes the one track into memory, plays it on the audio backend and supplies
// the play position and a 512-bin spectrum to the frame driver.
//
// Call order: musicInit (device, then track, then analysis) -> musicStart -> per frame
// musicPosition / musicSpectrum -> optional musicSeek / musicSetVolume -> musicClose.
//
// Virtual clock (capture): with `virtualClock` set before musicInit no audio device is opened and
// the position moves only when the caller sets it (musicSetVirtualTime, or a seek), so the
// spectrum at a given time is always the same.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kMusicRate = 44100;
constexpr int kMusicFftSize = 1024;
constexpr int kMusicSpectrumBins = kMusicFftSize / 2;
constexpr int kMusicFullVolume = 255;

extern const char* const kMusicFile;
extern const char* const kMusicFailureCaption;
extern const char* const kMusicNoDeviceText;
extern const char* const kMusicNoFileText;

struct MusicAnalysis; // FFT state, private to the player

struct MusicPlayer {
    std::vector<int16_t> samples;      // the whole track: 16-bit mono at kMusicRate
    std::atomic<uint32_t> position{0}; // play position in samples; keeps counting past the end
    std::atomic<int> volume{kMusicFullVolume};
    bool virtualClock = false; // no device; the caller moves the position
    double virtualTime = 0.0;  // exact position in seconds on the virtual clock
    bool deviceOpen = false;
    MusicAnalysis* analysis = nullptr;
    float spectrum[kMusicSpectrumBins] = {};
};

// The one player of the process.
extern MusicPlayer musicPlayer;

// Opens the device (unless virtual), decodes kMusicFile relative to the working directory and
// starts the analysis. Ends the process through reportMusicFailure when the device cannot be
// opened (exit code 1) or the file is missing or not Ogg Vorbis (exit code 0).
void musicInit();
// As musicInit, with another file.
void musicInitFromFile(const char* path);
// Plays from sample 0.
void musicStart();
// Play position in seconds (samples over the rate).
double musicPosition();
// 512 magnitudes, lowest frequency first, of the 1024 samples from the play position; valid until
// the next call. A full-scale sine centred on a bin reads about 1.0 there; values lie in 0..1.
const float* musicSpectrum();
// Moves the play position to `seconds` (truncated to a sample index).
void musicSeek(double seconds);
// Virtual clock only: the play position is `seconds`, reported exactly by musicPosition (the
// spectrum reads from the sample it falls in).
void musicSetVirtualTime(double seconds);
// Master volume: 255 full, 0 silent; values outside are clamped.
void musicSetVolume(int volume);
// Stops the sound and releases the device, the track and the analysis.
void musicClose();

// Track length in seconds (0 before musicInit).
double musicLength();

// Writes `count` output samples from `player`'s position at its volume and advances the position;
// silence past the end of the track. This is what the audio device pulls.
void musicMix(MusicPlayer& player, int16_t* out, int count);

// Decodes an Ogg Vorbis file into 16-bit mono at kMusicRate (channels averaged, other rates
// resampled). False when the file is missing, is not Ogg Vorbis or holds no samples, with the
// reason in `problem`; on success `problem` says what is wrong with a damaged file ("truncated at
// byte N ...", a gap) whose sound was kept as far as it decodes, and is empty for a sound file.
bool decodeOggToMono(const char* path, std::vector<int16_t>& samples,
                     std::string* problem = nullptr);

// Start-up failure of the music: ends the process through its one shutdown path, showing `caption`
// and `text`, with `exitCode`.
[[noreturn]] void reportMusicFailure(const char* caption, const char* text, int exitCode);
