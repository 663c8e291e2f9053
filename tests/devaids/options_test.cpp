// The developer switches of the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/command_line.h"
#include "app/developer_options.h"
#include "app/settings.h"

namespace {

// Bundles what one parseDeveloperOption call returns, so each expectation can read one field of a
// single parse.
struct Parsed {
    OptionResult result;
    int index;
    DeveloperOptions options;
    std::string error;
};

Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "tessarvane");
    // Starts at index 1, just past the program name, with the result NotMine until the parser
    // overwrites it.
    Parsed p{OptionResult::NotMine, 1, {}, {}};
    p.result = parseDeveloperOption(static_cast<int>(args.size()), args.data(), p.index, p.options,
                                    p.error);
    return p;
}

TEST(DeveloperOptions, SwitchesAndValues) {
    EXPECT_TRUE(parse({"--developer"}).options.developer);
    EXPECT_TRUE(parse({"--frame-log"}).options.frameLog);
    EXPECT_TRUE(parse({"--load-report"}).options.loadReport);

    Parsed section = parse({"--start-section", "5", "--developer"});
    EXPECT_EQ(section.result, OptionResult::Taken);
    EXPECT_EQ(section.options.startSection, 5);
    // The arguments are tessarvane, --start-section, 5, --developer. The index stops at 2, the
    // value's position, and leaves --developer at 3 untouched.
    EXPECT_EQ(section.index, 2); // the value was consumed, the next option was not
    EXPECT_EQ(parse({"--start-section=1"}).options.startSection, 1);

    Parsed dir = parse({"--dev-files", "/tmp/logs"});
    EXPECT_EQ(dir.options.filesDir, "/tmp/logs");
    EXPECT_EQ(parse({"--dev-files=logs"}).options.filesDir, "logs");

    // --no-music is no developer switch, and names with extra characters are not taken as prefix
    // matches, so all three come back NotMine rather than Bad.
    EXPECT_EQ(parse({"--no-music"}).result, OptionResult::NotMine);
    EXPECT_EQ(parse({"--developerx"}).result, OptionResult::NotMine);
    EXPECT_EQ(parse({"--start-sectionx", "2"}).result, OptionResult::NotMine);
    EXPECT_EQ(DeveloperOptions().startSection, -4); // no jump unless asked
}

TEST(DeveloperOptions, BadValuesAreRefusedWithAReason) {
    const std::vector<std::vector<const char*>> bad = {
        {"--start-section"},       {"--start-section", "0"},
        {"--start-section", "6"},  {"--start-section", "-1"},
        {"--start-section", "2x"}, {"--start-section", ""},
        {"--start-section="},      {"--start-section", "99999999999999999999"},
        {"--dev-files"},           {"--dev-files="},
        {"--dev-files", ""},
    };
    // The cases cover a missing value, the out-of-range 0, 6 and -1, trailing text, empty values
    // in both the spaced and = forms, and a number too large to convert.
    for (const auto& args : bad) {
        Parsed p = parse(args);
        EXPECT_EQ(p.result, OptionResult::Bad)
            << args[0] << " " << (args.size() > 1 ? args[1] : "");
        // The third character picks the expected reason: 's' in --start-section expects the 1 to 5
        // range, and 'd' in --dev-files expects the word directory.
        EXPECT_NE(p.error.find(args[0][2] == 's' ? "1 to 5" : "directory"), std::string::npos);
    }
}

} // namespace

namespace {

TEST(DeveloperOptions, ReachTheProgramsCommandLineAndHelp) {
    const char* argv[] = {"tessarvane",      "--windowed", "--developer",
                          "--start-section", "3",          "--no-music"};
    CommandLine parsed;
    std::string error;
    // The developer switches sit among ordinary ones, and the full parser must fill
    // parsed.developer while still seeing --windowed and --no-music.
    ASSERT_TRUE(parseCommandLine(6, argv, parsed, error)) << error;
    EXPECT_TRUE(parsed.windowed);
    EXPECT_FALSE(parsed.music);
    EXPECT_TRUE(parsed.developer.developer);
    EXPECT_EQ(parsed.developer.startSection, 3);

    const char* bad[] = {"tessarvane", "--start-section", "9"};
    EXPECT_FALSE(parseCommandLine(3, bad, parsed, error));
    // A bad developer value fails the whole command line, and the developer parser's reason
    // becomes the error.
    EXPECT_EQ(error, "--start-section needs a section number from 1 to 5");

    char* text = nullptr;
    size_t size = 0;
    // open_memstream gives a FILE that writes into a growing malloc'd buffer. text and size are
    // settled only by fclose, and the buffer is released with free.
    FILE* out = open_memstream(&text, &size);
    printUsage(out);
    std::fclose(out);
    const std::string help(text, size);
    free(text);
    for (const char* option :
         {"--developer", "--start-section N", "--frame-log", "--load-report", "--dev-files DIR",
          "Project Tessarvane post 6.log", "3dsjpglist.txt"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

TEST(DeveloperOptions, SettingsFromTheSwitches) {
    DeveloperOptions options;
    DemoSettings settings;
    applyDeveloperOptions(options, settings);
    EXPECT_TRUE(settings.releaseBuild); // nothing asked, nothing changed
    EXPECT_EQ(settings.startSection, -4);
    EXPECT_FALSE(settings.perfLogEnabled || settings.loadReportEnabled);

    // The fields are developer, start section, frame log, load report and files folder. settings
    // is reused, so these values overwrite what the first call left.
    options = {true, 2, true, true, "/tmp/dev"};
    applyDeveloperOptions(options, settings);
    EXPECT_FALSE(settings.releaseBuild);
    EXPECT_EQ(settings.startSection, 2);
    EXPECT_TRUE(settings.perfLogEnabled && settings.loadReportEnabled);
    EXPECT_EQ(settings.developerFilesDir, "/tmp/dev");
}

} // namespace
