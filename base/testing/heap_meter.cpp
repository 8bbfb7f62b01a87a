/*
 * Replaces the program's global operator new and delete with versions built on malloc that keep a
 * running total, a peak and a cap. Take stores each block's size in front of it, and Give reads it
 * back to lower the total, so the two must agree on the layout. The counters are atomics because
 * any thread may allocate.
 */
#include "base/testing/heap_meter.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

std::atomic<std::size_t> live{0}, peak{0};
std::atomic<std::size_t> cap{std::numeric_limits<std::size_t>::max()};
// Each block carries its size in front, at the alignment operator new promises.
constexpr std::size_t kFront = alignof(std::max_align_t);

void* Take(std::size_t n) {
  // Reaching the cap exactly is allowed: with 60 bytes live and a cap of 100, 40 more pass and 41
  // are refused.
  if (live.load() + n > cap.load()) return nullptr;
  void* raw = std::malloc(n + kFront);
  if (!raw) return nullptr;
  *static_cast<std::size_t*>(raw) = n;
  const std::size_t now = live.fetch_add(n) + n;
  // A failed exchange reloads seen, so the loop ends once this value is stored or another thread's
  // peak is at least as high.
  for (std::size_t seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
  return static_cast<char*>(raw) + kFront;
}

void Give(void* p) noexcept {
  if (!p) return;
  void* raw = static_cast<char*>(p) - kFront;
  live.fetch_sub(*static_cast<std::size_t*>(raw));
  std::free(raw);
}

void* TakeOrThrow(std::size_t n) {
  if (void* p = Take(n)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace fb::testing {

std::size_t HeapInUse() { return live.load(); }
std::size_t HeapPeak() { return peak.load(); }
// Starts again from what is held now, not from zero.
void ResetHeapPeak() { peak.store(live.load()); }
void CapHeap(std::size_t bytes) { cap.store(bytes); }
void UncapHeap() { cap.store(std::numeric_limits<std::size_t>::max()); }

}  // namespace fb::testing

void* operator new(std::size_t n) { return TakeOrThrow(n); }
void* operator new[](std::size_t n) { return TakeOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Take(n); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }
