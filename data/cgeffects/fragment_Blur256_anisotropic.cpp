// Glow blur stretched along the horizontal: seven taps in a row, a streak rather than a halo.
#version 120
uniform sampler2D decal;
// The loading screen's scene pass draws through this effect's slot and hands it the camera and
// light positions; the blur has no use for them.
uniform vec3 CameraPos;
uniform vec3 LightPos;

void main() {
    vec2 uv = gl_TexCoord[0].st;
    float d = 1.5 / 128.0;
    vec4 sum = texture2D(decal, uv) * 4.0;
    sum += (texture2D(decal, uv + vec2(d, 0.0)) + texture2D(decal, uv - vec2(d, 0.0))) * 3.0;
    sum += (texture2D(decal, uv + vec2(2.0 * d, 0.0)) + texture2D(decal, uv - vec2(2.0 * d, 0.0))) * 2.0;
    sum += texture2D(decal, uv + vec2(3.0 * d, 0.0)) + texture2D(decal, uv - vec2(3.0 * d, 0.0));
    gl_FragColor = sum / 16.0;
}
