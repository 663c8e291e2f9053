// A saw blade of turned steel: the grain runs round the blade's axis, so highlights stretch into
// arcs (anisotropic), the toothed rim glows hot from cutting, and the projector's caustics
// ("light") glint in the polish. The projector's depth ("decal", compare mode) darkens what it
// does not see.
#version 120
uniform sampler2DShadow decal;
uniform sampler2D light;

// Highlight of a surface with grain along `grain` (Kajiya-Kay).
float grainHighlight(vec3 grain, vec3 toLight, vec3 toEye, float sharpness) {
    float lt = dot(toLight, grain);
    float vt = dot(toEye, grain);
    float s = sqrt(max(1.0 - lt * lt, 0.0)) * sqrt(max(1.0 - vt * vt, 0.0)) - lt * vt;
    return pow(clamp(s, 0.0, 1.0), sharpness);
}

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    vec3 local = gl_TexCoord[5].xyz;
    vec3 grain = gl_TexCoord[6].xyz;
    grain = length(grain) > 1e-5 ? normalize(grain - normal * dot(grain, normal)) : vec3(0.0);
    vec4 projector = gl_TexCoord[1];

    float radius = length(local.xz);
    float seen = 1.0;
    float glint = 0.0;
    if (projector.q > 0.0) {
        seen = shadow2DProj(decal, projector).r;
        glint = texture2D(light, (projector.xy / projector.q - 0.5) * 6.0 + local.xz * 0.3).r;
    }
    float diffuse = clamp(dot(normal, toLight), 0.0, 1.0);
    // Fine turning rings modulate the sheen.
    float rings = 0.9 + 0.1 * sin(radius * 40.0);
    float sheen = grainHighlight(grain, toLight, toEye, 60.0) * rings;
    float broad = grainHighlight(grain, toLight, toEye, 8.0);
    vec3 reflected = reflect(-toEye, normal);
    float sky = 0.5 + 0.5 * reflected.z;

    // Dark steel: the sheen is the light, not the body, so the blade reads as metal and not as a
    // pale slab once the scene's glows are added. The rim where the teeth cut glows hot.
    vec3 steel = vec3(0.4, 0.43, 0.48);
    float hot = smoothstep(2.0, 2.42, radius);
    vec3 colour = steel * (0.05 + 0.28 * diffuse * (0.75 + 0.25 * seen)) + steel * sky * 0.1 +
                  vec3(0.9, 0.95, 1.0) * (0.45 * sheen + 0.05 * broad) +
                  vec3(1.0, 0.85, 0.6) * glint * glint * 0.2 * (0.75 + 0.25 * seen) +
                  vec3(1.0, 0.3, 0.05) * hot * 0.85;
    gl_FragColor = vec4(colour, 1.0);
}
