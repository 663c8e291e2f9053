// The walking apes, fragment stage: dark fur in the colour the scene sets, outlined by a cool
// rim so the silhouettes read against the dark, with the water light of the
// ripple image ("decal", and "light" thrown from the face light) shimmering over them.
#version 120
uniform sampler2D decal;
uniform sampler2D light;

void main() {
    vec3 n = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    float diffuse = max(dot(n, toLight), 0.0);
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0);
    vec3 ripple = texture2D(decal, gl_TexCoord[0].st * 3.0).rgb;
    vec4 projector = gl_TexCoord[1];
    vec3 thrown = projector.w > 0.0 ? texture2DProj(light, projector).rgb : vec3(0.0);
    vec3 fur = gl_Color.rgb * (0.2 + 0.8 * diffuse);
    vec3 outline = vec3(0.3, 0.45, 0.5) * rim;
    gl_FragColor = vec4(fur + outline + 0.3 * (ripple + thrown) * gl_Color.rgb, 1.0);
}
