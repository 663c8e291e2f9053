// Bee, fragment stage: yellow and black bands round the abdomen, a dark furry thorax and head,
// pale wings with a bluish sheen; the environment map ("decal") reflected off the whole body,
// the projector's "light" texture, under the current exponential fog.
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    if (dot(normal, toEye) < 0.0) {
        normal = -normal;
    }
    vec3 local = gl_TexCoord[5].xyz;
    float band = smoothstep(0.4, 0.6, abs(fract(local.x * 2.6 + 0.15) - 0.5) * 2.0);
    vec3 abdomen = mix(vec3(0.95, 0.68, 0.08), vec3(0.07, 0.05, 0.03), band);
    vec3 body = local.x < 0.2 ? abdomen : vec3(0.22, 0.14, 0.06);
    float wing = smoothstep(0.38, 0.5, abs(local.z));
    vec3 base = mix(body, vec3(0.75, 0.85, 0.95), wing);

    vec3 r = reflect(-toEye, normal);
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    vec3 mirrored = texture2D(decal, r.xy / m + 0.5).rgb;
    vec4 projector = gl_TexCoord[1];
    vec3 projected = projector.q > 0.0 ? texture2DProj(light, projector).rgb : vec3(0.0);

    float wrap = clamp((dot(normal, toLight) + 0.5) / 1.5, 0.0, 1.0);
    vec3 halfway = normalize(toLight + toEye);
    float shine = pow(clamp(dot(normal, halfway), 0.0, 1.0), 30.0);
    vec3 colour = base * (0.3 + 0.8 * wrap) + mirrored * (0.2 + 0.4 * wing) +
                  vec3(shine * 0.6) + projected * base * 0.25;
    float fog = clamp(exp(-pow(gl_Fog.density * gl_FogFragCoord, 2.0)), 0.0, 1.0);
    gl_FragColor = vec4(mix(gl_Fog.color.rgb, colour, fog), 1.0);
}
