#pragma once
// The car's customisation: a value kept for a shop that is not there yet.
#include "engine/scene/Component.h"

class CarCustomize : public engine::Component {
public:
    // Authored.
    int _customizeValue = 0;

    int CustomizeValue() const { return _customizeValue; }
    void SetCustomizeValue(int value) { _customizeValue = value; }

    /// Logs "BuyItem"; a Car buys nothing.
    virtual void BuyItem();
};
