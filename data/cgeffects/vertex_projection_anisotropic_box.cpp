// Glass box, vertex stage: texture and projector coordinates, the normal and the directions to
// the eye and the light, and a tangent along the surface's texture direction for an anisotropic
// highlight.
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
    gl_TexCoord[1] = ModelViewLightProj * world;
    vec3 normal = normalize(mat3(ModelViewObject) * gl_Normal);
    gl_TexCoord[2] = vec4(normal, 0.0);
    gl_TexCoord[3] = vec4(CameraPos - world.xyz, 0.0);
    gl_TexCoord[4] = vec4(LightPos - world.xyz, 0.0);
    vec3 across = abs(normal.y) > 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);
    gl_TexCoord[5] = vec4(normalize(cross(normal, across)), 0.0);
    gl_FrontColor = gl_Color;
}
