#pragma once
// The on-screen journal button's handler: bind a button's onClick to OnClickJournal.
#include "engine/scene/Component.h"

namespace Yarnwick::Demo {

class DemoUI : public engine::Component {
public:
    /// Fades the quest journal in (nothing in a scene without one).
    void OnClickJournal();
};

}  // namespace Yarnwick::Demo
