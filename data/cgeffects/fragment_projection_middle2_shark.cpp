// The aquarium's shark, fragment stage: a slate back over a pale belly, lit by the orbiting
// light, with the perforated plate ("light") thrown over it as caustic-like dapples and faintly
// printed on the skin ("decal").
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    float back = smoothstep(-0.35, 0.35, gl_TexCoord[2].w);
    vec3 skin = mix(vec3(0.36, 0.37, 0.38), vec3(0.09, 0.13, 0.17), back);
    skin *= 0.85 + 0.15 * texture2D(decal, gl_TexCoord[0].st * 2.0).r;
    vec4 projector = gl_TexCoord[1];
    vec3 dapple = projector.w > 0.0 ? texture2DProj(light, projector).rgb : vec3(0.0);
    float diffuse = 0.3 + 0.7 * max(dot(n, toLight), 0.0);
    float glint = pow(max(dot(reflect(-toLight, n), toEye), 0.0), 24.0);
    vec3 colour = skin * diffuse + dapple * vec3(0.05, 0.1, 0.12) + vec3(0.25 * glint);
    gl_FragColor = vec4(colour, 1.0);
}
