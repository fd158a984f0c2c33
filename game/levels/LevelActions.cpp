// Script actions of the levels, for headless runs, screenshots and the bot:
//   "open level"  shows the level's items (what the level pop-up does)
//   "close level" hides them again
//   "export levels" runs the developer export of the level list
#include "engine/input/Script.h"
#include "game/levels/LevelManager.h"

namespace {
const bool registered = [] {
    br::ScriptActions::Register("open level", [](const std::string&) {
        if (LevelManager* lm = LevelManager::Instance()) lm->OpenLevel();
    });
    br::ScriptActions::Register("close level", [](const std::string&) {
        if (LevelManager* lm = LevelManager::Instance()) lm->CloseLevel();
    });
    br::ScriptActions::Register("export levels", [](const std::string&) {
        if (LevelManager* lm = LevelManager::Instance()) lm->ExportLevelList();
    });
    return true;
}();
}  // namespace
