// Instruments of the stand-in track: each renders one note into a mono buffer.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

constexpr int kSampleRate = 44100;

enum class Instrument {
    Kick,
    Snare,
    Clap,
    HatClosed,
    HatOpen,
    Shaker,
    Crash,
    Bass,
    Pad,
    Pluck,
    Bell,
    Lead,
    Riser,
};

struct Note {
    double start = 0;  // seconds from the start of the track
    double length = 0; // seconds the note is held (the release rings on after it)
    Instrument instrument = Instrument::Pad;
    float pitch = 69;   // MIDI note number
    float velocity = 1; // 0..1
    float pan = 0;      // -1 left .. +1 right
    float send = 0.2f;  // share sent to the reverb
    float bright = 1;   // filter opening, instrument-specific scale
};

// Sine of 2*pi*cycles from a table with linear interpolation (the synth's hot loops).
float tableSin(float cycles);
// tanh-like soft clip (Pade form), exact 1 at |x| >= 3.
inline float softClip(float x) {
    if (x > 3.0f) {
        return 1.0f;
    }
    if (x < -3.0f) {
        return -1.0f;
    }
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

inline double midiToHz(double m) {
    return 440.0 * std::pow(2.0, (m - 69.0) / 12.0);
}

// Renders the note, attack at index 0. The buffer length covers the release tail.
std::vector<float> renderNote(const Note& note);

// Deterministic white noise in -1..1 (xorshift), one generator per note.
struct NoiseSource {
    uint32_t state;
    explicit NoiseSource(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {
        if (state == 0) {
            state = 1;
        }
    }
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(int32_t(state)) * (1.0f / 2147483648.0f);
    }
};

// Topology-preserving state-variable filter (low, band and high outputs).
struct Svf {
    float ic1 = 0, ic2 = 0, g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0;
    void set(float cutoffHz, float resonance) {
        float fc = std::fmin(cutoffHz, 0.45f * kSampleRate);
        g = std::tan(3.14159265f * fc / kSampleRate);
        k = 2.0f - 2.0f * resonance;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void process(float x, float& low, float& band, float& high) {
        float v3 = x - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }
};
