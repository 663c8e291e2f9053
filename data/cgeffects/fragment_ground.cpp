// Ground, fragment stage: a dark green-blue earth that pales with height, lit from the light's
// side, with the projector's light texture and depth texture (compare mode), under the current
// fog.
#version 120
uniform sampler2DShadow decal;
uniform sampler2D light;

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    vec4 projector = gl_TexCoord[1];
    float unshadowed = 1.0;
    vec3 projected = vec3(0.0);
    if (projector.q > 0.0) {
        unshadowed = shadow2DProj(decal, projector).r;
        projected = texture2DProj(light, projector).rgb;
    }
    float height = clamp(gl_TexCoord[0].p * 0.1 + 0.5, 0.0, 1.0);
    vec3 earth = mix(vec3(0.02, 0.06, 0.05), vec3(0.2, 0.35, 0.3), height);
    float diffuse = clamp(dot(normal, toLight), 0.0, 1.0) * (0.5 + 0.5 * unshadowed);
    vec3 colour = earth * (0.4 + 0.6 * diffuse) + projected * earth;
    float fog = clamp(exp(-pow(gl_Fog.density * gl_FogFragCoord, 2.0)), 0.0, 1.0);
    gl_FragColor = vec4(mix(gl_Fog.color.rgb, colour, fog), 1.0);
}
