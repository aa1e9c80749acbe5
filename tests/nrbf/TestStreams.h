#pragma once
// Small streams and helpers shared by the reader's tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nrbf/Nrbf.h"

namespace nrbf::test {

using Bytes = std::vector<std::uint8_t>;

inline nrbf::ReadResult ReadBytes(const Bytes& bytes, const nrbf::ReadLimits& limits = {}) {
    return nrbf::Read(std::make_shared<const Bytes>(bytes), limits);
}

inline MemberType Prim(PrimitiveType p) {
    return {BinaryType::Primitive, p, {}, 0};
}
inline MemberType Str() {
    return {BinaryType::String, PrimitiveType::None, {}, 0};
}
inline MemberType Obj() {
    return {BinaryType::Object, PrimitiveType::None, {}, 0};
}

inline void Append(Bytes& out, std::initializer_list<int> bytes) {
    for (int b : bytes)
        out.push_back(static_cast<std::uint8_t>(b));
}
inline void AppendI32(Bytes& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

/// A small valid stream: a root class with a string, an Int32, a reference to a later string, an
/// object array of a ClassWithId, a null run and the self-reference; a library; MessageEnd.
inline Bytes SmallStream() {
    Writer w;
    w.Header(1);
    w.Library(2, "Lib");
    ClassLayout root{"Root",
                     2,
                     {"name", "count", "later", "items", "self"},
                     {Str(), Prim(PrimitiveType::Int32), Str(), {BinaryType::ObjectArray, {}, {}, 0}, Obj()}};
    w.ClassWithMembersAndTypes(1, root);
    w.String(3, "hello");
    w.Int32(42);
    w.MemberReference(5);
    w.MemberReference(4);
    w.MemberReference(1);
    w.ArraySingleObject(4, 4);
    w.ClassWithId(-6, 1);  // an inline struct of the root's layout
    w.Null();
    w.Int32(7);
    w.Null();
    w.Null();
    w.Null();
    w.Nulls(3);
    w.String(5, "later");
    w.MessageEnd();
    return w.bytes();
}

}  // namespace nrbf::test
