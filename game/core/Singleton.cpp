/*
 * Keeps the managers' reset functions in a list built on first use and runs them in order of
 * registration.
 */
#include "game/core/Singleton.h"

namespace {
std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> r;
    return r;
}
}  // namespace

void SingletonRegistry::Add(void (*reset)()) { Resets().push_back(reset); }

void SingletonRegistry::ResetAll() {
    for (auto r : Resets()) r();
}
