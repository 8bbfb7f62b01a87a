#include "fusebay/operations/erase_run.h"

#include "fusebay/link/basic_comm.h"

namespace fb {

CEraseRun::CEraseRun(AppContext& app, CBasicComm& comm) : app_(app), comm_(comm), power_(comm) {}

CEraseRun::~CEraseRun() { Join(); }

std::uint32_t CEraseRun::Now() const { return static_cast<std::uint32_t>(app_.clock->NowMs()); }

void CEraseRun::Join() {
  if (worker_.joinable()) worker_.join();
}

ErrorCode CEraseRun::Start() {
  Join();
  done_.store(false, std::memory_order_relaxed);
  ok_.store(false, std::memory_order_relaxed);
  code_.store(ec::Ok, std::memory_order_relaxed);
  StartTick = Now();
  if (ErrorCode r = PowerOnForErase(power_, comm_.Chip(), app_.state->PowerOnParameter)) return r;
  // Nothing stops an erase once it is sent: a stop asked since the dialog's button was pressed
  // (the pin check, the algorithm, the power) is taken now.
  app_.Pump();
  if (comm_.CancelRequested()) {
    static_cast<void>(power_.Off(true));  // the stop is what is reported
    return ec::UserCancel;
  }
  busy_ = true;
  worker_ = std::thread([this] {
    ErrorCode code = ec::Erase;
    try {
      code = comm_.EraseChip();
    } catch (...) {
      code = ec::Erase;
    }
    code_.store(code, std::memory_order_relaxed);
    ok_.store(code == ec::Ok, std::memory_order_relaxed);
    done_.store(true, std::memory_order_release);
  });
  return ec::Ok;
}

ErrorCode CEraseRun::Finish() {
  Join();
  busy_ = false;
  ErrorCode code = Code();
  // The chip goes off before the result is shown; a chip left powered fails an erase that worked.
  if (ErrorCode off = power_.Off(true); off && !code) code = off;
  EndTick = Now();
  return code;
}

int BusyBarNext(int position, int maximum, int step) {
  if (maximum <= 0) return 0;
  int next = position + step;
  if (next > maximum) next -= maximum;
  if (next > maximum - step) next = maximum;
  return next;
}

int NextWaitFrame(int frame) { return (frame + 1) % kWaitFrames; }

}  // namespace fb
