// Glow blur: the centre and eight taps on a circle of two texels, a soft round spread, with the
// same soft shoulder as fragment_Blur256.cpp: light up to the knee passes as it is, what lies
// above is compressed, hue kept, so stacked glows over a bright field do not clip it pale.
#version 120
uniform sampler2D decal;

const float kKnee = 0.2;
const float kSlope = 0.3;

// Light above the knee grows at kSlope of its rate; the colour is scaled as a whole.
vec4 shoulder(vec4 colour) {
    float peak = max(max(colour.r, colour.g), colour.b);
    float kept = peak > kKnee ? (kKnee + (peak - kKnee) * kSlope) / peak : 1.0;
    return vec4(colour.rgb * kept, colour.a);
}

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
    gl_FragColor = shoulder(sum / 10.0);
}
