#include <iostream>

#include "app/CommandLine.h"
#include "app/Runner.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build checks our leaks, not the GL driver's or the window system's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\n"
           "leak:libdbus-1.so\nleak:libSDL2\nleak:libX11.so\nleak:libasound.so\n";
}
// As in the tests (tests/support/TestMain.cpp): the hook on thread-local block lookups misreads
// some of the GL driver's blocks and crashes the leak check's tracer at exit.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = app::ParseCommandLine(args, error);
    if (!options) {
        std::cerr << "blockroll: " << error << "\n" << app::Usage();
        return 2;
    }
    if (options->help) {
        std::cout << app::Usage();
        return 0;
    }
    return app::Run(*options);
}
