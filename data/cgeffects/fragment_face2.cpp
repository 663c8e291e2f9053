// The surround from 100 s, fragment stage: as the faces, with the stone giving way to the water
// light as "alpha2" rises from 0 to 1.
#version 120
uniform sampler2D decal;
uniform sampler2D light;
uniform float alpha2;

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    float diffuse = max(dot(n, toLight), 0.0);
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0);
    vec3 ripple = texture2D(decal, gl_TexCoord[0].st).rgb;
    vec4 projector = gl_TexCoord[1];
    vec3 thrown = projector.w > 0.0 ? texture2DProj(light, projector).rgb : vec3(0.0);
    float sky = 0.5 + 0.5 * n.z;
    vec3 stone = gl_Color.rgb * (0.06 + 0.5 * diffuse * sky + 0.25 * sky * sky + 0.3 * rim);
    vec3 water = gl_Color.rgb * (0.5 * ripple + 0.35 * thrown);
    vec3 glow = vec3(0.4, 0.8, 1.0) * ripple * ripple * 1.5;
    gl_FragColor = vec4(mix(stone + water, water + glow, clamp(alpha2, 0.0, 1.0)), 1.0);
}
