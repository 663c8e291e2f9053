// Projected light on an untextured surface, the fans from 19 s: pale metal under the
// projector's caustics ("light"), with a hard anisotropic streak along the blades. The
// projector's depth ("decal", compare mode) darkens what it does not see.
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
    float strength = gl_TexCoord[5].w;
    float phase = gl_TexCoord[6].x;
    vec4 projector = gl_TexCoord[1];
    float lit = 0.0;
    if (projector.q > 0.0) {
        vec2 uv = projector.xy / projector.q - 0.5;
        float seen = shadow2DProj(decal, projector).r;
        lit = texture2D(light, uv * 5.0 + vec2(0.01, 0.004) * phase).r * (0.75 + 0.25 * seen);
    }
    float diffuse = clamp(dot(normal, toLight), 0.0, 1.0);
    vec3 halfway = normalize(toLight + toEye);
    float specular = pow(clamp(dot(normal, halfway), 0.0, 1.0), 40.0);
    vec3 tangent = normalize(cross(normal, vec3(1.0, 0.0, 0.0)) + vec3(0.0, 1e-4, 0.0));
    float lt = dot(toLight, tangent);
    float vt = dot(toEye, tangent);
    float streak = pow(clamp(sqrt(max(1.0 - lt * lt, 0.0)) * sqrt(max(1.0 - vt * vt, 0.0)) - lt * vt,
                             0.0, 1.0), 30.0);
    vec3 metal = vec3(0.62, 0.66, 0.7) * gl_Color.rgb;
    vec3 colour = metal * (0.18 + 0.45 * diffuse + 0.12 * strength * lit) +
                  vec3(0.9, 0.95, 1.0) * (0.5 * specular + 0.35 * streak);
    gl_FragColor = vec4(colour, gl_Color.a);
}
