// Sea surface for a full-screen pass: deep blue-green bands that darken towards the horizon
// (top of the picture), with slow swell lines. Self-contained: it takes no parameters.
#version 120

void main() {
    vec2 uv = gl_TexCoord[0].st;
    float depth = clamp(uv.t, 0.0, 1.0);
    float swell = 0.5 + 0.5 * sin(uv.t * 60.0 / (0.3 + depth) + 3.0 * sin(uv.s * 7.0));
    vec3 near = vec3(0.02, 0.09, 0.12);
    vec3 far = vec3(0.0, 0.015, 0.03);
    vec3 colour = mix(near, far, depth) * (0.8 + 0.2 * swell);
    gl_FragColor = vec4(colour, 1.0);
}
