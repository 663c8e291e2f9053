// Bee, vertex stage: the wing beat. The bee lies along +x with its up along -y; its wings are the
// only parts more than 0.4 from the x-y plane, and they turn about their roots (|z| = 0.36 at
// y = -0.32) by 3 "alpha".x radians, normals with them. Passes the projector coordinates, the
// normal, the view and light directions, the bee's own coordinates and the eye distance.
#version 120
uniform mat4 ModelViewProj;
uniform mat4 ModelViewObject;
uniform mat4 ModelViewLightProj;
uniform vec3 CameraPos;
uniform vec3 LightPos;
uniform vec3 alpha;

void main() {
    vec4 local = gl_Vertex;
    vec3 normal = gl_Normal;
    float wing = smoothstep(0.38, 0.5, abs(local.z));
    float side = sign(local.z);
    float angle = 3.0 * alpha.x * wing;
    float c = cos(angle);
    float s = sin(angle);
    // Out along the wing and up (-y) from the root.
    float out0 = abs(local.z) - 0.36;
    float up0 = -0.32 - local.y;
    local.z = side * (0.36 + out0 * c - up0 * s);
    local.y = -0.32 - (out0 * s + up0 * c);
    float nOut = side * normal.z;
    float nUp = -normal.y;
    normal.z = side * (nOut * c - nUp * s);
    normal.y = -(nOut * s + nUp * c);

    vec4 world = ModelViewObject * local;
    gl_Position = ModelViewProj * world;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = ModelViewLightProj * world;
    gl_TexCoord[2] = vec4(normalize(mat3(ModelViewObject) * normal), 0.0);
    gl_TexCoord[3] = vec4(CameraPos - world.xyz, 0.0);
    gl_TexCoord[4] = vec4(LightPos - world.xyz, 0.0);
    gl_TexCoord[5] = gl_Vertex;
    gl_FogFragCoord = gl_Position.w;
    gl_FrontColor = gl_Color;
}
