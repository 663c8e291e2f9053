// Shared pieces of the pass tests: the offscreen target (made once on the test window), small
// hand-built meshes in mesh slots, effect sources written to a temp dir, texture helpers.
#pragma once

#include "framework/demo_context.h"
#include "platform/offscreen.h"
#include "render/mesh_slots.h"
#include "render/render_target.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"

#include <GL/gl.h>

#include <fstream>
#include <string>
#include <vector>

namespace passtest {

inline std::string writeSource(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

// Builds one mesh object vertex by vertex; every per-vertex array gets an entry.
struct ObjectBuilder {
    MeshObject object;

    int vertex(float x, float y, float z, Vector3 n = Vector3(0, 0, 1),
               Vector3 t = Vector3(1, 0, 0), float u = 0.0f, float v = 0.0f) {
        const int index = vertexCount(object);
        object.positions.insert(object.positions.end(), {x, y, z});
        object.normals.insert(object.normals.end(), {n.x, n.y, n.z});
        object.tangents.insert(object.tangents.end(), {t.x, t.y, t.z});
        object.binormals.insert(object.binormals.end(), {0.0f, 0.0f, 0.0f});
        object.texCoords.insert(object.texCoords.end(), {u, v});
        object.texCoords2.insert(object.texCoords2.end(), {u, v});
        return index;
    }
    void face(int a, int b, int c) {
        object.triangles.insert(
            object.triangles.end(),
            {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)});
        MeshFace f;
        f.a = static_cast<uint16_t>(a);
        f.b = static_cast<uint16_t>(b);
        f.c = static_cast<uint16_t>(c);
        object.faces.push_back(f);
    }
    // A triangle of its own three vertices.
    void triangleOf(Vector3 a, Vector3 b, Vector3 c) {
        const int i = vertex(a.x, a.y, a.z);
        vertex(b.x, b.y, b.z);
        vertex(c.x, c.y, c.z);
        face(i, i + 1, i + 2);
    }
    // Axis-aligned quad in the z plane, counter-clockwise seen from +z.
    void quad(float x0, float y0, float x1, float y1, float z) {
        const int a = vertex(x0, y0, z, Vector3(0, 0, 1), Vector3(1, 0, 0), 0, 0);
        vertex(x1, y0, z, Vector3(0, 0, 1), Vector3(1, 0, 0), 1, 0);
        vertex(x1, y1, z, Vector3(0, 0, 1), Vector3(1, 0, 0), 1, 1);
        vertex(x0, y1, z, Vector3(0, 0, 1), Vector3(1, 0, 0), 0, 1);
        face(a, a + 1, a + 2);
        face(a, a + 2, a + 3);
    }
};

// Replaces the slot's mesh by the given objects (no animation nodes).
inline Mesh3ds& putMesh(int32_t slot, std::vector<MeshObject> objects) {
    MeshSlot& s = meshSlot(demoContext, slot);
    s = MeshSlot();
    s.mesh.objects = std::move(objects);
    return s.mesh;
}

inline GLuint makeTexture(int size, unsigned char r, unsigned char g, unsigned char b) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<unsigned char> texels(static_cast<size_t>(size) * size * 3);
    for (size_t i = 0; i < texels.size(); i += 3) {
        texels[i] = r;
        texels[i + 1] = g;
        texels[i + 2] = b;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return name;
}

// RGB texels of a texture, bottom row first (read in whatever context is current).
struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const {
        return &rgb[3 * (static_cast<size_t>(y) * width + x)];
    }
};

inline TextureImage readTexture(GLuint name) {
    TextureImage image;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return image;
}

// The shared offscreen test context with the object state of the passes reset before each test.
class PassTest : public scenetest::OffscreenTest {
protected:
    void SetUp() override {
        scenetest::OffscreenTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ctx.objectOffset = Vector3(0, 0, 0);
        ctx.objectAngle = 0.0;
        ctx.objectAxis = Vector3(0, 0, 0);
        ctx.objectScale = Vector3(1, 1, 1);
        ctx.useObjectBasis = false;
        ctx.onlyObject = -1;
        ctx.drawFraction = 1.0f;
        ctx.fovAdjust = 0.0;
        ctx.nearPlane = 1.5;
        ctx.farPlane = 100.0;
        ctx.screenCopySize = 512;
    }

    // Puts a GL texture name into a texture slot.
    void setSlot(int32_t slot, GLuint name) { ctx.textureNames[ctx.textureBase + slot] = name; }
};

} // namespace passtest
