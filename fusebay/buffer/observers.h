#pragma once
// Synchronous observers. A handler runs inside the operation that fires it and may call back
// into the sender, subscribe or unsubscribe, so firing works on a snapshot of the list.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fb {

template <class... Args>
class Observers {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns an id for Remove.
  int Add(Handler handler) {
    int id = ++lastId_;
    entries_.push_back({id, std::make_shared<Handler>(std::move(handler))});
    return id;
  }

  void Remove(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }

  void Clear() { entries_.clear(); }
  bool Empty() const { return entries_.empty(); }

  void Fire(Args... args) const {
    if (entries_.empty()) return;
    if (entries_.size() == 1) {
      auto keep = entries_.front().handler;  // survives a Remove from inside the handler
      (*keep)(args...);
      return;
    }
    auto snapshot = entries_;
    for (const Entry& e : snapshot) (*e.handler)(args...);
  }

 private:
  struct Entry {
    int id;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Entry> entries_;
  int lastId_ = 0;
};

}  // namespace fb
