// Feeds arbitrary bytes to the stream reader: it must fail cleanly or return a Document whose every
// reference resolves, never crash, overrun or allocate beyond what the bytes justify; and a scan of
// the same bytes must come to the same verdict.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nrbf/Nrbf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    const nrbf::ReadResult result = nrbf::Read(bytes);
    // A scan of the same bytes finds the same fault, or none.
    nrbf::Handler nothing;
    const std::optional<nrbf::ReadError> scanned = nrbf::Scan(*bytes, nothing);
    if (scanned.has_value() == result.ok()) std::abort();
    if (scanned && scanned->offset > size) std::abort();
    // What a scan accepted, a rescan accepts too.
    if (!scanned && nrbf::Rescan(*bytes, nothing)) std::abort();
    if (scanned && scanned->message != result.error.message) {
        // Only when several ids are at fault may the two name different ones.
        for (const char* id_fault : {"appears twice", "which no record defines"}) {
            const bool a = scanned->message.find(id_fault) != std::string::npos;
            const bool b = result.error.message.find(id_fault) != std::string::npos;
            if (a != b) std::abort();
            if (a) return 0;
        }
        std::abort();
    }
    if (!result.ok()) {
        if (result.error.message.empty() || result.error.offset > size) std::abort();
        return 0;
    }
    const nrbf::Document& doc = *result.document;
    if (!doc.Root() || doc.Root()->kind != nrbf::Object::Kind::Class) std::abort();
    // Walk everything the Document hands out: the accessors must stay inside the stream and tables.
    for (const nrbf::Object& object : doc.objects()) {
        if (doc.Find(object.id) != &object) std::abort();
        (void)doc.Text(object);
        if (object.kind == nrbf::Object::Kind::Class && !doc.Layout(object)) std::abort();
        if (object.kind == nrbf::Object::Kind::Array && !doc.Array(object)) std::abort();
        for (const nrbf::Value& value : doc.ValuesOf(object)) {
            if (value.kind == nrbf::Value::Kind::Reference && !doc.Deref(value)) std::abort();
            if (value.kind == nrbf::Value::Kind::Primitive) (void)doc.Text(value.primitive);
        }
    }
    return 0;
}
