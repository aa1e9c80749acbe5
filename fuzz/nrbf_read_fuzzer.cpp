// Feeds arbitrary bytes to the stream reader: it must fail cleanly or return a Document whose every
// reference resolves, never crash, overrun or allocate beyond what the bytes justify.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "nrbf/Nrbf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    const nrbf::ReadResult result = nrbf::Read(bytes);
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
