// Input rules and failures of the decoder: junk before SOI, rejected formats and limits, header
// faults, restart errors, truncation, skipped segments and the call protocol.
#include "support/jpeg_decode_all.h"
#include "support/jpeg_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes encodeSmall(int width, int height, int channels, jpegref::EncodeOptions o = {}) {
    return jpegref::encode(jpegref::makePhotoImage(width, height, channels), o);
}

// Offset of the FF byte of the n-th header segment with the given marker code, or npos. Walks
// segment by segment up to the first SOS, so entropy data is never mistaken for a marker.
size_t findSegment(const Bytes& b, int code, int nth = 0) {
    // Starts past the two SOI bytes and needs four bytes for the marker and its length. Each
    // segment's big-endian length counts its own two bytes, so a DQT at offset 2 with length 67
    // puts the next marker at 71.
    size_t i = 2;
    while (i + 4 <= b.size() && b[i] == 0xFF) {
        // nth is decremented only on a matching code, so nth 1 returns the second segment with
        // that code.
        if (b[i + 1] == code && nth-- == 0) {
            return i;
        }
        // The match test comes before this check, so asking for 0xDA returns the SOS itself.
        if (b[i + 1] == 0xDA) {
            break;
        }
        i += 2 + (size_t(b[i + 2]) << 8 | b[i + 3]);
    }
    return std::string::npos;
}

// First byte of entropy data, found as the end of the first SOS header. The file must contain an
// SOS.
size_t scanDataStart(const Bytes& b) {
    size_t sos = findSegment(b, 0xDA);
    return sos + 2 + (size_t(b[sos + 2]) << 8 | b[sos + 3]);
}

// Takes the vector by value and returns the copy with extra placed before offset at.
Bytes insertAt(Bytes b, size_t at, const Bytes& extra) {
    b.insert(b.begin() + long(at), extra.begin(), extra.end());
    return b;
}

TEST(JpegInput, JunkBeforeStartOfImage) {
    Bytes file = encodeSmall(20, 12, 3);
    // 100 bytes of junk are passed over while 600 give NotJpeg, so the search for the start marker
    // gives up somewhere between the two.
    Bytes with100 = insertAt(file, 0, Bytes(100, 0x37));
    DecodedJpeg clean = decodeWithDecoder(file, true);
    DecodedJpeg junk = decodeWithDecoder(with100, true);
    ASSERT_EQ(junk.error, 0);
    EXPECT_EQ(junk.pixels, clean.pixels);
    EXPECT_EQ(decodeWithDecoder(insertAt(file, 0, Bytes(600, 0x37)), true).error, NotJpeg);
    EXPECT_EQ(decodeWithDecoder(Bytes(), true).error, NotJpeg);
    // After junk, the byte that follows FF D8 must start a marker.
    Bytes noMarker = insertAt(file, 0, Bytes(10, 0x37));
    // Offset 12 is past the 10 junk bytes and FF D8, so this is the byte that would begin the next
    // marker.
    noMarker[12] = 0x00;
    EXPECT_EQ(decodeWithDecoder(noMarker, true).error, NotJpeg);
}

TEST(JpegInput, ScrambledSourceDecodesLikePlain) {
    Bytes file = encodeSmall(20, 12, 3);
    Bytes stored = file;
    // The stored copy is scrambled with a key, and the decoder given the same key must reproduce
    // the plain file's pixels.
    scrambleBytes(stored.data(), stored.size(), 0x3C);
    EXPECT_EQ(decodeWithDecoder(stored, true, 0x3C).pixels, decodeWithDecoder(file, true).pixels);
}

TEST(JpegInput, RejectedFormats) {
    jpegref::EncodeOptions arithmetic;
    arithmetic.arithmetic = true;
    jpegref::EncodeOptions y411;
    y411.hSamp = 4;
    y411.vSamp = 1;
    Bytes lossless = encodeSmall(16, 16, 3);
    // Only the SOF marker byte changes: C3 marks a lossless frame and C5 a hierarchical one, while
    // the rest of the header stays baseline.
    lossless[findSegment(lossless, 0xC0) + 1] = 0xC3;
    Bytes hierarchical = encodeSmall(16, 16, 3);
    hierarchical[findSegment(hierarchical, 0xC0) + 1] = 0xC5;

    struct Case {
        const char* name;
        Bytes file;
        int code;
    } cases[] = {
        {"arithmetic", encodeSmall(16, 16, 3, arithmetic), ArithmeticCodingUnsupported},
        {"lossless", lossless, UnsupportedFrameType},
        {"hierarchical", hierarchical, UnsupportedFrameType},
        {"cmyk", encodeSmall(16, 16, 4), UnsupportedComponentCount},
        {"y411", encodeSmall(32, 16, 3, y411), UnsupportedSampling},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeWithDecoder(c.file, true).error, c.code) << c.name;
    }
}

// One header field changed in a small baseline file; the decoder must fail with the given code.
struct HeaderFault {
    const char* name;
    // Edits the file in place. Some edits insert bytes, so each lambda looks its offsets up again
    // on the file it is given.
    std::function<void(Bytes&)> mutate;
    int code;
};

// Writes a 16-bit value big-endian, as JPEG stores header words.
void setWord(Bytes& b, size_t at, int value) {
    b[at] = uint8_t(value >> 8);
    b[at + 1] = uint8_t(value);
}

TEST(JpegInput, HeaderFaults) {
    const Bytes base = encodeSmall(24, 16, 3);
    // SOF fields: length at +2, precision +4, height +5, width +7, component count +9, then three
    // bytes per component, so +12 is the first component's quant table id.
    auto sof = [](const Bytes& b) { return findSegment(b, 0xC0); };
    auto dqt = [](const Bytes& b) { return findSegment(b, 0xDB); };
    // DHT fields: class and id at +4, and the sixteen code-length counts at +5 to +20.
    auto dht = [](const Bytes& b) { return findSegment(b, 0xC4); };
    // SOS fields: count at +4, first component id at +5, and that component's DC and AC table
    // selectors in the high and low nibbles of +6.
    auto sos = [](const Bytes& b) { return findSegment(b, 0xDA); };
    // A three-component SOF needs 8 + 3 * 3 = 17 bytes, so 18 is wrong. A three-component SOS
    // needs 6 + 3 * 2 = 12, so 13 is wrong.
    const HeaderFault faults[] = {
        {"precision 12", [&](Bytes& b) { b[sof(b) + 4] = 12; }, PrecisionNot8Bit},
        {"height 0", [&](Bytes& b) { setWord(b, sof(b) + 5, 0); }, HeightInvalid},
        {"width 8193", [&](Bytes& b) { setWord(b, sof(b) + 7, 8193); }, WidthInvalid},
        {"height 8193", [&](Bytes& b) { setWord(b, sof(b) + 5, 8193); }, HeightInvalid},
        {"5 components", [&](Bytes& b) { b[sof(b) + 9] = 5; }, TooManyComponents},
        {"frame length", [&](Bytes& b) { setWord(b, sof(b) + 2, 18); }, FrameHeaderLengthInvalid},
        {"DHT counts above 255",
         [&](Bytes& b) {
             // Sixteen counts of 16 add up to 256 codes, one more than a table may hold.
             for (int i = 0; i < 16; ++i) {
                 b[dht(b) + 5 + i] = 16;
             }
         },
         HuffmanCountsTooLarge},
        {"DHT class 2", [&](Bytes& b) { b[dht(b) + 4] = 0x20; }, HuffmanTableIndexInvalid},
        {"DHT length 1", [&](Bytes& b) { setWord(b, dht(b) + 2, 1); }, HuffmanMarkerLengthInvalid},
        {"DHT symbols past length", [&](Bytes& b) { b[dht(b) + 5 + 15] = 200; },
         HuffmanMarkerLengthInvalid},
        {"DQT length 1", [&](Bytes& b) { setWord(b, dqt(b) + 2, 1); }, QuantMarkerLengthInvalid},
        {"DQT id 4", [&](Bytes& b) { b[dqt(b) + 4] = 0x04; }, QuantTableIndexInvalid},
        {"DQT 16-bit table too short", [&](Bytes& b) { b[dqt(b) + 4] = 0x10; },
         QuantTableLengthInvalid},
        {"SOS count 0", [&](Bytes& b) { b[sos(b) + 4] = 0; }, ScanHeaderLengthInvalid},
        {"SOS length", [&](Bytes& b) { setWord(b, sos(b) + 2, 13); }, ScanHeaderLengthInvalid},
        {"SOS unknown component", [&](Bytes& b) { b[sos(b) + 5] = 77; }, ScanComponentUnknown},
        {"quant table never defined", [&](Bytes& b) { b[sof(b) + 12] = 3; }, QuantTableUndefined},
        {"DC table never defined", [&](Bytes& b) { b[sos(b) + 6] = 0x30; }, HuffmanTableUndefined},
        {"AC table never defined", [&](Bytes& b) { b[sos(b) + 6] = 0x03; }, HuffmanTableUndefined},
        {"RST among headers",
         [&](Bytes& b) {
             // Markers inserted just before SOS reach the header parser. A restart marker, TEM,
             // EOI and a second SOF are each rejected there.
             b = insertAt(b, sos(b), {0xFF, 0xD3});
         },
         UnexpectedMarker},
        {"TEM among headers",
         [&](Bytes& b) {
             b = insertAt(b, sos(b), {0xFF, 0x01});
         },
         UnexpectedMarker},
        {"EOI before the first scan",
         [&](Bytes& b) {
             b = insertAt(b, sos(b), {0xFF, 0xD9});
         },
         UnexpectedMarker},
        {"second frame header",
         [&](Bytes& b) {
             b = insertAt(b, sos(b), {0xFF, 0xC0});
         },
         UnexpectedMarker},
        {"DRI length 5",
         [&](Bytes& b) {
             // DRI's length is fixed at 4, so 5 is rejected.
             b = insertAt(b, sos(b), {0xFF, 0xDD, 0, 5, 0, 1});
         },
         RestartIntervalLengthInvalid},
        {"DAC",
         [&](Bytes& b) {
             // DAC carries arithmetic conditioning, so its mere presence is reported as
             // unsupported arithmetic coding.
             b = insertAt(b, sos(b), {0xFF, 0xCC, 0, 4, 0, 0});
         },
         ArithmeticCodingUnsupported},
        {"COM length 1",
         [&](Bytes& b) {
             // A length below 2 cannot even cover the length field itself.
             b = insertAt(b, sos(b), {0xFF, 0xFE, 0, 1});
         },
         MarkerLengthInvalid},
        {"scan before frame",
         [&](Bytes& b) {
             // A one-component SOS (length 8 = 6 + 2) is placed ahead of the first DQT. A scan
             // arriving this early is expected to fail as UnsupportedFrameType.
             b = insertAt(b, dqt(b), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0});
         },
         UnsupportedFrameType},
    };
    // Each fault edits a fresh copy of base. Every fault lies in the headers, so no row may come
    // out.
    for (const HeaderFault& f : faults) {
        Bytes file = base;
        f.mutate(file);
        DecodedJpeg result = decodeWithDecoder(file, true);
        EXPECT_EQ(result.error, f.code) << f.name << ": got " << jpegErrorName(result.error);
        EXPECT_EQ(result.rowsDelivered, 0) << f.name;
    }
}

TEST(JpegInput, ProgressiveScanFaults) {
    jpegref::EncodeOptions progressive;
    progressive.progressive = true;
    const Bytes base = encodeSmall(24, 16, 3, progressive);
    // The first scan is the interleaved DC scan (Ss 0, Se 0, Ah 0, Al 1 in libjpeg's script).
    auto scanParams = [](const Bytes& b) {
        size_t sos = findSegment(b, 0xDA);
        // The last three bytes of the SOS header hold Ss, Se and the packed Ah/Al byte. This
        // returns the offset of Ss.
        return sos + 2 + (size_t(b[sos + 2]) << 8 | b[sos + 3]) - 3;
    };
    // With Ss 0 a DC scan must also have Se 0. A refinement lowers Al by exactly one, while Ah 3
    // with Al 0 skips bits.
    const HeaderFault faults[] = {
        {"DC scan with Se 5", [&](Bytes& b) { b[scanParams(b) + 1] = 5; }, ProgressiveScanInvalid},
        {"Se above 63",
         [&](Bytes& b) {
             // Ss 1 with Se 64, while Se may go no higher than 63.
             b[scanParams(b)] = 1;
             b[scanParams(b) + 1] = 64;
         },
         ProgressiveScanInvalid},
        {"AC scan of three components",
         [&](Bytes& b) {
             // An AC scan (Ss 1) may carry only one component, but this scan still lists all
             // three.
             b[scanParams(b)] = 1;
             b[scanParams(b) + 1] = 5;
         },
         ProgressiveScanInvalid},
        {"refinement skipping a bit", [&](Bytes& b) { b[scanParams(b) + 2] = 0x30; },
         SuccessiveApproximationInvalid},
    };
    for (const HeaderFault& f : faults) {
        Bytes file = base;
        f.mutate(file);
        EXPECT_EQ(decodeWithDecoder(file, true).error, f.code) << f.name;
    }
}

TEST(JpegInput, WrongRestartNumberFailsWhileDecodingRows) {
    jpegref::EncodeOptions o;
    // Interval 1 puts a restart marker after every MCU, so the first one, RST0, follows the first
    // MCU.
    o.restartInterval = 1;
    Bytes file = encodeSmall(64, 32, 3, o);
    size_t i = scanDataStart(file);
    // Stuffed bytes in entropy data are FF 00, so the first FF D0 found is a real marker.
    while (!(file[i] == 0xFF && file[i + 1] == 0xD0)) {
        ++i;
    }
    // RST1 in place of RST0 breaks the expected numbering.
    file[i + 1] = 0xD1;
    MemoryByteSource source(file.data(), file.size());
    JpegDecoder decoder(source, true);
    ASSERT_EQ(decoder.begin(), 0);
    const uint8_t* row;
    int rowBytes;
    int status;
    while ((status = decoder.decodeRow(row, rowBytes)) == 0) {
    }
    EXPECT_EQ(status, DecodeFailed);
    EXPECT_EQ(decoder.errorCode(), RestartMarkerInvalid);
    EXPECT_EQ(decoder.decodeRow(row, rowBytes), -1) << "a dead decoder refuses further rows";
    // After a failure begin is refused too, so the decoder cannot be restarted.
    EXPECT_EQ(decoder.begin(), -1);
}

TEST(JpegInput, SegmentsBeforeTheScanAreSkipped) {
    Bytes file = encodeSmall(30, 20, 3);
    // A COM segment of length 5, holding three bytes, goes before the scan.
    Bytes withSegments = insertAt(file, findSegment(file, 0xDA), {0xFF, 0xFE, 0, 5, 'a', 'b', 'c'});
    // An APP5 of length 4 whose two payload bytes are FF D9 must be skipped by its length, not
    // read as EOI. The FF FF after it are fill bytes ahead of the SOF marker.
    withSegments = insertAt(withSegments, findSegment(withSegments, 0xC0),
                            {0xFF, 0xE5, 0, 4, 0xFF, 0xD9, 0xFF, 0xFF});
    DecodedJpeg result = decodeWithDecoder(withSegments, true);
    ASSERT_EQ(result.error, 0);
    EXPECT_EQ(result.pixels, decodeWithDecoder(file, true).pixels);
}

TEST(JpegInput, TruncatedEntropyDataStillYieldsEveryRow) {
    for (bool progressive : {false, true}) {
        jpegref::EncodeOptions o;
        o.progressive = progressive;
        Bytes file = encodeSmall(64, 64, 3, o);
        size_t start = scanDataStart(file);
        // Keeps the headers and the first half of the entropy data.
        Bytes cut(file.begin(), file.begin() + long(start + (file.size() - start) / 2));
        DecodedJpeg full = decodeWithDecoder(file, true);
        DecodedJpeg truncated = decodeWithDecoder(cut, true);
        EXPECT_EQ(truncated.error, 0) << progressive;
        EXPECT_EQ(truncated.rowsDelivered, 64) << progressive;
        // It says it ran out, with the bytes it had, so that the file can be named as cut off.
        // A whole file does not run out; one that lacks only its end marker is cut short too.
        EXPECT_TRUE(truncated.ranOut) << progressive;
        EXPECT_EQ(truncated.inputBytes, cut.size()) << progressive;
        EXPECT_FALSE(full.ranOut) << progressive;
        // Dropping only the final two bytes, the end marker, also counts as running out.
        EXPECT_TRUE(decodeWithDecoder(Bytes(file.begin(), file.end() - 2), true).ranOut);
        if (!progressive) {
            // The top MCU row lies wholly before the cut and decodes exactly.
            size_t topRows = size_t(16) * 64 * 3;
            EXPECT_EQ(Bytes(truncated.pixels.begin(), truncated.pixels.begin() + long(topRows)),
                      Bytes(full.pixels.begin(), full.pixels.begin() + long(topRows)));
        }
    }
}

TEST(JpegInput, CallProtocol) {
    Bytes file = encodeSmall(8, 3, 1);
    MemoryByteSource source(file.data(), file.size());
    JpegDecoder decoder(source, true);
    // The constructor reads the headers, so the size is known and no error is set before begin.
    ASSERT_EQ(decoder.errorCode(), 0);
    EXPECT_EQ(decoder.width(), 8);
    EXPECT_EQ(decoder.height(), 3);
    const uint8_t* row;
    int rowBytes = 0;
    EXPECT_EQ(decoder.decodeRow(row, rowBytes), -1) << "no rows before begin";
    EXPECT_EQ(decoder.begin(), 0);
    EXPECT_EQ(decoder.begin(), 0) << "begin twice is harmless";
    for (int y = 0; y < 3; ++y) {
        ASSERT_EQ(decoder.decodeRow(row, rowBytes), 0);
        EXPECT_EQ(rowBytes, 8) << "greyscale rows have one byte per pixel";
    }
    const uint8_t* untouched = nullptr;
    rowBytes = -5;
    // Status 1 marks the end of the image. It repeats on the next call and leaves both outputs as
    // they were.
    EXPECT_EQ(decoder.decodeRow(untouched, rowBytes), 1);
    EXPECT_EQ(decoder.decodeRow(untouched, rowBytes), 1);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(rowBytes, -5);
}

// Counts the hooks and can fail its reads after a number of bytes.
class ProbeSource : public ByteSource {
public:
    // Keeps a reference to bytes, so the vector must outlive the source.
    ProbeSource(const Bytes& bytes, size_t failAfter) : bytes(bytes), failAfter(failAfter) {}
    int read(uint8_t* buffer, int maxBytes, bool& eofFlag) override {
        // Once failAfter bytes have been handed out, every read returns -1.
        if (position >= failAfter) {
            return -1;
        }
        // Gives no more than was asked, than is left, or than remains before the failure point.
        // For example, 4096 asked at position 1000 with failAfter 3000 yields 2000.
        size_t n = std::min({size_t(maxBytes), bytes.size() - position, failAfter - position});
        std::copy(bytes.begin() + long(position), bytes.begin() + long(position + n), buffer);
        position += n;
        // eofFlag is set only here, once the last byte has been delivered, and is never cleared.
        if (position == bytes.size()) {
            eofFlag = true;
        }
        return int(n);
    }
    // The hooks only count calls, so the test can check how often the decoder makes each one.
    void onDecoderStart() override { ++starts; }
    void onDecoderEnd() override { ++ends; }
    int starts = 0, ends = 0;

private:
    const Bytes& bytes;
    size_t failAfter;
    size_t position = 0;
};

TEST(JpegInput, ReadFailureReleasesTheSourceOnce) {
    // Large enough that the entropy data needs several 4096-byte refills.
    Bytes file = encodeSmall(256, 256, 3);
    // Reads fail at half the file, well past the headers of a 256 by 256 image.
    ProbeSource source(file, file.size() / 2);
    JpegDecoder decoder(source, true);
    // The constructor has already made the start call, exactly once.
    EXPECT_EQ(source.starts, 1);
    ASSERT_EQ(decoder.begin(), 0);
    const uint8_t* row;
    int rowBytes;
    int status;
    while ((status = decoder.decodeRow(row, rowBytes)) == 0) {
    }
    EXPECT_EQ(status, DecodeFailed);
    EXPECT_EQ(decoder.errorCode(), StreamReadFailed);
    // After the read failure the end hook has run exactly once.
    EXPECT_EQ(source.ends, 1);
}

} // namespace
