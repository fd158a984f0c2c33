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
#if SYMBOLS
#if DERIVED
in vec3 vFace;
#else
in vec2 vFace;
#endif
uniform int uSymbol;  // 1..7, a shape per cube colour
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

#if SYMBOLS
// The colour-blind symbols: a shape per cube colour on every face, in a unit square centred on 0
// (a signed distance, negative inside). 1 ring, 2 disc, 3 triangle, 4 diamond, 5 cross, 6 plus,
// 7 bar; the icons draw the same shapes (tools/gen_icons.cpp).
float SymbolShape(vec2 p) {
    vec2 q = abs(p);
    if (uSymbol == 1) return abs(length(p) - 0.25) - 0.075;
    if (uSymbol == 2) return length(p) - 0.28;
    if (uSymbol == 3) {
        const float k = 1.7320508, r = 0.32;
        vec2 t = vec2(abs(p.x) - r, p.y + 0.04 + r / k);
        if (t.x + k * t.y > 0.0) t = vec2(t.x - k * t.y, -k * t.x - t.y) * 0.5;
        t.x -= clamp(t.x, -2.0 * r, 0.0);
        return t.y < 0.0 ? length(t) : -length(t);
    }
    if (uSymbol == 4) return (q.x + q.y - 0.34) * 0.7071;
    if (uSymbol == 5) return max(abs(q.x - q.y) * 0.7071 - 0.075, max(q.x, q.y) - 0.3);
    if (uSymbol == 6) return min(max(q.x - 0.3, q.y - 0.085), max(q.x - 0.085, q.y - 0.3));
    return max(q.x - 0.32, q.y - 0.1);
}
// The albedo with the symbol inked in: dark on light colours, light on dark ones, edges smoothed
// over about a pixel.
vec3 WithSymbol(vec3 albedo) {
#if DERIVED
    // The face is the cube's side where the corner coordinate reaches 0.5.
    vec3 a = abs(vFace);
    vec2 p = a.x > a.y && a.x > a.z ? vFace.zy : (a.y > a.z ? vFace.xz : vFace.xy);
#else
    vec2 p = vFace - 0.5;
#endif
    float d = SymbolShape(p);
    float ink = clamp(0.5 - d / max(fwidth(d), 1e-4), 0.0, 1.0);
    float l = dot(albedo, vec3(0.299, 0.587, 0.114));
    vec3 inkColor = l > 0.45 ? albedo * 0.25 : mix(albedo, vec3(1.0), 0.8);
    return mix(albedo, inkColor, ink);
}
#endif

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
#if SYMBOLS
    albedo.rgb = WithSymbol(albedo.rgb);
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
#if SYMBOLS
    albedo.rgb = WithSymbol(albedo.rgb);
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
