// Reflecting surface, fragment stage: the "decal" picture seen in the mirror direction, lit by
// the projector's "light" texture.
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec4 mirrored = texture2D(decal, gl_TexCoord[0].st);
    vec4 lit = vec4(0.0);
    if (gl_TexCoord[1].q > 0.0) {
        lit = texture2DProj(light, gl_TexCoord[1]);
    }
    gl_FragColor = mirrored * (0.3 + 0.7 * gl_TexCoord[2].w) + 0.5 * lit;
}
