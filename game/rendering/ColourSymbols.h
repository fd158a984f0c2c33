#pragma once
// The colour-blind setting: with it on, every collectable cube (loose, on the ball, and in the
// merged mesh of its object) shows a shape for its colour on each face, and the target and
// flying icons show the same shapes, so that a target can be matched by shape alone: ring for
// black, disc for blue, triangle for green, diamond for orange, cross for purple, plus for red,
// bar for yellow. Stored as "ColourSymbols" (int 0 or 1, default 0); the renderer follows it.
//
//   ColourSymbols::SetEnabled(true);      // stored at once, drawn from the next frame
//   const int shape = ColourSymbols::Enabled() ? ColourSymbols::SymbolOf(ColorType::RED) : 0;   // a plus
#include "game/core/Types.h"

class ColourSymbols {
public:
    static constexpr const char* kKey = "ColourSymbols";

    // The stored value (0 written first when the key is missing).
    static bool Enabled();
    // Stores the value and lets the renderer draw (or stop drawing) the symbols.
    static void SetEnabled(bool on);
    // The renderer follows the stored value (a scene calls it as it starts).
    static void Apply();
    // The shape number a colour's materials carry as "_Symbol" (1 .. 7; 0 for MULTI).
    static int SymbolOf(ColorType color);
};
