// Ground-coloured pieces, vertex stage: the object transform arrives as ModelViewObject, the
// camera as ModelViewProj and the projector as ModelViewLightProj. Passes the surface
// coordinates with the world height, the projector coordinates, the normal, the view and light
// directions and the eye distance for the fog.
#version 120
uniform mat4 ModelViewProj;
uniform mat4 ModelViewObject;
uniform mat4 ModelViewLightProj;
uniform vec3 CameraPos;
uniform vec3 LightPos;

void main() {
    vec4 world = ModelViewObject * gl_Vertex;
    gl_Position = ModelViewProj * world;
    gl_TexCoord[0] = vec4(gl_MultiTexCoord0.st, world.z, 1.0);
    gl_TexCoord[1] = ModelViewLightProj * world;
    gl_TexCoord[2] = vec4(normalize(mat3(ModelViewObject) * gl_Normal), 0.0);
    gl_TexCoord[3] = vec4(CameraPos - world.xyz, 0.0);
    gl_TexCoord[4] = vec4(LightPos - world.xyz, 0.0);
    gl_FogFragCoord = gl_Position.w;
    gl_FrontColor = gl_Color;
}
