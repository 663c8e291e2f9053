// Water, vertex stage: the plane's world position (through ModelViewObject) and the eye go to
// the fragment stage, which traces the mirrored view ray and looks the reflection up in the
// captured picture through the projector (ModelViewLightProj, handed over column by column).
// The quad's own mapping tiles the ripple normal map.
#version 120
uniform mat4 ModelViewProj;
uniform mat4 ModelViewObject;
uniform mat4 ModelViewLightProj;
uniform vec3 CameraPos;
uniform vec3 LightPos;

void main() {
    vec4 world = ModelViewObject * gl_Vertex;
    gl_Position = ModelViewProj * world;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = vec4(world.xyz, 1.0);
    // The eye: the scene passes the camera as the light too, so both name it.
    gl_TexCoord[2] = vec4(0.5 * (CameraPos + LightPos), 0.0);
    gl_TexCoord[3] = ModelViewLightProj[0];
    gl_TexCoord[4] = ModelViewLightProj[1];
    gl_TexCoord[5] = ModelViewLightProj[2];
    gl_TexCoord[6] = ModelViewLightProj[3];
}
