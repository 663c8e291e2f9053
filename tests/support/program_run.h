// Runs the built programs (tessarvane, tessarvane-assets) as a user does: plain runs, runs under
// a file size limit (a full disk without root), runs that a test signals, and small tmpfs mounts
// where the system allows them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tvtest {

namespace fs = std::filesystem;

struct ProgramRun {
    int code = -1;      // exit status; 128 + n when ended by signal n
    std::string output; // stdout and stderr
};

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int exitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// The run directory whose programs and data are under test: the build's own, or another build's
// named by TV_TEST_RUN_DIR (to see a test fail on a build without the change it covers).
inline std::string runDirectory() {
    const char* other = std::getenv("TV_TEST_RUN_DIR");
    return other && *other ? other : TV_RUN_DIR;
}

inline std::string programPath(const char* name = "tessarvane") {
    return runDirectory() + "/" + name;
}

// The command line of a headless run of `program` with `args` (a shell word list), `environment`
// (NAME=value words) in front.
inline std::string headlessCommand(const std::string& environment, const std::string& program,
                                   const std::string& args) {
    return "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + environment + " " + program +
           " " + args;
}

inline ProgramRun runBuilt(const std::string& environment, const std::string& args,
                           const std::string& program = programPath()) {
    const std::string command =
        "timeout 120 " + headlessCommand(environment, program, args) + " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    std::array<char, 512> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.output.append(buffer.data(), n);
    }
    run.code = exitCodeOf(pclose(pipe));
    return run;
}

// A program started in the background, its output going to a file.
struct StartedProgram {
    pid_t pid = -1;
    fs::path outputFile;

    std::string output() const { return readText(outputFile); }
    // Waits for the end (at most `seconds`, then kills it) and returns what it printed.
    ProgramRun finish(double seconds = 120.0) {
        ProgramRun run;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                break;
            }
            if (done < 0 || std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        run.code = exitCodeOf(status);
        run.output = output();
        pid = -1;
        return run;
    }
};

// Starts `command` through the shell (exec'd, so the pid is the program's own), with
// `prepare` run in the child first.
inline StartedProgram startCommand(const std::string& command, const fs::path& outputFile,
                                   const std::function<void()>& prepare = {}) {
    StartedProgram program;
    program.outputFile = outputFile;
    const std::string shellLine = "exec " + command + " >'" + outputFile.string() + "' 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (prepare) {
            prepare();
        }
        ::execl("/bin/sh", "sh", "-c", shellLine.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    program.pid = pid;
    return program;
}

inline StartedProgram startBuilt(const std::string& args, const fs::path& outputFile,
                                 const std::string& program = programPath()) {
    return startCommand(headlessCommand("", program, args), outputFile);
}

// Runs with every file it (or a child) writes limited to `bytes`: a write past that fails with
// EFBIG, as on a full disk (SIGXFSZ ignored, so the write fails instead of ending the process).
inline ProgramRun runWithFileLimit(const std::string& command, const fs::path& outputFile,
                                   uint64_t bytes) {
    StartedProgram started = startCommand(command, outputFile, [bytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    return started.finish();
}

// Polls `ready` until it holds or `seconds` pass.
inline bool waitUntil(const std::function<bool()>& ready, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Processes whose command line mentions `text` (to find a child left running).
inline std::vector<std::string> processesMentioning(const std::string& text) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string line = readText(entry.path() / "cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(text) != std::string::npos) {
            found.push_back(entry.path().filename().string() + ": " + line);
        }
    }
    return found;
}

// A tmpfs of `bytes` at `where`, unmounted at scope end; mounted() is false where the system
// does not allow it (not root, or no mount rights), and the reason is in `problem`.
class TmpfsMount {
public:
    TmpfsMount(const fs::path& where, uint64_t bytes, bool readOnly = false) : at(where) {
        fs::create_directories(at);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", at.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0) {
            ok = true;
        } else {
            problem = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        }
    }
    ~TmpfsMount() {
        if (ok) {
            ::umount2(at.c_str(), MNT_DETACH);
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return ok; }
    std::string problem;

private:
    fs::path at;
    bool ok = false;
};

inline bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The names in `dir`, sorted.
inline std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// How many times `text` occurs in `output`.
inline size_t occurrences(const std::string& output, const std::string& text) {
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos;
         at = output.find(text, at + text.size())) {
        ++count;
    }
    return count;
}

} // namespace tvtest
