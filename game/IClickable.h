#pragma once
// An interface of the game shell with one operation and no caller; AdsManager implements it.

class IClickable {
public:
    virtual ~IClickable() = default;
    virtual void Deneme() = 0;
};
