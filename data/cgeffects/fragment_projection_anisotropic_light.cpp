// Lit surface under the moving light, fragment stage: the surface colour (the current colour)
// lit from the light's side with a wrap-around diffuse term, a rim where the surface turns away
// from the eye, an anisotropic highlight, the projector's light texture and its depth texture
// (compare mode: 1 where the surface is in front of what the projector saw), all under the
// current exponential fog.
#version 120
uniform sampler2DShadow decal;
uniform sampler2D light;

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    // Tubes and bowls are seen from both sides.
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
    float wrap = clamp((dot(normal, toLight) + 0.4) / 1.4, 0.0, 1.0);
    float facing = clamp(dot(normal, toEye), 0.0, 1.0);
    float rim = pow(1.0 - facing, 3.0);
    vec3 tangent = normalize(cross(normal, vec3(0.0, 0.0, 1.0)) + vec3(1e-4, 0.0, 0.0));
    float lt = dot(toLight, tangent);
    float vt = dot(toEye, tangent);
    float highlight = pow(clamp(sqrt(max(1.0 - lt * lt, 0.0)) * sqrt(max(1.0 - vt * vt, 0.0)) -
                                lt * vt, 0.0, 1.0), 16.0);
    vec3 base = gl_Color.rgb;
    vec3 colour = base * (0.3 + 0.7 * wrap * (0.6 + 0.4 * unshadowed)) + base * rim * 0.9 +
                  vec3(highlight * 0.35) + projected * base * 0.25;
    float fog = clamp(exp(-pow(gl_Fog.density * gl_FogFragCoord, 2.0)), 0.0, 1.0);
    gl_FragColor = vec4(mix(gl_Fog.color.rgb, colour, fog), gl_Color.a);
}
