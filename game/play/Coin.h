// A coin: spins about z; collected when the egg touches it.
#pragma once

#include "game/play/GameObject.h"

class Coin : public GameObject {
public:
    Coin() : GameObject(kKindCoin) {}

    void Draw(IRenderer* renderer) override;
    void Update(float seconds, GSGame& game) override;
};
