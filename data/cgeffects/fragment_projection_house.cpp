// House walls, fragment stage: a shed of dark boards with gaps between them, under a cold night
// light. The end walls have horizontal boards (v of their mapping), the walls and the roof boards
// that run along z (u of their mapping runs round the outline): through the gaps the moon rising
// inside the house and the light on both sides show. "decal" is the scene's depth texture in
// compare mode (the shadow term), "light" a projected light picture.
#version 120
uniform sampler2DShadow decal;
uniform sampler2D light;

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    // Boards about 0.2 units wide; a third of each is gap.
    float across = abs(normal.z) > 0.5 ? gl_TexCoord[0].t * 24.0 : gl_TexCoord[0].s * 110.0;
    float board = fract(across);
    if (board > 0.68) {
        discard;
    }
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    float shadow = shadow2DProj(decal, gl_TexCoord[1]).r;
    vec3 projected = gl_TexCoord[1].q > 0.0 ? texture2DProj(light, gl_TexCoord[1]).rgb : vec3(0.0);

    // Each board a little darker towards its edges, and each its own shade.
    float edge = smoothstep(0.0, 0.12, board) * smoothstep(0.68, 0.56, board);
    float shade = 0.85 + 0.15 * fract(floor(across) * 0.618);
    vec3 wood = vec3(0.2, 0.21, 0.26) * (0.6 + 0.4 * edge) * shade;

    float diffuse = max(dot(normal, toLight), 0.0);
    float rim = 1.0 - abs(dot(normal, toEye));
    vec3 colour = wood * (0.3 + 1.1 * diffuse * (0.6 + 0.4 * shadow)) +
                  vec3(0.05, 0.08, 0.16) * (rim * rim * rim) + projected * 0.5;
    gl_FragColor = vec4(colour, 1.0);
}
