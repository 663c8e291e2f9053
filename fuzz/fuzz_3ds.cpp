// Reads any bytes as a plain 3DS model, builds its shading data and samples its animation: none
// of it may read or write outside a buffer, divide by zero into a crash, or run unbounded.
#include "assets/model3ds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Mesh3ds mesh;
    mesh.loadPlainBytes(data, size);
    for (int i = 0; i < objectCount(mesh); ++i) {
        const MeshObject& o = object(mesh, i);
        const int vertices = vertexCount(o);
        for (int f = 0; f < faceCount(o); ++f) {
            for (int k = 0; k < 3; ++k) {
                if (triangle(o, f)[k] >= vertices) {
                    std::abort(); // an index the vertex arrays do not cover
                }
            }
        }
        if (o.normals.size() != o.positions.size() || o.tangents.size() != o.positions.size() ||
            o.binormals.size() != o.positions.size() ||
            o.texCoords.size() * 3 != o.positions.size() * 2 ||
            o.texCoords2.size() != o.texCoords.size()) {
            std::abort();
        }
        for (double t : {0.0, 0.37, 0.999, 1.5, -0.25}) {
            objectTrackPosition(mesh, i, t);
            objectTrackRotation(mesh, i, t);
        }
        for (int r = 0; r < materialRefCount(o); ++r) {
            if (materialRef(o, r) < 0 || materialRef(o, r) >= materialCount(mesh)) {
                std::abort();
            }
        }
    }
    return 0;
}
