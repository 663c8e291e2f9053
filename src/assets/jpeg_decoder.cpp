// JPEG decoder: byte input, markers and headers, Huffman decoding (sequential and progressive),
// inverse DCT dispatch and colour conversion. Failures unwind by an internal exception that never
// leaves this file; every public operation catches it.
#include "assets/jpeg_decoder.h"

#include "assets/asset_stream.h"
#include "assets/jpeg_colour.h"
#include "assets/jpeg_idct.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bytes fillInput asks the source for at a time; the array has inputPadding extra bytes after
// them, and fillInput fills that tail with alternating 0xFF 0xD9 after the last real byte.
constexpr int inputBufferSize = 4096;
constexpr int inputPadding = 128;
// Cap on the blocks allocate hands out. Each raw pointer is kept in blocks[] so freeAll can
// release it, and one request past the cap fails with TooManyAllocations.
constexpr int maxAllocations = 100;
constexpr int maxDimension = 8192;
// setupFrame fails with BlockLimitExceeded when mcusPerRow * blocksPerMcu is above this.
constexpr int maxBlocksPerMcuRow = 6144;
// How many bytes processRestart reads while looking for the 0xFF of a restart marker before it
// gives up with RestartMarkerInvalid.
constexpr int restartSearchLimit = 1536;
// Index width of the first-level Huffman tables: a code of up to 10 bits is resolved with one look
// at the top 10 bits of bitBuffer, and a longer one falls back to the maxCode comparison.
constexpr int lookupBits = 10;

// Zig-zag position -> natural position. The 16 trailing entries keep a run that overshoots the
// band inside the block.
constexpr uint8_t zigzagToNatural[80] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// Second bytes of markers. nextMarker hands frame markers, SOI, EOI and SOS back to its caller,
// handles DHT, DQT and DRI itself and skips the other segments.
enum Marker : int {
    markerSof0 = 0xC0,
    markerSof1 = 0xC1,
    markerSof2 = 0xC2,
    markerDht = 0xC4,
    markerJpg = 0xC8,
    markerSof9 = 0xC9,
    markerDac = 0xCC,
    markerRst0 = 0xD0,
    markerRst7 = 0xD7,
    markerSoi = 0xD8,
    markerEoi = 0xD9,
    markerSos = 0xDA,
    markerDqt = 0xDB,
    markerDri = 0xDD,
    markerTem = 0x01,
};

// Thrown by fail and caught only in the public JpegDecoder methods, which pass the code to die.
struct JpegFailure {
    int code;
};

// Turns `bits` raw bits into a signed value: a leading 0 bit means negative. With bits 3, raw 2
// (below 4) gives 2 - 8 + 1 = -5, and raw 5 stays 5. Every caller skips size 0, where the shift
// would be negative.
inline int extendSign(int value, int bits) {
    return value < (1 << (bits - 1)) ? value - (1 << bits) + 1 : value;
}

// counts[n] is the number of codes of length n, and symbols lists the symbols in code order.
// valueOffset and maxCode drive the decoding of codes longer than lookupBits.
struct HuffmanTable {
    bool defined = false;
    uint8_t counts[17] = {};
    uint8_t symbols[256] = {};
    // (code length << 8) | symbol for every code of up to lookupBits bits, 0 for none.
    uint16_t lookup[1 << lookupBits] = {};
    // AC codes whose value bits also fit in lookupBits: (value << 16) | (run << 8) | total bits.
    int32_t fastAc[1 << lookupBits] = {};
    int32_t maxCode[18] = {};
    int32_t valueOffset[18] = {};
};

// Builds canonical codes: the code starts at 0, goes up by one per symbol and doubles at each new
// length. With counts[2] = 2 and counts[3] = 1 the codes are 00, 01 and 100, and code 00 fills
// lookup entries 0..255 with (2 << 8) | symbol.
void buildHuffmanTable(HuffmanTable& t) {
    std::memset(t.lookup, 0, sizeof t.lookup);
    std::memset(t.fastAc, 0, sizeof t.fastAc);
    int code = 0;
    int symbolIndex = 0;
    for (int length = 1; length <= 16; ++length) {
        int first = code;
        // Chosen so that symbols[valueOffset[length] + code] is the symbol of a code of this
        // length.
        t.valueOffset[length] = symbolIndex - first;
        for (int i = 0; i < t.counts[length]; ++i) {
            // An over-full count list cannot be decoded; the surplus codes are dropped.
            if (code >= (1 << length)) {
                break;
            }
            // Each short code fills every index whose top `length` bits equal the code, so any
            // bits that follow it do not change the lookup.
            if (length <= lookupBits) {
                int shift = lookupBits - length;
                for (int fill = 0; fill < (1 << shift); ++fill) {
                    t.lookup[(code << shift) | fill] =
                        static_cast<uint16_t>((length << 8) | t.symbols[symbolIndex]);
                }
            }
            ++code;
            ++symbolIndex;
        }
        // -1 for a length with no codes, so decodeHuffman's `code <= maxCode` test never matches
        // at that length.
        t.maxCode[length] = code > first ? code - 1 : -1;
        symbolIndex = t.valueOffset[length] + code;
        // Moves to the first code of the next length.
        code <<= 1;
    }
    t.maxCode[17] = 0x7FFFFFFF;
    // Second pass over the filled lookup: the symbol byte of an AC code carries the zero run in
    // its high nibble and the value size in its low nibble.
    for (int index = 0; index < (1 << lookupBits); ++index) {
        int entry = t.lookup[index];
        if (!entry) {
            continue;
        }
        int length = entry >> 8;
        int run = (entry >> 4) & 15;
        int size = entry & 15;
        // End-of-block and 16-zero codes (size 0), and codes whose value bits do not also fit in
        // the 10-bit index, stay on the slow path.
        if (size == 0 || length + size > lookupBits) {
            continue;
        }
        // The value bits come straight after the code in the index. With length 3 and size 2 the
        // index is shifted right by 10 - 5 = 5 and masked to 2 bits.
        int raw = (index >> (lookupBits - length - size)) & ((1 << size) - 1);
        int value = extendSign(raw, size);
        // The value is never 0 and length + size is at least 2, so a nonzero entry marks a fast
        // code. The arithmetic shift fast >> 16 gives back negative values as well.
        t.fastAc[index] = value * 65536 + (run << 8) + (length + size);
    }
}

struct FrameComponent {
    int id = 0;
    int h = 1, v = 1; // sampling factors as stored in the frame header
    int quantIndex = 0;
    // Set by setupFrame: forced to 1 for a single-component image, otherwise copied from h and v.
    int hs = 1, vs = 1; // factors used for the block layout
    // Running DC value of this component; readScanHeader and processRestart set it back to 0.
    int dcPredictor = 0;
    int bufferBlocksWide = 0; // whole-image coefficient buffer (progressive and multi-scan)
    int bufferBlocksHigh = 0;
    // Zero-filled, one 64-entry block per slot in natural order, row after row, bufferBlocksWide
    // blocks per row.
    int16_t* coefficients = nullptr;
    uint8_t* plane = nullptr; // samples of the current MCU row
    // Bytes from one plane row to the next: the full width of an MCU row for this component.
    int planeStride = 0;
};

// frameIndex points into components. acSlot already carries the +4 that places AC tables in
// huffman[4..7].
struct ScanComponent {
    int frameIndex = 0;
    int dcSlot = 0;
    int acSlot = 0;
};

struct QuantTable {
    bool defined = false;
    // Entries in stream (zig-zag) order; the non-vector paths multiply coefficient k by zigzag[k].
    uint16_t zigzag[64] = {};
    int32_t natural[64] = {}; // for the vector IDCTs, which dequantise as they transform
};

using IdctFunction = void (*)(const int16_t*, const int32_t*, uint8_t*, int);

// Set by setJpegSimdLevel. Auto leaves the choice to detectSimdLevel.
JpegSimdLevel forcedSimdLevel = JpegSimdLevel::Auto;

// On x86 it reports Avx2 when the processor supports it and Sse2 otherwise; other architectures
// get Portable.
JpegSimdLevel detectSimdLevel() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return JpegSimdLevel::Avx2;
    }
    return JpegSimdLevel::Sse2;
#else
    return JpegSimdLevel::Portable;
#endif
}

// Every function returned here takes the natural-order quantisation table and dequantises as it
// transforms, so callers must hand it undequantised coefficients.
IdctFunction simdIdct() {
    switch (activeJpegSimdLevel()) {
    case JpegSimdLevel::Avx2:
        return jpegIdctAvx2;
    case JpegSimdLevel::Sse2:
        return jpegIdctSse2;
    default:
        return jpegIdctDequantise;
    }
}

// Fixed-point colour tables and a clamp table indexed with an offset of 384.
struct ColourTables {
    // red and blue are already shifted to whole offsets. The two green halves stay in 16.16 fixed
    // point so that computeChromaTermsFromTables can add them and shift only once.
    int red[256], blue[256], greenCr[256], greenCb[256];
    uint8_t clamp[1024];
    ColourTables() {
        for (int i = 0; i < 256; ++i) {
            red[i] = (-11728128 + 91882 * i) >> 16;
            blue[i] = (-14831872 + 116130 * i) >> 16;
            greenCr[i] = 5990656 - 46802 * i;
            greenCb[i] = 2919680 - 22554 * i;
        }
        // clamp[v + 384] is v limited to 0..255 for any v from -384 to 639.
        for (int i = 0; i < 1024; ++i) {
            int v = i - 384;
            clamp[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
};

// Built once, on the first call.
const ColourTables& colourTables() {
    static const ColourTables tables;
    return tables;
}

// One output row of R, G, B, 0 pixels; H is the horizontal chroma replication (1 or 2). Writes
// whole groups of 16 pixels: the row buffer and the planes are padded for it.
template <int H>
void convertRow(const uint8_t* yRow, const int16_t* red, const int16_t* green, const int16_t* blue,
                uint8_t* out, int width) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Sixteen pixels per pass. Y is widened to 16 bits and the three terms are added, then each
    // channel is packed back to bytes.
    for (int x = 0; x < width; x += 16) {
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yRow + x));
        __m128i yLo = _mm_unpacklo_epi8(y, zero), yHi = _mm_unpackhi_epi8(y, zero);
        __m128i channel[3];
        const int16_t* terms[3] = {red, green, blue};
        for (int c = 0; c < 3; ++c) {
            __m128i lo, hi;
            if (H == 2) {
                // Eight terms starting at x / 2, each duplicated, so one chroma sample serves two
                // neighbouring pixels.
                __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(terms[c] + x / 2));
                lo = _mm_unpacklo_epi16(d, d);
                hi = _mm_unpackhi_epi16(d, d);
            } else {
                lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(terms[c] + x));
                hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(terms[c] + x + 8));
            }
            // Saturating to 0..255 is exactly the clamp of the tables.
            channel[c] = _mm_packus_epi16(_mm_add_epi16(yLo, lo), _mm_add_epi16(yHi, hi));
        }
        // Byte interleaving gives R,G pairs and B,0 pairs; interleaving those as 16-bit units then
        // gives four 16-byte groups of R,G,B,0 pixels.
        __m128i rg0 = _mm_unpacklo_epi8(channel[0], channel[1]);
        __m128i rg1 = _mm_unpackhi_epi8(channel[0], channel[1]);
        __m128i b00 = _mm_unpacklo_epi8(channel[2], zero);
        __m128i b01 = _mm_unpackhi_epi8(channel[2], zero);
        __m128i* dst = reinterpret_cast<__m128i*>(out + x * 4);
        _mm_storeu_si128(dst, _mm_unpacklo_epi16(rg0, b00));
        _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(rg0, b00));
        _mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(rg1, b01));
        _mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(rg1, b01));
    }
#else
    // Pointer set 384 entries into the clamp table, so negative sums still index valid entries.
    // Only bytes 0..2 are written, and byte 3 keeps the zero that calloc gave the row buffer.
    const uint8_t* clamp = colourTables().clamp + 384;
    for (int x = 0; x < width; ++x) {
        int y = yRow[x];
        uint8_t* p = out + x * 4;
        p[0] = clamp[y + red[x / H]];
        p[1] = clamp[y + green[x / H]];
        p[2] = clamp[y + blue[x / H]];
    }
#endif
}

} // namespace

// Per chroma sample, the three offsets the tables give: R = Y + red, G = Y + green, B = Y + blue.
void computeChromaTermsFromTables(const uint8_t* cbRow, const uint8_t* crRow, int start, int count,
                                  int16_t* red, int16_t* green, int16_t* blue) {
    // Begins at `start` so that computeChromaTerms can send here only the samples past its last
    // full group of eight.
    const ColourTables& t = colourTables();
    for (int i = start; i < count; ++i) {
        int cb = cbRow[i], cr = crRow[i];
        red[i] = static_cast<int16_t>(t.red[cr]);
        // Both green halves are added before one shift, as the tables are built for.
        green[i] = static_cast<int16_t>((t.greenCr[cr] + t.greenCb[cb]) >> 16);
        blue[i] = static_cast<int16_t>(t.blue[cb]);
    }
}

// The same offsets eight samples at a time. With c = chroma - 128 the table entries are
// (k * c + 32768) >> 16; each k is split into a multiple of 65536 and a 16-bit remainder so that
// the products fit pmaddwd: red = cr + (26346 cr + 32768) >> 16, green = -cr + (18734 cr -
// 22554 cb + 32768) >> 16, blue = 2 cb + (-14942 cb + 32768) >> 16. Identical to the tables for
// every input (checked by the tests).
void computeChromaTerms(const uint8_t* cbRow, const uint8_t* crRow, int count, int16_t* red,
                        int16_t* green, int16_t* blue) {
    // Ends at the first sample the vector loop did not cover: 0 without SSE2, else count rounded
    // down to a multiple of 8.
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Subtracting 128 centres chroma, giving the c of the formulas above.
    const __m128i bias128 = _mm_set1_epi16(128);
    const __m128i round = _mm_set1_epi32(32768);
    const __m128i redK = _mm_set1_epi32(26346);                      // pairs (cr, cb)
    const __m128i greenK = _mm_set1_epi32((-22554 * 65536) + 18734); // (18734, -22554)
    const __m128i blueK = _mm_set1_epi32(-14942 * 65536);            // (0, -14942)
    // pmaddwd multiplies each (cr, cb) pair by the two 16-bit halves of k and adds the products.
    // Rounding and >> 16 follow, then signed saturation packs eight results to 16 bits.
    auto term = [&](__m128i lo, __m128i hi, __m128i k) {
        __m128i a = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(lo, k), round), 16);
        __m128i b = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(hi, k), round), 16);
        return _mm_packs_epi32(a, b);
    };
    for (; i + 8 <= count; i += 8) {
        __m128i cb = _mm_sub_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbRow + i)), zero),
            bias128);
        __m128i cr = _mm_sub_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(crRow + i)), zero),
            bias128);
        // cr and cb interleaved into pairs in the order the constants expect: samples 0..3 in
        // pairsLo and 4..7 in pairsHi.
        __m128i pairsLo = _mm_unpacklo_epi16(cr, cb);
        __m128i pairsHi = _mm_unpackhi_epi16(cr, cb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(red + i),
                         _mm_add_epi16(cr, term(pairsLo, pairsHi, redK)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(green + i),
                         _mm_sub_epi16(term(pairsLo, pairsHi, greenK), cr));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + i),
                         _mm_add_epi16(_mm_add_epi16(cb, cb), term(pairsLo, pairsHi, blueK)));
    }
#endif
    // Remainder, fewer than eight samples (or all of them without SSE2), from the tables.
    computeChromaTermsFromTables(cbRow, crRow, i, count, red, green, blue);
}

// All decoder state behind JpegDecoder. Every buffer comes from allocate and is released in one go
// by freeAll.
struct JpegDecoderState {
    ByteSource* source = nullptr;
    int width = 0, height = 0;
    int errorCode = 0;
    // Set by begin after start has succeeded; decodeRow refuses to run before it.
    bool ready = false;
    bool progressive = false;
    bool simdRequested = false;
    // Decides in setupFrame whether a vector IDCT is chosen or the integer one.
    bool simdEnabled = false;
    // Set by die; from then on begin and decodeRow return -1 at once.
    bool dead = false;

    // Frame
    int componentCount = 0;
    FrameComponent components[4];
    QuantTable quant[4];
    HuffmanTable huffman[8];

    // Scan
    int scanCount = 0;
    ScanComponent scan[4];
    // Band of zig-zag positions the current scan carries. Sequential scans always use 0..63.
    int spectralStart = 0, spectralEnd = 63;
    int approxHigh = 0, approxLow = 0;
    // restartsLeft counts MCUs until the next restart marker, and nextRestart is the RSTn index
    // expected there (0..7).
    int restartInterval = 0, restartsLeft = 0, nextRestart = 0;
    // Blocks still covered by an end-of-band run from a progressive AC scan.
    int endOfBandRun = 0;

    // Layout
    int layout = 0;
    int bytesPerPixel = 1;
    int blocksPerMcu = 1;
    int mcuWidth = 8, mcuHeight = 8;
    int mcusPerRow = 0, mcuRows = 0;
    int maxH = 1, maxV = 1;
    bool buffered = false; // coefficients of the whole image are decoded before any row
    int mcuRowsDone = 0;
    int rowsLeft = 0;
    // Rows still to hand out from the MCU row now in the planes; at 0 the next rowStep produces
    // another MCU row.
    int linesLeftInMcuRow = 0;
    bool finished = false;

    // Buffers
    int16_t* mcuCoefficients = nullptr; // one MCU of blocks for the sequential path
    // Used in turn, so the row pointer returned by the previous call is not overwritten by the
    // next conversion.
    uint8_t* rowBuffers[2] = {nullptr, nullptr};
    int16_t* chromaTerms[3] = {nullptr, nullptr, nullptr}; // red, green, blue offsets of a row
    // -1 after each new MCU row, so the first converted line always computes its terms again.
    int chromaTermsLine = -1; // chroma row the terms were computed for, in the current MCU row
    int nextRowBuffer = 0;
    IdctFunction idct = nullptr;

    // Input
    uint8_t input[inputBufferSize + inputPadding];
    int inputPos = 0, inputCount = 0;
    bool endOfData = false;
    // Flips on every byte read past the end, so those bytes come out as FF D9 FF D9 ...
    bool exhaustedToggle = false;
    bool ranOut = false;         // bytes past the end of the input were needed (a cut-off file)
    uint64_t bytesDelivered = 0; // by the source so far
    // Read as a stack: nextByte takes pushback[pushbackCount - 1] first.
    uint8_t pushback[2] = {};
    int pushbackCount = 0;
    // Set when the entropy reader meets a marker; until resetBits clears it, no more bytes are
    // taken from the input.
    bool markerHit = false;
    // Valid bits sit at the top of the word, and bitCount says how many there are.
    uint64_t bitBuffer = 0;
    int bitCount = 0;

    // Memory
    void* blocks[maxAllocations] = {};
    int blockCount = 0;

    // Unwinds to the catch in the public method that started the work.
    [[noreturn]] void fail(int code) { throw JpegFailure{code}; }

    // Frees everything and tells the source decoding has ended. source is cleared, so no later
    // path can use it again.
    void die(int code) {
        errorCode = code;
        freeAll();
        if (source) {
            source->onDecoderEnd();
        }
        source = nullptr;
        dead = true;
    }

    // blockCount goes back to 0, so a later call, for example from the destructor after die, frees
    // nothing twice.
    void freeAll() {
        for (int i = 0; i < blockCount; ++i) {
            std::free(blocks[i]);
            blocks[i] = nullptr;
        }
        blockCount = 0;
    }

    // Zero-filled memory aligned to 32 bytes. Alignment moves the pointer at most 31 bytes into
    // the 64 bytes of slack, so at least 33 bytes remain past the requested size.
    void* allocate(size_t bytes) {
        if (blockCount >= maxAllocations) {
            fail(TooManyAllocations);
        }
        // 64 bytes of slack: vector loads may run up to 16 bytes past the end of a row.
        void* raw = std::calloc(bytes + 64, 1);
        if (!raw) {
            fail(OutOfMemory);
        }
        blocks[blockCount++] = raw;
        uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 31) & ~uintptr_t(31);
        return reinterpret_cast<void*>(aligned);
    }

    // ---- byte input ----------------------------------------------------------------------------

    void fillInput() {
        // Fills the buffer from its start, reading until it is full or the source reports the end.
        inputPos = 0;
        inputCount = 0;
        while (inputCount < inputBufferSize && !endOfData) {
            int n = source->read(input + inputCount, inputBufferSize - inputCount, endOfData);
            if (n < 0) {
                fail(StreamReadFailed);
            }
            if (n == 0) {
                // A source that has nothing now has nothing later either.
                endOfData = true;
                break;
            }
            // Keeps inputCount within the buffer even if the source reports more bytes than were
            // asked for.
            n = n > inputBufferSize - inputCount ? inputBufferSize - inputCount : n;
            inputCount += n;
            bytesDelivered += uint64_t(n);
        }
        for (int i = 0; i < inputPadding; i += 2) {
            input[inputCount + i] = 0xFF;
            input[inputCount + i + 1] = 0xD9;
        }
    }

    // Order: pushed-back bytes, then the buffer, then one refill. Only after that are end markers
    // made up and ranOut set.
    int nextByte() {
        if (pushbackCount > 0) {
            return pushback[--pushbackCount];
        }
        if (inputPos < inputCount) {
            return input[inputPos++];
        }
        if (!endOfData) {
            fillInput();
            if (inputPos < inputCount) {
                return input[inputPos++];
            }
        }
        // Past the end: a stream of end markers, so that every reader stops; the picture's rest
        // is made up.
        ranOut = true;
        exhaustedToggle = !exhaustedToggle;
        // The first byte past the end is 0xFF and the next 0xD9, so marker scans read EOI.
        return exhaustedToggle ? 0xFF : 0xD9;
    }

    int read16() {
        // High byte read in its own statement: the two operands of | are unsequenced, so two calls
        // in one expression could run in either order.
        int high = nextByte();
        return (high << 8) | nextByte();
    }

    // ---- entropy-coded data --------------------------------------------------------------------

    int entropyByte() {
        // After a marker this returns 0xFF without reading anything, so the bit buffer pads with
        // one-bits until resetBits.
        if (markerHit) {
            return 0xFF;
        }
        int b = nextByte();
        if (b != 0xFF) {
            return b;
        }
        int c = nextByte();
        // FF 00 is a stuffed data byte 0xFF.
        if (c == 0) {
            return 0xFF;
        }
        // A marker: leave it for restart processing or the marker loop, and feed ones meanwhile.
        pushback[0] = static_cast<uint8_t>(c);
        pushback[1] = 0xFF;
        pushbackCount = 2;
        markerHit = true;
        return 0xFF;
    }

    void refill() {
        // Tops bitBuffer up until it holds more than 56 bits.
        while (bitCount <= 56) {
            if (!markerHit && pushbackCount == 0 && inputPos + 8 <= inputCount) {
                // Eight bytes at once when none of them is 0xFF (no stuffing, no marker).
                uint64_t word;
                std::memcpy(&word, input + inputPos, 8);
                word = __builtin_bswap64(word);
                // A byte of ~word is zero exactly when that byte of word is 0xFF, so this
                // zero-byte test tells whether any of the eight bytes is 0xFF.
                if ((((~word) - 0x0101010101010101ull) & word & 0x8080808080808080ull) == 0) {
                    // Only whole bytes that fit are taken. With bitCount 20, (63 - 20) >> 3 = 5
                    // bytes are used and filled becomes 60; the mask drops the bits below those
                    // 60, and the other three bytes are read again later.
                    int bytes = (63 - bitCount) >> 3;
                    int filled = bitCount + 8 * bytes;
                    bitBuffer |= (word >> bitCount) & ~(~uint64_t(0) >> filled);
                    bitCount = filled;
                    inputPos += bytes;
                    return;
                }
            }
            int b;
            // Single-byte shortcut inside the buffer for a plain byte or a stuffed FF 00 pair,
            // which needs the next byte to be in the buffer as well; anything else goes through
            // entropyByte.
            if (!markerHit && pushbackCount == 0 && inputPos + 1 < inputCount &&
                (input[inputPos] != 0xFF || input[inputPos + 1] == 0)) {
                b = input[inputPos];
                inputPos += b == 0xFF ? 2 : 1;
            } else {
                b = entropyByte();
            }
            // Places the byte right below the bits already held.
            bitBuffer |= uint64_t(b) << (56 - bitCount);
            bitCount += 8;
        }
    }

    // Leftover bits of the old segment are dropped, but pushed-back marker bytes stay for
    // processRestart to read.
    void resetBits() {
        bitBuffer = 0;
        bitCount = 0;
        markerHit = false;
    }

    // n 0 returns at once because shifting a 64-bit value by 64 is undefined. Callers ask for at
    // most 15 bits, fewer than the 32 a refill leaves.
    int getBits(int n) {
        if (n == 0) {
            return 0;
        }
        if (bitCount < 32) {
            refill();
        }
        int v = static_cast<int>(bitBuffer >> (64 - n));
        bitBuffer <<= n;
        bitCount -= n;
        return v;
    }

    int decodeHuffman(const HuffmanTable& t) {
        if (bitCount < 32) {
            refill();
        }
        // A zero entry means no code of up to lookupBits bits begins with these bits.
        int entry = t.lookup[bitBuffer >> (64 - lookupBits)];
        if (entry) {
            bitBuffer <<= entry >> 8;
            bitCount -= entry >> 8;
            return entry & 0xFF;
        }
        int code16 = static_cast<int>(bitBuffer >> 48);
        for (int length = lookupBits + 1; length <= 16; ++length) {
            int code = code16 >> (16 - length);
            // Canonical test: within one length, codes are consecutive and end at maxCode.
            if (code <= t.maxCode[length]) {
                bitBuffer <<= length;
                bitCount -= length;
                // The & 0xFF keeps the index inside symbols when table data is malformed.
                return t.symbols[(t.valueOffset[length] + code) & 0xFF];
            }
        }
        // No such code: corrupt data, decoded as symbol 0.
        bitBuffer <<= 16;
        bitCount -= 16;
        return 0;
    }

    int decodeDcDifference(const HuffmanTable& t) {
        int size = decodeHuffman(t);
        // DC size symbols above 15 cannot be read by getBits and fail.
        if (size > 15) {
            fail(DecodeFailed);
        }
        return size ? extendSign(getBits(size), size) : 0;
    }

    // One sequential block: coefficients in natural order, dequantised when `quant` is given.
    // Returns whether any AC coefficient was present. The bit state lives in locals here (the
    // hot loop of sequential images) and goes back to the members around every refill.
    bool decodeBlock(int16_t* block, const HuffmanTable& dc, const HuffmanTable& ac, int& predictor,
                     const uint16_t* quant) {
        // The predictor wraps as a 16-bit value.
        predictor = static_cast<int16_t>(predictor + decodeDcDifference(dc));
        block[0] = static_cast<int16_t>(quant ? predictor * quant[0] : predictor);
        // Working copies of the bit state; they are written back to the members before every
        // refill, decodeHuffman call or failure, since those use the members.
        uint64_t bits = bitBuffer;
        int count = bitCount;
        int k = 1;
        bool anyAc = false;
        while (k < 64) {
            if (count < 32) {
                bitBuffer = bits;
                bitCount = count;
                refill();
                bits = bitBuffer;
                count = bitCount;
            }
            int fast = ac.fastAc[bits >> (64 - lookupBits)];
            int value;
            if (fast) {
                int used = fast & 0xFF;
                bits <<= used;
                count -= used;
                // The zero run is skipped before the value is placed at k.
                k += (fast >> 8) & 15;
                value = fast >> 16;
            } else {
                int entry = ac.lookup[bits >> (64 - lookupBits)];
                int rs;
                if (entry) {
                    bits <<= entry >> 8;
                    count -= entry >> 8;
                    rs = entry & 0xFF;
                } else {
                    bitBuffer = bits;
                    bitCount = count;
                    rs = decodeHuffman(ac);
                    bits = bitBuffer;
                    count = bitCount;
                }
                int run = rs >> 4, size = rs & 15;
                if (size == 0) {
                    // Any size-0 symbol other than run 15 ends the block; run 15 stands for
                    // sixteen zeros.
                    if (run != 15) {
                        break;
                    }
                    k += 16;
                    continue;
                }
                k += run;
                // At least 16 bits remain: a code takes at most 16 of the 32 present.
                if (count < size) {
                    bitBuffer = bits;
                    bitCount = count;
                    refill();
                    bits = bitBuffer;
                    count = bitCount;
                }
                value = extendSign(static_cast<int>(bits >> (64 - size)), size);
                bits <<= size;
                count -= size;
            }
            // A run that carries k past position 63 is corrupt data.
            if (k > 63) {
                bitBuffer = bits;
                bitCount = count;
                fail(DecodeFailed);
            }
            // quant is in zig-zag order, matching k, while the block is in natural order.
            block[zigzagToNatural[k]] = static_cast<int16_t>(quant ? value * quant[k] : value);
            anyAc = true;
            ++k;
        }
        bitBuffer = bits;
        bitCount = count;
        return anyAc;
    }

    // ---- markers and headers -------------------------------------------------------------------

    void skipBytes(int count) {
        for (int i = 0; i < count; ++i) {
            nextByte();
        }
    }

    // Reads up to the next 0xFF, skips fill bytes of 0xFF and ignores FF 00. Table and
    // restart-interval segments are handled in the loop, unknown segments are skipped, and only
    // frame markers, SOI, EOI and SOS are returned.
    int nextMarker() {
        for (;;) {
            int b = nextByte();
            if (b != 0xFF) {
                continue;
            }
            do {
                b = nextByte();
            } while (b == 0xFF);
            if (b == 0) {
                continue;
            }
            // The marker has been read here, so the entropy reader's pushback flag is cleared.
            markerHit = false;
            if (b == markerTem || b == markerJpg || (b >= markerRst0 && b <= markerRst7)) {
                fail(UnexpectedMarker);
            }
            // SOFn markers are 0xC0..0xCF apart from DHT, JPG and DAC.
            if ((b >= 0xC0 && b <= 0xCF && b != markerDht && b != markerJpg && b != markerDac) ||
                b == markerSoi || b == markerEoi || b == markerSos) {
                return b;
            }
            switch (b) {
            case markerDht:
                readHuffmanTables();
                break;
            case markerDqt:
                readQuantTables();
                break;
            case markerDri:
                // The DRI segment length must be exactly 4: the two length bytes and the 16-bit
                // interval.
                if (read16() != 4) {
                    fail(RestartIntervalLengthInvalid);
                }
                restartInterval = read16();
                break;
            case markerDac:
                // fail never returns, so nothing falls through into the default case.
                fail(ArithmeticCodingUnsupported);
            default: {
                int length = read16();
                if (length < 2) {
                    fail(MarkerLengthInvalid);
                }
                skipBytes(length - 2);
                break;
            }
            }
        }
    }

    // Several tables may share one segment; each takes 17 bytes of header plus its symbols.
    void readHuffmanTables() {
        int length = read16();
        if (length < 2) {
            fail(HuffmanMarkerLengthInvalid);
        }
        int remaining = length - 2;
        while (remaining > 0) {
            if (remaining < 17) {
                fail(HuffmanMarkerLengthInvalid);
            }
            int classAndId = nextByte();
            // Slot = id + 4 * class: DC tables land in 0..3 and AC tables in 4..7. Byte 0x11 gives
            // 1 + 4 = 5; slots above 7 fail.
            int slot = (classAndId & 15) + 4 * (classAndId >> 4);
            if (slot >= 8) {
                fail(HuffmanTableIndexInvalid);
            }
            HuffmanTable& t = huffman[slot];
            int total = 0;
            t.counts[0] = 0;
            for (int i = 1; i <= 16; ++i) {
                t.counts[i] = static_cast<uint8_t>(nextByte());
                total += t.counts[i];
            }
            // The symbols array holds 256 entries, so a total above 255 fails.
            if (total > 255) {
                fail(HuffmanCountsTooLarge);
            }
            remaining -= 17;
            // The symbols must fit in what is left of the segment.
            if (total > remaining) {
                fail(HuffmanMarkerLengthInvalid);
            }
            // Cleared so no symbols from a table this slot held before remain.
            std::memset(t.symbols, 0, sizeof t.symbols);
            for (int i = 0; i < total; ++i) {
                t.symbols[i] = static_cast<uint8_t>(nextByte());
            }
            remaining -= total;
            buildHuffmanTable(t);
            t.defined = true;
        }
    }

    void readQuantTables() {
        int length = read16();
        if (length < 2) {
            fail(QuantMarkerLengthInvalid);
        }
        int remaining = length - 2;
        while (remaining > 0) {
            int precisionAndId = nextByte();
            --remaining;
            int id = precisionAndId & 15;
            // A nonzero precision nibble means 16-bit entries, 128 bytes per table instead of 64.
            bool wide = (precisionAndId >> 4) != 0;
            if (id >= 4) {
                fail(QuantTableIndexInvalid);
            }
            if ((wide ? 128 : 64) > remaining) {
                fail(QuantTableLengthInvalid);
            }
            QuantTable& q = quant[id];
            for (int k = 0; k < 64; ++k) {
                q.zigzag[k] = static_cast<uint16_t>(wide ? read16() : nextByte());
                // Same values reordered to natural position for the vector IDCTs.
                q.natural[zigzagToNatural[k]] = q.zigzag[k];
            }
            remaining -= wide ? 128 : 64;
            q.defined = true;
        }
    }

    // Accepts FF D8 as the first two bytes; otherwise looks through up to 511 more bytes for it.
    void findStartOfImage() {
        int previous = nextByte();
        int current = nextByte();
        if (previous == 0xFF && current == markerSoi) {
            return;
        }
        for (int i = 0; i < 511; ++i) {
            previous = current;
            current = nextByte();
            if (previous == 0xFF && current == markerSoi) {
                // A later SOI counts only when another marker follows; its 0xFF is pushed back for
                // nextMarker.
                int following = nextByte();
                if (following != 0xFF) {
                    fail(NotJpeg);
                }
                pushback[0] = 0xFF;
                pushbackCount = 1;
                return;
            }
        }
        fail(NotJpeg);
    }

    // All fields are read before any check. The length must be 8 + 3 per component, 17 for three.
    void readFrameHeader() {
        int length = read16();
        int precision = nextByte();
        int h = read16();
        int w = read16();
        int count = nextByte();
        if (precision != 8) {
            fail(PrecisionNot8Bit);
        }
        if (h == 0 || h > maxDimension) {
            fail(HeightInvalid);
        }
        if (w == 0 || w > maxDimension) {
            fail(WidthInvalid);
        }
        if (count > 4) {
            fail(TooManyComponents);
        }
        if (length != 8 + 3 * count) {
            fail(FrameHeaderLengthInvalid);
        }
        height = h;
        width = w;
        componentCount = count;
        for (int i = 0; i < count; ++i) {
            FrameComponent& c = components[i];
            c.id = nextByte();
            int factors = nextByte();
            // Sampling factors come as one byte: horizontal in the high nibble and vertical in the
            // low one.
            c.h = factors >> 4;
            c.v = factors & 15;
            c.quantIndex = nextByte();
        }
    }

    // The first marker returned after SOI must be a baseline, extended or progressive frame;
    // tables before it are stored on the way.
    void readHeaders() {
        fillInput();
        findStartOfImage();
        int marker = nextMarker();
        switch (marker) {
        case markerSof0:
        case markerSof1:
            break;
        case markerSof2:
            progressive = true;
            break;
        case markerSof9:
            fail(ArithmeticCodingUnsupported);
        default:
            fail(UnsupportedFrameType);
        }
        readFrameHeader();
    }

    // The length must be 6 + 2 per component, 10 for two. Component ids are matched against the
    // frame header.
    void readScanHeader() {
        int length = read16();
        int count = nextByte();
        if (count < 1 || count > 4 || length != 6 + 2 * count) {
            fail(ScanHeaderLengthInvalid);
        }
        for (int i = 0; i < count; ++i) {
            int id = nextByte();
            int tables = nextByte();
            int found = -1;
            for (int c = 0; c < componentCount; ++c) {
                if (components[c].id == id) {
                    found = c;
                    break;
                }
            }
            if (found < 0) {
                fail(ScanComponentUnknown);
            }
            scan[i].frameIndex = found;
            scan[i].dcSlot = tables >> 4;
            scan[i].acSlot = (tables & 15) + 4;
        }
        scanCount = count;
        spectralStart = nextByte();
        spectralEnd = nextByte();
        int approx = nextByte();
        approxHigh = approx >> 4;
        approxLow = approx & 15;
        // Sequential scans ignore the spectral and approximation fields and always cover the whole
        // block.
        if (!progressive) {
            spectralStart = 0;
            spectralEnd = 63;
            approxHigh = approxLow = 0;
        } else {
            // Progressive rules enforced here: a DC scan covers only position 0, and an AC scan
            // carries a single component.
            if (spectralStart > spectralEnd || spectralEnd > 63 ||
                (spectralStart == 0 && spectralEnd != 0) || (spectralStart > 0 && count > 1)) {
                fail(ProgressiveScanInvalid);
            }
            // Each refinement scan adds exactly one bit below the previous one.
            if (approxHigh != 0 && approxLow != approxHigh - 1) {
                fail(SuccessiveApproximationInvalid);
            }
        }
        for (int i = 0; i < count; ++i) {
            int q = components[scan[i].frameIndex].quantIndex;
            if (q >= 4 || !quant[q].defined) {
                fail(QuantTableUndefined);
            }
            // DC tables are needed only by scans that include position 0, AC tables only by scans
            // that reach past it.
            if (spectralStart == 0 && (scan[i].dcSlot > 3 || !huffman[scan[i].dcSlot].defined)) {
                fail(HuffmanTableUndefined);
            }
            if (spectralEnd > 0 && (scan[i].acSlot > 7 || !huffman[scan[i].acSlot].defined)) {
                fail(HuffmanTableUndefined);
            }
        }
        // Predictors of all components restart at 0 for each scan, including components the scan
        // does not carry.
        for (int c = 0; c < componentCount; ++c) {
            components[c].dcPredictor = 0;
        }
        restartsLeft = restartInterval;
        nextRestart = 0;
        endOfBandRun = 0;
        // Bits from an earlier segment must not leak into this scan.
        resetBits();
    }

    // Drops buffered bits, looks for 0xFF within the search limit, skips fill bytes, then requires
    // RST0..RST7 in cyclic order; predictors and the end-of-band run start over after it.
    void processRestart() {
        resetBits();
        int b;
        int searched = 0;
        do {
            b = nextByte();
            if (++searched > restartSearchLimit) {
                fail(RestartMarkerInvalid);
            }
        } while (b != 0xFF);
        do {
            b = nextByte();
        } while (b == 0xFF);
        if (b != markerRst0 + nextRestart) {
            fail(RestartMarkerInvalid);
        }
        nextRestart = (nextRestart + 1) & 7;
        for (int c = 0; c < componentCount; ++c) {
            components[c].dcPredictor = 0;
        }
        endOfBandRun = 0;
        restartsLeft = restartInterval;
    }

    // Called before each MCU, or before each block in a single-component buffered scan. With an
    // interval of 2, units 0 and 1 count down to 0, and before unit 2 the restart marker is read
    // and the count reset.
    void countRestart() {
        if (restartInterval == 0) {
            return;
        }
        if (restartsLeft == 0) {
            processRestart();
        }
        --restartsLeft;
    }

    // ---- frame setup ---------------------------------------------------------------------------

    void setupFrame() {
        // Only one or three components are accepted, and with three both chroma components must be
        // sampled 1x1.
        if (componentCount != 1 && componentCount != 3) {
            fail(UnsupportedComponentCount);
        }
        if (componentCount == 1) {
            layout = 0;
            components[0].hs = components[0].vs = 1;
        } else {
            const FrameComponent& y = components[0];
            if (components[1].h != 1 || components[1].v != 1 || components[2].h != 1 ||
                components[2].v != 1) {
                fail(UnsupportedSampling);
            }
            if (y.h == 1 && y.v == 1) {
                layout = 1;
            } else if (y.h == 2 && y.v == 1) {
                layout = 2;
            } else if (y.h == 1 && y.v == 2) {
                layout = 3;
            } else if (y.h == 2 && y.v == 2) {
                layout = 4;
            } else {
                fail(UnsupportedSampling);
            }
            for (int c = 0; c < 3; ++c) {
                components[c].hs = components[c].h;
                components[c].vs = components[c].v;
            }
        }
        maxH = components[0].hs;
        maxV = components[0].vs;
        bytesPerPixel = layout == 0 ? 1 : 4;
        mcuWidth = 8 * maxH;
        mcuHeight = 8 * maxV;
        blocksPerMcu = 0;
        for (int c = 0; c < componentCount; ++c) {
            blocksPerMcu += components[c].hs * components[c].vs;
        }
        // Rounded up: width 100 with 16-pixel MCUs gives 7 MCUs.
        mcusPerRow = (width + mcuWidth - 1) / mcuWidth;
        mcuRows = (height + mcuHeight - 1) / mcuHeight;
        if (mcusPerRow * blocksPerMcu > maxBlocksPerMcuRow) {
            fail(BlockLimitExceeded);
        }
        // Width rounded up to 16 because convertRow writes 16 pixels per step, plus 8 bytes. Width
        // 100 with 4 bytes per pixel gives 112 * 4 + 8 = 456.
        size_t rowBytes = static_cast<size_t>((width + 15) & ~15) * bytesPerPixel + 8;
        rowBuffers[0] = static_cast<uint8_t*>(allocate(rowBytes));
        rowBuffers[1] = static_cast<uint8_t*>(allocate(rowBytes));
        // Room for 16 blocks of 64 coefficients, above the 6 blocks of the largest layout.
        mcuCoefficients = static_cast<int16_t*>(allocate(sizeof(int16_t) * 64 * 16));
        if (layout != 0) {
            // One term per chroma sample of an MCU row (8 per MCU with chroma at 1x1), plus 16 for
            // the vector reads past the end.
            size_t terms = static_cast<size_t>(mcusPerRow) * 8 + 16;
            for (int c = 0; c < 3; ++c) {
                chromaTerms[c] = static_cast<int16_t*>(allocate(terms * sizeof(int16_t)));
            }
        }
        for (int c = 0; c < componentCount; ++c) {
            FrameComponent& comp = components[c];
            // A plane holds one MCU row of a component: vs * 8 lines, each planeStride bytes wide.
            comp.planeStride = mcusPerRow * comp.hs * 8;
            comp.plane = static_cast<uint8_t*>(
                allocate(static_cast<size_t>(comp.planeStride) * comp.vs * 8));
            comp.bufferBlocksWide = mcusPerRow * comp.hs;
            comp.bufferBlocksHigh = mcuRows * comp.vs;
        }
        rowsLeft = height;
        linesLeftInMcuRow = 0;
        mcuRowsDone = 0;
        // A null idct selects the integer transform, and coefficients are then dequantised before
        // it runs.
        idct = simdEnabled ? simdIdct() : nullptr;
    }

    // Zero-filled coefficient buffers for the whole image. buffered makes rows come from
    // transformBufferedMcuRow instead of the entropy stream.
    void allocateCoefficientBuffers() {
        for (int c = 0; c < componentCount; ++c) {
            FrameComponent& comp = components[c];
            size_t blocks = static_cast<size_t>(comp.bufferBlocksWide) * comp.bufferBlocksHigh;
            comp.coefficients = static_cast<int16_t*>(allocate(blocks * 64 * sizeof(int16_t)));
        }
        buffered = true;
    }

    // ---- whole-image (progressive or multi-scan) decoding --------------------------------------

    void decodeBufferedBlock(int16_t* block, const ScanComponent& sc) {
        FrameComponent& comp = components[sc.frameIndex];
        // Multi-scan sequential data is stored undequantised; transformBufferedMcuRow applies
        // quantisation later.
        if (!progressive) {
            decodeBlock(block, huffman[sc.dcSlot], huffman[sc.acSlot], comp.dcPredictor, nullptr);
        } else if (spectralStart == 0) {
            if (approxHigh == 0) {
                // First DC scan: the value is stored shifted up by approxLow, so approxLow 1 and
                // predictor 5 store 10.
                comp.dcPredictor =
                    static_cast<int16_t>(comp.dcPredictor + decodeDcDifference(huffman[sc.dcSlot]));
                block[0] = static_cast<int16_t>(comp.dcPredictor * (1 << approxLow));
            } else if (getBits(1)) {
                block[0] = static_cast<int16_t>(block[0] | (1 << approxLow));
            }
        } else if (approxHigh == 0) {
            decodeAcFirst(block, huffman[sc.acSlot]);
        } else {
            decodeAcRefine(block, huffman[sc.acSlot]);
        }
    }

    void decodeAcFirst(int16_t* block, const HuffmanTable& ac) {
        // Blocks inside an end-of-band run carry nothing in this scan.
        if (endOfBandRun > 0) {
            --endOfBandRun;
            return;
        }
        for (int k = spectralStart; k <= spectralEnd; ++k) {
            int rs = decodeHuffman(ac);
            int run = rs >> 4, size = rs & 15;
            if (size) {
                k += run;
                if (k > 63) {
                    fail(DecodeFailed);
                }
                int value = extendSign(getBits(size), size);
                block[zigzagToNatural[k]] = static_cast<int16_t>(value * (1 << approxLow));
            } else if (run < 15) {
                // The run counts this block too, hence the -1: run 2 with extra bits 3 gives 4 + 3
                // - 1 = 6 blocks still to skip.
                endOfBandRun = (1 << run) + getBits(run) - 1;
                break;
            } else {
                // Run 15 with size 0 skips sixteen positions: these 15 plus the loop's increment.
                k += 15;
            }
        }
    }

    // Adds the refinement bit away from zero, and only when that bit is not already set.
    void refineNonZero(int16_t* coefficient, int plus, int minus) {
        if (getBits(1) && (*coefficient & plus) == 0) {
            *coefficient = static_cast<int16_t>(*coefficient + (*coefficient >= 0 ? plus : minus));
        }
    }

    // Walks the band: each nonzero coefficient takes a correction bit, and zeros count down the
    // run. A new coefficient of plus or minus 1 << approxLow goes at the first zero after the run.
    void decodeAcRefine(int16_t* block, const HuffmanTable& ac) {
        int plus = 1 << approxLow;
        int minus = -plus;
        int k = spectralStart;
        if (endOfBandRun == 0) {
            for (; k <= spectralEnd; ++k) {
                int rs = decodeHuffman(ac);
                int run = rs >> 4, size = rs & 15;
                int value = 0;
                if (size) {
                    value = getBits(1) ? plus : minus;
                } else if (run != 15) {
                    // Unlike decodeAcFirst there is no -1 here: the loop below refines the rest of
                    // this block and also decrements the run.
                    endOfBandRun = (1 << run) + getBits(run);
                    break;
                }
                while (k <= spectralEnd) {
                    int16_t* coefficient = block + zigzagToNatural[k];
                    if (*coefficient != 0) {
                        refineNonZero(coefficient, plus, minus);
                    } else if (--run < 0) {
                        break;
                    }
                    ++k;
                }
                if (value) {
                    if (k > 63) {
                        fail(DecodeFailed);
                    }
                    block[zigzagToNatural[k]] = static_cast<int16_t>(value);
                }
            }
        }
        // Inside an end-of-band run, only the existing nonzero coefficients of the rest of the
        // band are refined.
        if (endOfBandRun > 0) {
            for (; k <= spectralEnd; ++k) {
                int16_t* coefficient = block + zigzagToNatural[k];
                if (*coefficient != 0) {
                    refineNonZero(coefficient, plus, minus);
                }
            }
            --endOfBandRun;
        }
    }

    // Any block outside the component's buffer fails with BlockLimitExceeded.
    int16_t* bufferedBlock(const FrameComponent& comp, int blockX, int blockY) {
        if (blockX >= comp.bufferBlocksWide || blockY >= comp.bufferBlocksHigh) {
            fail(BlockLimitExceeded);
        }
        size_t index = static_cast<size_t>(blockY) * comp.bufferBlocksWide + blockX;
        return comp.coefficients + index * 64;
    }

    void decodeBufferedScan() {
        // A single-component scan is not interleaved: it covers only the blocks inside the
        // component's own sample area. Y of a 100-pixel-wide 2x1 image has 13 blocks per row, one
        // fewer than its buffer is wide.
        if (scanCount == 1) {
            const ScanComponent& sc = scan[0];
            const FrameComponent& comp = components[sc.frameIndex];
            int samplesWide = (width * comp.hs + maxH - 1) / maxH;
            int samplesHigh = (height * comp.vs + maxV - 1) / maxV;
            int blocksWide = (samplesWide + 7) / 8;
            int blocksHigh = (samplesHigh + 7) / 8;
            if (blocksWide > comp.bufferBlocksWide || blocksHigh > comp.bufferBlocksHigh) {
                fail(BlockLimitExceeded);
            }
            for (int by = 0; by < blocksHigh; ++by) {
                for (int bx = 0; bx < blocksWide; ++bx) {
                    // In such a scan, the restart interval counts single blocks.
                    countRestart();
                    decodeBufferedBlock(bufferedBlock(comp, bx, by), sc);
                }
            }
            return;
        }
        // Interleaved scans go MCU by MCU, with each component's hs x vs blocks in turn.
        for (int my = 0; my < mcuRows; ++my) {
            for (int mx = 0; mx < mcusPerRow; ++mx) {
                countRestart();
                for (int s = 0; s < scanCount; ++s) {
                    const FrameComponent& comp = components[scan[s].frameIndex];
                    for (int by = 0; by < comp.vs; ++by) {
                        for (int bx = 0; bx < comp.hs; ++bx) {
                            decodeBufferedBlock(
                                bufferedBlock(comp, mx * comp.hs + bx, my * comp.vs + by), scan[s]);
                        }
                    }
                }
            }
        }
    }

    // Reads scans until EOI. Past the end of a cut-off file nextByte makes up EOI, which ends the
    // loop.
    void decodeRemainingScans() {
        for (;;) {
            int marker = nextMarker();
            if (marker == markerEoi) {
                return;
            }
            if (marker != markerSos) {
                fail(UnexpectedMarker);
            }
            readScanHeader();
            decodeBufferedScan();
        }
    }

    // True when one scan carries every component once, so rows can be produced as it is read.
    bool scanCoversFrame() const {
        // A single scan covering the frame must list every component exactly once.
        if (scanCount != componentCount) {
            return false;
        }
        bool seen[4] = {};
        for (int s = 0; s < scanCount; ++s) {
            if (seen[scan[s].frameIndex]) {
                return false;
            }
            seen[scan[s].frameIndex] = true;
        }
        return true;
    }

    // Progressive images, and sequential ones whose first scan misses components, are decoded
    // whole here. A first scan that covers the frame is left in the stream for
    // decodeStreamedMcuRow to read row by row.
    void start() {
        setupFrame();
        if (progressive) {
            allocateCoefficientBuffers();
            decodeRemainingScans();
            return;
        }
        if (nextMarker() != markerSos) {
            fail(UnexpectedMarker);
        }
        readScanHeader();
        if (!scanCoversFrame()) {
            allocateCoefficientBuffers();
            decodeBufferedScan();
            decodeRemainingScans();
        }
    }

    // ---- rows ----------------------------------------------------------------------------------

    void transformBlock(int16_t* block, bool anyAc, const FrameComponent& comp, uint8_t* out) {
        const QuantTable& q = quant[comp.quantIndex & 3];
        int stride = comp.planeStride;
        if (!anyAc) {
            // Only the DC term: the transform reduces to one rounded value for the whole block.
            int64_t dc = idct ? int64_t(block[0]) * q.natural[0] : block[0];
            // Divides by 8, adds the 128 level shift and rounds: dc 80 gives 80 / 8 + 128 = 138.
            int64_t sample = (dc * 32768 + (int64_t(128) << 18) + (1 << 17)) >> 18;
            int value = sample < 0 ? 0 : (sample > 255 ? 255 : static_cast<int>(sample));
            for (int y = 0; y < 8; ++y) {
                std::memset(out + y * stride, value, 8);
            }
        } else if (idct) {
            idct(block, q.natural, out, stride);
        } else {
            jpegIdctInteger(block, out, stride);
        }
    }

    // A block without AC terms only has its DC entry to clear.
    static void clearBlock(int16_t* block, bool anyAc) {
        // decodeBlock writes only the positions it decodes, and without AC terms only block[0] can
        // be nonzero.
        if (!anyAc) {
            block[0] = 0;
            return;
        }
        // Zeroes eight coefficients (16 bytes) per step.
        for (int i = 0; i < 64; i += 8) {
            uint64_t zero[2] = {0, 0};
            std::memcpy(block + i, zero, 16);
        }
    }

    void decodeStreamedMcuRow() {
        // One scratch block is reused for every block: decoded, transformed into the plane and
        // cleared for the next.
        int16_t* blocks = mcuCoefficients;
        for (int mx = 0; mx < mcusPerRow; ++mx) {
            countRestart();
            for (int s = 0; s < scanCount; ++s) {
                FrameComponent& comp = components[scan[s].frameIndex];
                const QuantTable& q = quant[comp.quantIndex & 3];
                // Dequantised while decoding only for the integer IDCT; the vector ones take
                // q.natural themselves.
                const uint16_t* dequant = idct ? nullptr : q.zigzag;
                for (int by = 0; by < comp.vs; ++by) {
                    for (int bx = 0; bx < comp.hs; ++bx) {
                        bool anyAc =
                            decodeBlock(blocks, huffman[scan[s].dcSlot], huffman[scan[s].acSlot],
                                        comp.dcPredictor, dequant);
                        // Block (bx, by) of MCU mx lands at column (mx * hs + bx) * 8 and line by
                        // * 8 of the component's plane.
                        uint8_t* out =
                            comp.plane + by * 8 * comp.planeStride + (mx * comp.hs + bx) * 8;
                        transformBlock(blocks, anyAc, comp, out);
                        clearBlock(blocks, anyAc);
                    }
                }
            }
        }
    }

    void transformBufferedMcuRow() {
        // Coefficients are copied into an aligned local block, so dequantising for the integer
        // path leaves the stored values unchanged.
        alignas(32) int16_t block[64];
        for (int c = 0; c < componentCount; ++c) {
            FrameComponent& comp = components[c];
            const QuantTable& q = quant[comp.quantIndex & 3];
            for (int by = 0; by < comp.vs; ++by) {
                for (int bx = 0; bx < comp.bufferBlocksWide; ++bx) {
                    const int16_t* source = bufferedBlock(comp, bx, mcuRowsDone * comp.vs + by);
                    int acBits = 0;
                    for (int i = 0; i < 64; ++i) {
                        block[i] = source[i];
                        // ORs together all AC coefficients; zero means the block has only its DC
                        // term.
                        acBits |= i ? source[i] : 0;
                    }
                    if (!idct) {
                        for (int k = 0; k < 64; ++k) {
                            int pos = zigzagToNatural[k];
                            block[pos] = static_cast<int16_t>(block[pos] * q.zigzag[k]);
                        }
                    }
                    transformBlock(block, acBits != 0, comp,
                                   comp.plane + by * 8 * comp.planeStride + bx * 8);
                }
            }
        }
    }

    void produceMcuRow() {
        if (buffered) {
            transformBufferedMcuRow();
        } else {
            decodeStreamedMcuRow();
        }
        ++mcuRowsDone;
        // After the last streamed MCU row, the marker that follows the entropy data is read.
        if (!buffered && mcuRowsDone == mcuRows) {
            nextMarker(); // consumes the marker after the image (normally EOI)
        }
        linesLeftInMcuRow = mcuHeight;
        // The planes now hold new samples, so any chroma terms computed before are out of date.
        chromaTermsLine = -1;
    }

    // line is the sample row within the current MCU row. Grayscale rows are handed out straight
    // from the Y plane.
    const uint8_t* convertLine(int line) {
        const FrameComponent& y = components[0];
        const uint8_t* yRow = y.plane + line * y.planeStride;
        if (layout == 0) {
            return yRow;
        }
        int chromaLine = line / maxV;
        if (chromaLine != chromaTermsLine) {
            // With vertical subsampling two output rows share one set of terms.
            computeChromaTerms(components[1].plane + chromaLine * components[1].planeStride,
                               components[2].plane + chromaLine * components[2].planeStride,
                               (width + maxH - 1) / maxH, chromaTerms[0], chromaTerms[1],
                               chromaTerms[2]);
            chromaTermsLine = chromaLine;
        }
        uint8_t* out = rowBuffers[nextRowBuffer];
        nextRowBuffer ^= 1;
        if (maxH == 2) {
            convertRow<2>(yRow, chromaTerms[0], chromaTerms[1], chromaTerms[2], out, width);
        } else {
            convertRow<1>(yRow, chromaTerms[0], chromaTerms[1], chromaTerms[2], out, width);
        }
        return out;
    }

    int rowStep(const uint8_t*& rowPointer, int& rowBytes) {
        if (linesLeftInMcuRow == 0) {
            produceMcuRow();
        }
        rowPointer = convertLine(mcuHeight - linesLeftInMcuRow);
        rowBytes = width * bytesPerPixel;
        --linesLeftInMcuRow;
        --rowsLeft;
        return 0;
    }
};

// Headers are read up front, so width, height and errorCode can be queried before begin. The
// source is told about the start first; a failure ends in die, which also tells it about the end.
JpegDecoder::JpegDecoder(ByteSource& source, bool useSimd) : state(new JpegDecoderState) {
    JpegDecoderState& s = *state;
    s.source = &source;
    s.simdRequested = useSimd;
    s.simdEnabled = useSimd;
    source.onDecoderStart();
    try {
        s.readHeaders();
    } catch (const JpegFailure& failure) {
        s.die(failure.code);
    } catch (const std::bad_alloc&) {
        s.die(OutOfMemory);
    }
}

// Only the allocations and the state are released here.
JpegDecoder::~JpegDecoder() {
    state->freeAll();
    delete state;
}

// Returns -1 after any failure and 0 when already started. Otherwise start runs, and for
// progressive or multi-scan images that reads all the entropy data before returning.
int JpegDecoder::begin() {
    JpegDecoderState& s = *state;
    if (s.dead || s.errorCode) {
        return -1;
    }
    if (s.ready) {
        return 0;
    }
    try {
        s.start();
    } catch (const JpegFailure& failure) {
        s.die(failure.code);
        return -1;
    } catch (const std::bad_alloc&) {
        s.die(OutOfMemory);
        return -1;
    }
    s.ready = true;
    return 0;
}

// -1 when not started or after a failure, 1 once every row has been handed out, 0 with rowPointer
// and rowBytes set. A failure inside a row returns DecodeFailed, and errorCode() keeps the actual
// code.
int JpegDecoder::decodeRow(const uint8_t*& rowPointer, int& rowBytes) {
    JpegDecoderState& s = *state;
    if (s.dead || s.errorCode || !s.ready) {
        return -1;
    }
    if (s.rowsLeft == 0) {
        return 1;
    }
    try {
        return s.rowStep(rowPointer, rowBytes);
    } catch (const JpegFailure& failure) {
        s.die(failure.code);
    } catch (const std::bad_alloc&) {
        s.die(OutOfMemory);
    }
    return DecodeFailed;
}

int JpegDecoder::width() const {
    return state->width;
}
int JpegDecoder::height() const {
    return state->height;
}
int JpegDecoder::errorCode() const {
    return state->errorCode;
}
bool JpegDecoder::progressive() const {
    return state->progressive;
}
int JpegDecoder::bytesPerPixel() const {
    // Matches setupFrame for the one- and three-component frames it accepts.
    return state->componentCount == 1 ? 1 : 4;
}
bool JpegDecoder::inputRanOut() const {
    // True once a read needed bytes past the end of the input, so later rows came from made-up
    // end-of-image markers.
    return state->ranOut;
}
uint64_t JpegDecoder::inputBytes() const {
    return state->bytesDelivered;
}

void setJpegSimdLevel(JpegSimdLevel level) {
    forcedSimdLevel = level;
}

JpegSimdLevel activeJpegSimdLevel() {
    // A forced level takes precedence; detection runs only once and is then cached.
    if (forcedSimdLevel != JpegSimdLevel::Auto) {
        return forcedSimdLevel;
    }
    static const JpegSimdLevel detected = detectSimdLevel();
    return detected;
}

const char* jpegSimdLevelName(JpegSimdLevel level) {
    switch (level) {
    case JpegSimdLevel::Auto:
        return "auto";
    case JpegSimdLevel::Portable:
        return "portable";
    case JpegSimdLevel::Sse2:
        return "sse2";
    case JpegSimdLevel::Avx2:
        return "avx2";
    }
    return "unknown";
}

const char* jpegErrorName(int code) {
    switch (code) {
// Each case returns the enumerator's own name as text; codes without a case give "Unknown".
#define TV_JPEG_ERROR_NAME(name)                                                                   \
    case name:                                                                                     \
        return #name;
        TV_JPEG_ERROR_NAME(HuffmanCountsTooLarge)
        TV_JPEG_ERROR_NAME(HuffmanTableIndexInvalid)
        TV_JPEG_ERROR_NAME(HuffmanMarkerLengthInvalid)
        TV_JPEG_ERROR_NAME(QuantMarkerLengthInvalid)
        TV_JPEG_ERROR_NAME(QuantTableIndexInvalid)
        TV_JPEG_ERROR_NAME(PrecisionNot8Bit)
        TV_JPEG_ERROR_NAME(HeightInvalid)
        TV_JPEG_ERROR_NAME(WidthInvalid)
        TV_JPEG_ERROR_NAME(TooManyComponents)
        TV_JPEG_ERROR_NAME(FrameHeaderLengthInvalid)
        TV_JPEG_ERROR_NAME(MarkerLengthInvalid)
        TV_JPEG_ERROR_NAME(RestartIntervalLengthInvalid)
        TV_JPEG_ERROR_NAME(ScanHeaderLengthInvalid)
        TV_JPEG_ERROR_NAME(ScanComponentUnknown)
        TV_JPEG_ERROR_NAME(ArithmeticCodingUnsupported)
        TV_JPEG_ERROR_NAME(UnexpectedMarker)
        TV_JPEG_ERROR_NAME(NotJpeg)
        TV_JPEG_ERROR_NAME(UnsupportedFrameType)
        TV_JPEG_ERROR_NAME(QuantTableLengthInvalid)
        TV_JPEG_ERROR_NAME(TooManyAllocations)
        TV_JPEG_ERROR_NAME(QuantTableUndefined)
        TV_JPEG_ERROR_NAME(HuffmanTableUndefined)
        TV_JPEG_ERROR_NAME(UnsupportedComponentCount)
        TV_JPEG_ERROR_NAME(UnsupportedSampling)
        TV_JPEG_ERROR_NAME(DecodeFailed)
        TV_JPEG_ERROR_NAME(RestartMarkerInvalid)
        TV_JPEG_ERROR_NAME(BlockLimitExceeded)
        TV_JPEG_ERROR_NAME(ProgressiveScanInvalid)
        TV_JPEG_ERROR_NAME(SuccessiveApproximationInvalid)
        TV_JPEG_ERROR_NAME(StreamReadFailed)
        TV_JPEG_ERROR_NAME(OutOfMemory)
#undef TV_JPEG_ERROR_NAME
    }
    return "Unknown";
}
