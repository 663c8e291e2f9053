// Whole-process speed of `tessarvane-assets jpeg-decode` next to libjpeg-turbo's djpeg: both
// decode the same large photo-like 4:2:0 JPEG into a PPM that is thrown away (/dev/null). The two
// commands run in turn (A B A B ...) after a warm-up of each, so that a drift in the machine's
// speed hits both alike; printed are the medians of processor time (user + sys) and wall time and
// the median of the pairwise speed ratios (djpeg's time over ours: 1.0 is on a par, above is
// faster). djpeg runs twice over: with -nosmooth (the same box upsampling of the chroma as ours,
// like for like) and with its defaults (smooth upsampling, which costs it a little more).
//
//   bench_jpeg_tool [--size N] [--runs R] [--quality Q]      (default 4096, 9, 90)
#include "support/jpeg_reference.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Timing {
    double cpu = 0;  // user + sys seconds
    double wall = 0; // seconds
    bool ok = false;
};

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Timing runOnce(const std::vector<std::string>& command) {
    Timing timing;
    std::fflush(stdout); // the child must not print what is still buffered here
    const double start = nowSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* devnull = std::freopen("/dev/null", "w", stdout);
        (void)devnull;
        std::vector<char*> argv;
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return timing;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return timing;
    timing.wall = nowSeconds() - start;
    timing.cpu = double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec * 1e-6 +
                 double(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec * 1e-6;
    timing.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return timing;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Series {
    std::vector<double> cpu, wall;
};

// Alternating runs of ours and theirs; returns false when a command fails.
bool compare(const char* label, const std::vector<std::string>& ours,
             const std::vector<std::string>& theirs, int runs) {
    if (!runOnce(ours).ok || !runOnce(theirs).ok) { // warm-up, and a check that both work
        std::fprintf(stderr, "bench_jpeg_tool: a command failed\n");
        return false;
    }
    Series a, b;
    std::vector<double> cpuRatio, wallRatio;
    for (int i = 0; i < runs; ++i) {
        const Timing x = runOnce(ours);
        const Timing y = runOnce(theirs);
        if (!x.ok || !y.ok)
            return false;
        a.cpu.push_back(x.cpu);
        a.wall.push_back(x.wall);
        b.cpu.push_back(y.cpu);
        b.wall.push_back(y.wall);
        cpuRatio.push_back(y.cpu / x.cpu);
        wallRatio.push_back(y.wall / x.wall);
    }
    std::printf("%-22s %8.3f %8.3f | %8.3f %8.3f | %6.2f %6.2f\n", label, median(a.cpu),
                median(a.wall), median(b.cpu), median(b.wall), median(cpuRatio), median(wallRatio));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int size = 4096, runs = 9, quality = 90;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            size = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--quality") && i + 1 < argc) {
            quality = std::atoi(argv[++i]);
        } else {
            std::printf("usage: bench_jpeg_tool [--size N] [--runs R] [--quality Q]\n");
            return std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ? 0 : 2;
        }
    }
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "bench_jpeg_tool: djpeg not found (Debian: libjpeg-turbo-progs)\n");
        return 1;
    }
    char path[] = "/tmp/tessarvane-bench-XXXXXX.jpg";
    const int fd = mkstemps(path, 4);
    if (fd < 0) {
        std::perror("bench_jpeg_tool");
        return 1;
    }
    jpegref::EncodeOptions options;
    options.quality = quality;
    options.hSamp = 2;
    options.vSamp = 2;
    const std::vector<uint8_t> file =
        jpegref::encode(jpegref::makePhotoImage(size, size, 3, 7, 8), options);
    const bool written = write(fd, file.data(), file.size()) == ssize_t(file.size());
    close(fd);
    if (!written) {
        std::fprintf(stderr, "bench_jpeg_tool: cannot write %s\n", path);
        std::remove(path);
        return 1;
    }

    const std::vector<std::string> ours{TV_RUN_DIR "/tessarvane-assets", "jpeg-decode", path,
                                        "/dev/null"};
    std::printf("jpeg-decode vs djpeg, whole processes, %dx%d photo-like 4:2:0 JPEG, quality %d, "
                "%zu bytes, %d alternating runs each, output to /dev/null\n",
                size, size, quality, file.size(), runs);
    std::printf("%-22s %8s %8s | %8s %8s | %13s\n", "djpeg options", "ours cpu", "wall",
                "djpeg cpu", "wall", "speed vs djpeg");
    std::printf("%-22s %8s %8s | %8s %8s | %6s %6s\n", "", "s", "s", "s", "s", "cpu", "wall");
    bool ok = compare("-nosmooth (like ours)", ours,
                      {"djpeg", "-nosmooth", "-outfile", "/dev/null", path}, runs) &&
              compare("defaults", ours, {"djpeg", "-outfile", "/dev/null", path}, runs);
    std::remove(path);
    return ok ? 0 : 1;
}
