#pragma once
// The scan reader: the record built as the stream goes by (internal to the save layer).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "narrative/state/NarrativeData.h"

namespace Yarnwick::save_detail {

// Gives back the bytes in [begin, end) of the stream: the scan will not read them again.
using Discard = std::function<void(std::size_t begin, std::size_t end)>;

// The record in the stream, when a scan can build it; null when the Document reader must take it.
// With `discard`, the bytes the building scan has passed are given back as it goes (`*discarded`
// tells whether any were).
std::shared_ptr<NarrativeData> ScanRecord(std::span<const std::uint8_t> bytes, const Discard& discard = {},
                                          bool* discarded = nullptr);

}  // namespace Yarnwick::save_detail
