/*
 * Start calls BuyItem, whose override here is empty, so nothing is logged.
 */
#include "game/Car.h"

void Car::BuyItem() {}

void Car::Start() {
    BuyItem();
}
