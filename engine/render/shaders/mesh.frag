// The fragment stage of the renderer's shader family (see mesh.vert).
#if DERIVED
flat in vec4 vAlbedo;
#else
in vec4 vAlbedo;
#endif
#if DERIVED
in vec3 vWorld;
uniform mat4 uLightViewProj;
uniform vec3 uToLight;
uniform vec3 uEye;
#elif LIT
in vec4 vLight;
#if ALPHA
in float vAlpha;
#endif
#endif
#if TEXTURED
in vec2 vUv;
uniform sampler2D uBaseMap;
#endif
uniform vec3 uEmission;
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uShadowStrength;
uniform int uShadowTaps;   // 1: hard, more: soft
out vec4 fragColor;

float Visibility(vec3 p) {
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    if (uShadowTaps == 1) return texture(uShadowMap, p);
    // Four bilinear comparison taps (each already a 2 x 2 filter) a texel apart: a soft
    // penumbra about three texels wide for the price of four lookups.
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float sum = texture(uShadowMap, vec3(p.xy + vec2(-0.75, -0.75) * texel, p.z));
    sum += texture(uShadowMap, vec3(p.xy + vec2(0.75, -0.75) * texel, p.z));
    sum += texture(uShadowMap, vec3(p.xy + vec2(-0.75, 0.75) * texel, p.z));
    sum += texture(uShadowMap, vec3(p.xy + vec2(0.75, 0.75) * texel, p.z));
    return sum * 0.25;
}

void main() {
#if DERIVED
    // The face's normal from how the position changes across the screen, turned toward the eye
    // (only front faces are drawn); then what the vertex stage works out for other meshes.
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    if (dot(n, uEye - vWorld) < 0.0) n = -n;
#if ALPHA
    vec4 albedo = vAlbedo;
#else
    vec4 albedo = vec4(vAlbedo.rgb, 1.0);
#endif
    float ndl = max(dot(n, uToLight), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
#if SHADOWS
    vec3 sp = (uLightViewProj * vec4(vWorld + n * 0.01, 1.0)).xyz * 0.5 + 0.5;
    float lit = ndl > 0.0 ? mix(1.0, Visibility(sp), uShadowStrength) : 1.0;
#else
    float lit = 1.0;
#endif
    fragColor = vec4(albedo.rgb * (ambient + uLightColor * ndl * lit) + uEmission, albedo.a);
#else
#if LIT
#if ALPHA
    vec4 albedo = vec4(vAlbedo.rgb, vAlpha);
#else
    vec4 albedo = vec4(vAlbedo.rgb, 1.0);
#endif
#else
    vec4 albedo = vAlbedo;
#endif
#if TEXTURED
    albedo *= texture(uBaseMap, vUv);
#endif
#if LIT
    float ndl = vLight.w;
    vec3 ambient = mix(uAmbientGround, uAmbientSky, vAlbedo.w);
#if SHADOWS
    float lit = ndl > 0.0 ? mix(1.0, Visibility(vLight.xyz), uShadowStrength) : 1.0;
#else
    float lit = 1.0;
#endif
    fragColor = vec4(albedo.rgb * (ambient + uLightColor * ndl * lit) + uEmission, albedo.a);
#else
    fragColor = vec4(albedo.rgb + uEmission, albedo.a);
#endif
#endif
}
