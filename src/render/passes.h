// The scene pass and mesh drawing every 3D scene goes through: the shadowed (projected-texture)
// pass in the offscreen buffer, one receiver draw per mesh, and the per-object draw that composes
// each object's transform on the texture-matrix stack and hands it to the vertex program as
// "ModelViewObject".
#pragma once

#include <cstdint>

class Mesh;
struct CameraRecord;
struct DemoContext;
struct RenderTarget;
struct Vector3;

using PassCallback = void (*)(DemoContext& ctx);

// drawMeshWithEffect flags.
enum MeshDrawFlags : int32_t {
    kDrawNormals = 1,          // normal array and lighting; tangents on texture unit 1
    kDrawTextureCoords = 2,    // texture coordinates on unit 0, "decal" and "light" samplers
    kDrawMaterialTextures = 4, // "texture" (normal map) and "texture2" (colour map) per object
};

// Scene load: the mesh into its slot, a depthSize x depthSize depth texture with shadow compare
// state in depthSlot, and the effect pair at program slot `slot`.
void prepareShadowEffect(DemoContext& ctx, const char* vertexFile, const char* fragmentFile,
                         const char* meshFile, int32_t meshSlot, int32_t depthSlot,
                         int32_t depthSize, int32_t slot);

// The scene pass in the offscreen buffer: casters into the depth texture (when there is a caster
// callback), then the receivers with the scene camera and the light projection, and the 800 x 600
// result copied into the screen-copy texture. Leaves the offscreen context current with 2D
// texturing and the depth test enabled and blending, culling, lighting and polygon offset off.
void renderShadowedScene(DemoContext& ctx, const RenderTarget& target, PassCallback caster,
                         PassCallback receiver, int32_t depthSlot, int32_t depthSize, int32_t slot,
                         const CameraRecord& camera, const CameraRecord& light,
                         int32_t screenCopySlot);

// One mesh with the effect pair at `slot` (flags 7), under the caller's projection.
void drawShadowReceiver(DemoContext& ctx, int32_t meshSlot, int32_t decalSlot, int32_t lightSlot,
                        int32_t slot, const CameraRecord& camera, const CameraRecord& light,
                        double time);

// Every object of the mesh (or only ctx.onlyObject) with its transform, a ctx.drawFraction share
// of its triangles. Leaves the texture matrix at identity and all client arrays disabled.
void drawMeshWithEffect(DemoContext& ctx, int32_t meshSlot, int32_t flags, const double* time,
                        uint32_t decalTexture, uint32_t lightTexture, int32_t slot);

// Overwrites the rotation columns of the current texture matrix with x, y and z, keeping its
// translation column and last row.
void setTextureMatrixBasis(const Vector3& x, const Vector3& y, const Vector3& z);

// Indices drawn for an object of faceCount faces at the given fraction: three per face, truncated,
// never more than the object has.
int32_t drawnIndexCount(int32_t faceCount, float fraction);

// glRotatef that treats a zero axis as no rotation (GL leaves that case undefined).
void rotateAboutAxis(double degrees, float x, float y, float z);
// Object j's transform multiplied onto the current matrix: offset, angle about axis, the basis
// override when asked, track position and rotation, rest rotation, pivot, scale.
void multiplyObjectTransform(const DemoContext& ctx, const Mesh& mesh, int32_t j, double time,
                             bool applyBasis, const Vector3& scale);
// The light projection on the current matrix: texture-space bias and scale, the scene
// perspective and the light's look-at.
void multiplyLightProjection(const DemoContext& ctx, const CameraRecord& light);
