// Polished metal, fragment stage: "decal" reflected as a sphere map (a round glow reads as
// brass catching the light; a frame copy as the scene mirrored), a sharp highlight, and the
// projector's "light" texture; everything in the current colour, so a colour of 0 is black.
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    if (dot(normal, toEye) < 0.0) {
        normal = -normal;
    }
    vec3 r = reflect(-toEye, normal);
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    vec3 mirrored = texture2D(decal, r.xy / m + 0.5).rgb;
    vec4 projector = gl_TexCoord[1];
    vec3 projected = projector.q > 0.0 ? texture2DProj(light, projector).rgb : vec3(0.0);
    vec3 brass = gl_Color.rgb * vec3(0.95, 0.78, 0.5);
    float diffuse = clamp(dot(normal, toLight), 0.0, 1.0);
    vec3 halfway = normalize(toLight + toEye);
    float highlight = pow(clamp(dot(normal, halfway), 0.0, 1.0), 60.0);
    float strength = sqrt(max(max(gl_Color.r, gl_Color.g), gl_Color.b));
    vec3 colour = brass * (0.18 + 0.45 * diffuse) + brass * mirrored * 1.3 +
                  vec3(highlight * strength * 0.8) + projected * brass * 0.15;
    gl_FragColor = vec4(colour, 1.0);
}
