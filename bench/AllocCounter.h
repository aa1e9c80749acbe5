#pragma once
// Heap use of the program so far (alloc_counter.cpp replaces the global operator new and delete and
// the C allocation functions, so allocations inside shared libraries count too).
namespace bench {
/// Allocations made: calls of operator new, malloc, calloc, realloc and the aligned forms.
long long Allocations();
/// Bytes held now by allocations of the program.
long long LiveBytes();
/// The most bytes held at once since the last ResetPeak.
long long PeakBytes();
void ResetPeak();
/// Whether malloc inside libc is counted too (strdup allocates there); without it "no allocation"
/// would mean nothing.
bool MallocIsCounted();
}  // namespace bench
