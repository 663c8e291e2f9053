// libFuzzer target: the JPEG decoder over arbitrary bytes. Odd-sized inputs take the scalar IDCT,
// even-sized ones the vector IDCT, so both stay covered without a prefix byte on the seeds.
#include "assets/asset_stream.h"
#include "assets/jpeg_decoder.h"

#include <cstddef>
#include <cstdint>

// Bigger frames only repeat the same code over more blocks and would turn every mutation of a
// large header into a slow run.
constexpr long maxFuzzPixels = 2L << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryByteSource source(data, size);
    JpegDecoder decoder(source, (size & 1) == 0);
    if (decoder.errorCode() != 0 || long(decoder.width()) * decoder.height() > maxFuzzPixels) {
        return 0;
    }
    if (decoder.begin() != 0) {
        return 0;
    }
    const uint8_t* row = nullptr;
    int rowBytes = 0;
    unsigned checksum = 0;
    while (decoder.decodeRow(row, rowBytes) == 0) {
        for (int i = 0; i < rowBytes; ++i) {
            checksum += row[i];
        }
    }
    volatile unsigned sink = checksum;
    (void)sink;
    return 0;
}
