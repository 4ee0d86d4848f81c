#pragma once
// A few worker threads that run queued tasks in order of arrival, so that slow work (a large file)
// never holds the UI thread. The destructor lets the running tasks finish, drops the queued ones and
// joins the threads; whoever owns the queue outlives every task it runs.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fw::plugins {

class WorkQueue {
 public:
  explicit WorkQueue(std::size_t threads);
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;
  ~WorkQueue();

  void push(std::function<void()> task);

 private:
  void work();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace fw::plugins
