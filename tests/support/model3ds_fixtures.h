// Helpers for tests that read 3DS models built with the chunk writer.
#pragma once

#include "assets/model3ds.h"
#include "common/writer_3ds.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline bool loadModel(Mesh3ds& mesh, const std::vector<uint8_t>& bytes) {
    return mesh.loadPlainBytes(bytes.data(), bytes.size());
}

inline bool loadModel(Mesh3ds& mesh, const Model3dsFile& model) {
    return loadModel(mesh, write3ds(model));
}

inline std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// A file with one named object whose triangle mesh holds what `body` writes.
template <typename Body> std::vector<uint8_t> singleObjectFile(const std::string& name, Body body) {
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    w.begin(0x4000);
    w.cstr(name);
    w.begin(0x4100);
    body(w);
    w.end();
    w.end();
    w.end();
    w.begin(0x0002); // padding the model away from the file's last byte
    w.u32(3);
    w.end();
    w.end();
    return w.bytes;
}

// Component-wise closeness of float sequences (arrays or vectors).
MATCHER_P(NearFloats, expected, "") {
    if (arg.size() != expected.size()) {
        return false;
    }
    for (size_t k = 0; k < expected.size(); ++k) {
        if (!(std::fabs(arg[k] - expected[k]) <= 1e-5f)) {
            return false;
        }
    }
    return true;
}
