// Glass, vertex stage: the object transform arrives as ModelViewObject, the camera as
// ModelViewProj. Passes the normal, the view and light directions, and the normal's direction on
// the screen, which bends the frame copy behind the glass.
#version 120
uniform mat4 ModelViewProj;
uniform mat4 ModelViewObject;
uniform mat4 ModelViewLightProj;
uniform vec3 CameraPos;
uniform vec3 LightPos;

void main() {
    vec4 world = ModelViewObject * gl_Vertex;
    gl_Position = ModelViewProj * world;
    vec3 normal = normalize(mat3(ModelViewObject) * gl_Normal);
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = ModelViewLightProj * world;
    gl_TexCoord[2] = vec4(normal, 0.0);
    gl_TexCoord[3] = vec4(CameraPos - world.xyz, 0.0);
    gl_TexCoord[4] = vec4(LightPos - world.xyz, 0.0);
    vec4 onScreen = ModelViewProj * vec4(normal, 0.0);
    gl_TexCoord[5] = vec4(onScreen.xy, 0.0, 0.0);
    gl_FrontColor = gl_Color;
}
