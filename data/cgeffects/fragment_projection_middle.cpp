// Tumbling boxes, fragment stage: dark blue steel with glowing edges (the window composite adds
// the picture two and a half times over, so surfaces stay dark here). Each side is mapped 0..1,
// so the distance to the nearest border of the mapping finds the edges; they burn cyan and feed
// the glow. "decal" is the projector's depth texture (no casters are drawn into it in this
// scene, so it is compared at the near plane: always lit).
#version 120
uniform sampler2DShadow decal;
// The projector picture: this scene gives it an empty slot, so it is declared for the pass
// that sets it and not read.
uniform sampler2D light;

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    vec4 projector = gl_TexCoord[1];
    float lit = shadow2DProj(decal, vec4(projector.xy, 0.0, projector.w)).r;
    vec2 uv = gl_TexCoord[0].st;
    float border = min(min(uv.s, 1.0 - uv.s), min(uv.t, 1.0 - uv.t));
    float edge = 1.0 - smoothstep(0.0, 0.05, border);
    float diffuse = max(dot(n, toLight), 0.0);
    float glint = pow(max(dot(reflect(-toLight, n), toEye), 0.0), 16.0);
    vec3 steel = vec3(0.02, 0.035, 0.06) + vec3(0.06, 0.09, 0.13) * diffuse * lit;
    vec3 colour = steel + vec3(0.15, 0.42, 0.52) * edge + vec3(0.25 * glint);
    gl_FragColor = vec4(colour, 1.0);
}
