// Loaded with the shark scene but never drawn: the normal as a cool environment tint.
#version 120

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 sky = mix(vec3(0.05, 0.08, 0.12), vec3(0.4, 0.6, 0.7), 0.5 + 0.5 * n.y);
    gl_FragColor = vec4(sky * gl_Color.rgb, 1.0);
}
