// The Document's accessors and the small value helpers of the public header.
#include <algorithm>
#include <bit>

#include "nrbf/Nrbf.h"

namespace nrbf {

// Reads the low 32 bits as a float's bit pattern: 0x3F800000 gives 1.0.
float Primitive::AsSingle() const {
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
}

double Primitive::AsDouble() const {
    // The cast makes an aligned temporary for bit_cast's reference parameter, which must not bind
    // to the packed field itself.
    return std::bit_cast<double>(static_cast<std::uint64_t>(bits));
}

Primitive Primitive::Single(float v) {
    return {PrimitiveType::Single, std::bit_cast<std::uint32_t>(v)};
}

// Ticks keep their low 62 bits and the kind its low two: ticks 5 with kind 1 become
// 0x4000000000000005, which Ticks and Kind split again.
Primitive Primitive::DateTime(std::int64_t ticks, int kind) {
    const std::uint64_t raw = (static_cast<std::uint64_t>(ticks) & 0x3FFFFFFFFFFFFFFFull) |
                              (static_cast<std::uint64_t>(kind & 3) << 62);
    return {PrimitiveType::DateTime, raw};
}

std::string ReadError::Describe() const {
    return "byte " + std::to_string(offset) + ": " + message;
}

const Object* Document::Find(ObjectId id) const {
    // The sign is tested before the cast, which would turn a negative id into a huge index. An id
    // within the table is settled there, even when missing; zero, negative and larger ids go to
    // the sorted list.
    if (id > 0 && static_cast<std::size_t>(id) < dense_.size()) {
        const std::uint32_t at = dense_[static_cast<std::size_t>(id)];
        return at == kNoObject ? nullptr : &objects_[at];
    }
    const auto it = std::lower_bound(index_.begin(), index_.end(), id,
                                     [](const auto& entry, ObjectId key) { return entry.first < key; });
    // The search stops at the first id not below the key, which may be a larger one, so equality
    // is still checked.
    if (it == index_.end() || it->first != id) return nullptr;
    return &objects_[it->second];
}

const ClassLayout* Document::Layout(const Object& object) const {
    // The kind comes first because the same field holds a text offset in a string and an array
    // index in an array.
    if (object.kind != Object::Kind::Class || object.a >= layouts_.size()) return nullptr;
    return layouts_[object.a].get();
}

// The view borrows the stream's bytes, so it must not outlive them. An empty result can mean an
// empty string or an object of another kind.
std::string_view Document::Text(const Object& object) const {
    if (object.kind != Object::Kind::String || !bytes_) return {};
    return {reinterpret_cast<const char*>(bytes_->data()) + object.a, object.b};
}

std::string_view Document::Text(const Primitive& primitive) const {
    if ((primitive.type != PrimitiveType::Char && primitive.type != PrimitiveType::Decimal) || !bytes_)
        return {};
    const std::uint64_t bits = primitive.bits;
    // Bits 0x0000000300000010 mean offset 16 and length 3. The length is then compared with what
    // remains after the offset, which avoids a sum that could wrap.
    const std::uint64_t offset = bits & 0xFFFFFFFFu;
    const std::uint64_t length = bits >> 32;
    // A Primitive may come from anywhere: only text inside the stream is handed out.
    if (offset > bytes_->size() || length > bytes_->size() - offset) return {};
    return {reinterpret_cast<const char*>(bytes_->data()) + offset, static_cast<std::size_t>(length)};
}

const ArrayInfo* Document::Array(const Object& object) const {
    if (object.kind != Object::Kind::Array || object.a >= arrays_.size()) return nullptr;
    return &arrays_[object.a];
}

std::span<const Value> Document::ValuesOf(const Object& object) const {
    // A string keeps its text length in the field used below as the first value's position.
    if (object.kind == Object::Kind::String) return {};
    return {values_.data() + object.b, object.c};
}

const Value* Document::Member(const Object& object, std::string_view name) const {
    const ClassLayout* layout = Layout(object);
    if (!layout) return nullptr;
    const auto& names = layout->member_names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Names and values run in parallel: if the object's values start at 40, its third member
        // is at 42. When a name repeats, the first one wins.
        if (names[i] == name) return &values_[object.b + i];
    }
    return nullptr;
}

const Object* Document::Deref(const Value& value) const {
    return value.kind == Value::Kind::Reference ? Find(value.ref) : nullptr;
}

// The pointer leads into the libraries vector, so changing that vector can invalidate it.
const std::string* Document::LibraryName(std::int32_t id) const {
    for (const auto& [library_id, name] : libraries) {
        if (library_id == id) return &name;
    }
    return nullptr;
}

}  // namespace nrbf
