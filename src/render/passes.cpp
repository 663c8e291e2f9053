/*
 * Runs the shadowed scene pass and the per-mesh draws with fixed-function OpenGL state plus a Cg
 * program pair at program slots slot and slot + 1. prepareShadowEffect runs once at load: it fills
 * the mesh slot, creates the depth texture and looks up the matrix parameters. renderShadowedScene
 * runs per frame: caster depth from the light is copied into that texture, then the receivers are
 * drawn from the camera. Object transforms and the light projection are composed on the GL texture
 * matrix and handed to the vertex program, so the texture matrix is scratch state that helpers
 * return to identity.
 */
#include "render/passes.h"

#include "assets/textures.h"
#include "framework/demo_context.h"
#include "platform/gl_entry.h"
#include "render/effects.h"
#include "render/mesh_slots.h"
#include "render/pipeline_savings.h"
#include "render/render_target.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

// Converts the radian angles of the object tracks for glRotatef, which takes degrees.
constexpr double kRadiansToDegrees = 180.0 * (1.0 / 3.14159265358979323846);

void lookAt(const CameraRecord& camera) {
    gluLookAt(camera.eye.x, camera.eye.y, camera.eye.z, camera.target.x, camera.target.y,
              camera.target.z, camera.up.x, camera.up.y, camera.up.z);
}

void setColourMask(bool on) {
    const GLboolean value = on ? GL_TRUE : GL_FALSE;
    glColorMask(value, value, value, value);
}

// glClear leaves the depth buffer alone while depth writes are off, and the layers of a frame may
// leave them off (the water scene's sprites do until 15 s): the next frame's pass would then draw
// against the depth of an older frame. The passes clear with depth writes on and then put the
// mask back as the layers left it.
void clearWithDepthWrites(uint32_t bits, int32_t width = 0, int32_t height = 0) {
    // Reads the current mask first so the layers' setting survives the forced clear.
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    glDepthMask(GL_TRUE);
    // A positive width clears only the lower-left width x height rectangle; zero clears the whole
    // buffer.
    if (width > 0) {
        clearLowerLeft(bits, width, height);
    } else {
        glClear(bits);
    }
    glDepthMask(depthWrites);
}

void cullBackFaces() {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

// "CameraPos" is always the scene camera's eye; "LightPos" the given light's.
void setEyeParameters(DemoContext& ctx, int32_t slot, const CameraRecord& light) {
    lookUpParameter(ctx, slot, kParamCameraPos, "CameraPos");
    setParameter3(ctx, slot, kParamCameraPos, ctx.cameraEye.x, ctx.cameraEye.y, ctx.cameraEye.z);
    lookUpParameter(ctx, slot, kParamLightPos, "LightPos");
    setParameter3(ctx, slot, kParamLightPos, light.eye.x, light.eye.y, light.eye.z);
}

// Loads the light projection into the texture matrix and hands it to "ModelViewLightProj".
void setLightProjectionParameter(DemoContext& ctx, int32_t slot, const CameraRecord& light) {
    glPushMatrix();
    glMatrixMode(GL_TEXTURE);
    // Identity first, so nothing from the previous object's transform remains under the light
    // projection; the push and pop act on the modelview stack, and the texture matrix keeps the
    // result.
    glLoadIdentity();
    multiplyLightProjection(ctx, light);
    setTextureMatrixParameter(ctx, slot, kParamModelViewLightProj);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void resetTextureMatrix() {
    glPushMatrix();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void setSampler(DemoContext& ctx, int32_t slot, int32_t parameterSlot, const char* name,
                uint32_t texture) {
    // Look-up, value, enable, in that order, all keyed by the same parameter slot of program
    // `slot`.
    lookUpParameter(ctx, slot, parameterSlot, name);
    setTextureParameter(ctx, slot, parameterSlot, texture);
    enableTextureParameter(ctx, slot, parameterSlot);
}

void disableClientArrays(std::initializer_list<GLenum> textureUnits) {
    // A unit's coordinate array is disabled by making it client-active first; the last unit in the
    // list stays client-active.
    for (GLenum unit : textureUnits) {
        ext::glClientActiveTextureARB(unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

// The object's normal map and colour map, when its material entry names a mesh texture. An entry
// that falls below the mesh texture range leaves the previous object's textures in place.
void setMaterialTextures(DemoContext& ctx, const MeshSlot& mesh, int32_t meshSlotIndex,
                         int32_t objectIndex, int32_t slot) {
    const MeshObject& o = object(mesh.mesh, objectIndex);
    if (materialRefCount(o) == 0 || objectIndex >= static_cast<int32_t>(mesh.textureTable.size())) {
        return;
    }
    // Each mesh slot owns 100 texture slots after kMeshTextureBase: entry 3 of mesh slot 2 gives
    // kMeshTextureBase + 203, and the normal map sits kMeshNormalMapOffset further on.
    const int32_t textureSlot =
        mesh.textureTable[objectIndex] + 100 * meshSlotIndex + kMeshTextureBase;
    // A negative table entry that lands below the base skips this object's samplers.
    if (textureSlot < kMeshTextureBase) {
        return;
    }
    setSampler(ctx, slot + 1, kParamTexture, "texture",
               textureNameOf(ctx, textureSlot + kMeshNormalMapOffset));
    setSampler(ctx, slot + 1, kParamLight, "texture2", textureNameOf(ctx, textureSlot));
}

void setObjectArrays(const MeshObject& o, int32_t flags) {
    // The pointers reference the object's own vectors, which must stay unchanged until this
    // object's glDrawElements.
    glVertexPointer(3, GL_FLOAT, 0, o.positions.data());
    if (flags & kDrawTextureCoords) {
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        glTexCoordPointer(2, GL_FLOAT, 0, o.texCoords.data());
    }
    if (flags & kDrawNormals) {
        glNormalPointer(GL_FLOAT, 0, o.normals.data());
    }
    // Unit 1's array is enabled with texture coordinates as well as with normals; it must never
    // be left pointing at an earlier object's storage.
    if (flags & (kDrawNormals | kDrawTextureCoords)) {
        ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        // Tangents are passed as three-component texture coordinates on unit 1.
        glTexCoordPointer(3, GL_FLOAT, 0, o.tangents.data());
    }
}

// The object's transform on the texture matrix, handed to "ModelViewObject"; the texture matrix
// keeps it until the next object.
void setObjectTransform(DemoContext& ctx, const Mesh& mesh, int32_t j, double time, int32_t slot) {
    glPushMatrix();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    multiplyObjectTransform(ctx, mesh, j, time, ctx.useObjectBasis, ctx.objectScale);
    setTextureMatrixParameter(ctx, slot, kParamModelViewObject);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// The caster phase's depth clear. The scene phase clears depth again before anything reads it, so
// with clearOnlyUsedRegion it covers only the depth size x depth size square the casters draw in,
// and nothing when there are no casters.
void clearCasterDepth(bool haveCasters, int32_t depthSize) {
    // With the saving off, the whole depth buffer is cleared even when there are no casters.
    if (!pipelineSavings.clearOnlyUsedRegion) {
        clearWithDepthWrites(depthClearBits());
        return;
    }
    if (!haveCasters) {
        return;
    }
    clearWithDepthWrites(depthClearBits(), depthSize, depthSize);
}

} // namespace

void rotateAboutAxis(double degrees, float x, float y, float z) {
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        return;
    }
    glRotatef(static_cast<GLfloat>(degrees), x, y, z);
}

void multiplyObjectTransform(const DemoContext& ctx, const Mesh& mesh, int32_t j, double time,
                             bool applyBasis, const Vector3& scale) {
    // GL right-multiplies each call, so vertices see these steps in reverse: scale, pivot, rest
    // rotation, track rotation, track position, then angle and offset.
    glTranslatef(ctx.objectOffset.x, ctx.objectOffset.y, ctx.objectOffset.z);
    rotateAboutAxis(ctx.objectAngle, ctx.objectAxis.x, ctx.objectAxis.y, ctx.objectAxis.z);
    if (applyBasis) {
        // Reads and rewrites GL_TEXTURE_MATRIX but loads into the current mode, so it fits calls
        // made with the texture matrix current, as setObjectTransform makes them; it replaces the
        // angle rotation accumulated so far and keeps the offset.
        setTextureMatrixBasis(ctx.objectBasisX, ctx.objectBasisY, ctx.objectBasisZ);
    }
    const Float3 position = objectTrackPosition(mesh, j, time);
    glTranslatef(position[0], position[1], position[2]);
    const Float4 rotation = objectTrackRotation(mesh, j, time);
    // Axis-angle, with the angle in radians in the fourth component.
    rotateAboutAxis(rotation[3] * kRadiansToDegrees, rotation[0], rotation[1], rotation[2]);
    const Float4 rest = objectRestRotation(mesh, j);
    rotateAboutAxis(rest[3] * kRadiansToDegrees, rest[0], rest[1], rest[2]);
    const Float3 pivot = objectPivot(mesh, j);
    glTranslatef(pivot[0], pivot[1], pivot[2]);
    glScalef(scale.x, scale.y, scale.z);
}

void multiplyLightProjection(const DemoContext& ctx, const CameraRecord& light) {
    // The last call applies first: look-at and perspective give clip coordinates in -1..1, and the
    // scale then the bias map them to 0..1 texture space.
    glTranslatef(0.5f, 0.5f, 0.5f);
    glScalef(0.5f, 0.5f, 0.5f);
    // Aspect 1 matches the square depth texture; the field of view is 75 degrees plus fovAdjust.
    gluPerspective(75.0 + ctx.fovAdjust, 1.0, ctx.nearPlane, ctx.farPlane);
    lookAt(light);
}

int32_t drawnIndexCount(int32_t faceCount, float fraction) {
    // The product is formed as the original does: unsigned count times the float fraction, then
    // times 3.0 in double, truncated.
    const double wanted = static_cast<float>(static_cast<uint32_t>(faceCount)) * fraction * 3.0;
    // A negative faceCount turns huge as unsigned, but all is then 0, so nothing is drawn.
    const double all = 3.0 * std::max(faceCount, 0);
    // Also returns 0 for a NaN product.
    if (!(wanted > 0.0)) {
        return 0;
    }
    return static_cast<int32_t>(std::min(wanted, all));
}

void setTextureMatrixBasis(const Vector3& x, const Vector3& y, const Vector3& z) {
    GLfloat m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    const Vector3* columns[3] = {&x, &y, &z};
    // GL matrices are column-major, so elements 4c..4c+2 are column c's upper three rows; elements
    // 3, 7, 11 and the last column stay.
    for (int c = 0; c < 3; ++c) {
        m[4 * c + 0] = columns[c]->x;
        m[4 * c + 1] = columns[c]->y;
        m[4 * c + 2] = columns[c]->z;
    }
    glLoadMatrixf(m);
}

void prepareShadowEffect(DemoContext& ctx, const char* vertexFile, const char* fragmentFile,
                         const char* meshFile, int32_t meshSlotIndex, int32_t depthSlot,
                         int32_t depthSize, int32_t slot) {
    ctx.loadMesh(meshSlotIndex, 1.0, meshFile);

    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    // An index outside textureNames skips making the depth texture but still sets up the programs.
    const int64_t index = static_cast<int64_t>(ctx.textureBase) + depthSlot;
    if (index >= 0 && index < static_cast<int64_t>(ctx.textureNames.size())) {
        GLuint name = 0;
        glGenTextures(1, &name);
        ctx.textureNames[static_cast<size_t>(index)] = name;
        glBindTexture(GL_TEXTURE_2D, name);
        // Allocates depthSize x depthSize depth storage by copying from the current read buffer;
        // the first caster pass overwrites it.
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, 0, depthSize, depthSize, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
        // Compare mode turns each lookup into a pass/fail test of the r coordinate against the
        // stored depth (LEQUAL), returned as luminance.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }

    // Create, look up the matrix parameters, load, then disable both profiles, so the effect stays
    // off until a pass binds it.
    createCgContext(ctx);
    createVertexProgram(ctx, vertexFile, slot);
    createFragmentProgram(ctx, fragmentFile, slot + 1);
    lookUpParameter(ctx, slot, kParamModelViewProj, "ModelViewProj");
    lookUpParameter(ctx, slot, kParamModelViewLightProj, "ModelViewLightProj");
    lookUpParameter(ctx, slot, kParamModelViewObject, "ModelViewObject");
    loadVertexProgram(ctx, slot);
    loadFragmentProgram(ctx, slot + 1);
    disableFragmentProfile(ctx);
    disableVertexProfile(ctx);
}

void renderShadowedScene(DemoContext& ctx, const RenderTarget& target, PassCallback caster,
                         PassCallback receiver, int32_t depthSlot, int32_t depthSize, int32_t slot,
                         const CameraRecord& camera, const CameraRecord& light,
                         int32_t screenCopySlot) {
    // Casters: depth only, seen from the light.
    cullBackFaces();
    selectOffscreenBuffer(target);
    // Culling is set again once the offscreen buffer is selected, so the state holds in whatever
    // that selection leaves current.
    cullBackFaces();
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    // Casters draw into the lower-left depthSize square, the region later copied into the depth
    // texture.
    glViewport(0, 0, depthSize, depthSize);
    clearCasterDepth(caster != nullptr, depthSize);
    loadScenePerspective(ctx);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // Pushes caster depths away from the light so receiving surfaces do not fail the compare
    // against their own depth.
    glPolygonOffset(5.0f, 5.0f);
    glEnable(GL_POLYGON_OFFSET_FILL);

    lookAt(light);
    glDisable(GL_TEXTURE_2D);
    // Colour writes off: only depth is wanted from the light's view.
    setColourMask(false);

    bindProgram(ctx, slot);
    bindProgram(ctx, slot + 1);
    enableVertexProfile(ctx);
    // Only the vertex profile is on for casters; the fragment program stays off.
    disableFragmentProfile(ctx);
    // Callbacks read casterPass to tell the depth phase from the receiver phase.
    ctx.casterPass = true;

    glPushMatrix();
    setModelViewProjectionParameter(ctx, slot, kParamModelViewProj);
    if (caster != nullptr) {
        caster(ctx);
    }
    glPopMatrix();
    disableVertexProfile(ctx);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    bindTexture(ctx, depthSlot);
    // Without a caster the depth texture keeps what it held before, from load or an earlier caster
    // pass.
    if (caster != nullptr) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, depthSize, depthSize);
    }

    glDisable(GL_POLYGON_OFFSET_FILL);
    glPopMatrix();
    setColourMask(true);

    // Receivers: the scene from the camera, with the light projection for projected lookups.
    selectOffscreenBuffer(target);
    // Restores the full-screen viewport that the caster phase shrank.
    glViewport(0, 0, kScreenWidth, kScreenHeight);

    glDisable(GL_BLEND);
    bindProgram(ctx, slot);
    bindProgram(ctx, slot + 1);
    enableProfiles(ctx);
    cullBackFaces();
    glPushMatrix();
    // Clears colour and depth with writes forced on, so receivers are not tested against the
    // caster depth.
    clearWithDepthWrites(GL_COLOR_BUFFER_BIT | depthClearBits());

    loadScenePerspective(ctx);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    lookAt(camera);
    enableProfiles(ctx);

    setLightProjectionParameter(ctx, slot, light);

    glDisable(GL_TEXTURE_2D);
    setEyeParameters(ctx, slot, light);

    ctx.casterPass = false;
    glPushMatrix();
    setModelViewProjectionParameter(ctx, slot, kParamModelViewProj);
    if (receiver != nullptr) {
        receiver(ctx);
    }
    glPopMatrix();

    disableFragmentProfile(ctx);
    disableVertexProfile(ctx);
    glPopMatrix();
    // The light projection stayed in the texture matrix through the receivers; it is cleared
    // before fixed-function texturing resumes.
    resetTextureMatrix();
    glEnable(GL_TEXTURE_2D);

    // Copies the finished scene into the screen-copy texture so later drawing can sample it.
    copyFramebufferToTexture(textureNameOf(ctx, screenCopySlot), kScreenWidth, kScreenHeight);

    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    passEnded("scene pass");
}

void drawShadowReceiver(DemoContext& ctx, int32_t meshSlotIndex, int32_t decalSlot,
                        int32_t lightSlot, int32_t slot, const CameraRecord& camera,
                        const CameraRecord& light, double time) {
    // Own modelview with the camera look-at, popped on exit, so the caller's matrix stack is left
    // as found.
    glPushMatrix();
    glLoadIdentity();
    lookAt(camera);

    disableFragmentProfile(ctx);
    disableVertexProfile(ctx);
    setColourMask(true);

    bindProgram(ctx, slot);
    bindProgram(ctx, slot + 1);
    enableFragmentProfile(ctx);
    enableVertexProfile(ctx);

    setEyeParameters(ctx, slot, light);
    setLightProjectionParameter(ctx, slot, light);

    glPushMatrix();
    setModelViewProjectionParameter(ctx, slot, kParamModelViewProj);
    drawMeshWithEffect(ctx, meshSlotIndex,
                       kDrawNormals | kDrawTextureCoords | kDrawMaterialTextures, &time,
                       textureNameOf(ctx, decalSlot), textureNameOf(ctx, lightSlot), slot);
    glPopMatrix();

    disableFragmentProfile(ctx);
    disableVertexProfile(ctx);
    glPopMatrix();
    resetTextureMatrix();
}

void drawMeshWithEffect(DemoContext& ctx, int32_t meshSlotIndex, int32_t flags, const double* time,
                        uint32_t decalTexture, uint32_t lightTexture, int32_t slot) {
    // Disables arrays left on by earlier draws before enabling only those the flags ask for.
    disableClientArrays({GL_TEXTURE1_ARB, GL_TEXTURE0_ARB});
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);

    glEnableClientState(GL_VERTEX_ARRAY);
    if (flags & kDrawNormals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnable(GL_LIGHTING);
    }
    if (flags & kDrawTextureCoords) {
        // Both units get coordinate arrays: unit 0 the texture coordinates, unit 1 the tangents
        // that setObjectArrays points at.
        ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnable(GL_TEXTURE_2D);
        setSampler(ctx, slot + 1, kParamDecal, "decal", decalTexture);
        setSampler(ctx, slot + 1, kParamLight, "light", lightTexture);
    }

    const MeshSlot& slotData = meshSlot(ctx, meshSlotIndex);
    const Mesh& mesh = slotData.mesh;
    for (int32_t j = 0; j < objectCount(mesh); ++j) {
        const MeshObject& o = object(mesh, j);
        if (flags & kDrawMaterialTextures) {
            setMaterialTextures(ctx, slotData, meshSlotIndex, j, slot);
        }
        setObjectArrays(o, flags);
        setObjectTransform(ctx, mesh, j, *time, slot);
        // Each object's arrays and transform are still set, but when onlyObject is not -1 only
        // that object draws.
        if (ctx.onlyObject == -1 || ctx.onlyObject == j) {
            glDrawElements(GL_TRIANGLES, drawnIndexCount(faceCount(o), ctx.drawFraction),
                           GL_UNSIGNED_SHORT, o.triangles.data());
        }
    }

    // Unit 2 is disabled too, though this function never enables it, clearing an array an earlier
    // draw may have left there.
    disableClientArrays({GL_TEXTURE2_ARB, GL_TEXTURE1_ARB, GL_TEXTURE0_ARB});
    resetTextureMatrix();
}
