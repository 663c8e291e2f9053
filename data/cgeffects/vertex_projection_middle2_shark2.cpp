// The finale's sharks, vertex stage: the body (nose along +y, back +z) beats its tail sideways by
// "alpha".x, more towards the tail; the model-space height of the normal goes on for
// countershading. Otherwise as the other projected surfaces.
#version 120
uniform mat4 ModelViewProj;
uniform mat4 ModelViewObject;
uniform mat4 ModelViewLightProj;
uniform vec3 CameraPos;
uniform vec3 LightPos;
uniform vec3 alpha;

void main() {
    vec4 body = gl_Vertex;
    float fromNose = max(0.2 - body.y, 0.0);
    body.x += alpha.x * 0.6 * fromNose * fromNose;
    vec4 world = ModelViewObject * body;
    gl_Position = ModelViewProj * world;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = ModelViewLightProj * world;
    gl_TexCoord[2] = vec4(normalize(mat3(ModelViewObject) * gl_Normal), gl_Normal.z);
    gl_TexCoord[3] = vec4(CameraPos - world.xyz, 0.0);
    gl_TexCoord[4] = vec4(LightPos - world.xyz, 0.0);
    gl_FrontColor = gl_Color;
}
