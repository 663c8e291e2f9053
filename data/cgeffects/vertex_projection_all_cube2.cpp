// Loaded with the shark scene but never drawn: a surface under the camera's and the object's
// transforms that hands its world position and normal to the fragment stage.
#version 120
uniform mat4 ModelViewProj;
uniform mat4 ModelViewObject;
uniform mat4 ModelViewLightProj;

void main() {
    vec4 world = ModelViewObject * gl_Vertex;
    gl_Position = ModelViewProj * world;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = ModelViewLightProj * world;
    gl_TexCoord[2] = vec4(normalize(mat3(ModelViewObject) * gl_Normal), 0.0);
    gl_FrontColor = gl_Color;
}
