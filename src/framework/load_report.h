// One asset load as the developer load report lists it. The texture and mesh loaders append one
// entry per load; the report only reads them.
#pragma once

#include <cstdint>
#include <string>

enum LoadReportKind : int32_t {
    kLoadReportImage = 0, // JPG texture
    kLoadReportMesh = 1,  // 3DS model (width and height 0)
};

struct LoadReportEntry {
    std::string name; // the file path passed to the loader
    int32_t slot = 0; // texture slot, or mesh slot for meshes
    int32_t width = 0;
    int32_t height = 0;
    int32_t kind = kLoadReportImage;
};
