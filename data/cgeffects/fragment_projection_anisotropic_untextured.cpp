// Projected light on an untextured surface, the island from 19 s: the surface colour under the
// projector's caustics (later its lines, "light"), a rim light where the surface turns away from
// the eye and an anisotropic sheen. "intersection" opens round holes fixed to the surface where it
// is above 0; their edges glow. The projector's depth ("decal", compare mode) darkens what it does
// not see.
#version 120
uniform sampler2DShadow decal;
uniform sampler2D light;
uniform float intersection;

// 0 at the centre of a hole, rising to about 1 half a cell away. The cells are warped, their
// centres moved and their sizes varied cell by cell, so the holes do not line up in a grid.
vec3 cellHash(vec3 cell) {
    return fract(sin(vec3(dot(cell, vec3(127.1, 311.7, 74.7)), dot(cell, vec3(269.5, 183.3, 246.1)),
                          dot(cell, vec3(113.5, 271.9, 124.6)))) * 43758.5453);
}

float holeDistance(vec3 p) {
    vec3 q = p * 2.2 + 0.45 * sin(p.yzx * 1.7 + vec3(0.0, 1.3, 2.6));
    vec3 cell = floor(q);
    vec3 h = cellHash(cell);
    vec3 centre = 0.5 + 0.3 * (h - 0.5);
    float size = 0.6 * (0.6 + 0.7 * h.x * h.y);
    return length(fract(q) - centre) / size;
}

float caustics(vec4 projector, float phase) {
    vec2 uv = projector.xy / projector.q - 0.5;
    float depth = projector.q;
    vec2 warp = 0.35 * vec2(sin(1.7 * depth + 0.5 * phase), cos(1.3 * depth - 0.4 * phase));
    float a = texture2D(light, uv * 16.0 + warp + vec2(0.04, 0.025) * phase).r;
    float b = texture2D(light, uv * 21.0 - warp + vec2(-0.03, 0.045) * phase).r;
    return 0.7 * max(a, b) + 1.5 * a * b;
}

// The caustics as a share of full light: saturates smoothly, so a strong projector brightens the
// pattern without washing it out, and a weak one still shows it.
float causticLight(float lit, float strength) {
    return 1.0 - exp(-(1.5 + 0.6 * strength) * lit);
}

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
        float seen = shadow2DProj(decal, projector).r;
        lit = caustics(projector, phase) * (0.75 + 0.25 * seen);
    }
    float diffuse = clamp(dot(normal, toLight), 0.0, 1.0);
    float facing = clamp(dot(normal, toEye), 0.0, 1.0);
    float edge = (1.0 - facing) * (1.0 - facing) * (1.0 - facing);
    vec3 tangent = normalize(cross(normal, vec3(0.0, 0.0, 1.0)) + vec3(1e-4, 0.0, 0.0));
    float lt = dot(toLight, tangent);
    float vt = dot(toEye, tangent);
    float s1 = clamp(sqrt(max(1.0 - lt * lt, 0.0)) * sqrt(max(1.0 - vt * vt, 0.0)) - lt * vt, 0.0, 1.0);
    float s8 = s1 * s1;
    s8 *= s8;
    s8 *= s8;
    float sheen = s8 * s8 * s8; // s1 to the 24th

    float hole = holeDistance(gl_TexCoord[5].xyz);
    float alpha = smoothstep(intersection, intersection + 0.04, hole);
    float rim = intersection > 0.0 ? 1.0 - smoothstep(intersection, intersection + 0.12, hole) : 0.0;

    vec3 base = gl_Color.rgb;
    // At most about 0.9 of the surface colour: the scene adds its glows on top.
    vec3 colour = base * (0.05 + 0.15 * diffuse + 0.75 * causticLight(lit, strength)) +
                  base * edge * 0.3 + vec3(0.4, 0.55, 0.6) * sheen * 0.3 +
                  vec3(1.0, 0.5, 0.18) * rim * 0.9;
    gl_FragColor = vec4(colour, gl_Color.a * alpha);
}
