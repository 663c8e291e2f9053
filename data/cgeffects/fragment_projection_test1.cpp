// Twirled shell, fragment stage: a glassy rim in the vertex colour where the shell turns away
// from the eye, tinted by the glow of the last frame ("decal", wrapped round the shell, and
// "light", projected from the viewer) with strength "alpha2". The glow only modulates the
// shell's own light, so the loop through the glow passes stays below a gain of one.
#version 120
uniform sampler2D decal;
uniform sampler2D light;
uniform float alpha2;

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    // Both sides of the shell are seen: light the side that faces the eye.
    if (dot(normal, toEye) < 0.0) {
        normal = -normal;
    }
    float facing = clamp(dot(normal, toEye), 0.0, 1.0);
    float rim = pow(1.0 - facing, 3.0);
    float diffuse = clamp(dot(normal, toLight), 0.0, 1.0);
    vec4 carried = texture2D(decal, gl_TexCoord[0].st * vec2(3.0, 1.0));
    vec4 projected = vec4(0.0);
    if (gl_TexCoord[1].q > 0.0) {
        projected = texture2DProj(light, gl_TexCoord[1]);
    }
    float shade = 0.04 + 0.16 * diffuse + 0.6 * rim;
    vec3 colour = gl_Color.rgb * shade * (0.5 + 0.35 * alpha2 * carried.rgb) +
                  0.12 * alpha2 * shade * projected.rgb;
    gl_FragColor = vec4(colour, 1.0);
}
