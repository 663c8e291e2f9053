/*
 * Tests the settings and command-line code without opening a window: the release override applied
 * to a default DemoSettings, parseCommandLine over a table of argument lists, and the help text
 * printUsage writes. Each parse case gets a program name put in front, as a real argv has, and its
 * fields are checked only when parsing is expected to succeed.
 */
#include "app/command_line.h"
#include "app/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// The override sets exactly five fields: showSetupDialog, quitFadeRate (100.8 becomes 0.8),
// musicEnabled, runMode (-1 becomes 1) and developerMode; every other field checked here must
// still match the default.
TEST(DemoSettings, ReleaseOverrideChangesOnlyItsFiveFields) {
    DemoSettings initial;
    EXPECT_TRUE(initial.releaseBuild);
    EXPECT_DOUBLE_EQ(initial.quitFadeRate, 100.8);
    EXPECT_EQ(initial.runMode, -1);
    EXPECT_TRUE(initial.developerMode);
    EXPECT_FALSE(initial.showSetupDialog);

    DemoSettings released = initial;
    // Music is switched off first, so finding it on afterwards shows the override set it rather
    // than leaving the default in place.
    released.musicEnabled = false; // the override turns music back on
    applyReleaseOverride(released);
    EXPECT_TRUE(released.showSetupDialog);
    EXPECT_DOUBLE_EQ(released.quitFadeRate, 0.8);
    EXPECT_TRUE(released.musicEnabled);
    EXPECT_EQ(released.runMode, 1);
    EXPECT_FALSE(released.developerMode);

    // Untouched by the override.
    EXPECT_EQ(released.releaseBuild, initial.releaseBuild);
    EXPECT_EQ(released.startSection, -4);
    EXPECT_EQ(released.windowActive, initial.windowActive);
    EXPECT_EQ(released.fullscreen, initial.fullscreen);
    EXPECT_FALSE(released.loadReportEnabled);
    EXPECT_FALSE(released.perfLogEnabled);
}

namespace {

// When ok is false the remaining fields are not compared; the test only checks that an error
// message was given.
struct ParseCase {
    std::vector<const char*> args;
    bool ok;
    bool music, windowed, skipDialog, help;
    const char* dataDir;
};

} // namespace

TEST(CommandLine, ParsesEveryOptionAndRejectsTheRest) {
    // The later of two options wins, so "--windowed --fullscreen" ends not windowed; "--data" with
    // no value or an empty value fails, as do an unknown option and a bare word without dashes. An
    // empty dataDir means no directory was given.
    const ParseCase cases[] = {
        {{}, true, true, false, false, false, ""},
        {{"--windowed", "--no-music"}, true, false, true, false, false, ""},
        {{"--windowed", "--fullscreen"}, true, true, false, false, false, ""},
        {{"--no-dialog", "--data", "/tmp/run"}, true, true, false, true, false, "/tmp/run"},
        {{"--data=/x"}, true, true, false, false, false, "/x"},
        {{"-h"}, true, true, false, false, true, ""},
        {{"--data"}, false, true, false, false, false, ""},
        {{"--data", ""}, false, true, false, false, false, ""},
        {{"--colour"}, false, true, false, false, false, ""},
        {{"windowed"}, false, true, false, false, false, ""},
    };
    for (const ParseCase& c : cases) {
        // argv[0] holds the program name, so the options under test start at index 1.
        std::vector<const char*> argv{"tessarvane"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine parsed;
        std::string error;
        bool ok = parseCommandLine(static_cast<int>(argv.size()), argv.data(), parsed, error);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(parsed.music, c.music);
        EXPECT_EQ(parsed.windowed, c.windowed);
        EXPECT_EQ(parsed.skipDialog, c.skipDialog);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.dataDir, c.dataDir);
    }
}

TEST(CommandLine, HelpListsEveryOption) {
    char* text = nullptr;
    size_t size = 0;
    // open_memstream collects the output in a malloc'd buffer; text and size are valid only after
    // fclose, and the buffer is released with free.
    FILE* out = open_memstream(&text, &size);
    printUsage(out);
    std::fclose(out);
    std::string help(text, size);
    free(text);
    for (const char* option :
         {"--windowed", "--fullscreen", "--no-music", "--no-dialog", "--data DIR", "--help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}
