#pragma once
// A FIFO that nothing writes to, for checking that a reader refuses it without waiting for a
// writer. Should the reader wait after all, a writer comes along after a while and lets it go on,
// so the test fails instead of hanging.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace fb::testing {

class FifoWithoutWriter {
 public:
  explicit FifoWithoutWriter(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::remove(path_);
    created_ = ::mkfifo(path_.c_str(), 0600) == 0;
  }
  ~FifoWithoutWriter() { std::filesystem::remove(path_); }
  FifoWithoutWriter(const FifoWithoutWriter&) = delete;
  FifoWithoutWriter& operator=(const FifoWithoutWriter&) = delete;

  bool Created() const { return created_; }
  const std::filesystem::path& Path() const { return path_; }

  // Runs call; false when it only returned because the rescuing writer opened the FIFO.
  template <class Call>
  bool ReturnsWithoutWaiting(Call&& call) {
    bool done = false, rescued = false;
    std::mutex mutex;
    std::condition_variable finished;
    std::thread rescuer([&] {
      std::unique_lock lock(mutex);
      // Only a reader that waits ever meets this deadline: a sound one ends the wait at once.
      for (int tries = 0; !finished.wait_for(lock, std::chrono::seconds(tries ? 1 : 10),
                                              [&] { return done; });
           ++tries) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          rescued = true;
          ::close(fd);
        }
      }
    });
    call();
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    finished.notify_one();
    rescuer.join();
    return !rescued;
  }

 private:
  std::filesystem::path path_;
  bool created_ = false;
};

}  // namespace fb::testing
