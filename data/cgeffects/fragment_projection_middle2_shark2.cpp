// The finale's sharks, fragment stage: a slate back over a pale belly, lit by the face light,
// with the ripple image worn as "decal" and thrown by the light as "light": water light playing
// over the skin as they swim up through it.
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    float back = smoothstep(-0.35, 0.35, gl_TexCoord[2].w);
    vec3 skin = mix(vec3(0.5, 0.52, 0.55), vec3(0.12, 0.17, 0.23), back) * gl_Color.rgb;
    vec3 ripple = texture2D(decal, gl_TexCoord[0].st * 2.0).rgb;
    vec4 projector = gl_TexCoord[1];
    vec3 thrown = projector.w > 0.0 ? texture2DProj(light, projector).rgb : vec3(0.0);
    float diffuse = 0.3 + 0.7 * max(dot(n, toLight), 0.0);
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0);
    float glint = pow(max(dot(reflect(-toLight, n), toEye), 0.0), 24.0);
    vec3 colour = skin * diffuse + (0.25 * ripple + 0.35 * thrown) * vec3(0.4, 0.75, 0.9) +
                  vec3(0.3 * glint) + vec3(0.1, 0.2, 0.25) * rim;
    gl_FragColor = vec4(colour, 1.0);
}
