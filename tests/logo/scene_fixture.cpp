/*
 * Writes a frame as a binary PPM, emitting its bottom-first rows from the top down, 3 * width
 * bytes each.
 */
#include "scene_fixture.h"

#include <fstream>

namespace scenetest {

void writePpm(const Frame& f, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << f.width << " " << f.height << "\n255\n";
    for (int y = f.height - 1; y >= 0; --y) {
        out.write(reinterpret_cast<const char*>(f.at(0, y)), 3 * f.width);
    }
}

} // namespace scenetest
