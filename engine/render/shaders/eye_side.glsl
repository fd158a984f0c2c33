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

// Members of a render group (RenderGroup) have records relative to the group's node: uGroup puts
// them in the world (identity for other draws). uHideFrom is the eye in the group's space (w = 1)
// or the direction toward the sun there (w = 0). A member whose bounding sphere (uMeshRadius
// around its origin, scaled by its longest axis) lies inside the group's opaque sphere (radius
// uOpaqueRadius around the node's origin; 0: none), or wholly behind it seen from the eye or the
// sun, cannot be seen: its corners collapse to one point and its triangles are never set up.
uniform mat4 uGroup;
uniform mat4 uGroupInverse;
uniform vec4 uHideFrom;
uniform float uOpaqueRadius;
uniform float uMeshRadius;
bool HiddenInGroup(mat4 m) {
    float r = uOpaqueRadius;
    if (r <= 0.0) return false;
    vec3 c = m[3].xyz;
    float e = uMeshRadius * sqrt(max(max(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz)), dot(m[2].xyz, m[2].xyz)));
    if (length(c) + e <= r) return true;
    if (uHideFrom.w == 0.0) {
        // The sun's rays are parallel: behind the middle and within the sphere's outline.
        float t = dot(c, uHideFrom.xyz);
        return t + e <= 0.0 && length(c - t * uHideFrom.xyz) + e <= r;
    }
    // From the eye: the member's whole cone of sight within the sphere's outline (the angle to
    // the member plus its own angular radius below the sphere's), and all of it farther than
    // where the sphere's outline touches, so every ray to it passes through the sphere first.
    vec3 p = uHideFrom.xyz;
    vec3 v = c - p;
    float D = length(p), d = length(v);
    if (D <= r || d <= e) return false;
    float cosT = dot(v, -p) / (d * D);
    float sinT = sqrt(max(1.0 - cosT * cosT, 0.0));
    float sinA = e / d, cosA = sqrt(max(1.0 - sinA * sinA, 0.0));
    float cosB = sqrt(max(1.0 - (r / D) * (r / D), 0.0));
    return cosT > 0.0 && cosT * cosA - sinT * sinA >= cosB && d - e >= D * cosB;
}
