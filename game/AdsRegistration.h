#pragma once
// The ads pieces of the game shell for content files, apart from the components so that none of them
// has to know the others.

/// Registers AdsManager, AdsSettings, AdsTimer and ShowAds for content files. Idempotent.
void RegisterAdsTypes();
