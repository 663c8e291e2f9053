/*
 * Renders one note of the track into a buffer of samples: renderNote picks a voice by the note's
 * instrument, and each voice sizes its buffer from the note's length plus its own tail, runs
 * oscillators, filters and envelopes sample by sample, and scales the result by the note's
 * velocity. The voices share a sine lookup table read in cycles, the polyBLEP step correction and
 * the ADSR helper. The noise voices seed their generator from the note's start time in
 * milliseconds, and each voice adds its own offset.
 */
#include "music_synth.h"

#include <algorithm>

namespace {
constexpr float kTwoPi = 6.28318530718f;
// The table holds 4096 steps over one cycle and one extra closing entry, so interpolating from the
// last step can read v[i + 1] without wrapping.
constexpr int kSinTable = 4096;

struct SinTable {
    float v[kSinTable + 1];
    SinTable() {
        for (int i = 0; i <= kSinTable; ++i) {
            v[i] = float(std::sin(6.283185307179586 * i / kSinTable));
        }
    }
};
const SinTable sinTable;
} // namespace

// The phase is in cycles, not radians, and floor wraps negative or large phases into 0..1 before
// the linear interpolation. For example, cycles = 1.25 gives x = 0.25 * 4096 = 1024 and f = 0,
// which returns v[1024] = sin(pi / 2) = 1.
float tableSin(float cycles) {
    float x = (cycles - std::floor(cycles)) * kSinTable;
    int i = int(x);
    // Rounding can push x to exactly 4096 when the fraction lies just below 1. Clamping keeps i +
    // 1 inside the table.
    if (i >= kSinTable) {
        i = kSinTable - 1;
    }
    float f = x - float(i);
    return sinTable.v[i] + (sinTable.v[i + 1] - sinTable.v[i]) * f;
}

namespace {

// Band-limited sawtooth step (polyBLEP), phase in 0..1.
float polyBlep(float t, float dt) {
    // This corrects a rising saw near its wrap. Within dt after the wrap it returns 2t - t^2 - 1
    // on t scaled to 0..1, and within dt before the wrap it returns t^2 + 2t + 1. Callers subtract
    // it from the naive ramp.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct Saw {
    float phase = 0, inc = 0;
    // inc is cycles per sample. A different start phase keeps detuned copies from beginning in
    // unison.
    Saw(float hz, float startPhase) : phase(startPhase), inc(hz / kSampleRate) {}
    float next() {
        float v = 2.0f * phase - 1.0f - polyBlep(phase, inc);
        phase += inc;
        if (phase >= 1.0f) {
            phase -= 1.0f;
        }
        return v;
    }
};

size_t samplesFor(double seconds) {
    return size_t(std::max(0.0, seconds) * kSampleRate);
}

// Attack-decay-sustain-release envelope value at time t for a note held `hold` seconds.
float adsr(float t, float hold, float a, float d, float s, float r) {
    // The release starts from the level the note had reached at note-off, so a short note released
    // mid-attack does not jump. For example, with a = 0.004, d = 0.15, s = 0.7 and hold = 0.5, the
    // level at t = 0.54 is 0.7 * (1 - 0.04 / 0.08) = 0.35.
    float level;
    if (t < a) {
        level = t / a;
    } else if (t < a + d) {
        level = 1.0f - (1.0f - s) * (t - a) / d;
    } else {
        level = s;
    }
    if (t > hold) {
        // Release from the level reached at note-off.
        float atOff = hold < a ? hold / a : (hold < a + d ? 1.0f - (1.0f - s) * (hold - a) / d : s);
        level = atOff * std::max(0.0f, 1.0f - (t - hold) / r);
    }
    return level;
}

std::vector<float> kick(const Note& n) {
    std::vector<float> out(samplesFor(0.45));
    float phase = 0;
    NoiseSource noise(uint32_t(n.start * 1000));
    // Each decay is stored as a per-sample factor exp(-rate / sampleRate). The pitch falls from
    // 155 Hz toward 45 Hz at 28 per second, the body fades at 7 per second and the noise click
    // fades at 300 per second. softClip of 1.6x then saturates the sum.
    const float kSweep = std::exp(-28.0f / kSampleRate), kBody = std::exp(-7.0f / kSampleRate),
                kClick = std::exp(-300.0f / kSampleRate);
    float sweep = 110.0f, body = 1.0f, click = 0.3f;
    for (size_t i = 0; i < out.size(); ++i) {
        phase += (45.0f + sweep) / kSampleRate;
        float v = tableSin(phase) * body + noise.next() * click;
        sweep *= kSweep;
        body *= kBody;
        click *= kClick;
        out[i] = softClip(1.6f * v) * n.velocity;
    }
    return out;
}

std::vector<float> snare(const Note& n, bool clap) {
    std::vector<float> out(samplesFor(clap ? 0.35 : 0.3));
    NoiseSource noise(uint32_t(n.start * 1000) + 7);
    Svf band;
    band.set(clap ? 1400.0f : 2200.0f, 0.4f);
    float phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate;
        float env;
        if (clap) { // three quick bursts, then the tail
            // The bursts last 6 ms, repeat every 11 ms and stop at 33 ms, which gives three of
            // them at 0, 11 and 22 ms. The tail starts at 22 ms, and max keeps whichever is
            // louder.
            float burst = std::fmod(t, 0.011f) < 0.006f && t < 0.033f ? 1.0f : 0.0f;
            env = std::max(burst * std::exp(-t * 40.0f),
                           t > 0.022f ? std::exp(-(t - 0.022f) * 16.0f) : 0.0f);
        } else {
            env = std::exp(-t * 18.0f);
        }
        float lo, bp, hi;
        float x = noise.next();
        band.process(x, lo, bp, hi);
        float tone = 0;
        if (!clap) {
            // The body tone glides from 225 Hz down to 185 Hz while it fades at 30 per second.
            phase += kTwoPi * (185.0f + 40.0f * std::exp(-t * 40.0f)) / kSampleRate;
            tone = std::sin(phase) * std::exp(-t * 30.0f) * 0.6f;
        }
        out[i] = ((clap ? bp * 1.6f : 0.6f * bp + 0.5f * hi) * env + tone) * n.velocity;
    }
    return out;
}

// Metallic hats: six detuned square waves through a high-pass, plus noise; bright energy from
// 5 to 15 kHz.
std::vector<float> hat(const Note& n, double decay) {
    // The buffer lasts 4.5 decay constants, so the envelope has fallen to exp(-4.5), about 1.1%,
    // by its end. A closed hat (0.035) lasts 0.1575 s.
    std::vector<float> out(samplesFor(decay * 4.5));
    static const float ratios[6] = {2.0f, 3.0f, 4.16f, 5.43f, 6.79f, 8.21f};
    float phases[6] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    NoiseSource noise(uint32_t(n.start * 1000) + 13);
    Svf hp;
    // The high-pass cutoff scales with the note's brightness. The six square waves run at 320 Hz
    // times the ratios, from 640 to about 2627 Hz.
    hp.set(7000.0f * n.bright, 0.2f);
    const float base = 320.0f;
    const float fall = std::exp(-1.0f / float(decay * kSampleRate));
    float env = 1.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        float metal = 0;
        for (int k = 0; k < 6; ++k) {
            phases[k] += base * ratios[k] / kSampleRate;
            phases[k] -= std::floor(phases[k]);
            metal += phases[k] < 0.5f ? 1.0f : -1.0f;
        }
        float lo, bp, hi;
        hp.process(0.12f * metal + 0.6f * noise.next(), lo, bp, hi);
        out[i] = hi * env * n.velocity;
        env *= fall;
    }
    return out;
}

std::vector<float> shaker(const Note& n) {
    std::vector<float> out(samplesFor(0.12));
    NoiseSource noise(uint32_t(n.start * 1000) + 17);
    Svf bp;
    bp.set(9000.0f, 0.5f);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate;
        float env = std::min(1.0f, t / 0.012f) * std::exp(-t * 35.0f);
        float lo, b, hi;
        bp.process(noise.next(), lo, b, hi);
        out[i] = b * env * n.velocity;
    }
    return out;
}

std::vector<float> crash(const Note& n) {
    std::vector<float> out(samplesFor(3.5));
    // The metallic layer reuses the hat voice with a 0.55 decay, which gives a 2.475 s buffer.
    // That is shorter than the 3.5 s crash, so the index check below adds silence after it ends.
    std::vector<float> metal = hat(Note{n.start, 0, Instrument::HatOpen, 0, 1, 0, 0, 0.6f}, 0.55);
    NoiseSource noise(uint32_t(n.start * 1000) + 19);
    Svf hp;
    hp.set(4000.0f, 0.1f);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate;
        float lo, bp, hi;
        hp.process(noise.next(), lo, bp, hi);
        float m = i < metal.size() ? metal[i] : 0.0f;
        out[i] = (hi * std::exp(-t * 1.3f) * 0.7f + 0.5f * m) * n.velocity;
    }
    return out;
}

std::vector<float> bass(const Note& n) {
    const float hz = float(midiToHz(n.pitch));
    const float release = 0.08f;
    std::vector<float> out(samplesFor(n.length + release));
    Saw saw(hz, 0.0f), saw2(hz * 1.005f, 0.5f);
    Svf lp;
    float sub = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate;
        // The filter is retuned only every 16 samples. Its cutoff starts at hz * (2 + 10 * bright)
        // and settles toward 2 * hz at 9 per second.
        if (i % 16 == 0) {
            lp.set(hz * (2.0f + 10.0f * n.bright * std::exp(-t * 9.0f)), 0.35f);
        }
        float lo, bp, hi;
        lp.process(0.5f * (saw.next() + saw2.next()), lo, bp, hi);
        // The sub oscillator is a sine at the fundamental with its own phase, added beside the
        // filtered saws.
        sub += hz / kSampleRate;
        sub -= std::floor(sub);
        float env = adsr(t, float(n.length), 0.004f, 0.15f, 0.7f, release);
        out[i] = (0.8f * lo + 0.6f * tableSin(sub)) * env * n.velocity;
    }
    return out;
}

std::vector<float> pad(const Note& n) {
    const float hz = float(midiToHz(n.pitch));
    const float release = 1.6f;
    std::vector<float> out(samplesFor(n.length + release));
    // Three saws are detuned by -0.4%, 0 and +0.45% and start a third of a cycle apart, which
    // thickens the chord.
    Saw a(hz * 0.996f, 0.0f), b(hz, 0.33f), c(hz * 1.0045f, 0.67f);
    Svf lp;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate;
        if (i % 32 == 0) {
            // The cutoff wobbles slowly at 0.7 radians per second around hz * 2 + 1080 * bright.
            lp.set(hz * 2.0f + 1800.0f * n.bright * (0.6f + 0.4f * std::sin(0.7f * t)), 0.3f);
        }
        float lo, bp, hi;
        lp.process((a.next() + b.next() + c.next()) * 0.33f, lo, bp, hi);
        out[i] = lo * adsr(t, float(n.length), 0.9f, 0.5f, 0.8f, release) * n.velocity;
    }
    return out;
}

// A bright plucked string (Karplus-Strong), rich in harmonics up to the top of the spectrum.
std::vector<float> pluck(const Note& n) {
    const float hz = float(midiToHz(n.pitch));
    std::vector<float> out(samplesFor(n.length + 0.45));
    // The delay line is one period long, at least 2 samples, and it is truncated to whole samples,
    // so the pitch comes in steps of whole periods. It starts filled with noise.
    const size_t period = std::max<size_t>(2, size_t(kSampleRate / hz));
    std::vector<float> line(period);
    NoiseSource noise(uint32_t(n.pitch * 100) + uint32_t(n.start * 1000));
    for (float& s : line) {
        s = noise.next();
    }
    // Each pass averages two neighbours and scales them by 2 * damping * 0.996, which is just
    // under 1, so the string loses energy and its highs first. A lower brightness lowers damping
    // and shortens the ring.
    const float damping = 0.5f - 0.004f * (1.0f - n.bright);
    size_t pos = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        size_t nextPos = (pos + 1) % period;
        float v = line[pos];
        line[pos] = damping * (line[pos] + line[nextPos]) * 0.996f;
        pos = nextPos;
        float t = float(i) / kSampleRate;
        // The gate holds full for 0.25 s past the note's length, then fades linearly over 0.2 s
        // and reaches zero at length + 0.45, the end of the buffer.
        float gate = t > n.length + 0.25f
                         ? std::max(0.0f, 1.0f - (t - float(n.length) - 0.25f) / 0.2f)
                         : 1.0f;
        out[i] = v * gate * n.velocity;
    }
    return out;
}

// Music-box bell: two-operator FM with a ringing inharmonic partial.
std::vector<float> bell(const Note& n) {
    const float hz = float(midiToHz(n.pitch));
    std::vector<float> out(samplesFor(1.7));
    float pc = 0, pm = 0, pp = 0;
    // Exponential decays as per-sample factors.
    const float kIndex = std::exp(-5.0f / kSampleRate), kBody = std::exp(-2.6f / kSampleRate),
                kPartial = std::exp(-6.0f / kSampleRate);
    // The modulator runs at 3.5 times the pitch and the partial at 5.4 times. The index scales
    // with brightness and decays fastest of the three, so the tone mellows as it rings.
    float index = 2.2f * n.bright, body = 1.0f, partial = 0.25f;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate;
        pm += hz * 3.5f / kSampleRate;
        pc += hz / kSampleRate;
        pp += hz * 5.4f / kSampleRate;
        pm -= std::floor(pm);
        pc -= std::floor(pc);
        pp -= std::floor(pp);
        // The index is divided by 2 pi because tableSin takes cycles, so the index acts in
        // radians. The 2 ms ramp below keeps the onset from clicking.
        float v = tableSin(pc + index / kTwoPi * tableSin(pm)) * body + partial * tableSin(pp);
        index *= kIndex;
        body *= kBody;
        partial *= kPartial;
        out[i] = v * std::min(1.0f, t / 0.002f) * n.velocity;
    }
    return out;
}

std::vector<float> lead(const Note& n) {
    const float hz = float(midiToHz(n.pitch));
    const float release = 0.25f;
    std::vector<float> out(samplesFor(n.length + release));
    float phaseA = 0, phaseB = 0.25f;
    Svf lp;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate;
        // The vibrato is 0.6% deep at 5.2 Hz and fades in over the first 0.4 s.
        float vib = 1.0f + 0.006f * std::sin(kTwoPi * 5.2f * t) * std::min(1.0f, t / 0.4f);
        float inc = hz * vib / kSampleRate;
        phaseA += inc;
        phaseB += inc * 1.003f;
        phaseA -= std::floor(phaseA);
        phaseB -= std::floor(phaseB);
        float saw = 2 * phaseA - 1 - polyBlep(phaseA, inc);
        // The square's steps need a correction at both edges: a +BLEP where phase B wraps at 0 and
        // a -BLEP at its fall at 0.5, taken from the phase shifted by half a cycle.
        float square = (phaseB < 0.5f ? 1.0f : -1.0f) + polyBlep(phaseB, inc) -
                       polyBlep(std::fmod(phaseB + 0.5f, 1.0f), inc);
        if (i % 16 == 0) {
            lp.set(hz * (3.0f + 9.0f * n.bright * std::exp(-t * 3.0f)) + 1500.0f * n.bright, 0.45f);
        }
        float lo, bp, hi;
        lp.process(0.6f * saw + 0.4f * square, lo, bp, hi);
        out[i] = lo * adsr(t, float(n.length), 0.02f, 0.2f, 0.75f, release) * n.velocity;
    }
    return out;
}

// Filtered noise that opens up over the note: marks the approach of a section change.
std::vector<float> riser(const Note& n) {
    std::vector<float> out(samplesFor(n.length + 0.3));
    NoiseSource noise(uint32_t(n.start * 1000) + 23);
    Svf bp;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kSampleRate;
        // x runs from 0 to 1 over the note. It sweeps the band-pass from 400 Hz to 11400 Hz
        // quadratically and shapes the envelope as x^2, which then fades over 0.3 s after the note
        // ends.
        float x = std::min(1.0f, t / float(n.length));
        if (i % 32 == 0) {
            bp.set(400.0f + 11000.0f * x * x, 0.6f);
        }
        float lo, b, hi;
        bp.process(noise.next(), lo, b, hi);
        float env =
            x * x * (t > n.length ? std::max(0.0f, 1.0f - (t - float(n.length)) / 0.3f) : 1.0f);
        out[i] = b * env * n.velocity;
    }
    return out;
}
} // namespace

std::vector<float> renderNote(const Note& n) {
    switch (n.instrument) {
    case Instrument::Kick:
        return kick(n);
    case Instrument::Snare:
        return snare(n, false);
    case Instrument::Clap:
        return snare(n, true);
    case Instrument::HatClosed:
        return hat(n, 0.035);
    case Instrument::HatOpen:
        return hat(n, 0.18);
    case Instrument::Shaker:
        return shaker(n);
    case Instrument::Crash:
        return crash(n);
    case Instrument::Bass:
        return bass(n);
    case Instrument::Pad:
        return pad(n);
    case Instrument::Pluck:
        return pluck(n);
    case Instrument::Bell:
        return bell(n);
    case Instrument::Lead:
        return lead(n);
    case Instrument::Riser:
        return riser(n);
    }
    // This is reached only for an instrument value outside the listed cases, and it returns an
    // empty buffer.
    return {};
}
