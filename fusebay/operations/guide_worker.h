#pragma once
// The batch wizard's worker: it paces the production loop and has the GUI thread run each state's
// handler, waiting for the handler to finish before it looks at the state again, so no two
// handlers ever run at once and the machine is only touched on the GUI thread.
//
// It waits the poll interval before each pin reading and one 5 ms slice before the other states,
// on the program's clock (virtual in tests), and idles between batches. Stop asks it to end and
// joins it; a call already posted to the GUI thread then runs nothing.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "base/clock.h"

namespace fb {

class CGuideRun;

class CGuideWorker {
 public:
  // Hands a call to the GUI thread, queued; it may be dropped once the worker has stopped.
  using Post = std::function<void(std::function<void()>)>;

  // The machine must outlive the worker and every call it posted.
  CGuideWorker(CGuideRun& machine, IClock& clock, Post post);
  ~CGuideWorker();
  CGuideWorker(const CGuideWorker&) = delete;
  CGuideWorker& operator=(const CGuideWorker&) = delete;

  void Start();
  // Ends and joins the worker. Also safe from a handler pumping the window: the worker never
  // waits for the GUI thread once it is asked to end.
  void Stop();
  bool Started() const { return thread_.joinable(); }
  // Handlers the worker has had run (for tests).
  int Turns() const { return turns_.load(); }

 private:
  void Loop(std::stop_token stop);
  // False when the worker is to end.
  bool WaitOnClock(const std::stop_token& stop, std::uint32_t ms);

  CGuideRun& machine_;
  IClock& clock_;
  Post post_;
  std::mutex mutex_;
  std::condition_variable_any answer_;
  bool answered_ = false;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<int> turns_{0};
  std::jthread thread_;
};

}  // namespace fb
