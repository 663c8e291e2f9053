// Output files that appear whole or not at all. Each one is written under a temporary name in its
// target's folder and renamed over the target only once it is complete, so a failed write (a full
// disk, a size limit, an interruption) never leaves a half-written file under the final name and
// never destroys what was there before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The longest name one folder entry may have on the file systems we write to (bytes).
constexpr size_t kLongestFileName = 255;

// The last component of `path` ("a.mp4" of "/x/a.mp4"; empty for a path ending in '/').
std::string fileNameOf(const std::string& path);
// Everything before the last component, with its '/' ("/x/" of "/x/a.mp4"; "" for "a.mp4").
std::string folderOf(const std::string& path);
// Whether the last component of `path` fits in one folder entry.
bool fileNameFits(const std::string& path);

// A path in the folder of `target` for something made on the way to it: the target's own name
// followed by `suffix` ("a.mp4" + ".video.mkv"), the name cut short (never inside a UTF-8
// character) where the whole would not fit in one folder entry.
std::string pathBeside(const std::string& target, const std::string& suffix);

// Why `folder` cannot take new files, or an empty string when it can: missing, not a folder, or
// refusing a file (found by creating and removing one, which also holds for read-only mounts and
// for a user whose rights `access` would misjudge).
std::string folderProblem(const std::string& folder);
// Free bytes for an unprivileged writer in the file system holding `folder`; UINT64_MAX when the
// system cannot say.
uint64_t freeBytesIn(const std::string& folder);

// A file being written for `target`. The bytes go to a temporary file beside it; commit() renames
// that over the target. Destroying an uncommitted file removes the temporary one.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file. False with the reason in `error`.
    bool open(const std::string& target, std::string& error);
    // Appends bytes; a failure sticks and is reported by commit().
    void write(const void* data, size_t size);
    // Closes the temporary file and renames it over the target. False, with the target untouched
    // and the temporary file removed, when any write, the close or the rename failed.
    bool commit(std::string& error);
    // Drops what was written; the target stays as it was.
    void discard();

    const std::string& temporaryPath() const { return temporary; }

private:
    std::string target;
    std::string temporary;
    int fd = -1;
    int writeErrno = 0; // the first failed write's errno
};

// Writes `size` bytes as the whole content of `target` through a ReplacingFile.
bool writeWholeFile(const std::string& target, const void* data, size_t size, std::string& error);

// Renames `from` over `target` (both in one folder). False with the reason in `error`.
bool moveIntoPlace(const std::string& from, const std::string& target, std::string& error);
