// Reading and writing a large stream of the save files' shape: a root, a list of 100,000 entries (a
// class of three strings each, referenced from the list's items array and written after it) and eight
// maps of 10,000 key/value structs with a string key — about 12.7 MB and 570,000 objects. Reported:
// read and write throughput (MB/s), heap allocations per read, and the heap the read needs at its peak
// and keeps in the Document, as multiples of the stream's size.
//
// Heap bytes are counted by the benchmark support's replaced operator new (bench/AllocCounter.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"
#include "nrbf/Nrbf.h"

namespace {

using nrbf::BinaryType;
using nrbf::ClassLayout;
using nrbf::MemberType;
using nrbf::ObjectId;
using nrbf::PrimitiveType;

constexpr int kEntries = 100000;
constexpr int kMaps = 8;
constexpr int kPairsPerMap = 10000;

// A MemberType holds the kind, the primitive type, the class name and the library id. These three
// helpers fill only what the kind needs and leave None, an empty name or 0 in the rest.
MemberType Str() {
    return {BinaryType::String, PrimitiveType::None, {}, 0};
}
MemberType Prim(PrimitiveType p) {
    return {BinaryType::Primitive, p, {}, 0};
}
MemberType Sys(std::string name) {
    return {BinaryType::SystemClass, PrimitiveType::None, std::move(name), 0};
}

// The value type of map m: 5 int maps, 2 float maps, 1 string map, as in the save files.
PrimitiveType MapValue(int m) {
    // Maps 1 and 6 hold floats, map 7 strings, and maps 0, 2, 3, 4 and 5 ints. WriteStream asks
    // again wherever it needs the type, so the root's member types, the map classes and the pair
    // values agree.
    if (m == 1 || m == 6) return PrimitiveType::Single;
    if (m == 7) return PrimitiveType::String;
    return PrimitiveType::Int32;
}

// Builds the whole stream in memory, record by record. A class record carries no values itself:
// the calls right after it must supply one value per member, in the layout's order. References may
// point forward, so every id is fixed before the record that refers to it is written.
std::vector<std::uint8_t> WriteStream() {
    nrbf::Writer w;
    // 13 << 20 is 13,631,488 bytes, a little more than the stream takes, so the buffer need not
    // grow and copy itself during the timed write.
    w.bytes().reserve(13 << 20);
    w.Header(1);
    w.Library(2, "Game, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    ClassLayout root{
        "Game.State", 2, {"name", "time", "history"}, {Str(), Prim(PrimitiveType::Single), Sys("List")}};
    for (int m = 0; m < kMaps; ++m) {
        // The root ends up with 3 + 8 = 11 members. The number of the value type goes into the
        // class name, so maps with the same value type share a name, and line order here must
        // match the references written below.
        root.member_names.push_back("map" + std::to_string(m));
        root.member_types.push_back(Sys("Map" + std::to_string(static_cast<int>(MapValue(m)))));
    }
    // Ids as the reference formatter gives them: in discovery order, breadth first.
    const ObjectId list_id = 4, first_map = 5, items_id = first_map + kMaps, comparer_id = items_id + 1;
    // With eight maps the ids are: list 4, maps 5 to 12, items array 13, comparer 14, pair arrays
    // 15 to 22. The running counter next therefore starts at 23.
    const ObjectId first_pairs = comparer_id + 1;
    ObjectId next = first_pairs + kMaps;
    w.ClassWithMembersAndTypes(1, root);
    // The root's values: name inline as string 3, then time, then references to the list and to
    // the eight maps.
    w.String(3, "slot1");
    w.Single(1.5f);
    w.MemberReference(list_id);
    for (int m = 0; m < kMaps; ++m)
        w.MemberReference(first_map + m);

    w.ClassWithMembersAndTypes(list_id,
                               ClassLayout{"List",
                                           nrbf::kSystemLibrary,
                                           {"_items", "_size", "_version"},
                                           {{BinaryType::Class, PrimitiveType::None, "Game.Entry[]", 2},
                                            Prim(PrimitiveType::Int32),
                                            Prim(PrimitiveType::Int32)}});
    w.MemberReference(items_id);
    // _size and _version both get the entry count; _size is smaller than the length of the items
    // array, whose tail is null.
    w.Int32(kEntries);
    w.Int32(kEntries);
    for (int m = 0; m < kMaps; ++m) {
        const std::string name = "Map" + std::to_string(static_cast<int>(MapValue(m)));
        w.ClassWithMembersAndTypes(
            first_map + m,
            ClassLayout{name,
                        nrbf::kSystemLibrary,
                        {"Version", "Comparer", "HashSize", "KeyValuePairs"},
                        {Prim(PrimitiveType::Int32), Sys("Comparer"), Prim(PrimitiveType::Int32),
                         Sys("Pair" + std::to_string(static_cast<int>(MapValue(m))) + "[]")}});
        w.Int32(kPairsPerMap);
        // All eight maps refer to the one comparer object, which is written once, after the items
        // array.
        w.MemberReference(comparer_id);
        w.Int32(10103);
        w.MemberReference(first_pairs + m);
    }
    // Doubling from 4 gives the capacity a growing list would reach: 4 * 2^15 = 131,072 for
    // 100,000 entries.
    int capacity = 4;
    while (capacity < kEntries)
        capacity *= 2;
    // Reserves ids 23 to 100,022 for the entries, because the items array refers to them long
    // before they are written. Ids for pairs and strings continue at 100,023.
    const ObjectId first_entry = next;
    next += kEntries;
    w.BinaryArray(items_id, capacity, {BinaryType::Class, PrimitiveType::None, "Game.Entry", 2});
    for (int i = 0; i < kEntries; ++i)
        w.MemberReference(first_entry + i);
    // The array was declared with capacity elements, so the 31,072 slots after the references must
    // be filled too, or the reader would take the following records for elements.
    w.Nulls(capacity - kEntries);
    w.ClassWithMembersAndTypes(comparer_id, ClassLayout{"Comparer", nrbf::kSystemLibrary, {}, {}});
    for (int m = 0; m < kMaps; ++m) {
        const PrimitiveType value = MapValue(m);
        const std::string pair = "Pair" + std::to_string(static_cast<int>(value));
        // Unlike the items array, this one holds its elements in place: each pair is a class
        // record followed by its key and value, with no reference in between.
        w.BinaryArray(first_pairs + m, kPairsPerMap, Sys(pair));
        ObjectId layout_id = 0;
        for (int i = 0; i < kPairsPerMap; ++i) {
            // Structs take their number from the same counter as the strings but are written with
            // a negative id. The first pair is -100023 and its key string 100024.
            const ObjectId id = -(next++);
            // Only the first pair of each array spells out the member names and types. The other
            // 9,999 name that pair's id and reuse its layout, so layout_id has to be set before
            // they are written.
            if (i == 0) {
                layout_id = id;
                w.ClassWithMembersAndTypes(
                    id, ClassLayout{pair,
                                    nrbf::kSystemLibrary,
                                    {"key", "value"},
                                    {Str(), value == PrimitiveType::String ? Str() : Prim(value)}});
            } else {
                w.ClassWithId(id, layout_id);
            }
            w.String(next++, "key_" + std::to_string(m) + "_" + std::to_string(i));
            // The value must have the form the layout declared. A string is an object and uses up
            // an id; a float or an int is written bare and uses none.
            if (value == PrimitiveType::String) {
                w.String(next++, "value " + std::to_string(i));
            } else if (value == PrimitiveType::Single) {
                w.Single(static_cast<float>(i) * 0.5f);
            } else {
                w.Int32(i);
            }
        }
    }
    const ClassLayout entry{"Game.Entry", 2, {"actor_id", "actor_title", "text"}, {Str(), Str(), Str()}};
    for (int i = 0; i < kEntries; ++i) {
        if (i == 0) {
            // The first entry carries the layout and the others point back to it. Its id is the
            // start of the reserved block, so entry i meets the reference in slot i of the items
            // array.
            w.ClassWithMembersAndTypes(first_entry, entry);
        } else {
            w.ClassWithId(first_entry + i, first_entry);
        }
        // The text repeats every 50 entries, but every string is written out under a new id, so
        // the reader meets 300,000 separate string records here.
        w.String(next++, "actor_" + std::to_string(i % 50));
        w.String(next++, "Title " + std::to_string(i % 50));
        w.String(next++,
                 "Line " + std::to_string(i) + ": the ferry leaves at dawn, so pack light and early.");
    }
    w.MessageEnd();
    // bytes() gives access to the writer's own buffer; the move hands it over instead of copying
    // the stream.
    return std::move(w.bytes());
}

// Built on the first call and shared from then on, so each read gets the same bytes.
const std::shared_ptr<const std::vector<std::uint8_t>>& Stream() {
    static const auto stream = std::make_shared<const std::vector<std::uint8_t>>(WriteStream());
    return stream;
}

void BM_NrbfRead(benchmark::State& state) {
    const auto& bytes = Stream();
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        auto result = nrbf::Read(bytes);
        // The count is taken before the result is destroyed at the end of the iteration; that
        // destruction still falls within the measured time.
        allocations += bench::Allocations() - before;
        if (!result.ok()) state.SkipWithError(result.error.Describe().c_str());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
    state.counters["allocs_per_read"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NrbfRead)->Unit(benchmark::kMillisecond);

// Times all of WriteStream, including the making of its names and texts. Its output does not vary,
// so the size of the shared stream stands for the bytes of each iteration.
void BM_NrbfWrite(benchmark::State& state) {
    const std::size_t size = Stream()->size();
    for (auto _ : state) {
        auto bytes = WriteStream();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_NrbfWrite)->Unit(benchmark::kMillisecond);

/// The heap one read needs: at its peak, and kept by the Document afterwards.
void ReportHeap() {
    // The stream has to exist before the base is taken, or its own bytes would count as heap of
    // the read.
    const auto& bytes = Stream();
    const double size = static_cast<double>(bytes->size());
    const long long base = bench::LiveBytes();
    bench::ResetPeak();
    auto result = nrbf::Read(bytes);
    const long long peak = bench::PeakBytes() - base;
    // Read while result is still alive, so what remains above the base is what the Document holds.
    const long long kept = bench::LiveBytes() - base;
    if (!result.ok()) {
        std::printf("read failed: %s\n", result.error.Describe().c_str());
        return;
    }
    // The figure in brackets is the plain multiple plus one: a peak of 3.00 x stream shows as 4.00
    // x.
    std::printf("stream: %.2f MB, %zu objects\n", size / 1e6, result.document->objects().size());
    std::printf("read heap peak: %.2f MB = %.2f x stream (%.2f x with the stream's own bytes)\n", peak / 1e6,
                peak / size, (peak + size) / size);
    std::printf("Document kept:  %.2f MB = %.2f x stream (%.2f x with the stream's own bytes)\n", kept / 1e6,
                kept / size, (kept + size) / size);
}

}  // namespace

int main(int argc, char** argv) {
    // --write-stream=<file>: write the measured stream to a file (to profile or fuzz with it) and stop.
    if (argc > 1 && std::string(argv[1]).rfind("--write-stream=", 0) == 0) {
        const auto& bytes = *Stream();
        // 15 is the length of "--write-stream=", so the rest of the argument is the file name. If
        // the file cannot be opened or takes fewer bytes than the stream has, the exit code is 1.
        std::FILE* out = std::fopen(argv[1] + 15, "wb");
        const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out) std::fclose(out);
        return written ? 0 : 1;
    }
    // Runs ahead of the benchmarks, which also means the shared stream is built before any timing
    // starts.
    ReportHeap();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
