// Byte sources for the JPEG decoder: the abstract ByteSource, the scrambled-file AssetStream the
// program reads its textures through, and an in-memory source for tools and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#ifndef TV_SCRAMBLE_MASK
#define TV_SCRAMBLE_MASK 0xA5
#endif

// Every byte of a shipped JPEG or 3DS file is stored XORed with this mask.
constexpr uint8_t assetScrambleMask = static_cast<uint8_t>(TV_SCRAMBLE_MASK);

// XORs `count` bytes in place; applying it twice restores the input.
void scrambleBytes(uint8_t* bytes, size_t count, uint8_t mask);

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Places up to maxBytes bytes at buffer and returns how many, or -1 on an error. Sets eofFlag
    // (never clears it) once the source has no more data.
    virtual int read(uint8_t* buffer, int maxBytes, bool& eofFlag) = 0;
    virtual void onDecoderStart() {}
    virtual void onDecoderEnd() {}
};

// Reads a scrambled file through stdio and unscrambles each block as it arrives.
class AssetStream : public ByteSource {
public:
    AssetStream() = default;
    ~AssetStream() override;
    AssetStream(const AssetStream&) = delete;
    AssetStream& operator=(const AssetStream&) = delete;

    bool open(const char* path);
    void close();
    int read(uint8_t* buffer, int maxBytes, bool& eofFlag) override;

private:
    FILE* file = nullptr;
    bool atEnd = false;
    bool failed = false;
};

// Serves bytes from memory the caller keeps alive; XORs them with `mask` on the way out.
class MemoryByteSource : public ByteSource {
public:
    MemoryByteSource(const uint8_t* data, size_t size, uint8_t mask = 0)
        : data(data), size(size), mask(mask) {}
    int read(uint8_t* buffer, int maxBytes, bool& eofFlag) override;

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    uint8_t mask;
};
