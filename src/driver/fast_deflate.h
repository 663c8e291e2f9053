// A fast zlib-stream compressor for filtered PNG rows of rendered frames. It looks only for runs
// that repeat the previous byte or the previous pixel (flat areas and gradients after the Sub
// filter) and codes everything in one block with Huffman codes made for that block. Several times
// quicker than zlib's fastest level on film grain, at a similar size; the output is deterministic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Replaces `out` with a complete zlib stream (header, deflate data, Adler-32) of data[0, size).
void fastZlibCompress(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
