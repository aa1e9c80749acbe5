/*
 * The default BuyItem only writes a log line and leaves _customizeValue alone.
 */
#include "game/CarCustomize.h"

#include "engine/core/Log.h"

void CarCustomize::BuyItem() {
    engine::Log::Info("BuyItem");
}
