// Glass, fragment stage: the picture drawn so far ("decal", the 800 x 600 frame copy in a
// 1024 x 1024 texture) seen through the glass, bent by its normal, with the frame copy
// ("light") mirrored at grazing angles and a sharp highlight. "alpha2" fades the glass in and
// out: at 0 it shows the picture behind it unchanged.
#version 120
uniform sampler2D decal;
uniform sampler2D light;
uniform float alpha2;

const vec2 kCopyExtent = vec2(799.0 / 1024.0, 599.0 / 1024.0);

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    if (dot(normal, toEye) < 0.0) {
        normal = -normal;
    }
    float amount = clamp(alpha2, 0.0, 1.0);
    vec2 here = gl_FragCoord.xy / 1024.0;
    vec2 bend = gl_TexCoord[5].xy;
    float bendLength = length(bend);
    bend = bendLength > 1e-5 ? bend / bendLength : vec2(0.0);
    float facing = clamp(dot(normal, toEye), 0.0, 1.0);
    vec2 bent = clamp(here - bend * (1.0 - facing) * 0.06 * amount, vec2(0.0), kCopyExtent);
    vec3 behind = texture2D(decal, clamp(here, vec2(0.0), kCopyExtent)).rgb;
    vec3 seen = texture2D(decal, bent).rgb * vec3(0.85, 0.95, 1.05);

    vec3 r = reflect(-toEye, normal);
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    vec3 mirrored = texture2D(light, (r.xy / m + 0.5) * kCopyExtent).rgb;
    float fresnel = pow(1.0 - facing, 3.0);
    vec3 halfway = normalize(toLight + toEye);
    float highlight = pow(clamp(dot(normal, halfway), 0.0, 1.0), 80.0);
    vec3 glass = seen + mirrored * fresnel * 0.6 + fresnel * vec3(0.05, 0.09, 0.12) +
                 vec3(highlight * 0.7);
    gl_FragColor = vec4(mix(behind, glass, amount) * gl_Color.rgb, 1.0);
}
