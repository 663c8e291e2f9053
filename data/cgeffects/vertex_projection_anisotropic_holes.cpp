// Projected-light surface with holes, vertex stage. The object transform arrives as
// ModelViewObject, the camera as ModelViewProj and the projector as ModelViewLightProj.
// "thescale" carries three values: x a running phase, y how far the surface is pushed out along
// its normals (a slow swell of the island; the scatter of a fan's facets before they gather), z
// the strength of the projected light, which the fragment stage reads.
#version 120
uniform mat4 ModelViewProj;
uniform mat4 ModelViewObject;
uniform mat4 ModelViewLightProj;
uniform vec3 CameraPos;
uniform vec3 LightPos;
uniform vec3 thescale;

void main() {
    vec3 local = gl_Vertex.xyz;
    // The push varies over the surface so that it reads as a swell, not as a scale.
    float swell = 0.65 + 0.35 * sin(2.3 * local.x + thescale.x) * sin(1.9 * local.y - 0.6 * thescale.x);
    vec4 pushed = vec4(local + gl_Normal * (thescale.y * swell), 1.0);
    vec4 world = ModelViewObject * pushed;
    gl_Position = ModelViewProj * world;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = ModelViewLightProj * world;
    gl_TexCoord[2] = vec4(normalize(mat3(ModelViewObject) * gl_Normal), 0.0);
    gl_TexCoord[3] = vec4(CameraPos - world.xyz, 0.0);
    gl_TexCoord[4] = vec4(LightPos - world.xyz, 0.0);
    // The object-space point (the holes are fixed to the surface) and the light strength.
    gl_TexCoord[5] = vec4(local, thescale.z);
    gl_TexCoord[6] = vec4(thescale, 0.0);
    gl_FrontColor = gl_Color;
}
