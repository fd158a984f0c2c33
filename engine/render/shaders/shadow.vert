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
    // The sun is far away: the faces toward it are those on its side in the cube's own axes
    // (uHideFrom: toward the sun in the group's space).
    vec3 corner = EyeSideCorner(aPosition, EyeSide(iMatrix, uHideFrom.xyz));
    gl_Position = uViewProj * (uGroup * (iMatrix * vec4(corner, 1.0)));
#if GROUPED
    if (!live) gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
#endif
    if (HiddenInGroup(iMatrix)) gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
#else
void main() {
    gl_Position = uViewProj * (uGroup * (iMatrix * vec4(aPosition, 1.0)));
    if (HiddenInGroup(iMatrix)) gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
#endif
