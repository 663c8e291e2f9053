// Water, fragment stage: the picture captured earlier in the frame ("decal", an 800 x 600 copy in
// the lower left of its texture), seen mirrored in the plane and broken up by ripples from the
// normal map ("light") that drift with "intersection". The ripples shift the reflection far more
// up and down than sideways, so lights draw out into vertical streaks, as on open water. "alpha"
// is the reflection's strength; a faint deep blue lies under it. One ripple lookup and one
// picture lookup a pixel: the plane often fills half the view.
#version 120
uniform sampler2D decal;
uniform sampler2D light;
uniform float intersection;
uniform float alpha;

void main() {
    vec3 world = gl_TexCoord[1].xyz;
    vec3 eye = gl_TexCoord[2].xyz;
    mat4 projector = mat4(gl_TexCoord[3], gl_TexCoord[4], gl_TexCoord[5], gl_TexCoord[6]);
    vec2 ripple = texture2D(light, gl_TexCoord[0].st + vec2(intersection, 0.6 * intersection)).xy
                  * 2.0 - 1.0;

    // The view ray mirrored in the plane and carried on as far again.
    vec3 view = world - eye;
    vec4 seen = projector * vec4(world + vec3(view.x, -view.y, view.z), 1.0);
    vec3 colour = vec3(0.006, 0.014, 0.03);
    if (seen.w > 0.0) {
        vec2 screen = seen.xy / seen.w + ripple * vec2(0.008, 0.05);
        vec2 inside = clamp(screen, 0.0, 1.0);
        vec2 border = min(inside, 1.0 - inside);
        float edge = smoothstep(0.0, 0.04, min(border.x, border.y));
        vec3 reflected = texture2D(decal, inside * vec2(0.78125, 0.5859375)).rgb;
        // Grazing views reflect more.
        float grazing = 1.0 - abs(view.y) * inversesqrt(dot(view, view));
        float fresnel = 0.35 + 0.65 * grazing * grazing * grazing;
        colour += reflected * (alpha * fresnel * edge) * vec3(0.75, 0.85, 1.0);
    }
    gl_FragColor = vec4(colour, 1.0);
}
