/*
 * Tests the music player on small Ogg files that the suite writes once into a per-process
 * temporary directory. It covers decoding to mono at kMusicRate, the spectrum, volume, seeking,
 * the position running on past the end, playback on a real device and the virtual clock. Death
 * tests cover the fatal paths. TearDown closes the player and turns the virtual clock off, so
 * every test starts from a closed player on the device clock. The death fixture sends message
 * boxes to stderr so that gtest's exit regex can match them.
 */
#include "assets/ogg_pages.h"
#include "audio/music_player.h"
#include "platform/audio.h"
#include "platform/message_box.h"

#include "support/ogg_tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

// max_element returns the first of equal maxima, so an all-zero spectrum gives bin 0.
int peakBin(const float* spectrum) {
    return int(std::max_element(spectrum, spectrum + kMusicSpectrumBins) - spectrum);
}

class MusicPlayerTest : public ::testing::Test {
protected:
    // Runs once before any test. The dummy driver must be set before any device opens, and the pid
    // in the directory name keeps concurrent test processes from sharing files.
    static void SetUpTestSuite() {
        // A silent device that pulls samples in real time, wherever the tests run.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir = fs::temp_directory_path() / ("tv_music_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // A 1000 Hz tone 2 s long. Later tests depend on its length: the spectrum is zero past 2.0
        // s and silence starts 0.01 s after a seek to 1.99.
        ASSERT_TRUE(tvtest::writeOggSine(path("sine1k.ogg"), 1000.0, 2.0));
        // Stereo at another rate, the left channel silent: averaged into mono at half amplitude.
        const double w = 6.283185307179586 * 1000.0 / 48000.0;
        ASSERT_TRUE(
            tvtest::writeOggSignal(path("stereo48k.ogg"), 48000, 2, 96000, [&](int c, long i) {
                return c == 0 ? 0.0f : float(std::sin(w * double(i)));
            }));
        // Text with no Ogg structure, for the foreign-file death case.
        std::ofstream(path("not-ogg.ogg")) << "RIFF....WAVEfmt nothing to see";
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    // Resets player state after every test, including ones that failed part way.
    void TearDown() override {
        musicClose();
        musicPlayer.virtualClock = false;
    }
    static std::string path(const char* name) { return (dir / name).string(); }
    static fs::path dir;
};

fs::path MusicPlayerTest::dir;

TEST_F(MusicPlayerTest, DecodesToMonoAtTheMusicRate) {
    struct Case {
        const char* file;
        float expectedPeak; // mono average of the channels
    };
    // Averaging a silent channel with a full one halves the peak: 0.97 / 2 = 0.485.
    for (const Case& c : {Case{"sine1k.ogg", 0.97f}, Case{"stereo48k.ogg", 0.485f}}) {
        SCOPED_TRACE(c.file);
        std::vector<int16_t> samples;
        ASSERT_TRUE(decodeOggToMono(path(c.file).c_str(), samples));
        // Both files must come out as 2 s at the music rate, 88200 samples give or take 2, so the
        // 48000 Hz stereo file is resampled.
        EXPECT_NEAR(double(samples.size()), 2.0 * kMusicRate, 2.0);

        musicPlayer.virtualClock = true;
        musicInitFromFile(path(c.file).c_str());
        // 0.5 s lies well inside the tone, so the analysis window holds no silence.
        musicSeek(0.5);
        const float* spectrum = musicSpectrum();
        EXPECT_EQ(peakBin(spectrum), 23); // 1000 Hz / (44100 Hz / 1024)
        EXPECT_NEAR(spectrum[23], c.expectedPeak, 0.04f);
        musicClose();
    }
}

TEST_F(MusicPlayerTest, DamagedFileKeepsWhatDecodes) {
    // The last quarter of the file cut off and replaced by garbage.
    const std::string damaged = path("damaged.ogg");
    // Noise, so that the 2 s span many pages.
    uint32_t seed = 1;
    // LCG noise. The top 24 bits of the seed, divided by 2^24 and shifted down by 0.5, give values
    // in [-0.5, 0.5).
    ASSERT_TRUE(tvtest::writeOggSignal(damaged, kMusicRate, 1, 2 * kMusicRate, [&](int, long) {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24) - 0.5f;
    }));
    // Keeps three quarters of the file and appends 5000 filler bytes. Decoding must still succeed
    // with somewhere between a quarter second and the full 2 s.
    fs::resize_file(damaged, fs::file_size(damaged) * 3 / 4);
    std::ofstream(damaged, std::ios::app | std::ios::binary) << std::string(5000, '\x5a');
    std::vector<int16_t> samples;
    ASSERT_TRUE(decodeOggToMono(damaged.c_str(), samples));
    EXPECT_GT(samples.size(), size_t(kMusicRate / 4));
    EXPECT_LT(samples.size(), size_t(2 * kMusicRate));
}

// A cut-off track keeps what decodes and is named as truncated, whether it stops inside a page or
// after a page that does not close the stream.
TEST_F(MusicPlayerTest, CutOffTrackIsNamedWithWhereItEnds) {
    // Noise, so that the 2 s span many pages.
    const std::string whole = path("noise.ogg");
    uint32_t seed = 7;
    ASSERT_TRUE(tvtest::writeOggSignal(whole, kMusicRate, 1, 2 * kMusicRate, [&](int, long) {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24) - 0.5f;
    }));
    std::vector<int16_t> samples;
    std::string problem = "unset";
    // problem starts as "unset", so an empty string proves the decoder cleared it for an intact
    // file.
    ASSERT_TRUE(decodeOggToMono(whole.c_str(), samples, &problem));
    EXPECT_EQ(problem, "");
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each Ogg page starts with "OggS", so rfind finds the start of the last page. Requiring it in
    // the second half ensures the file has many pages.
    const size_t lastPage = bytes.rfind("OggS");
    ASSERT_GT(lastPage, bytes.size() / 2);
    struct Case {
        size_t size;
        std::string fault;
    };
    // Halfway between the last page's start and the end of the file, so the cut falls inside that
    // page. For example, a page at 10000 in a 10400-byte file is cut at 10200.
    const size_t insideLastPage = (lastPage + bytes.size()) / 2;
    for (const Case& c :
         {Case{insideLastPage, "the Ogg page at byte " + std::to_string(lastPage) + " needs " +
                                   std::to_string(bytes.size() - lastPage) + " bytes"},
          Case{lastPage, "the stream stops without its closing page"}}) {
        SCOPED_TRACE(c.size);
        const std::string cut = path("cut.ogg");
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << bytes.substr(0, c.size);
        EXPECT_EQ(describeOggFault(cut),
                  "truncated at byte " + std::to_string(c.size) + ": " + c.fault);
        // A cut file still decodes. The problem text names the cut's byte offset and the time
        // where the sound ends.
        ASSERT_TRUE(decodeOggToMono(cut.c_str(), samples, &problem));
        EXPECT_NE(problem.find("truncated at byte " + std::to_string(c.size)), std::string::npos)
            << problem;
        EXPECT_NE(problem.find("; the sound ends at "), std::string::npos) << problem;
    }
    // A zero-byte file is the one case here where decoding fails.
    std::ofstream(path("empty.ogg"), std::ios::trunc).close();
    EXPECT_FALSE(decodeOggToMono(path("empty.ogg").c_str(), samples, &problem));
    EXPECT_EQ(problem, "empty");
}

TEST_F(MusicPlayerTest, SpectrumIsZeroInSilenceAndPastTheEnd) {
    musicPlayer.virtualClock = true;
    musicInitFromFile(path("sine1k.ogg").c_str());
    // 10 s is past the 2 s track, so every bin must be exactly zero.
    musicSeek(10.0);
    const float* spectrum = musicSpectrum();
    EXPECT_EQ(*std::max_element(spectrum, spectrum + kMusicSpectrumBins), 0.0f);
    // The window straddling the end sees part of the tone.
    musicSeek(2.0 - 512.0 / kMusicRate);
    EXPECT_EQ(peakBin(musicSpectrum()), 23);
}

TEST_F(MusicPlayerTest, VolumeScalesOutputAndSpectrum) {
    musicPlayer.virtualClock = true;
    musicInitFromFile(path("sine1k.ogg").c_str());
    // A copy of the decoded track serves as the reference, since mixing reads from the player's
    // own buffer.
    const std::vector<int16_t> track = musicPlayer.samples;
    const uint32_t at = 22050;
    // 300 and -5 check clamping to 0..255.
    for (int volume : {255, 128, 1, 0, 300, -5}) {
        SCOPED_TRACE(volume);
        musicSetVolume(volume);
        const int applied = std::clamp(volume, 0, 255);
        musicSeek(double(at) / kMusicRate);
        int16_t out[64];
        musicMix(musicPlayer, out, 64);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(out[i], track[at + i] * applied / 255) << "sample " << i;
        // Mixing moves the position forward by exactly the number of samples produced.
        EXPECT_EQ(musicPlayer.position.load(), at + 64);

        musicSeek(double(at) / kMusicRate);
        EXPECT_NEAR(musicSpectrum()[23], 0.97f * float(applied) / 255.0f, 0.04f);
    }
}

TEST_F(MusicPlayerTest, PositionKeepsCountingInSilencePastTheEnd) {
    musicPlayer.virtualClock = true;
    musicInitFromFile(path("sine1k.ogg").c_str());
    musicSeek(1.99);
    std::vector<int16_t> out(44100);
    musicMix(musicPlayer, out.data(), int(out.size()));
    // 1.99 * 44100 = 87759 after truncation, plus the 44100 samples mixed. The position counts on
    // even though only 441 track samples remained.
    EXPECT_EQ(musicPlayer.position.load(), uint32_t(1.99 * kMusicRate) + 44100u);
    // The clock follows the position, so it must not stop or jump back when the track ends.
    EXPECT_TRUE(std::all_of(out.begin() + 1000, out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(MusicPlayerTest, SeekTruncatesToASampleAndClampsOutOfRange) {
    musicPlayer.virtualClock = true;
    musicInitFromFile(path("sine1k.ogg").c_str());
    struct Case {
        double seconds;
        uint32_t sample;
    };
    // 0.99999999 s is 44099.9996 samples and truncates to 44099. Negative times clamp to 0, and
    // 1e12 s clamps to the largest uint32_t.
    for (const Case& c :
         {Case{1.0, 44100u}, Case{0.99999999, 44099u}, Case{-3.0, 0u}, Case{1e12, 4294967295u}}) {
        musicSeek(c.seconds);
        EXPECT_EQ(musicPlayer.position.load(), c.sample) << c.seconds;
        EXPECT_EQ(musicPosition(), double(c.sample) / kMusicRate) << c.seconds;
    }
    // The virtual clock reports the time it was given, not the sample it falls in.
    musicSetVirtualTime(1.2345678);
    EXPECT_EQ(musicPosition(), 1.2345678);
    EXPECT_EQ(musicPlayer.position.load(), 54444u);
}

// No virtual clock here: the dummy driver pulls samples in real time. The bounds after 400 ms are
// wide to allow for scheduling delays.
TEST_F(MusicPlayerTest, DeviceAdvancesThePositionAndSeekJumps) {
    musicInitFromFile(path("sine1k.ogg").c_str());
    EXPECT_TRUE(musicPlayer.deviceOpen);
    musicStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const double played = musicPosition();
    EXPECT_GT(played, 0.1);
    EXPECT_LT(played, 1.5);

    // A seek far past the end still moves the position there, and playback keeps counting in
    // silence from there.
    musicSeek(100.0);
    const double afterSeek = musicPosition();
    EXPECT_GE(afterSeek, 100.0);
    EXPECT_LT(afterSeek, 100.5);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(musicPosition(), afterSeek);
}

// audioCallCount must not change across the whole sequence, and after close the position reads 0.
TEST_F(MusicPlayerTest, VirtualClockNeverTouchesTheAudioSystem) {
    const int before = audioCallCount();
    musicPlayer.virtualClock = true;
    musicInitFromFile(path("sine1k.ogg").c_str());
    musicStart();
    musicSeek(1.0);
    musicSpectrum();
    musicSetVolume(10);
    musicClose();
    EXPECT_EQ(audioCallCount(), before);
    EXPECT_EQ(musicPosition(), 0.0);
}

class MusicPlayerDeathTest : public MusicPlayerTest {
protected:
    // The box is recorded on stderr in one line, style included, for the death-test match.
    void SetUp() override {
        // Prints BOX<caption|text|style> on one line and answers Ok, so no real box appears during
        // tests.
        setMessageBoxResponder([](const char* caption, const char* text, MessageBoxStyle style) {
            std::fprintf(stderr, "BOX<%s|%s|%s>\n", caption, text,
                         style == MessageBoxStyle::OkInformation ? "information" : "other");
            return MessageBoxAnswer::Ok;
        });
    }
    void TearDown() override {
        setMessageBoxResponder(nullptr);
        MusicPlayerTest::TearDown();
    }
};

// The box keeps its fixed text; the line before it names the file and what is wrong with it.
TEST_F(MusicPlayerDeathTest, MissingOrForeignFileEndsWithCodeZero) {
    struct Case {
        const char* file;
        const char* reason;
    };
    // The expected output is a stderr line naming the file and reason, then the box with its fixed
    // text, and then exit code 0.
    for (const Case& c : {Case{"absent.ogg", "missing"}, Case{"not-ogg.ogg", "not an Ogg Vorbis "
                                                                             "file"}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EXIT(musicInitFromFile(path(c.file).c_str()), ::testing::ExitedWithCode(0),
                    std::string("tessarvane: music: [^\n]*") + c.file + ": " + c.reason +
                        "\n(.|\n)*BOX<Project effect 3\\. Brightfen !  \\|Problem initializing "
                        "FMod\\. \nNo sound file\\.\\|information>");
    }
}

// The driver is changed inside the death-test child, so the parent keeps the dummy driver for the
// tests that follow.
TEST_F(MusicPlayerDeathTest, NoAudioDeviceEndsWithCodeOne) {
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            musicInitFromFile(path("sine1k.ogg").c_str());
        },
        ::testing::ExitedWithCode(1),
        "BOX<Project effect 3\\. Brightfen !  \\|Problem initializing FMod\\. \nProgram will "
        "now exit\\.\\|information>");
}

TEST_F(MusicPlayerDeathTest, DefaultTrackIsReadFromTheWorkingDirectory) {
    // The test directory holds no music folder: the named track is looked up there and missed.
    EXPECT_STREQ(kMusicFile, "music//[zEPHiR and Morvandel] Solvenheart Tears.ogg");
    EXPECT_EXIT(
        {
            fs::current_path(dir);
            musicPlayer.virtualClock = true;
            musicInit();
        },
        ::testing::ExitedWithCode(0), "No sound file");
}

} // namespace
