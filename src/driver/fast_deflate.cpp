#include "driver/fast_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace {

constexpr int kLiteralCodes = 286; // literals, end of block, lengths
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeLength = 15;
constexpr int kMinRun = 4;
constexpr int kMaxRun = 258;
// A token is a literal byte (< 256) or a run: 0x10000 | distance << 9 | length.
constexpr uint32_t kRunFlag = 0x10000;

// Length symbol (257..285) and extra bits for every run length 3..258.
struct LengthCode {
    uint16_t symbol;
    uint8_t extraBits;
    uint16_t extraValue;
};

const std::array<LengthCode, 259>& lengthCodes() {
    static const std::array<LengthCode, 259> table = [] {
        static const int base[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                     15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                     67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        std::array<LengthCode, 259> t{};
        for (int code = 0; code < 29; ++code) {
            const int last = code == 28 ? 258 : base[code] + (1 << extra[code]) - 1;
            for (int length = base[code]; length <= last && length <= 258; ++length) {
                if (code == 27 && length == 258) {
                    continue; // 258 has its own code
                }
                t[size_t(length)] = {uint16_t(257 + code), uint8_t(extra[code]),
                                     uint16_t(length - base[code])};
            }
        }
        return t;
    }();
    return table;
}

// Distances used: 1 (code 0) and 3 (code 2), neither with extra bits.
int distanceCode(uint32_t distance) {
    return distance == 1 ? 0 : 2;
}

// LSB-first bit output into a buffer sized for the worst case beforehand (plus 8 bytes of slack:
// every put stores a whole word and keeps the bytes it completed).
class BitWriter {
public:
    explicit BitWriter(uint8_t* out) : start_(out), out_(out) {}
    void put(uint32_t bits, int count) {
        buffer_ |= uint64_t(bits) << filled_;
        filled_ += count;
        std::memcpy(out_, &buffer_, sizeof buffer_); // little-endian: the oldest bits first
        out_ += filled_ >> 3;
        buffer_ >>= filled_ & ~7;
        filled_ &= 7;
    }
    // Writes the last partial byte; returns the bytes written in all.
    size_t finish() {
        if (filled_ > 0) {
            *out_++ = uint8_t(buffer_);
        }
        buffer_ = 0;
        filled_ = 0;
        return size_t(out_ - start_);
    }

private:
    uint8_t* start_;
    uint8_t* out_;
    uint64_t buffer_ = 0;
    int filled_ = 0;
};

uint32_t reverseBits(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) {
        reversed = (reversed << 1) | ((code >> i) & 1u);
    }
    return reversed;
}

// Huffman code lengths (at most kMaxCodeLength) for the frequencies; a complete code whenever two
// or more symbols occur.
void buildCodeLengths(const std::vector<uint32_t>& frequency, std::vector<uint8_t>& lengths) {
    const int n = int(frequency.size());
    lengths.assign(size_t(n), 0);
    std::vector<int> symbols;
    for (int s = 0; s < n; ++s) {
        if (frequency[size_t(s)] > 0) {
            symbols.push_back(s);
        }
    }
    if (symbols.size() == 1) {
        lengths[size_t(symbols[0])] = 1;
        return;
    }
    // Rarest first; ties by symbol, so equal input gives equal output.
    std::sort(symbols.begin(), symbols.end(), [&](int a, int b) {
        return frequency[size_t(a)] != frequency[size_t(b)]
                   ? frequency[size_t(a)] < frequency[size_t(b)]
                   : a < b;
    });
    // Two-queue Huffman over the sorted leaves; nodes record their parent to read depths.
    const int leaves = int(symbols.size());
    std::vector<uint64_t> weight(size_t(2 * leaves));
    std::vector<int> parent(size_t(2 * leaves), -1);
    for (int i = 0; i < leaves; ++i) {
        weight[size_t(i)] = frequency[size_t(symbols[size_t(i)])];
    }
    int nextLeaf = 0;
    int nextNode = leaves;
    int made = leaves;
    auto takeSmallest = [&]() {
        if (nextLeaf < leaves &&
            (nextNode >= made || weight[size_t(nextLeaf)] <= weight[size_t(nextNode)])) {
            return nextLeaf++;
        }
        return nextNode++;
    };
    while (made < 2 * leaves - 1) {
        const int a = takeSmallest();
        const int b = takeSmallest();
        weight[size_t(made)] = weight[size_t(a)] + weight[size_t(b)];
        parent[size_t(a)] = made;
        parent[size_t(b)] = made;
        ++made;
    }
    std::vector<int> depth(size_t(made), 0);
    for (int node = made - 2; node >= 0; --node) {
        depth[size_t(node)] = depth[size_t(parent[size_t(node)])] + 1;
    }
    // Count leaves per length, fold lengths past the limit back in and restore Kraft's equality.
    std::array<int, 64> count{};
    for (int i = 0; i < leaves; ++i) {
        count[size_t(std::min(depth[size_t(i)], 63))]++;
    }
    for (int l = kMaxCodeLength + 1; l < 64; ++l) {
        count[kMaxCodeLength] += count[size_t(l)];
        count[size_t(l)] = 0;
    }
    uint64_t kraft = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
        kraft += uint64_t(count[size_t(l)]) << (kMaxCodeLength - l);
    }
    while (kraft > (uint64_t(1) << kMaxCodeLength)) {
        count[kMaxCodeLength]--;
        for (int l = kMaxCodeLength - 1; l > 0; --l) {
            if (count[size_t(l)] > 0) {
                count[size_t(l)]--;
                count[size_t(l + 1)] += 2;
                break;
            }
        }
        kraft--;
    }
    // Longest codes to the rarest symbols.
    int at = 0;
    for (int l = kMaxCodeLength; l >= 1; --l) {
        for (int k = 0; k < count[size_t(l)]; ++k) {
            lengths[size_t(symbols[size_t(at++)])] = uint8_t(l);
        }
    }
}

// Canonical codes, bit-reversed for the LSB-first writer.
void canonicalCodes(const std::vector<uint8_t>& lengths, std::vector<uint32_t>& codes) {
    std::array<uint32_t, kMaxCodeLength + 2> countOf{};
    for (uint8_t l : lengths) {
        countOf[l]++;
    }
    countOf[0] = 0;
    std::array<uint32_t, kMaxCodeLength + 2> next{};
    uint32_t code = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
        code = (code + countOf[size_t(l - 1)]) << 1;
        next[size_t(l)] = code;
    }
    codes.assign(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] > 0) {
            codes[s] = reverseBits(next[lengths[s]]++, lengths[s]);
        }
    }
}

// Length of the run at `at` that repeats the bytes `distance` back, or 0 when it is shorter than
// kMinRun.
inline size_t runLength(const uint8_t* data, size_t size, size_t at, size_t distance) {
    // Most places in a frame start no run worth coding: settle those with one 4-byte comparison
    // rather than a byte loop of unpredictable length.
    if (at < distance || size - at < size_t(kMinRun)) {
        return 0;
    }
    uint32_t here = 0;
    uint32_t back = 0;
    std::memcpy(&here, data + at, sizeof here);
    std::memcpy(&back, data + at - distance, sizeof back);
    if (here != back) {
        return 0;
    }
    const size_t limit = std::min(size - at, size_t(kMaxRun));
    size_t n = size_t(kMinRun);
    while (n < limit && data[at + n] == data[at + n - distance]) {
        ++n;
    }
    return n;
}

// Splits data into literals and runs; `tokens` must have room for `size` entries. Returns the
// number of tokens.
size_t tokenize(const uint8_t* data, size_t size, uint32_t* tokens, uint32_t* literalFrequency) {
    const auto& lengths = lengthCodes();
    // Four partial counts: neighbouring equal bytes would otherwise wait on each other's update.
    uint32_t partial[4][256] = {};
    size_t count = 0;
    size_t at = 0;
    while (at < size) {
        const size_t byteRun = runLength(data, size, at, 1);
        const size_t pixelRun = byteRun >= kMaxRun ? 0 : runLength(data, size, at, 3);
        const size_t run = std::max(byteRun, pixelRun);
        if (run >= size_t(kMinRun)) {
            const uint32_t distance = byteRun >= pixelRun ? 1 : 3;
            tokens[count++] = kRunFlag | distance << 9 | uint32_t(run);
            literalFrequency[lengths[run].symbol]++;
            at += run;
        } else {
            tokens[count++] = data[at];
            partial[at & 3][data[at]]++;
            ++at;
        }
    }
    for (int b = 0; b < 256; ++b) {
        literalFrequency[b] += partial[0][b] + partial[1][b] + partial[2][b] + partial[3][b];
    }
    return count;
}

// Dynamic block header. The code-length alphabet uses only the sixteen plain lengths, each with a
// 4-bit code, which keeps the header simple at a cost of a few dozen bytes.
void writeHeader(BitWriter& bits, const std::vector<uint8_t>& literalLengths,
                 const std::vector<uint8_t>& distanceLengths) {
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    bits.put(1, 1); // final block
    bits.put(2, 2); // dynamic Huffman codes
    bits.put(kLiteralCodes - 257, 5);
    bits.put(uint32_t(distanceLengths.size()) - 1, 5);
    bits.put(19 - 4, 4);
    for (int i = 0; i < 19; ++i) {
        bits.put(order[i] < 16 ? 4 : 0, 3);
    }
    // Code-length symbol s has the canonical 4-bit code s.
    for (uint8_t l : literalLengths) {
        bits.put(reverseBits(l, 4), 4);
    }
    for (uint8_t l : distanceLengths) {
        bits.put(reverseBits(l, 4), 4);
    }
}

} // namespace

void fastZlibCompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    thread_local std::vector<uint32_t> tokenBuffer;
    if (tokenBuffer.size() < size) {
        tokenBuffer.resize(size);
    }
    const uint32_t* tokens = tokenBuffer.data();
    std::vector<uint32_t> literalFrequency(kLiteralCodes, 0);
    const size_t tokenCount = tokenize(data, size, tokenBuffer.data(), literalFrequency.data());
    literalFrequency[kEndOfBlock] = 1;
    if (std::count_if(literalFrequency.begin(), literalFrequency.end(),
                      [](uint32_t f) { return f > 0; }) < 2) {
        literalFrequency[0]++; // two symbols at least, so that the code is complete
    }
    std::vector<uint8_t> literalLengths;
    buildCodeLengths(literalFrequency, literalLengths);
    // Distances 1 and 3 (codes 0 and 2) always get one bit each: a complete code, used or not.
    const std::vector<uint8_t> distanceLengths = {1, 0, 1};
    std::vector<uint32_t> literalCodes;
    std::vector<uint32_t> distanceCodes;
    canonicalCodes(literalLengths, literalCodes);
    canonicalCodes(distanceLengths, distanceCodes);

    // At most 15 bits per byte plus the header, the zlib header and the checksum.
    out.resize(2 + size * 2 + 512 + 8 + 4);
    out[0] = 0x78; // deflate, 32 KiB window
    out[1] = 0x01; // fastest compression; header check bits make 0x7801 a multiple of 31
    BitWriter bits(out.data() + 2);
    writeHeader(bits, literalLengths, distanceLengths);
    const auto& lengths = lengthCodes();
    for (size_t i = 0; i < tokenCount; ++i) {
        const uint32_t token = tokens[i];
        if (token < kRunFlag) {
            bits.put(literalCodes[token], literalLengths[token]);
            continue;
        }
        const uint32_t run = token & 0x1FF;
        const LengthCode& code = lengths[run];
        bits.put(literalCodes[code.symbol], literalLengths[code.symbol]);
        if (code.extraBits > 0) {
            bits.put(code.extraValue, code.extraBits);
        }
        const int distance = distanceCode((token >> 9) & 0x7F);
        bits.put(distanceCodes[size_t(distance)], distanceLengths[size_t(distance)]);
    }
    bits.put(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
    out.resize(2 + bits.finish());
    const uLong adler = adler32(adler32(0L, Z_NULL, 0), data, uInt(size));
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(adler >> shift));
    }
}
