/*
 * Reads a record by trying the scan first and handing the bytes to the Document reader when the
 * scan returns nothing. The second reader's answer, record or error, is final. ReadFile also lets
 * the scan release file bytes as it goes, so its fallback depends on whether the buffer is still
 * whole.
 */
#include "narrative/save/SaveFormat.h"

#include "engine/storage/FileIO.h"
#include "narrative/save/SaveDocumentReader.h"
#include "narrative/save/SaveScanReader.h"
#include "nrbf/Nrbf.h"

namespace Yarnwick {

engine::Expected<std::shared_ptr<NarrativeData>> SaveFormat::Read(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, Reader* used) {
    if (used) *used = Reader::Scan;
    // Null `bytes` skip the scan and take the Document path.
    if (bytes)
        if (std::shared_ptr<NarrativeData> record = save_detail::ScanRecord(*bytes)) return record;
    if (used) *used = Reader::Document;
    return ReadWithDocument(std::move(bytes));
}

engine::Expected<std::shared_ptr<NarrativeData>> SaveFormat::ReadFile(const std::filesystem::path& path,
                                                                      Reader* used) {
    auto buffer = engine::FileBuffer::Read(path);
    if (!buffer) return buffer.error();
    if (used) *used = Reader::Scan;
    bool discarded = false;
    const save_detail::Discard discard = [&buffer](std::size_t begin, std::size_t end) {
        buffer->Discard(begin, end);
    };
    if (std::shared_ptr<NarrativeData> record = save_detail::ScanRecord(buffer->bytes(), discard, &discarded))
        return record;
    if (used) *used = Reader::Document;
    // Nothing was given back, so the buffer still holds the whole file and a copy saves reading it
    // from disk again.
    if (!discarded) {
        const auto bytes = buffer->bytes();
        return ReadWithDocument(
            std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
    }
    // The scan gave up after it had given back part of the file: the Document reader reads it again.
    buffer = engine::FileBuffer{};
    // The buffer is emptied before this read, so its remains are not held beside the fresh copy.
    auto bytes = engine::ReadFileBytes(path);
    if (!bytes) return bytes.error();
    return ReadWithDocument(std::move(bytes).value());
}

engine::Expected<std::shared_ptr<NarrativeData>> SaveFormat::ReadWithDocument(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    nrbf::ReadResult result = nrbf::Read(std::move(bytes));
    if (!result.ok()) return engine::MakeError(result.error.Describe());
    return save_detail::DocumentRecord(*result.document);
}

}  // namespace Yarnwick
