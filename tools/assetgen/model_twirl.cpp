// Stand-in models of the twirl scene: the twirled shell it draws three times and scatters its
// helix walks over, the box that shows the frozen frame, and the holder it loads but never draws.
#include "pack_asset.h"

#include "common/mesh_builder.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// Appends a grid of (across + 1) x (along + 1) vertices given by `at`, with texture coordinates
// u along and v across, and its faces twice: front then back, each face followed by its reverse
// on vertices of their own, so both sides of the thin shell are drawn under back-face culling and
// dissolve together.
template <typename Surface>
void appendTwoSidedGrid(MeshBuild& mesh, int along, int across, uint32_t frontWord,
                        uint32_t backWord, Surface at) {
    const uint32_t front = static_cast<uint32_t>(mesh.positions.size());
    const uint32_t columns = static_cast<uint32_t>(across + 1);
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i <= along; ++i) {
            for (int j = 0; j <= across; ++j) {
                const float u = static_cast<float>(i) / along;
                const float v = static_cast<float>(j) / across;
                mesh.positions.push_back(at(u, v));
                mesh.texCoords.push_back({u, v});
            }
        }
    }
    const uint32_t back = front + static_cast<uint32_t>((along + 1) * (across + 1));
    for (int i = 0; i < along; ++i) {
        for (int j = 0; j < across; ++j) {
            const uint32_t a = static_cast<uint32_t>(i) * columns + static_cast<uint32_t>(j);
            const uint32_t b = a + columns;
            const std::array<uint32_t, 3> quad[2] = {{a, b, a + 1}, {a + 1, b, b + 1}};
            for (const auto& face : quad) {
                mesh.faces.push_back({front + face[0], front + face[1], front + face[2]});
                mesh.smoothing.push_back(frontWord);
                mesh.faces.push_back({back + face[0], back + face[2], back + face[1]});
                mesh.smoothing.push_back(backWord);
            }
        }
    }
    mesh.materials.resize(mesh.faces.size());
}

Bytes writeSingleObject(const MeshBuild& mesh, const std::string& name) {
    Model3dsFile file;
    file.objects.push_back(toObject(mesh, name));
    return write3dsChecked(file);
}

MeshBuild twirlShell() {
    // Seven bands wound round a sphere from near one pole to near the other, each turning 1.4
    // times about z on the way, with gaps between them; the radius swells between about 1.7 and
    // 3.3 along each band and the poles stay open. Faces band by band, each from the -z end to
    // the +z end. The scene draws the shell at up to 1.9 times this size while its camera pulls
    // out from the centre to about 6.9 at 3 s and 9.2 at 8 s: at 3.3 the outermost shell stays
    // inside the camera's orbit from about 2.5 s on, so the opening shows the shells from outside,
    // turning in the dark, instead of a wash of their insides. The helix traces walk the scatter
    // on this shell and scale it by 1.68, so they wind just outside the outer shell.
    constexpr int kBands = 7;
    constexpr int kAlong = 40;
    constexpr int kAcross = 6;
    constexpr float kBandWidth = 0.6f * 2.0f * kPi / kBands;
    MeshBuild mesh;
    for (int band = 0; band < kBands; ++band) {
        const float start = 2.0f * kPi * band / kBands;
        const uint32_t word = 1u << (2 * band % 30);
        appendTwoSidedGrid(mesh, kAlong, kAcross, word, word << 1, [&](float u, float v) {
            const float polar = kPi * (0.1f + 0.8f * u); // from -z round to +z
            const float azimuth = start + 1.4f * 2.0f * kPi * u + kBandWidth * v;
            const float radius = 2.5f +
                                 0.45f * std::sin(3.0f * azimuth + 4.0f * polar) * (1.0f - u) +
                                 0.35f * std::cos(2.0f * kPi * u + band);
            return Vec3{radius * std::sin(polar) * std::cos(azimuth),
                        radius * std::sin(polar) * std::sin(azimuth), -radius * std::cos(polar)};
        });
    }
    return mesh;
}

MeshBuild curlyBox() {
    // A box of edge 4 about the origin, each side an 8 x 8 grid mapped 0..1, its faces ordered
    // along a curl that climbs three turns round the y axis, so it builds up in a spiral.
    constexpr float kHalf = 2.0f;
    constexpr int kCells = 8;
    MeshBuild mesh;
    // Each side: its outward normal and two axes in it, with (axis1 x axis2) = normal.
    const Vec3 sides[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    for (int s = 0; s < 6; ++s) {
        const Vec3& n = sides[s][0];
        const Vec3& a = sides[s][1];
        const Vec3& b = sides[s][2];
        const uint32_t base = static_cast<uint32_t>(mesh.positions.size());
        for (int i = 0; i <= kCells; ++i) {
            for (int j = 0; j <= kCells; ++j) {
                const float u = static_cast<float>(i) / kCells;
                const float v = static_cast<float>(j) / kCells;
                const float x = (2.0f * u - 1.0f) * kHalf;
                const float y = (2.0f * v - 1.0f) * kHalf;
                mesh.positions.push_back({n[0] * kHalf + a[0] * x + b[0] * y,
                                          n[1] * kHalf + a[1] * x + b[1] * y,
                                          n[2] * kHalf + a[2] * x + b[2] * y});
                mesh.texCoords.push_back({u, v});
            }
        }
        for (int i = 0; i < kCells; ++i) {
            for (int j = 0; j < kCells; ++j) {
                const uint32_t p = base + static_cast<uint32_t>(i * (kCells + 1) + j);
                const uint32_t q = p + kCells + 1;
                mesh.faces.push_back({p, q, q + 1});
                mesh.faces.push_back({p, q + 1, p + 1});
                mesh.smoothing.push_back(1u << s);
                mesh.smoothing.push_back(1u << s);
            }
        }
    }
    mesh.materials.resize(mesh.faces.size());
    orderFacesBy(mesh, [](const Vec3& c) {
        const float turn = (std::atan2(c[2], c[0]) + kPi) / (2.0f * kPi);
        return std::floor(3.0f * (c[1] / (2.0f * kHalf) + 0.5f) - turn) + turn;
    });
    return mesh;
}

} // namespace

Bytes twirlShellModel() {
    return writeSingleObject(twirlShell(), "twirl");
}

Bytes twirlHolderModel() {
    return writeSingleObject(box({0.6f, 0.3f, 0.6f}), "holder");
}

Bytes twirlBoxModel() {
    return writeSingleObject(curlyBox(), "curlybox");
}
