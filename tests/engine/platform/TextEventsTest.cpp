// Typed text and editing keys from SDL reach the focused text field, and nothing else.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "engine/platform/App.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/Widgets.h"
#include "support/EngineFixture.h"

namespace br {
namespace {

// Feeds hand-built SDL text and key events straight into App::HandleEvent, then reads the outcome
// from the field's text and from which widget UISystem holds as focused. One field serves the
// whole test, so each step starts from the text and focus the step before it left.
SDL_Event Typed(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}
SDL_Event KeyDown(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

class TextEvents : public test::EngineFixture {};

TEST_F(TextEvents, GoToTheFocusedFieldOnly) {
    App app;
    app.HandleEvent(Typed("no UI yet"));  // no UI module: dropped
    auto& ui = Engine::Get().GetModule<UISystem>();
    auto* field = scene().CreateGameObject("Name")->AddComponent<TextInput>();

    app.HandleEvent(Typed("x"));
    app.HandleEvent(KeyDown(SDLK_BACKSPACE));
    EXPECT_EQ(field->text(), "") << "nothing is focused";

    ui.Focus(field);
    app.HandleEvent(Typed("ab"));
    app.HandleEvent(Typed("\xC3\xA9"));
    EXPECT_EQ(field->text(), "ab\xC3\xA9");
    // The first backspace must take both bytes of the accented letter and the held-down repeat the
    // b. Deleting byte by byte would leave "ab".
    app.HandleEvent(KeyDown(SDLK_BACKSPACE));
    app.HandleEvent(KeyDown(SDLK_BACKSPACE, true));  // held down
    EXPECT_EQ(field->text(), "a");
    app.HandleEvent(KeyDown(SDLK_RETURN));
    EXPECT_EQ(ui.focused(), nullptr);
    EXPECT_FALSE(field->isFocused());
    app.HandleEvent(Typed("z"));
    EXPECT_EQ(field->text(), "a");

    // Return cleared the focus, so it is set again before the keypad's Enter, a separate keycode.
    ui.Focus(field);
    app.HandleEvent(KeyDown(SDLK_KP_ENTER));
    EXPECT_EQ(ui.focused(), nullptr);
}

}  // namespace
}  // namespace br
