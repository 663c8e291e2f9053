// Music box body, fragment stage: the wood grain ("decal") in the current colour, lit from the
// projector's side with a varnish highlight, a rim at grazing angles and the projector's "light"
// texture.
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
    vec3 wood = texture2D(decal, gl_TexCoord[0].st).rgb * gl_Color.rgb;
    vec4 projector = gl_TexCoord[1];
    vec3 projected = projector.q > 0.0 ? texture2DProj(light, projector).rgb : vec3(0.0);
    float wrap = clamp((dot(normal, toLight) + 0.3) / 1.3, 0.0, 1.0);
    vec3 halfway = normalize(toLight + toEye);
    float varnish = pow(clamp(dot(normal, halfway), 0.0, 1.0), 30.0);
    float rim = pow(1.0 - clamp(dot(normal, toEye), 0.0, 1.0), 3.0);
    vec3 colour = wood * (0.3 + 0.9 * wrap) + vec3(varnish * 0.35) + wood * rim * 0.5 +
                  projected * wood * 0.3;
    gl_FragColor = vec4(colour, 1.0);
}
