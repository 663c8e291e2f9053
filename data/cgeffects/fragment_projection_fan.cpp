// Fan blades, fragment stage: dark perforated metal. The holes of the "decal" plate are cut out,
// the metal is lit from both sides with a hard highlight, and the projector's "light" texture
// (the same plate) adds a moving glint.
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec4 plate = texture2D(decal, gl_TexCoord[0].st);
    if (plate.g < 0.25) {
        discard;
    }
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    if (dot(normal, toEye) < 0.0) {
        normal = -normal;
    }
    float diffuse = abs(dot(normal, toLight));
    float highlight = pow(clamp(dot(reflect(-toLight, normal), toEye), 0.0, 1.0), 24.0);
    vec4 glint = vec4(0.0);
    if (gl_TexCoord[1].q > 0.0) {
        glint = texture2DProj(light, gl_TexCoord[1]);
    }
    vec3 metal = plate.rgb * (0.12 + 0.45 * diffuse) + vec3(0.6, 0.55, 0.5) * highlight +
                 0.15 * glint.rgb;
    gl_FragColor = vec4(metal, 1.0);
}
