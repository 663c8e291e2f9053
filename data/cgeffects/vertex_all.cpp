// General projected-light surface, vertex stage: the object transform arrives as
// ModelViewObject, the camera as ModelViewProj and the projector as ModelViewLightProj. Passes
// the texture coordinates, the projector coordinates, the world normal, the directions to the
// eye and the light, the object-space point and the world direction round the object's own y
// axis (the grain of a turned disc) on to the fragment stage.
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
    gl_TexCoord[2] = vec4(normalize(mat3(ModelViewObject) * gl_Normal), 0.0);
    gl_TexCoord[3] = vec4(CameraPos - world.xyz, 0.0);
    gl_TexCoord[4] = vec4(LightPos - world.xyz, 0.0);
    gl_TexCoord[5] = gl_Vertex;
    gl_TexCoord[6] = vec4(mat3(ModelViewObject) * vec3(-gl_Vertex.z, 0.0, gl_Vertex.x), 0.0);
    gl_FrontColor = gl_Color;
}
