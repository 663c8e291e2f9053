// The finale's faces, fragment stage: stone in the colour the scene sets, lit by the circling
// face light and from above (world z), so brows, nose and lips read even in the frontal light,
// and rimmed where the surface turns away from the eye. The ripple image, worn as "decal" and
// thrown by the light as "light", lays moving water light over it once it exists (it is black
// until 95 s).
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    float diffuse = max(dot(n, toLight), 0.0);
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0);
    float glint = pow(max(dot(reflect(-toLight, n), toEye), 0.0), 16.0);
    vec3 ripple = texture2D(decal, gl_TexCoord[0].st).rgb;
    vec4 projector = gl_TexCoord[1];
    vec3 thrown = projector.w > 0.0 ? texture2DProj(light, projector).rgb : vec3(0.0);
    float sky = 0.5 + 0.5 * n.z;
    vec3 stone = gl_Color.rgb * (0.06 + 0.5 * diffuse * sky + 0.25 * sky * sky + 0.3 * rim);
    vec3 water = gl_Color.rgb * (0.5 * ripple + 0.35 * thrown);
    gl_FragColor = vec4(stone + water + vec3(0.18 * glint), 1.0);
}
