// The stand-in track "Solvenheart Tears": an original piece synthesised here, arranged in six
// sections that change where the scenes hand over (46.0, 112.8, 167.4, 240.6 and 330.0 s) and
// fading out from 466.9 s. Hats, shakers, plucks and bells keep the upper spectrum busy (about
// 2 to 14 kHz, where the scenes read it) and kick and bass the lowest bins.
#include "music_synth.h"
#include "pack_asset.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Full length of the arrangement in seconds. The last section ends here, and musicAssets uses it
// when no length is requested.
constexpr double kTrackSeconds = 478.0;
// Time at which the master fade begins. Sections that end at or after it get no riser.
constexpr double kFadeStart = 466.9;

// Per-section random source for velocity jitter, motif shape and arp brightness. It is seeded from
// Section::seed, so each run arranges the same notes. unit() keeps the top 24 bits of the xorshift
// state and scales them by 2^-24, which gives values in [0, 1).
struct Rand {
    uint32_t s;
    explicit Rand(uint32_t seed) : s(seed * 747796405u + 2891336453u) {}
    float unit() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(s >> 8) * (1.0f / 16777216.0f);
    }
};

// Drum pattern per section. None leaves kick, snare and clap silent and also turns breakdowns off.
enum class Groove { None, Halftime, FourFloor, Broken };

// One row of the arrangement table. The bar fields count from the section's first bar, and a bar
// value past the section's bar count switches that part off.
struct Section {
    double start, end, bpm;
    int root; // MIDI note of the key's tonic, bass octave
    bool major;
    std::vector<int> chords; // scale degrees, one chord per bar (cycled)
    Groove groove;
    int kickFrom, kickUntil; // bars
    int hatsFrom;            // bars; 16ths when dense
    bool denseHats;
    int bassFrom;
    bool bassBusy; // eighths (else long notes)
    int arpFrom;
    Instrument arp;
    bool arpSixteenths;
    int leadFrom, leadUntil;
    Instrument leadVoice;
    float padBright;
    uint32_t seed;
};

// Collects every note of the track in arrangement order; renderTrack sorts it by start time
// afterwards.
struct Arranger {
    std::vector<Note> notes;
    void add(double start, double length, Instrument inst, float pitch, float vel, float pan,
             float send, float bright = 1.0f) {
        notes.push_back(Note{start, length, inst, pitch, vel, pan, send, bright});
    }
};

// Maps a scale degree to a MIDI note in the section's key. The octave is a floor division by 7, so
// negative degrees wrap downward: degree -1 gives octave -1 and step 6. Degree 9 gives octave 1
// and step 2, i.e. 45 + 12 + 3 = 60 in the minor key rooted at 45.
int scaleNote(const Section& s, int degree) {
    static const int minor[7] = {0, 2, 3, 5, 7, 8, 10};
    static const int majorScale[7] = {0, 2, 4, 5, 7, 9, 11};
    const int* scale = s.major ? majorScale : minor;
    int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    int d = degree - octave * 7;
    return s.root + 12 * octave + scale[d];
}

// Stacks thirds on the degree to form a four-note seventh chord. With root 45 in minor, degree 5
// gives 53, 57, 60 and 64.
std::array<int, 4> chordNotes(const Section& s, int degree) {
    return {scaleNote(s, degree), scaleNote(s, degree + 2), scaleNote(s, degree + 4),
            scaleNote(s, degree + 6)};
}

// Appends every note of one section to the arranger, counting time in sixteenth steps inside bars.
// The bar count is rounded up so a partial last bar is kept, and inSection drops steps within 10
// ms of the section end. For example, at 104 bpm a bar lasts about 2.31 s, so the 46 s opening
// section gets 20 bars and the last one is cut short.
void arrangeSection(Arranger& a, const Section& s) {
    // The same seed gives the same draws in the same order, so adding an rng call shifts every
    // later choice in this section.
    Rand rng(s.seed);
    const double beat = 60.0 / s.bpm, bar = 4 * beat, step = beat / 4;
    const int bars = int(std::ceil((s.end - s.start) / bar));
    const int lastBar = bars - 1;
    auto at = [&](int b, double steps) { return s.start + b * bar + steps * step; };
    auto inSection = [&](double t) { return t < s.end - 0.01; };

    // A two-bar melodic motif in scale steps over the chord root; repeated, varied every fourth.
    struct MotifNote {
        int stepIndex, degree, lengthSteps;
    };
    std::vector<MotifNote> motif;
    // Fills 32 sixteenth steps (two bars) with slots of 2, 4 or 6 steps, and about a quarter of
    // the slots stay rests. A slot starting at step 30 reaches past the second bar, and the lead
    // holds it that long.
    for (int i = 0; i < 32;) {
        int len = rng.unit() < 0.5f ? 2 : (rng.unit() < 0.5f ? 4 : 6);
        if (rng.unit() < 0.75f) {
            static const int shapes[8] = {0, 2, 4, 7, 4, 2, 1, 3};
            motif.push_back({i, shapes[int(rng.unit() * 8)], len});
        }
        i += len;
    }

    for (int b = 0; b < bars; ++b) {
        const int degree = s.chords[size_t(b) % s.chords.size()];
        const std::array<int, 4> chord = chordNotes(s, degree);
        // The four bars from bars-12 through bars-9 drop kick and bass, but only in grooved
        // sections longer than 24 bars. At 120 bpm the 66.8 s second section has 34 bars, so bars
        // 22 to 25 form the breakdown.
        const bool breakdown =
            s.groove != Groove::None && b >= bars - 12 && b < bars - 8 && bars > 24;
        // Pads: a held voicing, one octave up, every bar.
        for (int v = 0; v < 4; ++v) {
            // Seventh-chord voices from chordNotes, raised an octave and panned alternately left
            // and right.
            float pitch = float(chord[size_t(v)] + 12);
            a.add(at(b, 0), bar * 0.98, Instrument::Pad, pitch, 0.11f, v % 2 ? 0.5f : -0.5f, 0.45f,
                  s.padBright);
        }
        // Drums.
        const bool kickOn =
            s.groove != Groove::None && b >= s.kickFrom && b < s.kickUntil && !breakdown;
        // Sixteen steps per bar. Leaving at the first step past the section end skips the rest of
        // a cut-short last bar.
        for (int st = 0; st < 16; ++st) {
            double t = at(b, st);
            if (!inSection(t)) {
                break;
            }
            // Velocity jitter between 0.9 and 1.0, shared by every drum hit on this step.
            float human = 0.9f + 0.1f * rng.unit();
            bool kick = false, snare = false;
            switch (s.groove) {
            case Groove::FourFloor:
                kick = st % 4 == 0;
                snare = st == 4 || st == 12;
                break;
            case Groove::Halftime:
                kick = st == 0 || st == 10;
                snare = st == 8;
                break;
            case Groove::Broken:
                kick = st == 0 || st == 6 || st == 10;
                snare = st == 4 || st == 12;
                break;
            case Groove::None:
                break;
            }
            if (kickOn && kick) {
                a.add(t, 0.3, Instrument::Kick, 36, 0.95f * human, 0, 0.02f);
            }
            // Snare or clap enters one bar after the kick.
            if (kickOn && snare && b >= s.kickFrom + 1) {
                a.add(t, 0.2, s.groove == Groove::FourFloor ? Instrument::Clap : Instrument::Snare,
                      50, 0.5f * human, 0.1f, 0.25f);
            }
            if (b >= s.hatsFrom) {
                bool eighth = st % 2 == 0;
                // Closed hats fall on every eighth, plus the off-sixteenths at 60 % velocity when
                // the hats are dense.
                if (s.denseHats || eighth) {
                    float accent = eighth ? 1.0f : 0.6f;
                    a.add(t, 0.05, Instrument::HatClosed, 80, 0.2f * accent * human, 0.35f, 0.05f,
                          breakdown ? 0.8f : 1.0f);
                }
                // Open hat on the second sixteenth of each beat (steps 2, 6, 10, 14), and only
                // while the kick plays.
                if (st % 4 == 2 && !breakdown && kickOn) {
                    a.add(t, 0.1, Instrument::HatOpen, 80, 0.13f * human, -0.3f, 0.1f);
                }
            }
            // The shaker enters four bars before the hats and sits 4 ms behind the grid. With
            // hatsFrom 0 it plays from the first bar.
            if (b >= s.hatsFrom - 4) { // shaker runs through breakdowns too
                a.add(t + 0.004, 0.05, Instrument::Shaker, 80, (st % 2 ? 0.16f : 0.1f) * human,
                      -0.55f, 0.05f);
            }
        }
        // Fills: a snare roll into the last bar of each eight, and before the section ends.
        if (kickOn && (b % 8 == 7 || b == lastBar)) {
            // Covers the second half of the bar, with velocity climbing from 0.18 to 0.39 across
            // the eight steps.
            for (int st = 8; st < 16; ++st) {
                double t = at(b, st);
                if (inSection(t)) {
                    a.add(t, 0.15, Instrument::Snare, 50, 0.18f + 0.03f * (st - 8), -0.1f, 0.2f);
                }
            }
        }
        // Bass.
        if (b >= s.bassFrom && !breakdown) {
            if (s.bassBusy) {
                // Semitone offsets for the eight eighths: root, octave and fifth. With chord root
                // 45 the line sits at 33 and jumps to 45 and 40.
                static const int pattern[8] = {0, 0, 12, 0, 0, 7, 0, 12};
                for (int e = 0; e < 8; ++e) {
                    double t = at(b, 2 * e);
                    if (inSection(t)) {
                        // Notes on the downbeats (e = 0 and 4) get full filter brightness; the
                        // others get 0.6.
                        a.add(t, step * 1.6, Instrument::Bass, float(chord[0] - 12 + pattern[e]),
                              e % 2 ? 0.38f : 0.48f, 0, 0.02f, e % 4 == 0 ? 1.0f : 0.6f);
                    }
                }
            } else {
                // Non-busy bass plays a long root on beat one and a shorter push on step 10.
                a.add(at(b, 0), bar * 0.6, Instrument::Bass, float(chord[0] - 12), 0.5f, 0, 0.05f,
                      0.4f);
                a.add(at(b, 10), bar * 0.3, Instrument::Bass, float(chord[0] - 12), 0.35f, 0, 0.05f,
                      0.3f);
            }
        }
        // Arpeggio over the chord, with an echo panned to the other side.
        if (b >= s.arpFrom) {
            // Arp notes fall on every sixteenth or every eighth.
            const int every = s.arpSixteenths ? 1 : 2;
            static const int order[8] = {0, 1, 2, 3, 2, 1, 0, 2};
            for (int st = 0; st < 16; st += every) {
                double t = at(b, st);
                if (!inSection(t)) {
                    break;
                }
                // The index counts notes played rather than steps, so eighth and sixteenth arps
                // share the same up-and-down contour.
                int idx = order[(st / every) % 8];
                // The pluck arp sits one octave above the chord and bells sit two. The second half
                // of each bar (steps 8 to 15) adds one more octave.
                float pitch = float(chord[size_t(idx)] + (s.arp == Instrument::Bell ? 24 : 12) +
                                    ((st / 8) % 2 ? 12 : 0));
                float vel = s.arp == Instrument::Bell ? 0.17f : 0.22f;
                float pan = (st % 4 < 2) ? -0.4f : 0.4f;
                a.add(t, step * 0.9, s.arp, pitch, vel, pan, 0.35f, 0.8f + 0.2f * rng.unit());
                // Every second arp note gets a quiet echo three sixteenths later on the opposite
                // side, as long as the echo still falls inside the section.
                if (st % (2 * every) == 0 && inSection(t + 3 * step)) {
                    a.add(t + 3 * step, step * 0.9, s.arp, pitch, vel * 0.35f, -pan, 0.45f, 0.6f);
                }
            }
        }
        // Lead: the motif, transposed to the bar's chord, with a dotted-eighth echo.
        if (b >= s.leadFrom && b < s.leadUntil) {
            // In bars whose pair index is 3 mod 4 (bars 6 and 7, 14 and 15, and so on), motif
            // notes on a step divisible by 3 rise one scale degree.
            const bool vary = (b / 2) % 4 == 3;
            for (const MotifNote& m : motif) {
                int barOfMotif = m.stepIndex / 16;
                // Even bars play the motif's first bar and odd bars play its second.
                if (barOfMotif != b % 2) {
                    continue;
                }
                double t = at(b, m.stepIndex % 16);
                if (!inSection(t)) {
                    continue;
                }
                // Motif degrees are added to the bar's chord degree, so the same shape follows the
                // chord changes.
                int deg = degree + m.degree + (vary && m.stepIndex % 3 == 0 ? 1 : 0);
                float pitch = float(scaleNote(s, deg) + 24);
                a.add(t, step * m.lengthSteps * 0.9, s.leadVoice, pitch, 0.3f, 0.1f, 0.35f);
                // Echo three sixteenths (a dotted eighth) later, quieter and panned left.
                if (inSection(t + 3 * step)) {
                    a.add(t + 3 * step, step * m.lengthSteps * 0.8, s.leadVoice, pitch, 0.1f, -0.5f,
                          0.5f, 0.7f);
                }
            }
        }
    }
    // Section edges: a crash on the first beat, a noise riser over the last two bars.
    if (s.start > 0) {
        // Every section except the first opens with a crash and an accent kick at its exact start.
        a.add(s.start, 2.0, Instrument::Crash, 0, 0.5f, 0.2f, 0.3f);
        a.add(s.start, 0.3, Instrument::Kick, 36, 1.0f, 0, 0.05f);
    }
    if (s.end < kFadeStart) {
        // The riser covers the last two bars, or the whole section if the section is shorter, and
        // ends on the section boundary.
        double length = std::min(2 * bar, s.end - s.start);
        a.add(s.end - length, length, Instrument::Riser, 0, 0.22f, 0, 0.4f);
    }
}

// The arrangement table, in time order. The 99 entries exceed every section's bar count, so
// kickUntil never stops the kick, and the first section, with 20 bars, gets no lead.
std::vector<Section> sections() {
    using I = Instrument;
    // clang-format off
    // start, end, bpm, root, major, chords (scale degrees, one per bar), groove,
    // kick from/until, hats from, dense hats, bass from, busy bass, arp from, arp voice,
    // arp in sixteenths, lead from/until, lead voice, pad brightness, seed
    return {
        {0.0,   46.0,  104, 45, false, {0, 0, 5, 5, 2, 2, 6, 6}, Groove::FourFloor, 14, 99, 10, false, 6, false, 4, I::Pluck, false, 99, 99, I::Lead, 0.6f, 11},
        {46.0,  112.8, 120, 45, false, {0, 5, 2, 6},             Groove::FourFloor,  0, 99,  0, true,  0, true,  2, I::Pluck, true,   8, 22, I::Lead, 1.0f, 12},
        {112.8, 167.4,  84, 38, false, {0, 3, 5, 4},             Groove::Halftime,   2, 99,  1, false, 0, false, 0, I::Bell,  false,  4, 17, I::Bell, 0.5f, 13},
        {167.4, 240.6, 126, 40, false, {0, 5, 2, 6},             Groove::FourFloor,  0, 99,  0, true,  0, true,  0, I::Pluck, true,   8, 34, I::Lead, 1.1f, 14},
        {240.6, 330.0,  96, 48, true,  {3, 2, 1, 0},             Groove::Broken,     8, 99,  4, false, 4, false, 0, I::Bell,  false, 16, 32, I::Bell, 0.7f, 15},
        {330.0, kTrackSeconds, 118, 45, false, {0, 5, 2, 6, 0, 5, 6, 0}, Groove::FourFloor, 0, 99, 0, true, 0, true, 0, I::Pluck, true, 8, 62, I::Lead, 1.0f, 16},
    };
    // clang-format on
}

// A small Schroeder-style reverb: parallel combs into series all-passes, per channel.
struct Reverb {
    // Feedback comb with a one-pole low-pass in its loop. Each pass keeps 84 % of a smoothed copy,
    // so highs die out faster than lows. The buffer size is the delay in samples.
    struct Comb {
        std::vector<float> buf;
        size_t pos = 0;
        float store = 0;
        float process(float x) {
            float y = buf[pos];
            store = y * 0.8f + store * 0.2f;
            buf[pos] = x + store * 0.84f;
            pos = (pos + 1) % buf.size();
            return y;
        }
    };
    // All-pass with gain 0.5 that smears the comb echoes in time.
    struct AllPass {
        std::vector<float> buf;
        size_t pos = 0;
        float process(float x) {
            float b = buf[pos];
            float y = b - x;
            buf[pos] = x + b * 0.5f;
            pos = (pos + 1) % buf.size();
            return y;
        }
    };
    std::vector<Comb> combs;
    std::vector<AllPass> passes;
    // Six comb delays of 1116 to 1491 samples (about 25 to 34 ms) and three all-passes. The spread
    // value lengthens each delay, so the right channel, built with 23, decorrelates from the left.
    explicit Reverb(int spread) {
        for (int d : {1116, 1188, 1277, 1356, 1422, 1491}) {
            combs.push_back({std::vector<float>(size_t(d + spread)), 0, 0});
        }
        for (int d : {556, 441, 341}) {
            passes.push_back({std::vector<float>(size_t(d + spread)), 0});
        }
    }
    // The combs run in parallel on the same input, and the all-passes run in series on their sum.
    // The factor 0.12 scales the wet signal down.
    float process(float x) {
        float sum = 0;
        for (Comb& c : combs) {
            sum += c.process(x);
        }
        for (AllPass& p : passes) {
            sum = p.process(sum);
        }
        return sum * 0.12f;
    }
};

// Master gain: the mix peaks near 2.3 before it; the soft clip rounds off what is left.
constexpr float kMasterGain = 0.48f;
// Each mixer chunk holds 8 s, i.e. 352800 frames.
constexpr size_t kChunkFrames = 8 * kSampleRate;

// Writes the page header and then its body, in the order an Ogg file lays them out.
void appendPage(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Ogg Vorbis stream writer, stereo at 44.1 kHz. A fixed stream serial keeps the bytes repeatable.
class VorbisWriter {
public:
    // quality is the libvorbis VBR setting. On set-up failure the constructor clears the info and
    // throws, because the destructor does not run when a constructor throws. Headers are flushed
    // at once so they sit on their own pages ahead of any audio.
    explicit VorbisWriter(float quality) {
        vorbis_info_init(&vi);
        if (vorbis_encode_init_vbr(&vi, 2, kSampleRate, quality) != 0) {
            vorbis_info_clear(&vi);
            throw std::runtime_error("vorbis encoder set-up failed");
        }
        vorbis_comment_init(&vc);
        vorbis_comment_add_tag(&vc, "TITLE", "Solvenheart Tears (stand-in)");
        vorbis_comment_add_tag(&vc, "ARTIST", "Tessarvane asset generator");
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        // A fixed serial number keeps the output bytes identical across runs.
        ogg_stream_init(&os, 0x54657373);
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &codebooks);
        ogg_page page;
        while (ogg_stream_flush(&os, &page) != 0) {
            appendPage(out, page);
        }
    }
    // Frees the libvorbis and libogg state in reverse order of set-up.
    ~VorbisWriter() {
        ogg_stream_clear(&os);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    VorbisWriter(const VorbisWriter&) = delete;
    VorbisWriter& operator=(const VorbisWriter&) = delete;

    // Feeds the encoder in blocks of at most 4096 frames and drains finished pages after each
    // block, so out grows as audio arrives.
    void write(const float* left, const float* right, size_t frames) {
        for (size_t pos = 0; pos < frames; pos += 4096) {
            const size_t n = std::min<size_t>(4096, frames - pos);
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            std::memcpy(buffer[0], left + pos, n * sizeof(float));
            std::memcpy(buffer[1], right + pos, n * sizeof(float));
            vorbis_analysis_wrote(&vd, int(n));
            drain();
        }
    }
    // Writing zero frames marks the end of stream, and the final flush forces out the last partial
    // page. out is moved away here, so call this once, after every write.
    Bytes finish() {
        vorbis_analysis_wrote(&vd, 0); // end of stream
        drain();
        ogg_page page;
        while (ogg_stream_flush(&os, &page) != 0) {
            appendPage(out, page);
        }
        return std::move(out);
    }

private:
    // Pulls every block the analysis can complete, encodes it and appends each full Ogg page. A
    // partial page waits in the stream until more packets arrive or the final flush.
    void drain() {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&os, &page) != 0) {
                    appendPage(out, page);
                }
            }
        }
    }
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state os;
    Bytes out;
};

// Synthesises the track and encodes it in one pass. One thread mixes the notes chunk by chunk,
// in order of their start; a chunk is final once every note starting in it is mixed (later
// notes start later), so the calling thread adds reverb and master stage to it and encodes it
// while the next chunk is mixed.
Bytes renderTrack(double seconds, float quality) {
    // Only sections that start before the requested length are arranged. Notes of a section that
    // crosses the end are cut or skipped in the mixer.
    Arranger arranger;
    for (const Section& s : sections()) {
        if (s.start < seconds) {
            arrangeSection(arranger, s);
        }
    }
    std::vector<Note>& notes = arranger.notes;
    // The stable sort keeps equal start times in arrangement order. Samples are therefore summed
    // in the same order each run, so the float result, and with it the bytes, repeats.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    // left and right collect the dry mix and send holds the mono reverb input; all three start
    // zeroed.
    const size_t frames = size_t(seconds * kSampleRate);
    std::vector<float> left(frames), right(frames), send(frames);
    VorbisWriter writer(quality);

    std::mutex lock;
    std::condition_variable progress;
    size_t finalFrames = 0;
    // Mixer thread. It writes only frames at or after the published finalFrames, while the caller
    // reads only frames below it, so the two touch the buffers without holding the lock.
    std::thread mixer([&] {
        size_t next = 0;
        for (size_t chunkEnd = std::min(kChunkFrames, frames);;
             chunkEnd = std::min(chunkEnd + kChunkFrames, frames)) {
            // Takes the notes whose first sample lies before chunkEnd. Their tails may spill into
            // later chunks, which are not final yet.
            for (; next < notes.size() && size_t(notes[next].start * kSampleRate) < chunkEnd;
                 ++next) {
                const Note& n = notes[next];
                const size_t begin = size_t(n.start * kSampleRate);
                const std::vector<float> samples = renderNote(n);
                // Constant-power pan: pan 0 gives 0.707 on each side, and pan 1 gives 0 on the
                // left and 1 on the right.
                const float gl = std::sqrt(0.5f * (1.0f - n.pan)),
                            gr = std::sqrt(0.5f * (1.0f + n.pan));
                // begin is below chunkEnd and therefore below frames, so the subtraction stays
                // positive. It cuts tails at the end of the track.
                const size_t count = std::min(samples.size(), frames - begin);
                for (size_t i = 0; i < count; ++i) {
                    const float v = samples[i];
                    left[begin + i] += v * gl;
                    right[begin + i] += v * gr;
                    send[begin + i] += v * n.send;
                }
            }
            {
                std::lock_guard<std::mutex> guard(lock);
                // Publishing chunkEnd marks every frame before it as final.
                finalFrames = chunkEnd;
            }
            progress.notify_one();
            // The last chunk is clamped to frames, so this ends the loop once every note is mixed.
            if (chunkEnd == frames) {
                return;
            }
        }
    });

    // The right reverb uses longer delays than the left. Both need the send frames in order, one
    // at a time, so they run on this thread.
    Reverb reverbL(0), reverbR(23);
    // The fade ends 0.5 s before the track end, but at least 1 s after the fade starts. At 478 s
    // it runs from 466.9 to 477.5 s, and the last half second is silent.
    const double fadeEnd = std::max(kFadeStart + 1.0, seconds - 0.5);
    for (size_t done = 0; done < frames;) {
        size_t ready;
        {
            std::unique_lock<std::mutex> guard(lock);
            // Wakes once the mixer has published frames beyond those already encoded.
            progress.wait(guard, [&] { return finalFrames > done; });
            ready = finalFrames;
        }
        for (size_t i = done; i < ready; ++i) {
            const double t = double(i) / kSampleRate;
            float g = kMasterGain;
            if (t > kFadeStart) {
                // Raised-cosine fade: halfway through (x = 0.5) the gain is halved.
                double x = std::min(1.0, (t - kFadeStart) / (fadeEnd - kFadeStart));
                g *= float(0.5 * (1.0 + std::cos(3.14159265358979 * x)));
            }
            // A 10 ms fade-in keeps the first sample from clicking.
            if (t < 0.01) {
                g *= float(t / 0.01);
            }
            // Adds reverb to the dry mix, applies master gain and soft-clips. The 0.92 factor caps
            // the peak below full scale, and the results overwrite the buffer in place.
            left[i] = 0.92f * softClip((left[i] + reverbL.process(send[i])) * g);
            right[i] = 0.92f * softClip((right[i] + reverbR.process(send[i])) * g);
        }
        writer.write(left.data() + done, right.data() + done, ready - done);
        done = ready;
    }
    // The mixer has already returned after publishing the last frames, so this only reclaims the
    // thread.
    mixer.join();
    return writer.finish();
}

} // namespace

// Produces one asset. A positive musicSeconds shortens the render; otherwise the full track is
// built.
std::vector<PackAsset> musicAssets(const PackOptions& options) {
    const double seconds = options.musicSeconds > 0 ? options.musicSeconds : kTrackSeconds;
    PackAsset a;
    a.path = "music/[zEPHiR and Morvandel] Solvenheart Tears.ogg";
    a.group = AssetGroup::Music;
    std::ostringstream recipe;
    // The recipe string carries only the length in seconds.
    recipe << "seconds=" << seconds;
    a.recipe = recipe.str();
    a.scrambled = false;
    // Weight grows with length: 110 for the full track, and 10 plus the proportional share for
    // shorter ones.
    a.weight = 100.0 * seconds / kTrackSeconds + 10.0;
    // Captures seconds by value and renders at Vorbis quality 0.3 when called.
    a.build = [seconds] { return renderTrack(seconds, 0.3f); };
    return {a};
}
