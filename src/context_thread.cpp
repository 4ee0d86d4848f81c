/*
 * Runs the program's context builder on a pthread with a chosen stack size and hands the result
 * back through pthread_join. The job, holding the builder and the asset table, passes to the
 * thread as a raw pointer, and the thread owns it from then on. The context comes back as a heap
 * pointer, which the caller takes over.
 */
#include "context_thread.hpp"

#include <pthread.h>

#include <string>
#include <system_error>
#include <utility>

#include "brenvo/context.hpp"

namespace brenvo {

fw::AppContext run_context_builder(std::unique_ptr<fw::AssetTable> assets) {
  return build_app_context(std::move(assets));
}

namespace {

struct ContextJob {
  ContextBuilder build;
  std::unique_ptr<fw::AssetTable> assets;
};

// Returns the context on the heap, or null when the build threw: an exception must not leave a
// thread's start routine.
void* context_thread_main(void* arg) {
  std::unique_ptr<ContextJob> job(static_cast<ContextJob*>(arg));
  // The name, exactly 15 characters, fits the Linux limit for thread names.
  pthread_setname_np(pthread_self(), context_thread_name);
  try {
    return new fw::AppContext(job->build(std::move(job->assets)));
  } catch (...) {
    return nullptr;
  }
}

fw::Error thread_start_error(int code) {
  return fw::Error{fw::ErrorKind::Other,
                   "unable to create thread with 8MiB stack: " + std::system_category().message(code)};
}

}  // namespace

fw::Result<fw::AppContext> build_context_on_thread(ContextBuilder build, std::unique_ptr<fw::AssetTable> assets,
                                                   std::size_t stack_bytes) {
  auto job = std::make_unique<ContextJob>(ContextJob{build, std::move(assets)});

  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(thread_start_error(rc));
  // If the stack size is refused, pthread_create is skipped, but attr is still destroyed.
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, &context_thread_main, job.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(thread_start_error(rc));
  // The job is released only after a successful create; on any earlier failure, the unique_ptr
  // still frees it.
  job.release();  // the thread owns it now

  void* out = nullptr;
  // Blocks until the build ends; a null result means the build threw.
  pthread_join(thread, &out);
  std::unique_ptr<fw::AppContext> context(static_cast<fw::AppContext*>(out));
  if (!context) return fw::fail(fw::ErrorKind::Other, std::string(context_build_failed_text));
  return std::move(*context);
}

}  // namespace brenvo
