#pragma once
// The car the player customises. Driving it is the vehicle package's, not this component's.
#include "game/CarCustomize.h"

class Car : public CarCustomize {
public:
    /// Buys nothing and logs nothing.
    void BuyItem() override;

    void Start() override;
};
