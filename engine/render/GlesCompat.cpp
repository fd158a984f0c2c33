/*
 * Keeps a CPU record of each vertex array's attribute formats and buffer bindings, and turns it
 * into plain attribute pointers. Format and binding calls only write to the record of the bound
 * array; binding a buffer or setting a divisor then issues the pointers. So an attribute's format
 * and binding point must be set before its buffer is bound. Draws with a base vertex or instance
 * shift the pointers, draw, and put them back.
 */
#include "engine/render/GL.h"

#if BR_GLES
#include <unordered_map>

// The real calls, under the names the rest of the engine has on the desktop.
#undef glBindVertexArray
#undef glDeleteVertexArrays

namespace br::gles {
namespace {

constexpr int kAttribs = 16, kBindings = 4;

struct Attrib {
    bool set = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
    GLuint offset = 0;
    GLuint binding = 0;
};
struct Binding {
    GLuint buffer = 0;
    GLintptr offset = 0;
    GLsizei stride = 0;
    GLuint divisor = 0;
};
struct VertexArray {
    Attrib attribs[kAttribs];
    Binding bindings[kBindings];
};

std::unordered_map<GLuint, VertexArray> g_arrays;
GLuint g_bound = 0;

VertexArray& Bound() { return g_arrays[g_bound]; }

// Points the attributes of `binding` at its buffer, `extra` bytes further on.
void Apply(GLuint binding, GLintptr extra) {
    VertexArray& va = Bound();
    const Binding& b = va.bindings[binding];
    if (!b.buffer) return;
    // glVertexAttribPointer takes its buffer from GL_ARRAY_BUFFER, so this bind must come first;
    // it stays bound afterwards.
    glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
    for (GLuint i = 0; i < kAttribs; ++i) {
        const Attrib& a = va.attribs[i];
        if (!a.set || a.binding != binding) continue;
        const auto at = reinterpret_cast<const void*>(b.offset + extra + static_cast<GLintptr>(a.offset));
        glVertexAttribPointer(i, a.size, a.type, a.normalized, b.stride, at);
        glVertexAttribDivisor(i, b.divisor);
    }
}

}  // namespace

void BindVertexArray(GLuint vao) {
    ::glBindVertexArray(vao);
    g_bound = vao;
}

void DeleteVertexArrays(GLsizei n, const GLuint* vaos) {
    for (GLsizei i = 0; i < n; ++i) {
        // GL may hand out a deleted name again, and a new array must not inherit the old formats.
        // Deleting the bound array falls back to 0, as GL itself does.
        g_arrays.erase(vaos[i]);
        if (vaos[i] == g_bound) g_bound = 0;
    }
    ::glDeleteVertexArrays(n, vaos);
}

void VertexAttribFormat(GLuint attrib, GLint size, GLenum type, GLboolean normalized, GLuint relativeOffset) {
    if (attrib >= kAttribs) return;
    Attrib& a = Bound().attribs[attrib];
    a.set = true;
    a.size = size;
    a.type = type;
    a.normalized = normalized;
    a.offset = relativeOffset;
}

void VertexAttribBinding(GLuint attrib, GLuint binding) {
    if (attrib < kAttribs && binding < kBindings) Bound().attribs[attrib].binding = binding;
}

void VertexBindingDivisor(GLuint binding, GLuint divisor) {
    if (binding >= kBindings) return;
    Bound().bindings[binding].divisor = divisor;
    Apply(binding, 0);
}

void BindVertexBuffer(GLuint binding, GLuint buffer, GLintptr offset, GLsizei stride) {
    if (binding >= kBindings) return;
    Binding& b = Bound().bindings[binding];
    b.buffer = buffer;
    b.offset = offset;
    b.stride = stride;
    Apply(binding, 0);
}

void DrawElementsInstancedBaseVertexBaseInstance(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                                 GLsizei instances, GLint baseVertex, GLuint baseInstance) {
    const bool moved = baseVertex != 0 || baseInstance != 0;
    if (moved) {
        VertexArray& va = Bound();
        for (GLuint i = 0; i < kBindings; ++i) {
            const Binding& b = va.bindings[i];
            // Per-vertex bindings (divisor 0) move by the base vertex, instanced ones by the base
            // instance. With a stride of 32, base vertex 100 starts 3200 bytes further on.
            const GLintptr first = b.divisor == 0 ? baseVertex : static_cast<GLintptr>(baseInstance);
            if (first) Apply(i, first * b.stride);
        }
    }
    glDrawElementsInstanced(mode, count, type, indices, instances);
    // The pointers are state of the vertex array and outlive the draw; left shifted, the next draw
    // without a base would read the wrong elements.
    if (moved)
        for (GLuint i = 0; i < kBindings; ++i) Apply(i, 0);
}

}  // namespace br::gles
#endif
