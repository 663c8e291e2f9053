// Glow blur: a 3 x 3 binomial filter over the 128 x 128 glow work texture, with a soft shoulder.
// The scenes add the screen copy and one or two glows on top of each other, so a bright field
// would come back at two or three times its brightness and clip to a pale wash. Each pass keeps
// light up to the knee as it is (faint glows bloom at full strength) and compresses what lies
// above it, keeping the colour's hue: a saturated field settles at about a fifth of its level
// after the scenes' two or three passes, and the composite keeps its colour.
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
    float d = 1.0 / 128.0;
    vec4 sum = texture2D(decal, uv) * 4.0;
    sum += (texture2D(decal, uv + vec2(d, 0.0)) + texture2D(decal, uv - vec2(d, 0.0)) +
            texture2D(decal, uv + vec2(0.0, d)) + texture2D(decal, uv - vec2(0.0, d))) * 2.0;
    sum += texture2D(decal, uv + vec2(d, d)) + texture2D(decal, uv + vec2(-d, d)) +
           texture2D(decal, uv + vec2(d, -d)) + texture2D(decal, uv - vec2(d, d));
    gl_FragColor = shoulder(sum / 16.0);
}
