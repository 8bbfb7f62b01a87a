#pragma once
// For a test program that measures what the heap gives: linking fb_heap_meter replaces the
// program's operator new and delete with ones that count what is handed out and got back, and
// that refuse (std::bad_alloc, or null for the nothrow forms) what would pass a cap, as a process
// under a memory limit is refused. A program of its own: every test in it is counted.

#include <cstddef>

namespace fb::testing {

// What the heap holds now, through operator new.
std::size_t HeapInUse();
// The most it held since the last ResetHeapPeak.
std::size_t HeapPeak();
void ResetHeapPeak();
// From now on the heap may hold at most bytes; UncapHeap lifts it.
void CapHeap(std::size_t bytes);
void UncapHeap();

}  // namespace fb::testing
