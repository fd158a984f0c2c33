/*
 * Holds the bytes on the CPU and copies them to a GL buffer only when its name is asked for, so
 * filling one needs no context. A change of context drops the old name and uploads everything
 * again.
 */
#include "engine/render/GpuBuffer.h"

#include "engine/render/GL.h"

#include <algorithm>

#include "engine/render/GraphicsDevice.h"

namespace br {

GpuBuffer::GpuBuffer(Kind kind, int count, int stride)
    : kind_(kind), count_(std::max(count, 0)), stride_(std::max(stride, 1)),
      data_(static_cast<size_t>(count_) * stride_, 0) {}

GpuBuffer::~GpuBuffer() { Release(); }

void GpuBuffer::SetData(const void* bytes, size_t size) {
    std::memcpy(data_.data(), bytes, std::min(size, data_.size()));
    dirty_ = true;
}

void GpuBuffer::Release() {
    // A name made under another context may now belong to some other object, so it is forgotten,
    // not deleted. Release is final: GlBuffer returns 0 from then on.
    if (id_ && GraphicsDevice::Owns(generation_)) glDeleteBuffers(1, &id_);
    id_ = 0;
    released_ = true;
}

unsigned GpuBuffer::GlBuffer() {
    if (released_ || !GraphicsDevice::HasGL()) return 0;
#if BR_GLES
    const GLenum target = GL_ARRAY_BUFFER;  // WebGL2 has no indirect draws: the renderer reads data()
#else
    const GLenum target = kind_ == Kind::IndirectArguments ? GL_DRAW_INDIRECT_BUFFER : GL_ARRAY_BUFFER;
#endif
    if (id_ && !GraphicsDevice::Owns(generation_)) id_ = 0;  // another context's
    if (!id_) {
        glGenBuffers(1, &id_);
        generation_ = GraphicsDevice::Generation();
        dirty_ = true;
    }
    glBindBuffer(target, id_);
    if (dirty_) {
        glBufferData(target, static_cast<GLsizeiptr>(data_.size()), data_.data(), GL_STATIC_DRAW);
        dirty_ = false;
    }
    return id_;
}

}  // namespace br
