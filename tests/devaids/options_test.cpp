// The developer switches of the command line.
#include <gtest/gtest.h>

#include <vector>

#include "app/developer_options.h"

namespace {

struct Parsed {
    OptionResult result;
    int index;
    DeveloperOptions options;
    std::string error;
};

Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "tessarvane");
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
    EXPECT_EQ(section.index, 2); // the value was consumed, the next option was not
    EXPECT_EQ(parse({"--start-section=1"}).options.startSection, 1);

    Parsed dir = parse({"--dev-files", "/tmp/logs"});
    EXPECT_EQ(dir.options.filesDir, "/tmp/logs");
    EXPECT_EQ(parse({"--dev-files=logs"}).options.filesDir, "logs");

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
    for (const auto& args : bad) {
        Parsed p = parse(args);
        EXPECT_EQ(p.result, OptionResult::Bad)
            << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_NE(p.error.find(args[0][2] == 's' ? "1 to 5" : "directory"), std::string::npos);
    }
}

} // namespace
