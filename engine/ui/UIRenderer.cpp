/*
 * Streams a UIMesh to the GPU and issues one indexed draw per batch with premultiplied blending.
 * The constructor builds the program and buffers in the current GL context, and every object name
 * held here belongs to that context. Draw frees textures of dead sprites, saves the GL state, gets
 * the batch textures from TextureFor, uploads the geometry, draws and restores the state. When the
 * context is lost, Abandon must run before destruction.
 */
#include "engine/ui/UIRenderer.h"

#include <SDL_video.h>

#include "engine/render/GL.h"
#if !BR_GLES
#include <epoxy/egl.h>
#endif

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Shader.h"

namespace br {

void* UIRenderer::CurrentContext() {
#if !BR_GLES
    // A context made current directly through EGL is unknown to SDL, so EGL is asked first.
    if (EGLContext c = eglGetCurrentContext(); c != EGL_NO_CONTEXT) return c;
#endif
    return SDL_GL_GetCurrentContext();
}

UIRenderer::UIRenderer(void* context) : context_(context) {
    const GLuint p = LinkProgram("UI", {ShaderSource("ui.vert")}, {ShaderSource("ui.frag")});
    // program_ stays 0 on failure, which makes ok() false and turns Draw and the destructor into
    // no-ops.
    if (!p) return;
    program_ = p;
    uScreen_ = glGetUniformLocation(p, "uScreen");
    uTex_ = glGetUniformLocation(p, "uTex");

    GLint oldVao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &oldVao);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The index buffer binding is stored in the vertex array object, so binding vao_ in Draw
    // brings ebo_ along. The GL_ARRAY_BUFFER binding is not stored there, so Draw binds vbo_
    // itself.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<void*>(offsetof(UIVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), reinterpret_cast<void*>(offsetof(UIVertex, uv)));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalizes the bytes: 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, rgba)));
    glBindVertexArray(GLuint(oldVao));
}

UIRenderer::~UIRenderer() {
    if (!program_ || CurrentContext() != context_) return;  // nothing made, or the context is gone
    for (auto& [key, t] : textures_) glDeleteTextures(1, &t.id);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ebo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void UIRenderer::Abandon() {
    textures_.clear();
    // With program_ at 0 the destructor returns early, so these names are never deleted in another
    // context, where they could belong to other objects.
    program_ = vao_ = vbo_ = ebo_ = 0;
}

// Returns the cached texture while sprite and version match, otherwise uploads the pixels again
// under the same texture name. An upload leaves the texture bound on the active unit.
unsigned UIRenderer::TextureFor(const SpritePtr& sprite) {
    Tex& t = textures_[sprite.get()];
    // A dead sprite's address may be reused by a new one: the weak pointer tells them apart.
    if (t.id && t.sprite.lock() == sprite && t.version == sprite->version()) return t.id;
    if (!t.id) glGenTextures(1, &t.id);
    t.sprite = sprite;
    t.version = sprite->version();
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> premultiplied(sprite->pixels());
    for (size_t i = 0; i + 3 < premultiplied.size(); i += 4) {
        const unsigned a = premultiplied[i + 3];
        // Adding 127 rounds to nearest: 200 at alpha 127 gives 25527 / 255 = 100, where plain
        // division gives 99. Premultiplying before filtering and mipmapping keeps the colour of
        // transparent texels from bleeding into edges.
        for (size_t k = 0; k < 3; ++k) premultiplied[i + k] = static_cast<uint8_t>((premultiplied[i + k] * a + 127) / 255);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprite->width(), sprite->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 premultiplied.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (sprite->mipmaps()) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // GL's default minifying filter needs mipmaps; without this the texture would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return t.id;
}

void UIRenderer::Draw(const UIMesh& mesh, glm::vec2 screenSize) {
    if (!program_) return;
    // Textures of sprites nobody holds any more.
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.sprite.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    // Comes after the sweep, so dead sprites' textures are freed even in frames with nothing to
    // draw.
    if (mesh.indices().empty()) return;

    // The state we change, to put back afterwards: the 3D renderer owns the rest of the frame.
    GLint oldProgram = 0, oldVao = 0, oldTex = 0, oldActive = 0, oldArray = 0;
    GLint srcRgb = 0, dstRgb = 0, srcA = 0, dstA = 0;
    GLboolean oldDepthMask = GL_TRUE;
    glGetIntegerv(GL_CURRENT_PROGRAM, &oldProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &oldVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &oldArray);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &oldActive);
    // Unit 0 is selected before the binding is read, so oldTex is the texture of the unit Draw
    // uses.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTex);
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstA);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);
    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
                    cull = glIsEnabled(GL_CULL_FACE), scissor = glIsEnabled(GL_SCISSOR_TEST);

    glEnable(GL_BLEND);
    // The source is added as it is: 0.5 at alpha 0.5 over 0.2 gives 0.5 + 0.2 * 0.5 = 0.6.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied
    glDisable(GL_DEPTH_TEST);
    // Without culling, winding does not matter, so a node mirrored by a negative scale still
    // shows.
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);

    // Textures first: uploading binds them.
    std::vector<GLuint> ids;
    // Runs parallel to the batches: ids[i] belongs to batch i.
    ids.reserve(mesh.batches().size());
    for (const UIBatch& b : mesh.batches()) ids.push_back(TextureFor(b.texture));

    glUseProgram(program_);
    glUniform2f(uScreen_, screenSize.x, screenSize.y);
    glUniform1i(uTex_, 0);
    glBindVertexArray(vao_);
    const size_t vbytes = mesh.vertices().size() * sizeof(UIVertex);
    const size_t ibytes = mesh.indices().size() * sizeof(uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Allocates twice the need, so a mesh of 3000 bytes gets 6000 and the buffer is next
    // reallocated only when a mesh exceeds that.
    if (vbytes > vboBytes_) {
        vboBytes_ = vbytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboBytes_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), mesh.vertices().data());
    if (ibytes > eboBytes_) {
        eboBytes_ = ibytes * 2;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(eboBytes_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), mesh.indices().data());
    for (size_t i = 0; i < mesh.batches().size(); ++i) {
        const UIBatch& b = mesh.batches()[i];
        glBindTexture(GL_TEXTURE_2D, ids[i]);
        // The offset is in bytes: firstIndex 6 starts at byte 24.
        glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(b.firstIndex) * sizeof(uint32_t)));
    }

    // Also brings back the index buffer bound to that vertex array, so only the array buffer needs
    // its own restore.
    glBindVertexArray(GLuint(oldVao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(oldArray));
    glUseProgram(GLuint(oldProgram));
    // Must come before the active unit changes back, since oldTex was read from unit 0.
    glBindTexture(GL_TEXTURE_2D, GLuint(oldTex));
    glActiveTexture(GLenum(oldActive));
    glBlendFuncSeparate(GLenum(srcRgb), GLenum(dstRgb), GLenum(srcA), GLenum(dstA));
    glDepthMask(oldDepthMask);
    // Blending was switched on above, so it may only need switching off; the other three are the
    // reverse.
    if (!blend) glDisable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

}  // namespace br
