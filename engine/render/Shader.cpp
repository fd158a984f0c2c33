/*
 * Builds GL programs from GLSL text in memory: callers look up sources by name, and the linker
 * compiles both stages behind a shared prelude, then joins them. Shader objects live just for the
 * length of a link call, so a successful caller is left owning one program.
 */
#include "engine/render/Shader.h"

#include "engine/render/GL.h"

#include <string>

#include "engine/core/Log.h"

namespace br {
namespace {

GLuint Compile(std::string_view what, GLenum type, std::initializer_list<std::string_view> parts) {
    // The prelude goes first because GLSL wants #version ahead of other code; parts must not bring
    // their own.
    std::string text(ShaderPrelude());
    for (std::string_view p : parts) text += p;
    GLuint s = glCreateShader(type);
    // The null length below makes GL read up to a terminator, which string_view parts need not
    // have but the joined string does.
    const char* src = text.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(what, type == GL_VERTEX_SHADER ? " vertex" : " fragment", " shader did not compile: ", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

std::string_view ShaderSource(std::string_view name) {
    for (const ShaderFile& f : ShaderFiles())
        if (name == f.name) return f.text;
    Log::Error("no shader file '", name, "' is built in");
    return {};
}

std::string_view ShaderPrelude() {
#if BR_GLES
    // WebGL2: GLSL ES 3.00, with the precisions desktop GLSL takes for granted; the records of
    // cubes drawn many per instance are rows of a 2D texture (Renderer.cpp, kRecordsWidth).
    return "#version 300 es\n"
           "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n"
           "#define RECORDS_2D 1\n#define RECORDS_WIDTH 2048\n";
#else
    return "#version 430 core\n#define RECORDS_2D 0\n";
#endif
}

unsigned LinkProgram(std::string_view what, std::initializer_list<std::string_view> vertex,
                     std::initializer_list<std::string_view> fragment) {
    const GLuint v = Compile(what, GL_VERTEX_SHADER, vertex), f = Compile(what, GL_FRAGMENT_SHADER, fragment);
    // Both stages have been compiled by now, so one call logs the errors of both; the one that
    // succeeded is deleted here.
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader just marks it: GL frees it once the program goes.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(what, " shader did not link: ", log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace br
