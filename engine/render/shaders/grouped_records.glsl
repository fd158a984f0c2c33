// Many unit cubes per instance (GROUPED), which spares the driver its work per instance (on a
// software rasteriser about a fifth of a frame of small cubes). The vertex number picks the cube
// within the instance and its corner: 7 corners per cube, corner codes 1..7 (bit 0: x = +0.5,
// bit 1: y, bit 2: z; the turn toward the eye never needs corner 0). The cube's record comes from
// the frame's record buffer as a buffer texture, nine texels of 16 bytes per record. The last
// instance's cubes past the batch's end collapse to a point, which draws nothing.
// GroupedCube() sets what the attributes would hold for other draws. GROUP_CUBES is set by the
// renderer (Renderer::kCubesPerInstance).
#if RECORDS_2D
// WebGL2 has no buffer textures: the same texels in rows of a 2D float texture.
uniform highp sampler2D uRecords;
vec4 RecordTexel(int i) { return texelFetch(uRecords, ivec2(i % RECORDS_WIDTH, i / RECORDS_WIDTH), 0); }
#else
uniform samplerBuffer uRecords;
vec4 RecordTexel(int i) { return texelFetch(uRecords, i); }
#endif
uniform int uFirstRecord;
uniform int uRecordCount;
const int kGroupCubes = GROUP_CUBES;
vec3 aPosition;
mat4 iMatrix;
vec4 iColor;
bool live;  // false: past the batch's end
void GroupedCube() {
    int slot = gl_VertexID / 7;
    int code = gl_VertexID - slot * 7 + 1;
    aPosition = vec3(code & 1, (code >> 1) & 1, (code >> 2) & 1) - 0.5;
    int index = gl_InstanceID * kGroupCubes + slot;
    int record = (uFirstRecord + min(index, uRecordCount - 1)) * 9;
    iMatrix = mat4(RecordTexel(record), RecordTexel(record + 1), RecordTexel(record + 2), RecordTexel(record + 3));
    iColor = RecordTexel(record + 8);
    live = index < uRecordCount;
}
