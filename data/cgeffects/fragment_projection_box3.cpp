// The aquarium from 65 s, fragment stage: the glass has cleared; the captured shark picture
// ("light") fills it, lined up with the screen and bent a little by the still water normals
// ("decal"), under a bright frame and a fresnel sheen.
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    vec2 st = gl_TexCoord[0].st;
    vec3 wave = texture2D(decal, st * 0.7).rgb * 2.0 - 1.0;
    vec4 projector = gl_TexCoord[1];
    vec2 screen = projector.xy / max(projector.w, 1e-4);
    vec2 bent = clamp(screen + 0.015 * wave.xy, 0.0, 1.0) * vec2(0.78125, 0.5859375);
    vec3 picture = projector.w > 0.0 ? texture2D(light, bent).rgb : vec3(0.0);
    float fresnel = pow(1.0 - abs(dot(n, toEye)), 3.0);
    float border = min(min(st.s, 1.0 - st.s), min(st.t, 1.0 - st.t));
    float frame = 1.0 - smoothstep(0.0, 0.035, border);
    float glint = pow(max(dot(reflect(-toLight, n), toEye), 0.0), 40.0);
    vec3 colour = picture * 0.65 + vec3(0.12, 0.27, 0.3) * frame + vec3(0.05, 0.1, 0.11) * fresnel +
                  vec3(0.35 * glint);
    gl_FragColor = vec4(colour, 1.0);
}
