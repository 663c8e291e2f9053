/*
 * Keeps the scene camera, light 0 and material colours in the DemoContext and loads them into
 * fixed-function GL state. It also answers CPU-side questions about the objects of a mesh slot.
 * Mesh queries go through objectAt and vertexAt, which turn an out-of-range object or vertex index
 * into null or the origin, so each query reads empty instead of failing. pickSurface runs
 * objectWorldMatrix, then rayMeshNearest, which calls rayMeshHits; that walks every face through
 * meshWorldTriangle. objectWorldMatrix uses the GL texture matrix as scratch, so it needs a
 * current context.
 */
#include "render/camera.h"

#include "framework/demo_context.h"
#include "render/mesh_slots.h"
#include "render/passes.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

// Null when objectIndex is outside 0 .. objectCount - 1; callers read that as an object with
// nothing in it.
const MeshObject* objectAt(const DemoContext& ctx, int32_t meshSlot, int32_t objectIndex) {
    const Mesh& mesh = slotMesh(ctx, meshSlot);
    if (objectIndex < 0 || objectIndex >= objectCount(mesh)) {
        return nullptr;
    }
    return &object(mesh, objectIndex);
}

// Three floats per vertex: vertex 5 needs index 17, so with 17 floats it gives the origin. The
// size_t cast keeps 3 * vertex from overflowing int32.
Vector3 vertexAt(const std::vector<float>& values, int32_t vertex) {
    if (vertex < 0 || 3 * static_cast<size_t>(vertex) + 2 >= values.size()) {
        return Vector3();
    }
    const float* p = values.data() + 3 * static_cast<size_t>(vertex);
    return Vector3(p[0], p[1], p[2]);
}

} // namespace

void setCamera(DemoContext& ctx, const double* eyeX, const double* eyeY, const double* eyeZ,
               const double* targetX, const double* targetY, const double* targetZ,
               const double* upX, const double* upY, const double* upZ) {
    // Reads each triple through its three pointers and narrows it to float.
    auto narrow = [](const double* x, const double* y, const double* z) {
        return Vector3(static_cast<float>(*x), static_cast<float>(*y), static_cast<float>(*z));
    };
    ctx.cameraEye = narrow(eyeX, eyeY, eyeZ);
    ctx.cameraTarget = narrow(targetX, targetY, targetZ);
    ctx.cameraUp = narrow(upX, upY, upZ);
}

void applyCamera(DemoContext& ctx) {
    // gluLookAt multiplies the current matrix, so the caller picks the matrix mode and loads
    // identity first if it wants the camera alone.
    gluLookAt(ctx.cameraEye.x, ctx.cameraEye.y, ctx.cameraEye.z, ctx.cameraTarget.x,
              ctx.cameraTarget.y, ctx.cameraTarget.z, ctx.cameraUp.x, ctx.cameraUp.y,
              ctx.cameraUp.z);
}

void applyLight(DemoContext& ctx) {
    // w = 0 makes light 0 directional: lightPosition is taken as a direction toward the light, not
    // as a point.
    const GLfloat position[4] = {ctx.lightPosition[0], ctx.lightPosition[1], ctx.lightPosition[2],
                                 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    const GLfloat ambient[4] = {static_cast<GLfloat>(ctx.lightAmbient[0]),
                                static_cast<GLfloat>(ctx.lightAmbient[1]),
                                static_cast<GLfloat>(ctx.lightAmbient[2]), 0.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

void applyMaterialColours(DemoContext& ctx) {
    // ctx.fade becomes the alpha of both the ambient and the diffuse colour.
    const auto alpha = static_cast<GLfloat>(ctx.fade);
    const GLfloat ambient[4] = {static_cast<GLfloat>(ctx.ambientColour[0]),
                                static_cast<GLfloat>(ctx.ambientColour[1]),
                                static_cast<GLfloat>(ctx.ambientColour[2]), alpha};
    const GLfloat diffuse[4] = {static_cast<GLfloat>(ctx.diffuseColour[0]),
                                static_cast<GLfloat>(ctx.diffuseColour[1]),
                                static_cast<GLfloat>(ctx.diffuseColour[2]), alpha};
    // While colour material is on, each glColor call writes the tracked front parameter, first
    // ambient and then diffuse. Turning it off keeps later glColor calls away from the material.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT);
    glColor4fv(ambient);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glColor4fv(diffuse);
    glDisable(GL_COLOR_MATERIAL);
    // Mesa applies a colour to the material only when it next flushes the current colour, by
    // which time the tracked parameter has moved on to diffuse: the ambient colour would be lost.
    // Setting both once more directly gives every driver the same material.
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
}

double viewDepthFactor(DemoContext& ctx, const double* scale) {
    // Scenes pass the frame step, which is 0 in a paused frame and may be negative when the
    // clock is pulled back: no motion per second can be told then.
    if (!(*scale > 0.0)) {
        return 0.0;
    }
    Vector3 direction = subtract(ctx.cameraTarget, ctx.cameraEye);
    normalize(direction);
    const Vector3 moved = subtract(ctx.cameraEye, ctx.previousCamera.eye);
    // along is the component of the raw move along the view direction, clamped to 0 .. 1. Example:
    // the eye moves 2 units straight ahead with scale 0.5, so along = 1 and factor = 2 * 2 * 0.001
    // * 1 = 0.004.
    const double along =
        std::clamp(std::fabs(static_cast<double>(dot(moved, direction))), 0.0, 1.0);
    const double factor = length(moved) * (1.0 / *scale) * 0.001 * along;
    // A NaN or infinite eye position reads as no motion.
    return std::isfinite(factor) ? factor : 0.0;
}

void objectWorldMatrix(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, double time,
                       Matrix4& out) {
    const Mesh& mesh = slotMesh(ctx, meshSlot);
    // Pushed in the caller's matrix mode but popped after switching to GL_MODELVIEW, so the two
    // match only when the caller is already in modelview mode.
    glPushMatrix();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Uniform scale from objectScale.x alone; y and z are not read.
    const float s = ctx.objectScale.x;
    multiplyObjectTransform(ctx, mesh, objectIndex, time, false, Vector3(s, s, s));

    GLfloat gl[16];
    glGetFloatv(GL_TEXTURE_MATRIX, gl);
    // The texture matrix is left at identity, not restored to what it held before.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // GL gives column-major order; transposing makes the row-major Matrix4, so the translation at
    // gl[12..14] lands in m[3], m[7] and m[11].
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[4 * r + c] = gl[4 * c + r];
        }
    }
}

int32_t meshObjectCount(DemoContext& ctx, int32_t meshSlot) {
    return objectCount(slotMesh(ctx, meshSlot));
}

// No faces for a missing object, so rayMeshHits finds nothing.
int32_t meshFaceCount(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex) {
    const MeshObject* o = objectAt(ctx, meshSlot, objectIndex);
    return o != nullptr ? faceCount(*o) : 0;
}

void meshFace(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, int32_t face, uint16_t* a,
              uint16_t* b, uint16_t* c) {
    const MeshObject* o = objectAt(ctx, meshSlot, objectIndex);
    // A valid object with a bad face gives three zero indices, which then read as vertex 0 rather
    // than the origin.
    if (o == nullptr || face < 0 || face >= faceCount(*o)) {
        *a = *b = *c = 0;
        return;
    }
    const uint16_t* corners = triangle(*o, face);
    *a = corners[0];
    *b = corners[1];
    *c = corners[2];
}

void meshVertexNormal(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, int32_t vertex,
                      const Matrix4&, Vector3& out) {
    const MeshObject* o = objectAt(ctx, meshSlot, objectIndex);
    out = o != nullptr ? vertexAt(o->normals, vertex) : Vector3();
}

void meshWorldVertex(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, int32_t vertex,
                     const Matrix4& matrix, Vector3& out) {
    const MeshObject* o = objectAt(ctx, meshSlot, objectIndex);
    // A missing object or vertex still goes through the matrix, so it lands at the matrix's
    // translation, not at zero.
    out = transformPoint(matrix, o != nullptr ? vertexAt(o->positions, vertex) : Vector3());
}

void meshWorldTriangle(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, int32_t face,
                       const Matrix4& matrix, Vector3& a, Vector3& b, Vector3& c) {
    uint16_t i0 = 0, i1 = 0, i2 = 0;
    // A bad face returns all indices as 0, collapsing the triangle to a single point.
    meshFace(ctx, meshSlot, objectIndex, face, &i0, &i1, &i2);
    meshWorldVertex(ctx, meshSlot, objectIndex, i0, matrix, a);
    meshWorldVertex(ctx, meshSlot, objectIndex, i1, matrix, b);
    meshWorldVertex(ctx, meshSlot, objectIndex, i2, matrix, c);
}

int32_t rayMeshHits(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, const Matrix4& matrix,
                    const Ray& ray, std::vector<RayHit>& hits) {
    hits.clear();
    const int32_t faces = meshFaceCount(ctx, meshSlot, objectIndex);
    for (int32_t f = 0; f < faces; ++f) {
        Vector3 a, b, c;
        meshWorldTriangle(ctx, meshSlot, objectIndex, f, matrix, a, b, c);
        const double t = rayTriangle(ray, c, b, a);
        // Only hits strictly in front of the origin count; t = 0, a hit at the origin itself, is
        // dropped.
        if (t > 0.0) {
            hits.push_back(RayHit{t, f});
        }
    }
    // After the sort, front() is the nearest hit. std::sort is not stable, so hits with equal t,
    // as on a shared edge, may come in either order.
    std::sort(hits.begin(), hits.end(), [](const RayHit& x, const RayHit& y) { return x.t < y.t; });
    return static_cast<int32_t>(hits.size());
}

bool rayMeshNearest(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, const Matrix4& matrix,
                    const Ray& ray, Vector3& point, Vector3& normal) {
    std::vector<RayHit> hits;
    if (rayMeshHits(ctx, meshSlot, objectIndex, matrix, ray, hits) == 0) {
        return false;
    }
    const RayHit& first = hits.front();
    // t is in multiples of the direction, so the point is right whether or not the direction has
    // unit length.
    point = add(ray.origin, scale(ray.direction, static_cast<float>(first.t)));
    uint16_t corners[3];
    meshFace(ctx, meshSlot, objectIndex, first.face, &corners[0], &corners[1], &corners[2]);
    Vector3 sum(0.0f, 0.0f, 0.0f);
    for (uint16_t corner : corners) {
        Vector3 n;
        meshVertexNormal(ctx, meshSlot, objectIndex, corner, matrix, n);
        sum = add(sum, n);
    }
    // Not renormalised: corner normals (1,0,0), (0,1,0) and (0,0,1) give (0.333, 0.333, 0.333),
    // which has length 0.577.
    normal = scale(sum, 0.33333334f);
    return true;
}

bool pickSurface(DemoContext& ctx, int32_t meshSlot, int32_t objectIndex, const Ray& ray,
                 Vector3& point, Vector3& normal) {
    Matrix4 matrix;
    // Time 0 gives the object's pose at the start of its animation, whatever the scene's current
    // time.
    objectWorldMatrix(ctx, meshSlot, objectIndex, 0.0, matrix);
    return rayMeshNearest(ctx, meshSlot, objectIndex, matrix, ray, point, normal);
}
