// Water surface, fragment stage: the picture drawn so far ("decal", the 800 x 600 frame copy in
// a 1024 x 1024 texture) seen through ripples. Two layers of the "light" normal map drift with
// "alpha2" (time) and bend the view; a cool tint, a Fresnel sheen towards grazing angles and a
// glint of the light finish the surface.
#version 120
uniform sampler2D decal;
uniform sampler2D light;
uniform float alpha2;

void main() {
    vec2 uv = gl_TexCoord[0].st;
    vec3 bumpA = texture2D(light, uv * 1.7 + vec2(alpha2 * 0.9, alpha2 * 0.35)).rgb * 2.0 - 1.0;
    vec3 bumpB = texture2D(light, uv * 2.9 + vec2(-alpha2 * 0.5, alpha2 * 0.8)).rgb * 2.0 - 1.0;
    vec2 ripple = (bumpA.xy + bumpB.xy) * 0.5;

    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    vec3 bent = normalize(normal + vec3(ripple * 0.6, 0.0));
    float facing = abs(dot(bent, toEye));

    // The fragment's own place in the frame copy, pushed sideways by the ripples.
    vec2 screen = gl_FragCoord.xy / 1024.0 + ripple * 0.025;
    screen = clamp(screen, vec2(0.0), vec2(799.0 / 1024.0, 599.0 / 1024.0));
    vec3 seen = texture2D(decal, screen).rgb;

    float fresnel = pow(1.0 - facing, 3.0);
    vec3 halfway = normalize(toLight + toEye);
    float glint = pow(abs(dot(bent, halfway)), 60.0);
    vec2 centre = uv - vec2(0.5);
    float edge = smoothstep(0.36, 0.5, length(centre));

    vec3 colour = seen * vec3(0.7, 0.92, 1.05) + vec3(0.015, 0.05, 0.08) +
                  fresnel * vec3(0.12, 0.3, 0.38) + vec3(0.5, 0.7, 0.8) * glint +
                  edge * vec3(0.05, 0.12, 0.16);
    gl_FragColor = vec4(colour, 1.0);
}
