// Writes small Ogg Vorbis files for tests: a sine tone, or any float signal, encoded with
// libvorbisenc.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace tvtest {

// signal(channel, frameIndex) -> sample in -1..1. Returns false when the file cannot be written.
inline bool writeOggSignal(const std::string& path, int rate, int channels, long frames,
                           const std::function<float(int, long)>& signal) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    vorbis_info info;
    vorbis_info_init(&info);
    // VBR quality 0.6; when the encoder rejects the channel count or rate, only the opened file is
    // closed and false returned.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.6f) != 0) {
        std::fclose(out);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The one logical stream gets the fixed serial number 1234.
    ogg_stream_init(&stream, 1234);
    ogg_packet header, headerComment, headerCode;
    // The three header packets go in first and are flushed onto pages of their own, so that the
    // first audio page starts a fresh page, as Vorbis streams require.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        std::fwrite(page.header, 1, size_t(page.header_len), out);
        std::fwrite(page.body, 1, size_t(page.body_len), out);
    }
    // The signal is fed in chunks of 4096 frames: 10000 frames go in as 4096, 4096 and 1808, after
    // which count is 0.
    const long chunk = 4096;
    long done = 0;
    bool ended = false;
    while (!ended) {
        const long count = std::min(chunk, frames - done);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (long i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = signal(c, done + i);
            vorbis_analysis_wrote(&dsp, int(count));
            done += count;
        } else {
            // Writing 0 frames marks the end of input, so the encoder drains its last blocks and
            // the final page carries the end-of-stream flag; the outer loop repeats until that
            // page is written.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                // Nothing is written once the end-of-stream page is out.
                while (!ended && ogg_stream_pageout(&stream, &page) != 0) {
                    std::fwrite(page.header, 1, size_t(page.header_len), out);
                    std::fwrite(page.body, 1, size_t(page.body_len), out);
                    ended = ogg_page_eos(&page) != 0;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // The result of fclose decides the return, so a failed final flush reports false.
    return std::fclose(out) == 0;
}

inline bool writeOggSine(const std::string& path, double hz, double seconds, float amplitude = 1.0f,
                         int rate = 44100, int channels = 1) {
    // Radians per sample: at 441 Hz and 44100 Hz, w is 2π/100, a period of 100 samples.
    const double w = 6.283185307179586 * hz / rate;
    // The frame count truncates seconds × rate, and every channel gets the same sample.
    return writeOggSignal(path, rate, channels, long(seconds * rate),
                          [&](int, long i) { return amplitude * float(std::sin(w * double(i))); });
}

} // namespace tvtest
