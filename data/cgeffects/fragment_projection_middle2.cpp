// Floating boxes and swimming sharks, fragment stage: the perforated plate as the surface, lit
// by the orbiting light, with the same plate thrown over it by the projector as dappled light.
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    vec4 projector = gl_TexCoord[1];
    vec3 dapple = projector.w > 0.0 ? texture2DProj(light, projector).rgb : vec3(0.0);
    vec3 surface = texture2D(decal, gl_TexCoord[0].st).rgb;
    float diffuse = 0.25 + 0.75 * max(dot(n, toLight), 0.0);
    float glint = pow(max(dot(reflect(-toLight, n), toEye), 0.0), 20.0);
    vec3 colour = surface * vec3(0.09, 0.115, 0.14) * diffuse + dapple * vec3(0.04, 0.08, 0.09) +
                  vec3(0.25 * glint);
    gl_FragColor = vec4(colour, 1.0);
}
