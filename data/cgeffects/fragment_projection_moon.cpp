// Moon, fragment stage: a pale, mottled disc lit from the projector's side (the camera sees a
// broad crescent and a faint earthshine on the rest), with a soft halo at the limb for the glow
// passes to bloom. Once the shell opens, its inside shows dark and warm. "decal" is the depth
// texture in compare mode, "light" a projected light picture.
#version 120
uniform sampler2DShadow decal;
uniform sampler2D light;

// Smooth maria from a few waves over the sphere's surface.
float maria(vec3 p) {
    vec3 q = normalize(p);
    float m = sin(dot(q, vec3(3.1, 1.7, -2.3)) + 0.4) + 0.7 * sin(dot(q, vec3(-4.3, 2.9, 1.1)))
            + 0.4 * sin(dot(q, vec3(1.3, -6.1, 4.7)) + 1.3);
    return smoothstep(0.3, 1.3, m);
}

void main() {
    vec3 normal = normalize(gl_TexCoord[2].xyz);
    vec3 toEye = normalize(gl_TexCoord[3].xyz);
    vec3 toLight = normalize(gl_TexCoord[4].xyz);
    float shadow = shadow2DProj(decal, gl_TexCoord[1]).r;
    vec3 projected = gl_TexCoord[1].q > 0.0 ? texture2DProj(light, gl_TexCoord[1]).rgb : vec3(0.0);
    if (!gl_FrontFacing) {
        gl_FragColor = vec4(vec3(0.09, 0.05, 0.02) + projected * 0.3, 1.0);
        return;
    }
    vec3 albedo = mix(vec3(1.0, 0.96, 0.84), vec3(0.55, 0.55, 0.56), 0.6 * maria(gl_TexCoord[0].xyz));
    float diffuse = max(dot(normal, toLight), 0.0);
    float limb = 1.0 - max(dot(normal, toEye), 0.0);
    limb *= limb;
    vec3 colour = albedo * (0.14 + 1.05 * diffuse * (0.7 + 0.3 * shadow)) +
                  vec3(0.25, 0.22, 0.15) * limb + projected * 0.5;
    gl_FragColor = vec4(colour, 1.0);
}
