// A rippling water surface: the ripple simulation's normal image ("light") bends the view into
// the deep, where light bands drift ("alpha2" runs them on), and reflects a pale sky with a sun
// glint from the light's side towards grazing angles (Fresnel). The projector's depth ("decal",
// compare mode) darkens what it does not see.
#version 120
uniform sampler2DShadow decal;
uniform sampler2D light;
uniform float alpha2;

// The normal image, tiled over the quad; its two-cell margin is never written, so each tile
// stays inside it.
vec3 rippleNormal(vec2 uv) {
    vec2 tile = fract(uv) * (252.0 / 256.0) + 2.0 / 256.0;
    vec3 c = texture2D(light, tile).rgb * 2.0 - 1.0;
    return normalize(vec3(c.xy, max(c.z, 0.2)));
}

void main() {
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    vec3 plain = normalize(gl_TexCoord[2].xyz);
    if (dot(plain, toEye) < 0.0) {
        plain = -plain;
    }
    // Three tiles of the ripple image across the quad: the rings stay large enough to read from
    // the camera high above the water.
    vec2 uv = gl_TexCoord[0].st * 3.0;
    vec3 bend = rippleNormal(uv);
    // The surface's own frame: the ripple's x and y lie across the plain normal.
    vec3 across = normalize(cross(plain, vec3(0.0, 1.0, 0.0)) + vec3(0.0, 0.0, 1e-4));
    vec3 along = cross(plain, across);
    vec3 normal = normalize(plain * bend.z + (across * bend.x + along * bend.y) * 1.6);

    // Refraction: the deep seen through the surface shifts with the slope.
    vec3 into = refract(-toEye, normal, 0.75);
    vec2 deep = uv * 0.7 + into.xy * 0.6 + vec2(alpha2, 0.6 * alpha2);
    float bands = 0.5 + 0.5 * sin(9.0 * deep.x + 3.0 * sin(7.0 * deep.y));
    float shafts = pow(0.5 + 0.5 * sin(13.0 * deep.y - 2.0 * alpha2), 6.0);
    vec3 below = mix(vec3(0.02, 0.08, 0.12), vec3(0.05, 0.28, 0.32), bands) +
                 vec3(0.25, 0.5, 0.45) * shafts * 0.35;

    // Reflection of a pale sky, strongest at grazing angles, and the sun's glint.
    vec3 mirrored = reflect(-toEye, normal);
    vec3 sky = mix(vec3(0.1, 0.18, 0.25), vec3(0.55, 0.7, 0.8), clamp(dot(mirrored, plain), 0.0, 1.0));
    float fresnel = 0.04 + 0.96 * pow(1.0 - clamp(dot(normal, toEye), 0.0, 1.0), 5.0);
    float sun = pow(clamp(dot(mirrored, toLight), 0.0, 1.0), 80.0);
    float seen = 1.0;
    if (gl_TexCoord[1].q > 0.0) {
        seen = 0.75 + 0.25 * shadow2DProj(decal, gl_TexCoord[1]).r;
    }
    // The slope lights the ripples' flanks facing the light and darkens the others, so the rings
    // show all over the water and not only in the sun's glint.
    float flank = dot(normal - plain * dot(normal, plain), toLight);
    vec3 colour = mix(below, sky, fresnel) * (1.0 + 1.2 * flank) +
                  vec3(1.0, 0.95, 0.85) * sun * 1.2 * seen;
    gl_FragColor = vec4(colour, 1.0);
}
