// What the reader says is wrong with a damaged model: a cut-off file and chunks whose lengths lie
// are each named, a sound model has no fault, and the reader still stays inside the file.
#include "support/model3ds_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A model with every chunk kind the reader looks into: a mapped material, a cube with texture
// coordinates, smoothing groups and a material group, and a keyframer node with both tracks.
std::vector<uint8_t> fullModel() {
    Model3dsFile model;
    Model3dsMaterial stone;
    stone.name = "STONE";
    stone.textureMap.fileName = "ROCK.JPG";
    model.materials = {stone};
    Model3dsObject cube = makeCube("rock", 1.0f, false);
    cube.texCoords.assign(cube.vertices.size(), {0.5f, 0.5f});
    cube.groups = {{"STONE", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
    model.objects = {cube};
    Model3dsNode node;
    node.objectName = "rock";
    node.positionKeys = {{0, 0, 0, 0}, {50, 1, 2, 3}};
    node.rotationKeys = {{0, 0.0f}, {50, 1.0f}};
    model.nodes = {node};
    return write3ds(model);
}

uint16_t at16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}
uint32_t at32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}

// Offset of the first chunk `id` in the tree, walked the way the writer nests them.
size_t findChunk(const std::vector<uint8_t>& b, uint16_t id, size_t from, size_t end) {
    for (size_t at = from; at + 6 <= end;) {
        const uint16_t chunk = at16(b, at);
        const size_t chunkEnd = at + at32(b, at + 2);
        if (chunk == id) {
            return at;
        }
        size_t children = at + 6;
        switch (chunk) {
        case 0x4000:
            children = at + 6 + std::strlen(reinterpret_cast<const char*>(&b[at + 6])) + 1;
            break;
        case 0x4120:
            children = at + 8 + 8 * size_t(at16(b, at + 6));
            break;
        case 0x4D4D:
        case 0x3D3D:
        case 0xAFFF:
        case 0xA200:
        case 0x4100:
        case 0xB000:
        case 0xB002:
            break;
        default:
            children = chunkEnd; // a leaf
        }
        if (const size_t found = findChunk(b, id, children, chunkEnd); found != SIZE_MAX) {
            return found;
        }
        at = chunkEnd;
    }
    return SIZE_MAX;
}

std::string faultOf(const std::vector<uint8_t>& bytes) {
    Mesh3ds mesh;
    loadModel(mesh, bytes); // whatever it makes of the file, it reads only inside it
    EXPECT_EQ(mesh.fault, describeModelFault(bytes.data(), bytes.size()));
    return mesh.fault;
}

TEST(ModelFaults, SoundModelsHaveNone) {
    EXPECT_EQ(faultOf(fullModel()), "");
    // The version chunk first: the model's last value ends exactly at the end of the file.
    Model3dsFile model;
    model.objects = {makeCube("box", 1.0f, true)};
    model.versionLast = false;
    EXPECT_EQ(faultOf(write3ds(model)), "");
}

TEST(ModelFaults, CutOffFilesAreTruncatedWhereTheyEnd) {
    const std::vector<uint8_t> whole = fullModel();
    for (size_t size : {size_t(0), size_t(4), size_t(100), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
        const std::string fault = faultOf(cut);
        if (size == 0) {
            EXPECT_EQ(fault, "empty");
        } else {
            EXPECT_NE(fault.find("truncated at byte " + std::to_string(size)), std::string::npos)
                << fault;
        }
    }
    std::vector<uint8_t> foreign = whole;
    foreign[0] = 'P';
    EXPECT_NE(faultOf(foreign).find("not a 3DS model"), std::string::npos);
}

// Each chunk kind with a length that lies, longer or shorter than what it holds: the fault names
// the chunk (or the child it cuts off) and what is wrong.
TEST(ModelFaults, LyingChunkLengthsAreNamed) {
    struct Case {
        uint16_t id;
        int change; // added to the chunk's length
        const char* fault;
    };
    const Case cases[] = {
        {0x4D4D, +40, "truncated at byte"},
        // The editor's end moves into the keyframer, which then reaches past it.
        {0x3D3D, +100, "(keyframer) at byte 990 claims 189 bytes, past the end of its parent"},
        {0xAFFF, +4, "0xAFFF (material) at byte 22 ends 4 bytes after its last child"},
        {0xA000, -6, "0xA000 (material name) at byte 28: its name runs past"},
        {0x4000, -10, "0x4100 (triangle mesh)"},
        {0x4110, -12, "0x4110 (vertex list)"},
        {0x4150, -4, "0x4150 (smoothing groups)"},
        {0x4160, -8, "0x4160 (local axes)"},
        {0xB020, -8, "0xB020 (position track)"},
    };
    const std::vector<uint8_t> whole = fullModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<uint8_t> bytes = whole;
        const size_t at = findChunk(bytes, c.id, 0, bytes.size());
        ASSERT_NE(at, SIZE_MAX);
        const uint32_t length = uint32_t(int64_t(at32(bytes, at + 2)) + c.change);
        std::memcpy(&bytes[at + 2], &length, 4);
        const std::string fault = faultOf(bytes);
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
}

} // namespace
