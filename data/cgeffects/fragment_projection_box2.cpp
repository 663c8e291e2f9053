// The aquarium until 65 s, fragment stage: a glass box. Its projector is brought round onto the
// scene camera, so the captured shark picture ("light", an 800 x 600 copy in the corner of a
// 1024 x 1024 texture) lines up with the screen behind the glass; the water normals ("decal",
// scrolled by "time") bend it. "intersection" is how much the glass itself shows (a milky
// tinted box that clears), "intersection2" how much of the picture shows through it.
#version 120
uniform sampler2D decal;
uniform sampler2D light;
uniform float intersection;
uniform float intersection2;
uniform float time;

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    vec2 st = gl_TexCoord[0].st;
    vec3 wave = texture2D(decal, st * 0.7 + vec2(time, 0.6 * time)).rgb * 2.0 - 1.0;
    vec4 projector = gl_TexCoord[1];
    vec2 screen = projector.xy / max(projector.w, 1e-4);
    vec2 bent = clamp(screen + 0.025 * wave.xy, 0.0, 1.0) * vec2(0.78125, 0.5859375);
    vec3 picture = projector.w > 0.0 ? texture2D(light, bent).rgb : vec3(0.0);
    float facing = abs(dot(n, toEye));
    float fresnel = pow(1.0 - facing, 3.0);
    float border = min(min(st.s, 1.0 - st.s), min(st.t, 1.0 - st.t));
    float frame = 1.0 - smoothstep(0.0, 0.04, border);
    float glint = pow(max(dot(reflect(-toLight, n), toEye), 0.0), 40.0);
    // Bright threads where the scrolled normals fold: water moving behind the glass.
    float caustic = pow(clamp(1.0 - abs(wave.x + wave.y), 0.0, 1.0), 12.0);
    vec3 glass = vec3(0.02, 0.05, 0.06) * (0.4 + 0.6 * fresnel) + vec3(0.12, 0.26, 0.28) * frame +
                 vec3(0.08, 0.2, 0.22) * caustic;
    vec3 colour = glass * intersection + picture * intersection2 * 0.6 +
                  vec3(0.025, 0.05, 0.05) * fresnel + vec3(0.35 * glint);
    gl_FragColor = vec4(colour, 1.0);
}
