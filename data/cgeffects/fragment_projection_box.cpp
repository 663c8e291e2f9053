// Glass box, fragment stage: every face shows the frozen frame ("decal", an 800 x 600 screen copy
// in its texture) like a small screen, over the picture behind the box seen through the glass
// ("light", projected from the viewer and bent along the normal), with a brushed highlight and an
// edge glow of strength "alpha2".
#version 120
uniform sampler2D decal;
uniform sampler2D light;
uniform float alpha2;

const vec2 copyExtent = vec2(0.78125, 0.5859375);

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    vec3 tangent = normalize(gl_TexCoord[5].xyz);
    if (dot(normal, toEye) < 0.0) {
        normal = -normal;
    }
    vec2 uv = gl_TexCoord[0].st;
    vec4 screen = texture2D(decal, clamp(uv, 0.0, 1.0) * copyExtent);
    vec4 behind = vec4(0.0);
    vec4 projector = gl_TexCoord[1];
    if (projector.q > 0.0) {
        vec2 bent = projector.xy / projector.q + normal.xy * 0.04;
        behind = texture2D(light, clamp(bent, 0.0, 1.0) * copyExtent);
    }
    float lt = dot(toLight, tangent);
    float vt = dot(toEye, tangent);
    float highlight = pow(clamp(sqrt(max(1.0 - lt * lt, 0.0)) * sqrt(max(1.0 - vt * vt, 0.0)) -
                                lt * vt, 0.0, 1.0), 32.0);
    vec2 edge = min(uv, 1.0 - uv);
    float frame = 1.0 - smoothstep(0.0, 0.06, min(edge.x, edge.y));
    float facing = clamp(dot(normal, toEye), 0.0, 1.0);
    vec3 colour = mix(behind.rgb, screen.rgb, 0.55 + 0.3 * facing) + vec3(0.25) * highlight +
                  (0.08 + 6.0 * alpha2) * frame * vec3(0.6, 0.8, 1.0);
    gl_FragColor = vec4(colour, 1.0);
}
