// Fish, vertex stage: the tail beats. The fish lies along +x with its head forward; everything
// behind x = -0.2 is tail and swings sideways by "alpha".x, more the further back it lies, with
// its normal turned to follow the bend. Passes the projector coordinates, the normal, the view
// and light directions, the fish's own coordinates and the eye distance for the fog on.
#version 120
uniform mat4 ModelViewProj;
uniform mat4 ModelViewObject;
uniform mat4 ModelViewLightProj;
uniform vec3 CameraPos;
uniform vec3 LightPos;
uniform vec3 alpha;

void main() {
    vec4 local = gl_Vertex;
    float behind = max(-0.2 - local.x, 0.0);
    local.y += alpha.x * (12.0 * behind * behind + 2.5 * behind);
    float slope = -alpha.x * (24.0 * behind + 2.5) * step(0.0, behind);
    vec3 normal = normalize(gl_Normal + vec3(-slope * gl_Normal.y, 0.0, 0.0));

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
