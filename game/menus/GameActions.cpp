// The named actions that headless scripts and the autoplay bot may call.
#include "engine/core/Log.h"
#include "engine/input/Script.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widgets.h"
#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/economy/LivesManager.h"
#include "game/menus/LevelPanel.h"
#include "game/menus/PausePanel.h"

namespace {
const bool registered = [] {
    // The menu's play control: the level pop-up with a life left, else the no-more-lives one.
    br::ScriptActions::Register("play", [](const std::string&) {
        if (LivesManager* lives = LivesManager::Instance()) lives->PlayLevelButton();
    });
    // Play at once: the play control, then the level pop-up's start control.
    // Only from the game scene's menu: before that scene exists there is nothing to start (and no
    // manager may be made up), and during play a second start would run a second countdown.
    br::ScriptActions::Register("start", [](const std::string&) {
        GameManager* gm = GameManager::Existing();
        LivesManager* lives = LivesManager::Existing();
        if (!gm || !lives) {
            br::Log::Warning("script: 'start' ignored: the game scene is not loaded");
            return;
        }
        if (gm->gameStatus != GameManager::GameStatus::MENU) {
            br::Log::Warning("script: 'start' ignored: a level is already under way");
            return;
        }
        lives->PlayLevelButton();
        if (LevelPanel* panel = LevelPanel::Instance()) panel->StartButton();
    });
    // A control pressed by its object name, as a finger's tap would (the bot starts levels so;
    // replays record it as an action).
    br::ScriptActions::Register("press", [](const std::string& name) {
        br::Scene* scene = br::SceneManager::ActiveScene();
        br::GameObject* go = scene ? scene->Find(name) : nullptr;
        br::Button* button = go ? go->GetComponent<br::Button>() : nullptr;
        if (button && button->IsInteractable()) button->Click();
    });
    br::ScriptActions::Register("pause", [](const std::string&) {
        if (PausePanel* pause = PausePanel::Instance()) pause->PauseButton();
    });
    br::ScriptActions::Register("resume", [](const std::string&) {
        if (PausePanel* pause = PausePanel::Instance()) pause->ClosePanel();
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
