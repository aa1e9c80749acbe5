/*
 * SetProfile reads the settings store afresh on each run, so calling it again after a change
 * brings the display up to date.
 */
#include "game/ProfileManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

void ProfileManager::SetProfile() {
    const int photo = engine::Settings::GetInt("ProfilePhoto", 0);
    engine::Log::Info(std::to_string(photo) + "Profil Photo Value");
    // Both bounds are tested as int before the cast, because -1 as std::size_t would become a huge
    // index.
    if (engine::Image* image = profileImage.get())
        if (photo >= 0 && photo < static_cast<int>(profilePhotos.size()))
            image->sprite = profilePhotos[static_cast<std::size_t>(photo)];
    if (engine::Text* name = profileName.get()) name->SetText(engine::Settings::GetString("ProfileName", ""));
    onProfileShown.Invoke(this);
}
