/*
 * Runs a std::function on a pthread and tracks whether the thread still has to be joined or
 * detached. start_thread hands a heap-allocated Start to thread_main, which frees it once the body
 * returns. The Thread keeps only the id, and its destructor detaches whatever was not joined.
 */
#include <pthread.h>

#include "platform/os/thread.h"

namespace velka::platform {

struct Thread::Handle {
  pthread_t id;
  // Cleared by both join and detach, because a pthread id may be given up only once and can be
  // reused afterwards.
  bool joinable = true;
};

namespace {

struct Start {
  std::function<void()> body;
  std::string name;
};

void* thread_main(void* raw) {
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  if (!start->name.empty()) {
    // Linux keeps 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  }
  start->body();
  return nullptr;
}

}  // namespace

// The source is left with a null handle: its join returns EINVAL and its destructor does nothing.
Thread::Thread(Thread&&) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    detach();
    handle_ = std::move(other.handle_);
  }
  return *this;
}

Thread::~Thread() {
  detach();
}

Result<void> Thread::join() {
  if (!handle_ || !handle_->joinable) return Error::from_errno(EINVAL);
  const int err = pthread_join(handle_->id, nullptr);
  handle_->joinable = false;
  if (err != 0) return Error::from_errno(err);
  return {};
}

void Thread::detach() {
  if (handle_ && handle_->joinable) {
    pthread_detach(handle_->id);
    handle_->joinable = false;
  }
}

Result<Thread> start_thread(std::function<void()> body, const ThreadOptions& options) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (options.stack_size != 0) {
    const int err = pthread_attr_setstacksize(&attr, options.stack_size);
    if (err != 0) {
      pthread_attr_destroy(&attr);
      return Error::from_errno(err);
    }
  }
  auto start = std::make_unique<Start>(Start{std::move(body), options.name});
  pthread_t id;
  // `start` keeps ownership during the call, so a failed creation frees the body and name on
  // return.
  const int err = pthread_create(&id, &attr, thread_main, start.get());
  pthread_attr_destroy(&attr);
  // No handle before the thread exists: a Thread dropped on failure would detach a thread id
  // that names nothing.
  if (err != 0) return Error::from_errno(err);
  start.release();  // the thread owns it now
  Thread thread;
  thread.handle_ = std::make_unique<Thread::Handle>();
  thread.handle_->id = id;
  return thread;
}

}  // namespace velka::platform
