// The surround from 107 s, fragment stage: only the water light is left, bright where the
// ripples crest and dark between them, rimmed faintly so the shape still reads.
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0);
    vec3 ripple = texture2D(decal, gl_TexCoord[0].st).rgb;
    vec4 projector = gl_TexCoord[1];
    vec3 thrown = projector.w > 0.0 ? texture2DProj(light, projector).rgb : vec3(0.0);
    vec3 glow = vec3(0.4, 0.8, 1.0) * ripple * ripple * 1.5 + 0.3 * thrown * gl_Color.rgb;
    gl_FragColor = vec4(glow + 0.15 * rim * gl_Color.rgb, 1.0);
}
