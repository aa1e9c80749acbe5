#pragma once
// Heap use of the program so far (alloc_counter.cpp replaces the global operator new and delete).
namespace bench {
/// Allocations made.
long long Allocations();
/// Bytes held now by allocations of the program.
long long LiveBytes();
/// The most bytes held at once since the last ResetPeak.
long long PeakBytes();
void ResetPeak();
}  // namespace bench
