/*
 * Holds the balance in three places, the store, a field and a label: reading refreshes the field
 * from the store, and setting a balance writes all three.
 */
#include "game/economy/MoneyManager.h"

#include <string>

#include "engine/storage/Settings.h"
#include "game/core/Services.h"

BR_PROVIDE_SERVICE(Wallet, MoneyManager);

BR_REGISTER_COMPONENT(MoneyManager) {
    t.Field("currentMoney", &MoneyManager::currentMoney).Field("currentMoneyText", &MoneyManager::currentMoneyText);
}

int32_t MoneyManager::CurrentMoney() {
    if (!br::Settings::HasKey("Money")) br::Settings::SetInt("Money", currentMoney);
    currentMoney = br::Settings::GetInt("Money", currentMoney);
    return currentMoney;
}

void MoneyManager::SetCurrentMoney(int32_t value) {
    currentMoney = value;
    br::Settings::SetInt("Money", value);
    Show();
}

// The returned value is ignored; the call is needed to load currentMoney, which Show prints.
void MoneyManager::Start() {
    CurrentMoney();
    Show();
}

void MoneyManager::Show() {
    if (currentMoneyText) currentMoneyText->SetText(std::to_string(currentMoney));
}
