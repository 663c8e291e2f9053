/*
 * Builds output paths that fit in one folder entry, and writes each file under a uniquely named
 * temporary file beside its target, renaming it over the target on commit. ReplacingFile holds the
 * target, the temporary path, the descriptor and the first write error. It is used as open, any
 * number of writes, then commit or discard; the destructor discards whatever was not committed.
 * folderProblem and freeBytesIn check a folder before writing, and writeWholeFile wraps one whole
 * ReplacingFile run.
 */
#include "files/output_files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The counter is shared by probe names and temporary names. It is atomic, so calls on different
// threads of one process never take the same number.
std::atomic<unsigned> temporaryCounter{0};

// The first `room` bytes of `name` at most, ending on a character boundary.
std::string cutToFit(const std::string& name, size_t room) {
    if (name.size() <= room) {
        return name;
    }
    size_t cut = room;
    // Example: with room 3 and the bytes a, b, 0xC3, 0xA9, name[3] is a continuation byte, so the
    // cut moves to 2 and gives "ab".
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut; // name[cut] continues a character: keep that character out
    }
    return name.substr(0, cut);
}

std::string describe(int code) {
    return std::strerror(code);
}

bool writeAllTo(int fd, const uint8_t* data, size_t size, int& code) {
    // write may take fewer bytes than asked, so the loop moves past what was written. EINTR
    // retries, and any other error stops with its errno.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            code = errno;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The folder itself, for stat: "" means the current one.
std::string folderForStat(const std::string& folder) {
    return folder.empty() ? "." : folder;
}

} // namespace

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool fileNameFits(const std::string& path) {
    return fileNameOf(path).size() <= kLongestFileName;
}

std::string pathBeside(const std::string& target, const std::string& suffix) {
    // Example: the 10-byte suffix ".video.mkv" leaves 245 bytes for the name; a suffix of 255
    // bytes or more leaves none.
    const size_t room = kLongestFileName > suffix.size() ? kLongestFileName - suffix.size() : 0;
    return folderOf(target) + cutToFit(fileNameOf(target), room) + suffix;
}

std::string folderProblem(const std::string& folder) {
    const std::string shown = folderForStat(folder);
    struct stat info;
    if (::stat(shown.c_str(), &info) != 0) {
        const int code = errno;
        if (code == ENOENT) {
            return "the folder " + shown + " does not exist";
        }
        if (code == ENOTDIR) {
            // Some part of the path is a file: name it.
            std::string part = shown;
            // Walks up the path, dropping trailing slashes and then the last component, until some
            // part exists as a non-folder. A part with no slash, or only a leading one, ends the
            // search.
            for (;;) {
                while (part.size() > 1 && part.back() == '/') {
                    part.pop_back();
                }
                if (::stat(part.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
                    return part + " is a file, not a folder";
                }
                const size_t slash = part.rfind('/');
                if (slash == std::string::npos || slash == 0) {
                    break;
                }
                part.resize(slash);
            }
        }
        return "cannot use the folder " + shown + " (" + describe(code) + ")";
    }
    if (!S_ISDIR(info.st_mode)) {
        return shown + " is a file, not a folder";
    }
    std::string probe = shown;
    if (probe.back() != '/') {
        probe += '/';
    }
    probe += ".tessarvane-probe-" + std::to_string(::getpid()) + "-" +
             std::to_string(temporaryCounter++);
    // O_EXCL only creates a new file, so an existing entry is never opened; the probe is removed
    // at once.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return "cannot create files in " + shown + " (" + describe(errno) + ")";
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return "";
}

uint64_t freeBytesIn(const std::string& folder) {
    struct statvfs info;
    if (::statvfs(folderForStat(folder).c_str(), &info) != 0) {
        return UINT64_MAX;
    }
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
    return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::open(const std::string& path, std::string& error) {
    discard();
    target = path;
    // Hidden, and unique to this process and this file, so that nothing else writes it.
    const std::string suffix =
        "." + std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter++) + ".part";
    // 255 minus the leading dot and the suffix is what the target's name may keep.
    const size_t room = kLongestFileName - 1 - suffix.size();
    temporary = folderOf(path) + "." + cutToFit(fileNameOf(path), room) + suffix;
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + path + " (" + describe(errno) + ")";
        temporary.clear();
        return false;
    }
    writeErrno = 0;
    return true;
}

void ReplacingFile::write(const void* data, size_t size) {
    // After the first failure, further writes are dropped, so writeErrno keeps the first errno.
    if (fd < 0 || writeErrno != 0) {
        return;
    }
    writeAllTo(fd, static_cast<const uint8_t*>(data), size, writeErrno);
}

bool ReplacingFile::commit(std::string& error) {
    if (fd < 0) {
        error = "cannot write " + target + " (it was not opened)";
        return false;
    }
    int code = writeErrno;
    // A close error counts only when no write failed, and the rename is tried only when both
    // succeeded.
    if (::close(fd) != 0 && code == 0) {
        code = errno;
    }
    fd = -1;
    if (code == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        code = errno;
    }
    if (code != 0) {
        error = "cannot write " + target + " (" + describe(code) + ")";
        discard();
        return false;
    }
    // After the rename the temporary name no longer exists. Clearing it leaves the destructor's
    // discard nothing to unlink.
    temporary.clear();
    return true;
}

void ReplacingFile::discard() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
}

bool writeWholeFile(const std::string& target, const void* data, size_t size, std::string& error) {
    ReplacingFile file;
    if (!file.open(target, error)) {
        return false;
    }
    file.write(data, size);
    return file.commit(error);
}

bool moveIntoPlace(const std::string& from, const std::string& target, std::string& error) {
    if (::rename(from.c_str(), target.c_str()) != 0) {
        error = "cannot move " + from + " to " + target + " (" + describe(errno) + ")";
        return false;
    }
    return true;
}
