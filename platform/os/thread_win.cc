/*
 * Runs a std::function on a thread made by _beginthreadex. start_thread passes a heap-allocated
 * Start to thread_main, which frees it after the body. The Thread owns the HANDLE: join waits and
 * closes it, detach only closes it, and both set it to null so that it is closed once.
 */
#include <process.h>
#include <windows.h>

#include "platform/os/thread.h"
#include "platform/os/wide.h"

namespace velka::platform {

struct Thread::Handle {
  HANDLE thread = nullptr;
};

namespace {

struct Start {
  std::function<void()> body;
  std::string name;
};

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

unsigned __stdcall thread_main(void* raw) {
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  if (!start->name.empty()) {
    // Older systems lack the call; a name is only a debugging aid.
    auto set_description = reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set_description) set_description(GetCurrentThread(), to_wide(start->name).c_str());
  }
  start->body();
  return 0;
}

}  // namespace

// The moved-from Thread has a null handle, so its join returns ERROR_INVALID_HANDLE.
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
  if (!handle_ || handle_->thread == nullptr) return Error::from_win32(ERROR_INVALID_HANDLE);
  WaitForSingleObject(handle_->thread, INFINITE);
  CloseHandle(handle_->thread);
  handle_->thread = nullptr;
  return {};
}

void Thread::detach() {
  if (handle_ && handle_->thread != nullptr) {
    // Closing the handle does not stop the thread; it runs on without an owner.
    CloseHandle(handle_->thread);
    handle_->thread = nullptr;
  }
}

Result<Thread> start_thread(std::function<void()> body, const ThreadOptions& options) {
  auto start = std::make_unique<Start>(Start{std::move(body), options.name});
  // _beginthreadex sets up the C runtime's data for the thread. The flag makes `stack_size` the
  // reserved size, not the amount committed at the start; 0 takes the executable's default.
  const uintptr_t h =
      _beginthreadex(nullptr, static_cast<unsigned>(options.stack_size), thread_main, start.get(),
                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  // The runtime reports this failure through errno, hence from_errno and not last_win32.
  if (h == 0) return Error::from_errno(errno);
  start.release();  // the thread owns it now
  Thread thread;
  thread.handle_ = std::make_unique<Thread::Handle>();
  thread.handle_->thread = reinterpret_cast<HANDLE>(h);
  return thread;
}

}  // namespace velka::platform
