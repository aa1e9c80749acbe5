#pragma once
// Heap allocations made by the program so far (alloc_counter.cpp replaces the global operator new).
namespace bench {
long long Allocations();
}
