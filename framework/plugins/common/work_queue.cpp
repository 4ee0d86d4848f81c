/*
 * Runs queued tasks on a fixed set of threads. push appends a task under the lock and wakes one
 * worker, and each worker takes tasks from the front until the destructor sets stopping_.
 */
#include "work_queue.hpp"

namespace fw::plugins {

WorkQueue::WorkQueue(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkQueue::~WorkQueue() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    // Queued tasks are moved out under the lock and destroyed only after every thread has joined.
    dropped.swap(tasks_);
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkQueue::push(std::function<void()> task) {
  {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkQueue::work() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
      // stopping_ is checked before the queue, so a worker leaves even with tasks still queued; a
      // task runs outside the lock.
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace fw::plugins
