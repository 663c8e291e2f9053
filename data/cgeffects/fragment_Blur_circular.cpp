// Glow blur: the centre and eight taps on a circle of two texels, a soft round spread.
#version 120
uniform sampler2D decal;

void main() {
    vec2 uv = gl_TexCoord[0].st;
    float r = 2.0 / 128.0;
    float diagonal = r * 0.70710678;
    vec4 sum = texture2D(decal, uv) * 2.0;
    sum += texture2D(decal, uv + vec2(r, 0.0));
    sum += texture2D(decal, uv - vec2(r, 0.0));
    sum += texture2D(decal, uv + vec2(0.0, r));
    sum += texture2D(decal, uv - vec2(0.0, r));
    sum += texture2D(decal, uv + vec2(diagonal, diagonal));
    sum += texture2D(decal, uv + vec2(-diagonal, diagonal));
    sum += texture2D(decal, uv + vec2(diagonal, -diagonal));
    sum += texture2D(decal, uv - vec2(diagonal, diagonal));
    gl_FragColor = sum / 10.0;
}
