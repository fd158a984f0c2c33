// The unit cube drawn from its +X, +Y and +Z faces only (Mesh::EyeFacesStart): each corner is
// mirrored, axis by axis, to the side of the cube where the eye (or the sun) is, which puts the
// three faces that can be seen there. An odd number of mirrors would turn the faces inside out,
// so then x and y swap as well (it maps those three faces onto each other): the cube is only
// ever rotated, and the winding, and so back-face culling, stays right.
//
// Which side the eye is on, per axis, is the sign of the eye in the cube's own space: the inverse
// matrix times the eye. The inverse of an affine matrix is its adjugate over its determinant,
// and the adjugate's rows are cross products of the matrix's columns, so the signs come from the
// matrix alone (no second matrix to fetch per vertex), for any affine matrix, shear included.
vec3 EyeSide(mat4 m, vec3 v) {
    vec3 c0 = m[0].xyz, c1 = m[1].xyz, c2 = m[2].xyz;
    vec3 r0 = cross(c1, c2);
    vec3 side = vec3(dot(r0, v), dot(cross(c2, c0), v), dot(cross(c0, c1), v));
    return dot(c0, r0) < 0.0 ? -side : side;
}
vec3 EyeSideCorner(vec3 p, vec3 eyeSide) {
    vec3 s = step(0.0, eyeSide) * 2.0 - 1.0;
    return (s.x * s.y * s.z < 0.0 ? p.yxz : p) * s;
}
