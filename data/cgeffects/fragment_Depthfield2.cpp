// Depth-of-field look for the glow chain: sharp at the centre of the view, blurred more the
// further a texel lies from it.
#version 120
uniform sampler2D decal;

void main() {
    vec2 uv = gl_TexCoord[0].st;
    float focus = clamp(length(uv - vec2(0.5)) * 2.0, 0.0, 1.0);
    float d = mix(0.5, 3.0, focus) / 128.0;
    vec4 sharp = texture2D(decal, uv);
    vec4 blurred = sharp;
    blurred += texture2D(decal, uv + vec2(d, 0.0));
    blurred += texture2D(decal, uv - vec2(d, 0.0));
    blurred += texture2D(decal, uv + vec2(0.0, d));
    blurred += texture2D(decal, uv - vec2(0.0, d));
    blurred += texture2D(decal, uv + vec2(d, d));
    blurred += texture2D(decal, uv - vec2(d, d));
    blurred += texture2D(decal, uv + vec2(d, -d));
    blurred += texture2D(decal, uv + vec2(-d, d));
    gl_FragColor = mix(sharp, blurred / 9.0, focus);
}
