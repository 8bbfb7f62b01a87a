/*
 * Looks through the kernel's list of this process's threads once a millisecond, until none bears
 * the pool's name or the time is up.
 */
#include "fusebay/common/ui/pool_threads_end.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace fb {
namespace {

// Qt names every thread of a pool so.
constexpr const char* kPooledName = "Thread (pooled)";

bool PoolThreadLeft() {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    // A thread can end between the listing and this read; its file then gives no line and it
    // counts as gone.
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == kPooledName) return true;
  }
  return false;
}

}  // namespace

void AwaitPoolThreadsEnd(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (PoolThreadLeft() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace fb
