#include <windows.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/os/wide.h"

namespace velka::platform {
namespace {

// Quotes one argument so that the child's CommandLineToArgvW (and the C runtime) gives it back
// unchanged: backslashes double only before a quote, quotes are escaped.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Handles closed by scope.
struct OwnedHandle {
  HANDLE h = nullptr;
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : h(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : h(other.h) { other.h = nullptr; }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }
  void reset() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

HANDLE null_device(bool for_reading) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(L"NUL", for_reading ? GENERIC_READ : GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
}

HANDLE inheritable_std(DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  return copy;
}

struct Child {
  OwnedHandle process;
  OwnedHandle job;  // for a run with a time limit: the child and whatever it starts
};

// Starts `program` with `args`; the three handles (may be null) become its standard streams.
// `contained`: the child starts suspended, joins a job object of its own and only then runs, so
// that nothing it starts escapes the job.
Result<Child> spawn(const std::string& program, const std::vector<std::string>& args,
                    bool no_window, HANDLE in, HANDLE out, HANDLE err, bool contained = false) {
  std::wstring line;
  append_quoted(line, to_wide(program));
  for (const auto& arg : args) {
    line += L' ';
    append_quoted(line, to_wide(arg));
  }
  // The child inherits exactly its three streams: without the list it would also take every
  // inheritable handle that another thread holds at this moment, such as the write end of a
  // capture pipe, and that capture would then wait for this child to end.
  HANDLE inherited[3];
  DWORD inherited_count = 0;
  for (HANDLE h : {in, out, err}) {
    if (h == nullptr) continue;
    bool seen = false;
    for (DWORD i = 0; i < inherited_count; ++i) seen = seen || inherited[i] == h;
    if (!seen) inherited[inherited_count++] = h;
  }
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_storage(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size)) return Error::last_win32();
  const bool listed =
      inherited_count == 0 ||
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                inherited_count * sizeof(HANDLE), nullptr, nullptr);
  if (!listed) {
    const Error error = Error::last_win32();
    DeleteProcThreadAttributeList(list);
    return error;
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in;
  si.StartupInfo.hStdOutput = out;
  si.StartupInfo.hStdError = err;
  si.lpAttributeList = inherited_count == 0 ? nullptr : list;
  PROCESS_INFORMATION pi{};
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
                      (no_window ? CREATE_NO_WINDOW : 0) | (contained ? CREATE_SUSPENDED : 0);
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherited_count != 0,
                                      flags, nullptr, nullptr, &si.StartupInfo, &pi);
  const Error failure = started ? Error{} : Error::last_win32();
  DeleteProcThreadAttributeList(list);
  if (!started) return failure;
  Child child;
  child.process.h = pi.hProcess;
  if (contained) {
    // Without a job (the system refused one) the child alone is ended at the limit.
    child.job.h = CreateJobObjectW(nullptr, nullptr);
    if (child.job.h != nullptr && !AssignProcessToJobObject(child.job.h, pi.hProcess)) {
      child.job.reset();
    }
    ResumeThread(pi.hThread);
  }
  CloseHandle(pi.hThread);
  return child;
}

HANDLE stream_for(Stdio mode, DWORD which, OwnedHandle& keep) {
  keep.h =
      mode == Stdio::kDiscard ? null_device(which == STD_INPUT_HANDLE) : inheritable_std(which);
  return keep.h;
}

Result<ExitStatus> exit_status(HANDLE process) {
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return Error::last_win32();
  ExitStatus status;
  status.code = static_cast<int>(code);
  return status;
}

// When a run with a time limit ends; none without one.
using Deadline = std::optional<MonotonicTime>;

Deadline deadline_of(const ProcessOptions& options) {
  if (!options.time_limit) return std::nullopt;
  return monotonic_now() + *options.time_limit;
}

// Whether the child ended by `deadline`; when it has not, it is ended with its job.
bool ended_in_time(const Child& child, const Deadline& deadline) {
  DWORD wait_ms = INFINITE;
  if (deadline) {
    const MonotonicTime now = monotonic_now();
    wait_ms = now >= *deadline
                  ? 0
                  : static_cast<DWORD>(
                        std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count());
  }
  if (WaitForSingleObject(child.process.h, wait_ms) != WAIT_TIMEOUT) return true;
  if (child.job.h == nullptr || !TerminateJobObject(child.job.h, 1)) {
    TerminateProcess(child.process.h, 1);
  }
  WaitForSingleObject(child.process.h, INFINITE);
  return false;
}

Result<ExitStatus> wait_for(const Child& child, const Deadline& deadline = std::nullopt) {
  if (!ended_in_time(child, deadline)) return Error::message(std::string(kChildTimedOut));
  return exit_status(child.process.h);
}

// Reads a pipe to its end on a thread of its own, which owns the read end and the text, so that
// a run that gives up on it may leave it behind.
class PipeReader {
 public:
  explicit PipeReader(OwnedHandle read_end) : text_(std::make_shared<std::string>()) {
    thread_ = std::thread([h = std::make_shared<OwnedHandle>(std::move(read_end)), text = text_] {
      char buffer[65536];
      DWORD n = 0;
      while (ReadFile(h->h, buffer, sizeof buffer, &n, nullptr) && n > 0) text->append(buffer, n);
    });
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  ~PipeReader() {
    if (thread_.joinable()) thread_.detach();
  }
  std::string finish() {
    thread_.join();
    return std::move(*text_);
  }

 private:
  std::shared_ptr<std::string> text_;
  std::thread thread_;
};

}  // namespace

Result<ExitStatus> run_and_wait(const std::string& program, const std::vector<std::string>& args,
                                const ProcessOptions& options) {
  OwnedHandle in, out, err;
  const Deadline deadline = deadline_of(options);
  auto child =
      spawn(program, args, options.no_window, stream_for(options.stdin_mode, STD_INPUT_HANDLE, in),
            stream_for(options.stdout_mode, STD_OUTPUT_HANDLE, out),
            stream_for(options.stderr_mode, STD_ERROR_HANDLE, err), deadline.has_value());
  if (!child) return child.error();
  return wait_for(*child, deadline);
}

Result<CapturedOutput> run_and_capture(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const ProcessOptions& options) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  OwnedHandle out_read, out_write, err_read, err_write, in;
  if (!CreatePipe(&out_read.h, &out_write.h, &sa, 0) ||
      !CreatePipe(&err_read.h, &err_write.h, &sa, 0)) {
    return Error::last_win32();
  }
  // Only the child's ends are inherited.
  SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read.h, HANDLE_FLAG_INHERIT, 0);
  in.h = null_device(true);
  const Deadline deadline = deadline_of(options);
  auto child =
      spawn(program, args, options.no_window, in.h, out_write.h, err_write.h, deadline.has_value());
  if (!child) return child.error();
  out_write.reset();
  err_write.reset();

  PipeReader out_reader(std::move(out_read));
  PipeReader err_reader(std::move(err_read));
  // Ended at the limit, the child's job takes every holder of the pipes with it; a reader that
  // still waits is left behind rather than waited for.
  if (!ended_in_time(*child, deadline)) return Error::message(std::string(kChildTimedOut));
  CapturedOutput captured;
  captured.out = out_reader.finish();
  captured.err = err_reader.finish();
  auto status = exit_status(child->process.h);
  if (!status) return status.error();
  captured.status = *status;
  return captured;
}

Result<void> start_detached(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options) {
  OwnedHandle in, out, err;
  auto child =
      spawn(program, args, options.no_window, stream_for(options.stdin_mode, STD_INPUT_HANDLE, in),
            stream_for(options.stdout_mode, STD_OUTPUT_HANDLE, out),
            stream_for(options.stderr_mode, STD_ERROR_HANDLE, err));
  if (!child) return child.error();
  return {};  // the process handle closes here; the child runs on
}

Result<void> open_missing_standard_streams() {
  // A missing standard handle is null or invalid and stays so: writes to it fail, and no handle
  // the program opens later is ever taken for it.
  return {};
}

uint32_t current_process_id() {
  return GetCurrentProcessId();
}

}  // namespace velka::platform
