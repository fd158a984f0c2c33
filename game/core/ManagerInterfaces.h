#pragma once
// What the state machine (GameManager) asks of the managers above game/core at the ends of play:
// the win and fail sounds (game/audio), the money of a win and the lives kept at a reload
// (game/economy), and leaving the daily level (game/levels). Each manager implements its interface
// and provides it through `Service` (Services.h), so core includes none of them.
//
//   #include "game/core/Services.h"
//   if (Wallet* money = Service<Wallet>::Instance()) money->SetCurrentMoney(money->CurrentMoney() + 10);
#include <cstdint>

#include "game/core/Types.h"

// SoundManager.
class SoundPlayer {
public:
    virtual void PlaySound(SoundType soundType) = 0;

protected:
    ~SoundPlayer() = default;
};

// MoneyManager: the stored balance.
class Wallet {
public:
    virtual int32_t CurrentMoney() = 0;
    virtual void SetCurrentMoney(int32_t value) = 0;

protected:
    ~Wallet() = default;
};

// LivesManager: writes the lives and the time to the next one to the stored settings.
class LivesKeeper {
public:
    virtual void Save() = 0;

protected:
    ~LivesKeeper() = default;
};

// The daily level (game/levels/DailyLevel.h): whether the game scene plays one, and back to the
// levels in order.
class DailyPlay {
public:
    virtual bool Playing() = 0;
    virtual void Leave() = 0;

protected:
    ~DailyPlay() = default;
};
