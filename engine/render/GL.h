#pragma once
// The GL API of the target. The desktop build uses OpenGL 4.3 core through libepoxy; the browser
// build WebGL2 (OpenGL ES 3.0), where the few 4.3 calls the engine makes that ES 3.0 lacks
// (separate vertex formats, base vertex and base instance) are done by GlesCompat. Code that
// needs to know asks BR_GLES.
#if defined(__EMSCRIPTEN__)
#define BR_GLES 1
#include <GLES3/gl3.h>

#include "engine/render/GlesCompat.h"
#else
#define BR_GLES 0
#include <epoxy/gl.h>
#endif
