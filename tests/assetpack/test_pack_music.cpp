// The stand-in track: decodes with libvorbisfile (the player's decoder), lasts the whole
// presentation, fades out at the end, and gives the spectrum the scenes read something to move
// to in every section, in the low bins and in bins 50 to 330.
#include "pack_support.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

using namespace packtest;

namespace {

struct Track {
    int rate = 0, channels = 0;
    std::vector<float> mono;
};

bool decodeTrack(const fs::path& file, Track& track) {
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) {
        return false;
    }
    const vorbis_info* vi = ov_info(&vf, -1);
    track.rate = int(vi->rate);
    track.channels = vi->channels;
    float** pcm = nullptr;
    int section = 0;
    long frames;
    while ((frames = ov_read_float(&vf, &pcm, 4096, &section)) > 0) {
        for (long i = 0; i < frames; ++i) {
            float sum = 0;
            for (int c = 0; c < track.channels; ++c) {
                sum += pcm[c][i];
            }
            track.mono.push_back(sum / float(track.channels));
        }
    }
    ov_clear(&vf);
    return frames == 0;
}

// Magnitudes of a Hann-windowed 1024-point spectrum starting at `first` (bins 0..511).
std::vector<double> spectrum(const std::vector<float>& x, size_t first) {
    const size_t n = 1024;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / n);
        a[i] = first + i < x.size() ? x[first + i] * w : 0.0;
    }
    for (size_t i = 1, j = 0; i < n; ++i) { // bit reversal, then iterative butterflies
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    std::vector<double> mag(n / 2);
    for (size_t k = 0; k < n / 2; ++k) {
        mag[k] = std::abs(a[k]);
    }
    return mag;
}

double rms(const std::vector<float>& x, double from, double to, int rate) {
    size_t a = size_t(from * rate), b = std::min(x.size(), size_t(to * rate));
    double sum = 0;
    for (size_t i = a; i < b; ++i) {
        sum += double(x[i]) * x[i];
    }
    return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

const Track& packTrack() {
    static Track track;
    static bool done = false;
    if (!done) {
        done = true;
        decodeTrack(runDir() / kMusicPath, track);
    }
    return track;
}

} // namespace

TEST(PackMusic, DecodesAt44100HzAndLastsThePresentation) {
    REQUIRE_PACK();
    const Track& t = packTrack();
    ASSERT_FALSE(t.mono.empty()) << "libvorbisfile cannot decode the track";
    EXPECT_EQ(t.rate, 44100);
    EXPECT_TRUE(t.channels == 1 || t.channels == 2);
    EXPECT_GE(double(t.mono.size()) / t.rate, 475.0);
}

TEST(PackMusic, FadesOutOnlyAfter466Point9Seconds) {
    REQUIRE_PACK();
    const Track& t = packTrack();
    ASSERT_FALSE(t.mono.empty());
    const double before = rms(t.mono, 455.0, 466.5, t.rate);
    const double tail = rms(t.mono, double(t.mono.size()) / t.rate - 1.0, 1e9, t.rate);
    EXPECT_GT(before, 0.5 * rms(t.mono, 420.0, 455.0, t.rate)) << "no early fade";
    EXPECT_LT(tail, 0.02 * before) << "silent at the end";
}

// Band levels are sampled every quarter second; in each section both bands must carry sound and
// move (the scenes shake strips and pictures by these values).
TEST(PackMusic, LowAndHighSpectrumBinsAreLivelyInEverySection) {
    REQUIRE_PACK();
    const Track& t = packTrack();
    ASSERT_FALSE(t.mono.empty());
    const double edges[] = {0.0, 46.0, 112.8, 167.4, 240.6, 330.0, 466.9};
    std::vector<double> lowAll, highAll;
    std::vector<std::pair<std::vector<double>, std::vector<double>>> perSection(6);
    for (int s = 0; s < 6; ++s) {
        // The opening seconds of the first section are a quiet swell by design.
        for (double time = edges[s] + (s == 0 ? 8.0 : 0.0); time < edges[s + 1]; time += 0.25) {
            std::vector<double> mag = spectrum(t.mono, size_t(time * t.rate));
            double low = std::accumulate(mag.begin() + 1, mag.begin() + 31, 0.0);
            double high = std::accumulate(mag.begin() + 50, mag.begin() + 331, 0.0);
            perSection[size_t(s)].first.push_back(low);
            perSection[size_t(s)].second.push_back(high);
            lowAll.push_back(low);
            highAll.push_back(high);
        }
    }
    auto mean = [](const std::vector<double>& v) {
        return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    };
    auto variation = [&](const std::vector<double>& v) {
        double m = mean(v), sq = 0;
        for (double x : v) {
            sq += (x - m) * (x - m);
        }
        return std::sqrt(sq / double(v.size())) / m;
    };
    const double lowMean = mean(lowAll), highMean = mean(highAll);
    for (int s = 0; s < 6; ++s) {
        SCOPED_TRACE("section from " + std::to_string(edges[s]) + " s");
        const auto& [low, high] = perSection[size_t(s)];
        EXPECT_GT(mean(low), 0.25 * lowMean);
        EXPECT_GT(mean(high), 0.25 * highMean);
        EXPECT_GT(variation(low), 0.15);
        EXPECT_GT(variation(high), 0.15);
    }
}

// Each hand-over is marked in the music: a cymbal crash with a kick on the first beat of the new
// section stands out against the section that follows.
TEST(PackMusic, SectionsChangeAtTheSceneHandOvers) {
    REQUIRE_PACK();
    const Track& t = packTrack();
    ASSERT_FALSE(t.mono.empty());
    auto highBand = [&](double time) {
        std::vector<double> mag = spectrum(t.mono, size_t(time * t.rate));
        return std::accumulate(mag.begin() + 50, mag.begin() + 331, 0.0);
    };
    for (double boundary : {46.0, 112.8, 167.4, 240.6, 330.0}) {
        std::vector<double> after;
        for (double time = boundary + 4.0; time < boundary + 24.0; time += 0.1) {
            after.push_back(highBand(time));
        }
        std::nth_element(after.begin(), after.begin() + after.size() / 2, after.end());
        const double typical = after[after.size() / 2];
        EXPECT_GT(highBand(boundary + 0.01), 2.0 * typical) << "at " << boundary << " s";
    }
}
