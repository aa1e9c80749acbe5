#pragma once
// The values the ads SDK takes and gives: request configuration, requests, sizes, positions, errors,
// revenue and rewards. Plain data, copied freely between threads.
#include <cstdint>
#include <string>
#include <vector>

namespace ads {

/// Whether ad requests are to be treated as directed at children. The values are the SDK's own.
enum class TagForChildDirectedTreatment : int { Unspecified = -1, False = 0, True = 1 };

/// The SDK's global request configuration.
struct RequestConfiguration {
    TagForChildDirectedTreatment tag_for_child_directed_treatment = TagForChildDirectedTreatment::Unspecified;
};

/// What initialisation reports once it is complete.
struct InitializationStatus {
    /// Adapters (ad networks) and whether each is ready, in the order the SDK lists them.
    struct Adapter {
        std::string name;
        bool ready = false;
    };
    std::vector<Adapter> adapters;
};

/// One ad request: its keywords and nothing else.
struct AdRequest {
    std::vector<std::string> keywords;
};

/// A load, show or inspector failure.
struct AdError {
    int code = 0;
    std::string message;
};

/// A banner's size in density-independent pixels.
struct AdSize {
    int width = 0;
    int height = 0;
    /// The standard banner.
    static constexpr AdSize Banner() { return {320, 50}; }
    friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

/// Revenue of one impression.
struct AdValue {
    enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
    Precision precision = Precision::Unknown;
    std::int64_t value_micros = 0;
    std::string currency_code;
};

/// What a rewarded format grants.
struct Reward {
    std::string type;
    double amount = 0;
};

}  // namespace ads
