// The built program, run as a user runs it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProgramRun {
    int code;
    std::string output; // stdout and stderr
};

ProgramRun runBuiltProgram(const std::string& environment, const std::string& args) {
    std::string command = environment + " timeout 20 " TV_RUN_DIR "/tessarvane " + args + " 2>&1";
    ProgramRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    std::array<char, 512> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.output.append(buffer.data(), n);
    }
    int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(Program, HelpAndBadArguments) {
    ProgramRun help = runBuiltProgram("", "--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.output.find("--no-dialog"), std::string::npos);

    ProgramRun bad = runBuiltProgram("", "--frobnicate");
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.output.find("unknown option '--frobnicate'"), std::string::npos);

    ProgramRun missing = runBuiltProgram("", "--data /nonexistent/run");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.output.find("/nonexistent/run"), std::string::npos);
}

TEST(Program, NoVideoDriverReportsTheWindowClassFailureAndExitsZero) {
    ProgramRun run =
        runBuiltProgram("SDL_VIDEODRIVER=nonesuch", "--no-dialog --windowed --no-music");
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.output.find("[ERROR]\nFailed To Register The Window Class."), std::string::npos)
        << run.output;
}
