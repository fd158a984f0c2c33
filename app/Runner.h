#pragma once
#include "app/CommandLine.h"

namespace app {

// Sets up the platform services (data folder, stored settings, analytics), loads the first
// scene and runs frames. Returns the process exit code.
int Run(const Options& options);

}  // namespace app
