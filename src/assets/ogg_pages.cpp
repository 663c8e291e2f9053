/*
 * Walks an Ogg file page by page from its start, reading each 27-byte page header and its lacing
 * table to find where the next page begins, without decoding any packet. The first break in that
 * chain (no capture pattern, a header or lacing table cut short, a body reaching past the file's
 * end) becomes the returned text, and so does a last page without the end-of-stream flag; a whole
 * chain returns an empty string.
 */
#include "assets/ogg_pages.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kPageHeaderBytes = 27;
constexpr uint8_t kEndOfStreamFlag = 0x04;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::string describeOggFault(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return errno == ENOENT ? "missing" : std::string("cannot open: ") + std::strerror(errno);
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        return std::string("cannot read: ") + std::strerror(errno);
    }
    const long end = std::ftell(file.get());
    if (end <= 0) {
        return end == 0 ? "empty" : std::string("cannot read: ") + std::strerror(errno);
    }
    const uint64_t size = uint64_t(end);
    const std::string cut = "truncated at byte " + std::to_string(size);
    uint64_t at = 0;
    bool closed = false;
    while (at < size) {
        uint8_t header[kPageHeaderBytes];
        uint8_t lacing[255];
        if (std::fseek(file.get(), long(at), SEEK_SET) != 0) {
            return std::string("cannot read: ") + std::strerror(errno);
        }
        const size_t got = std::fread(header, 1, sizeof header, file.get());
        // The capture-pattern test needs 4 bytes, so a shorter read is reported as a cut-off page
        // instead of as damage.
        if (got >= 4 && std::memcmp(header, "OggS", 4) != 0) {
            return "damaged at byte " + std::to_string(at) + ": no Ogg page starts there";
        }
        if (got < sizeof header) {
            return cut + ": the Ogg page at byte " + std::to_string(at) + " is cut off";
        }
        // Byte 26 counts the lacing values (0..255, the size of `lacing`), and the body is their
        // sum: lacing 255, 255, 10 gives a 520-byte body and a page of 27 + 3 + 520 = 550 bytes.
        const size_t segments = header[26];
        if (std::fread(lacing, 1, segments, file.get()) != segments) {
            return cut + ": the Ogg page at byte " + std::to_string(at) + " is cut off";
        }
        uint64_t body = 0;
        for (size_t i = 0; i < segments; ++i) {
            body += lacing[i];
        }
        const uint64_t next = at + kPageHeaderBytes + segments + body;
        if (next > size) {
            return cut + ": the Ogg page at byte " + std::to_string(at) + " needs " +
                   std::to_string(next - at) + " bytes";
        }
        // Only the last page read decides, so a flag on an earlier page followed by more pages
        // does not count.
        closed = (header[5] & kEndOfStreamFlag) != 0;
        at = next;
    }
    if (!closed) {
        return cut + ": the stream stops without its closing page";
    }
    return "";
}
