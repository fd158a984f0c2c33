#pragma once
// The money balance, kept under "Money" in the stored settings.
#include <functional>

#include "game/core/Singleton.h"

class MoneyManager : public Singleton<MoneyManager> {
public:
    int32_t currentMoney = 0;  // scene-set: the starting balance written when "Money" is missing

    void Start() override;

    // Reading writes the starting balance when "Money" is missing, then reads it back.
    int32_t CurrentMoney();
    void SetCurrentMoney(int32_t value);
    bool IsValid(int32_t cost) { return CurrentMoney() >= cost; }
    void Purchase(int32_t cost) { SetCurrentMoney(CurrentMoney() - cost); }
    void AddMoney(int32_t addValue) { SetCurrentMoney(CurrentMoney() + addValue); }

    // Where the balance is shown (the HUD's money label sets this).
    std::function<void(const std::string&)> showText;

private:
    void Show();
};
