#pragma once
// OpenGL 4.3 calls on OpenGL ES 3.0 (WebGL2), for the browser build only (engine/render/GL.h).
// Separate vertex formats are kept per vertex array and turned into glVertexAttribPointer when a
// buffer is bound to a binding point; base vertex and base instance move those pointers for one
// draw. What the engine uses, and nothing else.
#include <GLES3/gl3.h>

namespace br::gles {

void BindVertexArray(GLuint vao);
void DeleteVertexArrays(GLsizei n, const GLuint* vaos);
void VertexAttribFormat(GLuint attrib, GLint size, GLenum type, GLboolean normalized, GLuint relativeOffset);
void VertexAttribBinding(GLuint attrib, GLuint binding);
void VertexBindingDivisor(GLuint binding, GLuint divisor);
void BindVertexBuffer(GLuint binding, GLuint buffer, GLintptr offset, GLsizei stride);
void DrawElementsInstancedBaseVertexBaseInstance(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                                 GLsizei instances, GLint baseVertex, GLuint baseInstance);

}  // namespace br::gles

#define glBindVertexArray br::gles::BindVertexArray
#define glDeleteVertexArrays br::gles::DeleteVertexArrays
#define glVertexAttribFormat br::gles::VertexAttribFormat
#define glVertexAttribBinding br::gles::VertexAttribBinding
#define glVertexBindingDivisor br::gles::VertexBindingDivisor
#define glBindVertexBuffer br::gles::BindVertexBuffer
#define glDrawElementsInstancedBaseVertexBaseInstance br::gles::DrawElementsInstancedBaseVertexBaseInstance
