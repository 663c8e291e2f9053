// Baseline, extended-sequential and progressive Huffman JPEG decoder for 8-bit JFIF images.
// It pulls plain bytes from a ByteSource and delivers rows top first: 4 bytes per pixel
// (R, G, B, 0) for colour images, 1 byte per pixel for greyscale ones.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteSource;

enum JpegError : int {
    HuffmanCountsTooLarge = -200,
    HuffmanTableIndexInvalid = -201,
    HuffmanMarkerLengthInvalid = -202,
    QuantMarkerLengthInvalid = -203,
    QuantTableIndexInvalid = -204,
    PrecisionNot8Bit = -205,
    HeightInvalid = -206,
    WidthInvalid = -207,
    TooManyComponents = -208,
    FrameHeaderLengthInvalid = -209,
    MarkerLengthInvalid = -210,
    RestartIntervalLengthInvalid = -211,
    ScanHeaderLengthInvalid = -212,
    ScanComponentUnknown = -213,
    ArithmeticCodingUnsupported = -215,
    UnexpectedMarker = -216,
    NotJpeg = -217,
    UnsupportedFrameType = -218,
    QuantTableLengthInvalid = -219,
    TooManyAllocations = -221,
    QuantTableUndefined = -222,
    HuffmanTableUndefined = -223,
    UnsupportedComponentCount = -225,
    UnsupportedSampling = -226,
    DecodeFailed = -227,
    RestartMarkerInvalid = -228,
    BlockLimitExceeded = -229,
    ProgressiveScanInvalid = -230,
    SuccessiveApproximationInvalid = -231,
    StreamReadFailed = -232,
    OutOfMemory = -233,
};

// Name of an error code ("ArithmeticCodingUnsupported"), or "Unknown".
const char* jpegErrorName(int code);

// Which inverse DCT the SIMD path uses. Auto picks the widest the processor offers; the others
// exist so that tests and benchmarks can run each one.
enum class JpegSimdLevel { Auto, Portable, Sse2, Avx2 };
void setJpegSimdLevel(JpegSimdLevel level);
// The level Auto resolves to on this machine, or the forced one.
JpegSimdLevel activeJpegSimdLevel();
const char* jpegSimdLevelName(JpegSimdLevel level);

struct JpegDecoderState;

class JpegDecoder {
public:
    // Reads the headers up to the frame header. Never fails outright: check errorCode().
    JpegDecoder(ByteSource& source, bool useSimd);
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // 0 when ready (or already begun), -1 on an error (errorCode() tells which).
    int begin();
    // 0: one row delivered at rowPointer (valid until the next call), rowBytes long.
    // 1: all rows delivered. -1: not begun or dead. DecodeFailed: an error in this call.
    int decodeRow(const uint8_t*& rowPointer, int& rowBytes);

    int width() const;
    int height() const;
    int errorCode() const;
    bool progressive() const;
    // Bytes per output pixel: 1 for greyscale, 4 for colour (known after construction).
    int bytesPerPixel() const;
    // Whether decoding needed bytes past the end of the input: the file is cut off (or lacks its
    // end marker), and what was missing decoded as empty data rather than as an error.
    bool inputRanOut() const;
    // Bytes the source has delivered so far (the whole file once it ran out).
    uint64_t inputBytes() const;

private:
    JpegDecoderState* state;
};
