#pragma once
// The Document reader: the record from a whole parsed stream (internal to the save layer). It reads
// any shape the stream format allows, and says exactly what is wrong with a file it cannot take.
#include <memory>

#include "engine/core/Expected.h"
#include "narrative/state/NarrativeData.h"
#include "nrbf/Nrbf.h"

namespace Yarnwick::save_detail {

/// The record whose root is the root of `doc`, or what is wrong with the record's shape.
engine::Expected<std::shared_ptr<NarrativeData>> DocumentRecord(const nrbf::Document& doc);

}  // namespace Yarnwick::save_detail
