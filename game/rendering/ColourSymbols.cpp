/*
 * Keeps the on/off choice in the stored settings and copies it to the renderer.
 */
#include "game/rendering/ColourSymbols.h"

#include "engine/render/Renderer.h"
#include "engine/storage/Settings.h"

bool ColourSymbols::Enabled() {
    if (!br::Settings::HasKey(kKey)) br::Settings::SetInt(kKey, 0);
    return br::Settings::GetInt(kKey, 0) != 0;
}

void ColourSymbols::SetEnabled(bool on) {
    br::Settings::SetInt(kKey, on ? 1 : 0);
    Apply();
}

void ColourSymbols::Apply() { br::Renderer::Get().colourSymbols = Enabled(); }

// The enum value plus one, which leaves 0 to mean no shape for values outside 0 to YELLOW.
int ColourSymbols::SymbolOf(ColorType color) {
    const int c = static_cast<int>(color);
    return c >= 0 && c <= static_cast<int>(ColorType::YELLOW) ? c + 1 : 0;
}
