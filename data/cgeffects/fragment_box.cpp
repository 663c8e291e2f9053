// Music box lid and hub, fragment stage: the current colour as a dark lacquer, each panel
// glowing softly from its middle ("decal", a round glow mapped over the panel), lit from the
// projector's side with a varnish highlight and the projector's "light" texture, faded in and out
// by "alpha2" (0 black, 1 full).
#version 120
uniform sampler2D decal;
uniform sampler2D light;
uniform float alpha2;

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    if (dot(normal, toEye) < 0.0) {
        normal = -normal;
    }
    vec3 glow = texture2D(decal, gl_TexCoord[0].st).rgb;
    vec4 projector = gl_TexCoord[1];
    vec3 projected = projector.q > 0.0 ? texture2DProj(light, projector).rgb : vec3(0.0);
    vec3 lacquer = gl_Color.rgb * vec3(0.42, 0.2, 0.12);
    float wrap = clamp((dot(normal, toLight) + 0.3) / 1.3, 0.0, 1.0);
    vec3 halfway = normalize(toLight + toEye);
    float varnish = pow(clamp(dot(normal, halfway), 0.0, 1.0), 40.0);
    float rim = pow(1.0 - clamp(dot(normal, toEye), 0.0, 1.0), 3.0);
    vec3 colour = lacquer * (0.35 + 0.9 * wrap) + gl_Color.rgb * glow * vec3(0.45, 0.32, 0.2) +
                  vec3(varnish * 0.5) + rim * vec3(0.25, 0.18, 0.12) + projected * lacquer * 0.3;
    gl_FragColor = vec4(colour * clamp(alpha2, 0.0, 1.0), 1.0);
}
