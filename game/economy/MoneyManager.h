#pragma once
// The money balance, kept under "Money" in the stored settings.
#include <functional>

#include "engine/ui/Text.h"
#include "game/core/ManagerInterfaces.h"
#include "game/core/Singleton.h"

class MoneyManager : public Singleton<MoneyManager>, public Wallet {
public:
    br::Ref<br::Text> currentMoneyText;  // scene-set: shows the balance
    int32_t currentMoney = 0;  // scene-set: the starting balance written when "Money" is missing

    void Start() override;

    // Reading writes the starting balance when "Money" is missing, then reads it back.
    int32_t CurrentMoney() override;
    void SetCurrentMoney(int32_t value) override;
    bool IsValid(int32_t cost) { return CurrentMoney() >= cost; }
    void Purchase(int32_t cost) { SetCurrentMoney(CurrentMoney() - cost); }
    void AddMoney(int32_t addValue) { SetCurrentMoney(CurrentMoney() + addValue); }

private:
    void Show();
};
