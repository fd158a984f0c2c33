// The vertex stage of the renderer's one shader family, compiled in variants (LIT, TEXTURED,
// ALPHA, SHADOWS, DERIVED, EYEFACES, GROUPED: see Renderer.cpp). Instances come as vertex
// attributes from a 144-byte record buffer (binding 1): faster on a software rasteriser than
// reading a storage buffer, and phone GPUs that cannot read storage buffers in the vertex stage
// take the same path. Unit cubes drawn many per instance read the records from a texture
// (grouped_records.glsl, put before this file together with eye_side.glsl).
//
// Every varying costs setup work for each visible triangle (the bulk of a frame of many small
// cubes on a software rasteriser), so the lighting terms that vary slowly are worked out per
// vertex and packed into two vec4s: the albedo with the sky/ground mix, and the shadow-map
// position with N.L. Only the shadow lookup runs per fragment (soft edges need it there). On
// flat faces the result is the per-pixel one; on a sphere it is smooth shading.
#if !GROUPED
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 iMatrix;
layout(location = 8) in mat4 iMatrixInverse;
layout(location = 12) in vec4 iColor;
#endif
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uBaseMapST;
uniform vec4 uBaseColor;
uniform vec3 uToLight;
#if DERIVED
flat out vec4 vAlbedo;  // the instance's colour: the same over the whole cube
#else
out vec4 vAlbedo;   // lit: rgb, sky/ground mix in w; unlit: rgba
#endif
#if DERIVED
out vec3 vWorld;    // flat faces: the normal comes from this per pixel
#elif LIT
out vec4 vLight;    // shadow-map position (0..1) in xyz, N.L in w
#if ALPHA
out float vAlpha;
#endif
#endif
#if TEXTURED
out vec2 vUv;
#endif
#if SYMBOLS
// Where on its face a fragment lies, for the colour-blind symbol (see mesh.frag): a unit cube's
// own corner for cubes drawn from their corners, the face's texture coordinates otherwise.
#if DERIVED
out vec3 vFace;
#else
out vec2 vFace;
#endif
#endif
void main() {
#if GROUPED
    GroupedCube();
#endif
    bool hidden = HiddenInGroup(iMatrix);
#if EYEFACES
    // In the group's space: the same sides as in the world's.
    vec3 corner = EyeSideCorner(aPosition, EyeSide(iMatrix, uHideFrom.xyz - iMatrix[3].xyz));
#else
    vec3 corner = aPosition;
#endif
    vec4 world = uGroup * (iMatrix * vec4(corner, 1.0));
#if SYMBOLS && DERIVED
    vFace = corner;
#elif SYMBOLS
    vFace = aUv;
#endif
    gl_Position = uViewProj * world;
#if DERIVED
    // Welded corners carry no colour or normal: the mesh is white and flat-faced.
    vAlbedo = uBaseColor * iColor;
    vWorld = world.xyz;
#if GROUPED
    if (!live) hidden = true;
#endif
#else
    vec4 albedo = uBaseColor * aColor * iColor;
#if TEXTURED
    vUv = aUv * uBaseMapST.xy + uBaseMapST.zw;
#endif
#if LIT
    vec3 n = normalize(transpose(mat3(uGroupInverse)) * (transpose(mat3(iMatrixInverse)) * aNormal));
    vAlbedo = vec4(albedo.rgb, n.y * 0.5 + 0.5);
#if ALPHA
    vAlpha = albedo.a;
#endif
    vLight.w = max(dot(n, uToLight), 0.0);
#if SHADOWS
    // A small push along the normal keeps lit faces from shadowing themselves. The sun's
    // projection is orthographic (w = 1), so the position interpolates linearly.
    vLight.xyz = (uLightViewProj * (world + vec4(n * 0.01, 0.0))).xyz * 0.5 + 0.5;
#else
    vLight.xyz = vec3(0.0);
#endif
#else
    vAlbedo = albedo;
#endif
#endif
    if (hidden) gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
