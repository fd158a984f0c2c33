// The browser build compiles stb's implementations itself (the desktop links Debian's libstb).
#if defined(__EMSCRIPTEN__)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_truetype.h>
#endif
