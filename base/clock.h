#pragma once
// Time for code that waits on the programmer. Tests run on virtual time: a sleep advances the
// clock at once, so the link's long time-outs cost nothing.

#include <atomic>
#include <cstdint>

namespace fb {

class IClock {
 public:
  virtual ~IClock() = default;
  virtual std::uint64_t NowMs() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
};

class SystemClock final : public IClock {
 public:
  std::uint64_t NowMs() override;
  void SleepMs(std::uint32_t ms) override;
  static SystemClock& Instance();
};

class VirtualClock final : public IClock {
 public:
  std::uint64_t NowMs() override { return now_.load(); }
  void SleepMs(std::uint32_t ms) override {
    now_.fetch_add(ms);
    slept_.fetch_add(ms);
  }
  void Advance(std::uint64_t ms) { now_.fetch_add(ms); }
  // Total time spent in SleepMs, to check waits without waiting.
  std::uint64_t SleptMs() const { return slept_.load(); }

 private:
  std::atomic<std::uint64_t> now_{0};
  std::atomic<std::uint64_t> slept_{0};
};

}  // namespace fb
