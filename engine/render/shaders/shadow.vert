// The shadow map's depth-only pass: welded positions, or for a unit cube only its faces toward
// the sun (EYEFACES), many cubes per instance (GROUPED).
#if !GROUPED
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 iMatrix;
#endif
uniform mat4 uViewProj;
#if EYEFACES
uniform vec3 uToLight;
void main() {
#if GROUPED
    GroupedCube();
#endif
    // The sun is far away: the faces toward it are those on its side in the cube's own axes.
    vec3 corner = EyeSideCorner(aPosition, EyeSide(iMatrix, uToLight));
    gl_Position = uViewProj * (iMatrix * vec4(corner, 1.0));
#if GROUPED
    if (!live) gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
#endif
}
#else
void main() { gl_Position = uViewProj * (iMatrix * vec4(aPosition, 1.0)); }
#endif
