#pragma once
// The game's version. Replays carry it and are played only by the same version, since any change
// to the game's rules or content changes what the same input does. Raise it with such changes.
inline constexpr const char* kGameVersion = "0.9.0";
