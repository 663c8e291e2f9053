// Reflecting surface, vertex stage: a mirror direction for a sphere-mapped look-up and the
// projector coordinates of the surface.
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
    vec3 mirror = reflect(normalize(world.xyz - CameraPos), normal);
    float m = 2.0 * sqrt(mirror.x * mirror.x + mirror.y * mirror.y + (mirror.z + 1.0) * (mirror.z + 1.0));
    gl_TexCoord[0] = vec4(mirror.xy / m + 0.5, 0.0, 1.0);
    gl_TexCoord[1] = ModelViewLightProj * world;
    gl_TexCoord[2] = vec4(normal, clamp(dot(normal, normalize(LightPos - world.xyz)), 0.0, 1.0));
    gl_FrontColor = gl_Color;
}
