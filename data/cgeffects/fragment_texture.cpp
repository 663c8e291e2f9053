// Ground pieces, fragment stage: the current colour over a faint tile pattern of the surface
// coordinates, lit from the light's side with a rim towards grazing angles, with the projector's
// light texture and depth texture (compare mode), under the current fog.
#version 120
uniform sampler2DShadow decal;
uniform sampler2D light;

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    if (dot(normal, toEye) < 0.0) {
        normal = -normal;
    }
    vec4 projector = gl_TexCoord[1];
    float unshadowed = 1.0;
    vec3 projected = vec3(0.0);
    if (projector.q > 0.0) {
        unshadowed = shadow2DProj(decal, projector).r;
        projected = texture2DProj(light, projector).rgb;
    }
    vec2 cell = abs(fract(gl_TexCoord[0].st * 4.0) - 0.5);
    float seam = smoothstep(0.42, 0.5, max(cell.x, cell.y));
    vec3 base = mix(vec3(0.3, 0.45, 0.4), gl_Color.rgb, 0.5) * (1.0 - 0.35 * seam);
    float wrap = clamp((dot(normal, toLight) + 0.3) / 1.3, 0.0, 1.0);
    float rim = pow(1.0 - clamp(dot(normal, toEye), 0.0, 1.0), 3.0);
    vec3 colour = base * (0.3 + 0.7 * wrap * (0.6 + 0.4 * unshadowed)) + base * rim * 0.7 +
                  projected * base * 0.25;
    float fog = clamp(exp(-pow(gl_Fog.density * gl_FogFragCoord, 2.0)), 0.0, 1.0);
    gl_FragColor = vec4(mix(gl_Fog.color.rgb, colour, fog), gl_Color.a);
}
