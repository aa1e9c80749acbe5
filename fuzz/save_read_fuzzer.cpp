// Feeds arbitrary bytes to the save layer's two readers: the scan that builds the record as the stream
// goes by, and the Document reader it hands unusual shapes and faults to. They must agree: the same
// record, or the same error. A record that reads is written again and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "narrative/save/SaveFormat.h"
#include "narrative/save/SaveJson.h"

namespace {

std::string Outcome(engine::Expected<std::shared_ptr<Yarnwick::NarrativeData>> r) {
    return r.ok() ? Yarnwick::SaveToJson(**r).dump() : "error: " + r.message();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Yarnwick::SaveFormat;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    auto record = SaveFormat::Read(bytes);
    const std::string general = Outcome(SaveFormat::ReadWithDocument(bytes));
    if (!record.ok()) {
        if ("error: " + record.message() != general) std::abort();
        return 0;
    }
    const std::string scanned = Yarnwick::SaveToJson(**record).dump();
    if (scanned != general) std::abort();
    auto again = std::make_shared<const std::vector<std::uint8_t>>(SaveFormat::Write(**record));
    if (Outcome(SaveFormat::Read(again)) != scanned) std::abort();
    return 0;
}
