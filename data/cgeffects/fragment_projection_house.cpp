// House walls, fragment stage: dark weatherboards under a cold night light. "decal" is the
// scene's depth texture in compare mode (the shadow term), "light" a projected light picture.
// The boards run along the walls (v across the caps, u along the sides' outline); a rim of blue
// sky light keeps the outline readable against the dark.
#version 120
uniform sampler2DShadow decal;
uniform sampler2D light;

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    float shadow = shadow2DProj(decal, gl_TexCoord[1]).r;
    vec3 projected = gl_TexCoord[1].q > 0.0 ? texture2DProj(light, gl_TexCoord[1]).rgb : vec3(0.0);

    // Boards about 0.2 units high on the end walls, with dark seams and a slow grain.
    float across = abs(normal.z) > 0.5 ? gl_TexCoord[0].t * 24.0 : gl_TexCoord[4].w * 5.0;
    float seam = smoothstep(0.0, 0.08, fract(across)) * smoothstep(1.0, 0.9, fract(across));
    float grain = 0.85 + 0.15 * sin(gl_TexCoord[0].s * 40.0 + 3.0 * sin(across * 1.7));
    vec3 wood = vec3(0.2, 0.21, 0.26) * (0.55 + 0.45 * seam) * grain;

    float diffuse = max(dot(normal, toLight), 0.0);
    float rim = pow(1.0 - abs(dot(normal, toEye)), 3.0);
    vec3 colour = wood * (0.3 + 1.1 * diffuse * (0.6 + 0.4 * shadow)) +
                  vec3(0.05, 0.08, 0.16) * rim + projected * 0.5;
    gl_FragColor = vec4(colour, 1.0);
}
