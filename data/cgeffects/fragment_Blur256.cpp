// Glow blur: a 3 x 3 binomial filter over the 128 x 128 glow work texture.
#version 120
uniform sampler2D decal;

void main() {
    vec2 uv = gl_TexCoord[0].st;
    float d = 1.0 / 128.0;
    vec4 sum = texture2D(decal, uv) * 4.0;
    sum += (texture2D(decal, uv + vec2(d, 0.0)) + texture2D(decal, uv - vec2(d, 0.0)) +
            texture2D(decal, uv + vec2(0.0, d)) + texture2D(decal, uv - vec2(0.0, d))) * 2.0;
    sum += texture2D(decal, uv + vec2(d, d)) + texture2D(decal, uv + vec2(-d, d)) +
           texture2D(decal, uv + vec2(d, -d)) + texture2D(decal, uv - vec2(d, d));
    gl_FragColor = sum / 16.0;
}
