#pragma once
// Shaders: their sources live in engine/render/shaders/ and are built into the program
// (cmake/EmbedFiles.cmake), found by file name. Every program, the renderer's and the UI's, is
// made by LinkProgram, which puts the target's prelude (the GLSL version line) first.
//
//   unsigned p = br::LinkProgram("UI", {br::ShaderSource("ui.vert")}, {br::ShaderSource("ui.frag")});
#include <initializer_list>
#include <span>
#include <string_view>

namespace br {

struct ShaderFile {
    const char* name;  // "mesh.vert"
    const char* text;
};
// Every embedded file (made at build time).
std::span<const ShaderFile> ShaderFiles();
// The text of the embedded file `name`; empty, with a log line, when there is none.
std::string_view ShaderSource(std::string_view name);

// What every shader of this target starts with: the GLSL version (and defaults it needs).
std::string_view ShaderPrelude();

// Compiles a vertex and a fragment shader, each the prelude followed by `vertex` (or `fragment`)
// parts in order, and links them. 0, with a log line naming `what`, when either fails to compile
// or the program fails to link. Needs a current GL context.
unsigned LinkProgram(std::string_view what, std::initializer_list<std::string_view> vertex,
                     std::initializer_list<std::string_view> fragment);

}  // namespace br
