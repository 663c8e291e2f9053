/*
 * Implements the byte sources that feed the JPEG decoder: a stdio file reader that unscrambles
 * each block as it arrives, and a memory reader with an optional mask. Both return a byte count,
 * set eofFlag once a read comes up short at the end, and use -1 for errors and negative requests.
 */
#include "assets/asset_stream.h"

#include <algorithm>
#include <cstring>

void scrambleBytes(uint8_t* bytes, size_t count, uint8_t mask) {
    for (size_t i = 0; i < count; ++i) {
        bytes[i] ^= mask;
    }
}

AssetStream::~AssetStream() {
    close();
}

bool AssetStream::open(const char* path) {
    close();
    file = std::fopen(path, "rb");
    return file != nullptr;
}

void AssetStream::close() {
    if (file) {
        std::fclose(file);
    }
    file = nullptr;
    atEnd = false;
    failed = false;
}

int AssetStream::read(uint8_t* buffer, int maxBytes, bool& eofFlag) {
    // Order of checks: no open file gives -1, a stream already at its end gives 0 with eofFlag,
    // and a failed stream gives -1.
    if (!file) {
        return -1;
    }
    if (atEnd) {
        eofFlag = true;
        return 0;
    }
    if (failed || maxBytes < 0) {
        return -1;
    }
    size_t n = std::fread(buffer, 1, static_cast<size_t>(maxBytes), file);
    scrambleBytes(buffer, n, assetScrambleMask);
    // A full read does not set eofFlag even if the file ends exactly there; the next call returns
    // 0 and sets it.
    if (n == static_cast<size_t>(maxBytes)) {
        return static_cast<int>(n);
    }
    if (std::ferror(file)) {
        // The bytes of a failed read are not reported; the failure sticks until reopened.
        failed = true;
        return -1;
    }
    atEnd = true;
    eofFlag = true;
    return static_cast<int>(n);
}

int MemoryByteSource::read(uint8_t* buffer, int maxBytes, bool& eofFlag) {
    if (maxBytes < 0) {
        return -1;
    }
    // With size 10, position 8 and maxBytes 4, two bytes are copied, position becomes 10 and
    // eofFlag is set.
    size_t n = std::min(size - position, static_cast<size_t>(maxBytes));
    if (n > 0) {
        std::memcpy(buffer, data + position, n);
    }
    scrambleBytes(buffer, n, mask);
    position += n;
    if (position == size && n < static_cast<size_t>(maxBytes)) {
        eofFlag = true;
    }
    return static_cast<int>(n);
}
