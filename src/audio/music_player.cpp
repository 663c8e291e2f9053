/*
 * Decodes the one Ogg Vorbis track into memory as 16-bit mono at the player rate, feeds it to the
 * audio backend through a pull callback, and computes a windowed FFT spectrum at the play
 * position. The shared MusicPlayer holds the samples, the atomic position and volume that both the
 * device thread (musicMix) and the frame thread touch, and the analysis built after the track is
 * kept. musicInitFromFile closes any earlier session, opens the device unless the clock is
 * virtual, decodes, and then installs the samples and the analysis. musicClose closes the device
 * before it frees what musicMix reads.
 */
#include "audio/music_player.h"

#include "assets/asset_warnings.h"
#include "assets/ogg_pages.h"
#include "platform/audio.h"
#include "platform/process_end.h"

#include <kiss_fftr.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

const char* const kMusicFile = "music//[zEPHiR and Morvandel] Solvenheart Tears.ogg";
const char* const kMusicFailureCaption = "Project effect 3. Brightfen !  ";
const char* const kMusicNoDeviceText = "Problem initializing FMod. \nProgram will now exit.";
const char* const kMusicNoFileText = "Problem initializing FMod. \nNo sound file.";

MusicPlayer musicPlayer;

// Buffers reused on every spectrum call: the window computed once, the windowed input, and the N/2
// + 1 complex bins kiss_fftr writes, of which only the first kMusicSpectrumBins are read.
struct MusicAnalysis {
    kiss_fftr_cfg fft = nullptr;
    float window[kMusicFftSize];
    kiss_fft_scalar input[kMusicFftSize];
    kiss_fft_cpx output[kMusicFftSize / 2 + 1];
};

namespace {

// A Hann window has a coherent gain of 1/2, so a sine of amplitude A centred on a bin gives a
// magnitude of A * N / 4 there; the scale brings a full-scale sine to 1.0.
constexpr float kSpectrumScale = 4.0f / (float(kMusicFftSize) * 32768.0f);

MusicAnalysis* createAnalysis() {
    auto* analysis = new MusicAnalysis;
    analysis->fft = kiss_fftr_alloc(kMusicFftSize, 0, nullptr, nullptr);
    const double twoPi = 6.283185307179586;
    // The window is the periodic Hann form (divided by N, not N - 1): w[0] = 0 and w[512] = 1.
    for (int n = 0; n < kMusicFftSize; ++n)
        analysis->window[n] = float(0.5 - 0.5 * std::cos(twoPi * n / kMusicFftSize));
    return analysis;
}

void destroyAnalysis(MusicAnalysis* analysis) {
    if (!analysis)
        return;
    kiss_fftr_free(analysis->fft);
    delete analysis;
}

// The user pointer given to audioOpenDevice is the player, so the backend calls back without
// knowing the MusicPlayer type.
void pullFromPlayer(void* user, int16_t* out, int count) {
    musicMix(*static_cast<MusicPlayer*>(user), out, count);
}

int16_t toSample(float value) {
    if (std::isnan(value))
        return 0; // damaged packets must not turn into an undefined conversion
    // 1.2 clamps to 1.0 and gives 32767, and -1.0 gives -32767, so -32768 never comes out; the
    // cast truncates toward zero.
    const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    return static_cast<int16_t>(scaled);
}

// Linear interpolation is enough here: the track is meant to be 44100 Hz already and this only
// keeps other rates playing at the right speed.
std::vector<int16_t> toMusicRateSamples(const std::vector<float>& mono, long rate) {
    if (rate == kMusicRate) {
        std::vector<int16_t> out(mono.size());
        std::transform(mono.begin(), mono.end(), out.begin(), toSample);
        return out;
    }
    // For 1000 samples at 22050 Hz, outCount is 2000 and step is 0.5, so out[3] reads at 1.5,
    // halfway between mono[1] and mono[2]; past the last sample, b repeats a.
    const size_t outCount = size_t(double(mono.size()) * kMusicRate / double(rate));
    std::vector<int16_t> out(outCount);
    const double step = double(rate) / kMusicRate;
    for (size_t i = 0; i < outCount; ++i) {
        const double at = double(i) * step;
        const size_t k = std::min(size_t(at), mono.size() - 1);
        const double frac = at - double(k);
        const float a = mono[k];
        const float b = k + 1 < mono.size() ? mono[k + 1] : a;
        out[i] = toSample(float(a + (b - a) * frac));
    }
    return out;
}

void startAnalysisAndKeepTrack(std::vector<int16_t>&& samples) {
    // The position is reset and the volume set to full before the analysis is installed, so the
    // first spectrum reads the new track from sample 0.
    musicPlayer.samples = std::move(samples);
    musicPlayer.position.store(0);
    musicPlayer.volume.store(kMusicFullVolume);
    musicPlayer.analysis = createAnalysis();
}

} // namespace

namespace {

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// Why ov_fopen refused `path`.
std::string openProblem(const char* path, int result) {
    struct stat info;
    // The path is checked with stat first, so a missing file, a folder or an empty file is named
    // before the decoder's code is read.
    if (::stat(path, &info) != 0) {
        return errno == ENOENT ? std::string("missing")
                               : std::string("cannot open: ") + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return "a folder, not a file";
    }
    if (info.st_size == 0) {
        return "empty";
    }
    switch (result) {
    case OV_ENOTVORBIS:
    case OV_EBADHEADER:
    case OV_EVERSION:
        return "not an Ogg Vorbis file";
    case OV_EREAD:
        return "cannot read it";
    default:
        return "not an Ogg Vorbis file (error " + std::to_string(result) + ")";
    }
}

} // namespace

bool decodeOggToMono(const char* path, std::vector<int16_t>& samples, std::string* problem) {
    std::string unused;
    // `why` is the caller's string or a local one, so the assignments below need no null check.
    std::string& why = problem ? *problem : unused;
    why.clear();
    OggVorbis_File file;
    if (const int opened = ov_fopen(path, &file); opened != 0) {
        why = openProblem(path, opened);
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels < 1 || info->rate < 1) {
        ov_clear(&file);
        why = "not an Ogg Vorbis file (no channels)";
        return false;
    }
    const long rate = info->rate;
    std::vector<float> mono;
    // The length comes from the file; trust it for reserving only within reason.
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    // At 44100 Hz, at most 158,760,000 samples (one hour) are reserved ahead; a larger or unknown
    // total just lets the vector grow.
    if (total > 0 && total <= ogg_int64_t(rate) * 3600)
        mono.reserve(size_t(total));
    int section = 0;
    long gaps = 0;
    double firstGap = 0.0;
    for (;;) {
        float** pcm = nullptr;
        // Reads up to 4096 frames per call; `section` names the link the block came from, and the
        // channel count is looked up for that link.
        const long got = ov_read_float(&file, &pcm, 4096, &section);
        if (got == OV_HOLE) {
            // A gap in the stream: carry on with the next packet.
            if (gaps++ == 0)
                firstGap = double(mono.size()) / double(rate);
            continue;
        }
        if (got < 0) {
            // Damage we cannot read past: keep what was decoded.
            why = "damaged at " + secondsText(double(mono.size()) / double(rate)) +
                  ": the sound stops there";
            break;
        }
        if (got == 0)
            break;
        const vorbis_info* link = ov_info(&file, section);
        const int channels = link ? link->channels : 0;
        if (channels < 1)
            break;
        // Channels are averaged, not summed, so a full-scale stereo signal stays within -1..1.
        for (long i = 0; i < got; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += pcm[c][i];
            mono.push_back(sum / float(channels));
        }
    }
    ov_clear(&file);
    if (mono.empty()) {
        why = "holds no sound";
        return false;
    }
    const double seconds = double(mono.size()) / double(rate);
    // The page walk runs only when decoding reported nothing. A decode-damage message therefore
    // wins over a truncation message, and either one wins over the gap count.
    if (why.empty()) {
        const std::string pages = describeOggFault(path);
        if (!pages.empty())
            why = pages + "; the sound ends at " + secondsText(seconds);
    }
    if (why.empty() && gaps > 0) {
        why = "damaged: " + std::to_string(gaps) + (gaps == 1 ? " gap" : " gaps") +
              " in the sound, the first at " + secondsText(firstGap);
    }
    samples = toMusicRateSamples(mono, rate);
    // Resampling can still yield no samples, for example a few samples at a rate far above
    // kMusicRate.
    return !samples.empty();
}

void reportMusicFailure(const char* caption, const char* text, int exitCode) {
    endProcessWithMessage(caption, text, exitCode);
}

void musicInit() {
    musicInitFromFile(kMusicFile);
}

void musicInitFromFile(const char* path) {
    // Calling it again closes the earlier device and track first, so the device is never opened
    // twice.
    if (musicPlayer.deviceOpen || musicPlayer.analysis)
        musicClose();
    if (!musicPlayer.virtualClock) {
        const char* reason = nullptr;
        if (!audioOpenDevice(kMusicRate, pullFromPlayer, &musicPlayer, &reason)) {
            // The box keeps its fixed text; the backend's reason helps whoever reads the log.
            std::fprintf(stderr, "audio: %s\n", reason && *reason ? reason : "no audio device");
            reportMusicFailure(kMusicFailureCaption, kMusicNoDeviceText, 1);
        }
        // This is reached only when audioOpenDevice succeeded, because reportMusicFailure does not
        // return.
        musicPlayer.deviceOpen = true;
    }
    std::vector<int16_t> samples;
    std::string problem;
    if (!decodeOggToMono(path, samples, &problem)) {
        // The box keeps its fixed text; the line says which file and what is wrong with it.
        std::fprintf(stderr, "tessarvane: music: %s: %s\n", path, problem.c_str());
        // The device is released before the process ends.
        musicClose();
        reportMusicFailure(kMusicFailureCaption, kMusicNoFileText, 0);
    }
    // A damaged file that still decoded plays on, and its fault goes out as a warning.
    if (!problem.empty())
        warnAboutAsset(path, problem);
    startAnalysisAndKeepTrack(std::move(samples));
}

void musicStart() {
    musicPlayer.position.store(0);
    musicPlayer.virtualTime = 0.0;
    if (musicPlayer.deviceOpen)
        audioSetPlaying(true);
}

double musicPosition() {
    if (musicPlayer.virtualClock)
        return musicPlayer.virtualTime;
    // The position keeps counting past the end of the track, so this can exceed musicLength.
    return double(musicPlayer.position.load()) / kMusicRate;
}

const float* musicSpectrum() {
    MusicAnalysis* analysis = musicPlayer.analysis;
    float* spectrum = musicPlayer.spectrum;
    if (!analysis)
        return spectrum;
    const std::vector<int16_t>& samples = musicPlayer.samples;
    // The position is read once, so a concurrent advance by musicMix cannot shift the window
    // partway through; samples past the end read as zero.
    const size_t start = musicPlayer.position.load();
    for (size_t n = 0; n < size_t(kMusicFftSize); ++n) {
        const size_t at = start + n;
        const float sample = at < samples.size() ? float(samples[at]) : 0.0f;
        analysis->input[n] = sample * analysis->window[n];
    }
    kiss_fftr(analysis->fft, analysis->input, analysis->output);
    // The analysis hears what the listener hears, fades included.
    const float gain = kSpectrumScale * float(musicPlayer.volume.load()) / kMusicFullVolume;
    for (int bin = 0; bin < kMusicSpectrumBins; ++bin) {
        const kiss_fft_cpx c = analysis->output[bin];
        spectrum[bin] = std::min(1.0f, std::sqrt(c.r * c.r + c.i * c.i) * gain);
    }
    return spectrum;
}

namespace {

// Out-of-range positions land on the nearest valid index rather than an undefined conversion.
uint32_t sampleIndexAt(double seconds) {
    // A negative time gives sample 0, and a time beyond about 27 hours gives the largest index.
    return static_cast<uint32_t>(std::clamp(seconds * kMusicRate, 0.0, 4294967295.0));
}

} // namespace

void musicSeek(double seconds) {
    const uint32_t sample = sampleIndexAt(seconds);
    musicPlayer.position.store(sample);
    // A seek reports the time of the sample it landed on, while musicSetVirtualTime keeps the
    // exact seconds.
    musicPlayer.virtualTime = double(sample) / kMusicRate;
}

void musicSetVirtualTime(double seconds) {
    musicPlayer.position.store(sampleIndexAt(seconds));
    musicPlayer.virtualTime = seconds;
}

void musicSetVolume(int volume) {
    musicPlayer.volume.store(std::clamp(volume, 0, kMusicFullVolume));
}

void musicClose() {
    if (musicPlayer.deviceOpen) {
        audioCloseDevice(); // waits for the device thread to leave musicMix
        musicPlayer.deviceOpen = false;
    }
    // The analysis is freed after the device is closed; musicSpectrum on the frame thread returns
    // the zeroed spectrum once analysis is null.
    destroyAnalysis(musicPlayer.analysis);
    musicPlayer.analysis = nullptr;
    musicPlayer.samples.clear();
    musicPlayer.samples.shrink_to_fit();
    musicPlayer.position.store(0);
    musicPlayer.virtualTime = 0.0;
    std::fill(std::begin(musicPlayer.spectrum), std::end(musicPlayer.spectrum), 0.0f);
}

double musicLength() {
    return double(musicPlayer.samples.size()) / kMusicRate;
}

void musicMix(MusicPlayer& player, int16_t* out, int count) {
    const uint32_t start = player.position.load();
    const int volume = player.volume.load();
    const size_t size = player.samples.size();
    for (int i = 0; i < count; ++i) {
        const size_t at = size_t(start) + size_t(i);
        const int sample = at < size ? player.samples[at] : 0;
        // Integer scaling: sample 1000 at volume 128 gives 128000 / 255 = 501.
        out[i] = static_cast<int16_t>(sample * volume / kMusicFullVolume);
    }
    // A seek during the fill wins over the advance.
    uint32_t expected = start;
    // The position advances only if it still holds the value read at the start; a seek stored
    // during the fill fails the exchange and stays.
    player.position.compare_exchange_strong(expected, start + uint32_t(count));
}
