#pragma once
// The profile display of the menu: the stored photo and name.
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class Image;
class Sprite;
class Text;
}  // namespace engine

class ProfileManager : public engine::Component {
public:
    // Authored.
    /// Indexed by the stored "ProfilePhoto" value.
    std::vector<engine::Sprite*> profilePhotos;
    engine::Ref<engine::Text> profileName;
    engine::Ref<engine::Image> profileImage;

    /// Raised at the end of every SetProfile, once the display shows what is stored.
    engine::Signal<ProfileManager, ProfileManager*> onProfileShown;

    /// Logs the stored photo index followed by "Profil Photo Value", shows that photo and the stored
    /// name. An index that names no photo leaves the image as it is; a missing label or image is
    /// skipped.
    void SetProfile();

    void Start() override { SetProfile(); }
};
