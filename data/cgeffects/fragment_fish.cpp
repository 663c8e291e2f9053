// Fish, fragment stage: a dark blue-green back over a silver belly with faint bands along the
// body, a bright scale sheen towards the light, a rim at grazing angles, the projector's light
// texture and depth texture (compare mode), under the current exponential fog. The colours are
// the fish's own: the current colour is whatever the layers before it left.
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
    vec3 local = gl_TexCoord[5].xyz;
    float backward = smoothstep(-0.1, 0.12, local.z);
    vec3 base = mix(vec3(0.78, 0.84, 0.9), vec3(0.1, 0.27, 0.36), backward);
    base *= 0.9 + 0.1 * sin(local.x * 45.0);

    float wrap = clamp((dot(normal, toLight) + 0.5) / 1.5, 0.0, 1.0);
    vec3 halfway = normalize(toLight + toEye);
    float sheen = pow(clamp(dot(normal, halfway), 0.0, 1.0), 24.0);
    float rim = pow(1.0 - clamp(dot(normal, toEye), 0.0, 1.0), 2.5);
    vec3 colour = base * (0.35 + 0.75 * wrap * (0.6 + 0.4 * unshadowed)) +
                  vec3(0.85, 0.95, 1.0) * sheen * 0.8 + vec3(0.3, 0.55, 0.65) * rim * 0.6 +
                  projected * base * 0.25;
    float fog = clamp(exp(-pow(gl_Fog.density * gl_FogFragCoord, 2.0)), 0.0, 1.0);
    gl_FragColor = vec4(mix(gl_Fog.color.rgb, colour, fog), 1.0);
}
