// The named actions that headless scripts and the autoplay bot may call.
#include "engine/input/Script.h"
#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/economy/LivesManager.h"

namespace {
const bool registered = [] {
    // The menu's play control: shows the level and starts it when a life is left.
    br::ScriptActions::Register("start", [](const std::string&) {
        if (LivesManager* lives = LivesManager::Instance()) lives->PlayLevelButton();
    });
    br::ScriptActions::Register("success", [](const std::string&) {
        if (GameManager* gm = GameManager::Instance()) gm->Success();
    });
    br::ScriptActions::Register("fail", [](const std::string&) {
        if (GameManager* gm = GameManager::Instance()) gm->Fail();
    });
    br::ScriptActions::Register("next level", [](const std::string&) {
        if (UIManager* ui = UIManager::Instance()) ui->NextLevelButton();
    });
    br::ScriptActions::Register("restart", [](const std::string&) {
        if (UIManager* ui = UIManager::Instance()) ui->RestartLevelButton();
    });
    return true;
}();
}  // namespace
