// The intro's wire curl, fragment stage: a thin glowing wire. Its colour is lit from both sides,
// brightest along the silhouette, with a sharp white glint where it catches the projector.
// "decal" is the projector's depth texture; this pass renders no casters into it, so the wire is
// compared at the projector's near plane and always counts as lit.
#version 120
uniform sampler2DShadow decal;
// The projector picture: this scene gives it an empty slot, so it is declared for the pass
// that sets it and not read.
uniform sampler2D light;

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    vec4 projector = gl_TexCoord[1];
    float lit = shadow2DProj(decal, vec4(projector.xy, 0.0, projector.w)).r;
    float facing = abs(dot(n, toEye));
    float rim = pow(1.0 - facing, 2.0);
    float diffuse = 0.3 + 0.5 * abs(dot(n, toLight));
    float glint = pow(max(dot(reflect(-toLight, n), toEye), 0.0), 24.0);
    vec3 colour = gl_TexCoord[5].rgb * (diffuse + 1.2 * rim) * lit + vec3(0.8 * glint);
    gl_FragColor = vec4(colour, 1.0);
}
