// Projected-texture surface, fragment stage: the decal lit by the projector's "light" texture,
// with an anisotropic highlight that stretches along the surface's texture direction.
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    vec4 projector = gl_TexCoord[1];
    vec4 lit = vec4(0.0);
    // Only in front of the projector.
    if (projector.q > 0.0) {
        lit = texture2DProj(light, projector);
    }
    // Anisotropic (hair-like) highlight around a tangent taken across the normal.
    vec3 tangent = normalize(cross(normal, vec3(0.0, 0.0, 1.0)) + vec3(1e-4, 0.0, 0.0));
    float lt = dot(toLight, tangent);
    float vt = dot(toEye, tangent);
    float highlight = pow(clamp(sqrt(max(1.0 - lt * lt, 0.0)) * sqrt(max(1.0 - vt * vt, 0.0)) -
                                lt * vt, 0.0, 1.0), 24.0);
    float diffuse = clamp(dot(normal, toLight), 0.0, 1.0) * 0.8 + 0.2;
    vec4 base = texture2D(decal, gl_TexCoord[0].st);
    gl_FragColor = base * (diffuse + lit) + vec4(vec3(highlight * 0.5), 0.0);
}
