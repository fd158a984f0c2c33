#include <iostream>

#include "app/CommandLine.h"
#include "app/Runner.h"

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
