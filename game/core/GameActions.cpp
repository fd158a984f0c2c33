// The named actions that headless scripts and the autoplay bot may call.
#include "engine/input/Script.h"
#include "game/core/GameManager.h"
#include "game/core/UIManager.h"

namespace {
const bool registered = [] {
    br::ScriptActions::Register("start", [](const std::string&) {
        if (UIManager* ui = UIManager::Instance()) ui->StartGameButton();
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
