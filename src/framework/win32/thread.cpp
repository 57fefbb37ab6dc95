// A thread with a given stack reservation (reserved, not committed), waited
// for without a time limit.
#include <windows.h>

#include <exception>
#include <utility>

#include "framework/framework.h"
#include "framework/win32/text.h"

namespace velmora::framework {
namespace {

struct ThreadWork {
  std::function<void()> work;
  std::exception_ptr failure;
};

DWORD WINAPI RunThreadWork(void* parameter) {
  auto& thread_work = *static_cast<ThreadWork*>(parameter);
  try {
    thread_work.work();
  } catch (...) {
    thread_work.failure = std::current_exception();
  }
  return 0;
}

}  // namespace

Status RunOnThreadWithStack(std::size_t reservation, std::function<void()> work) {
  ThreadWork thread_work{std::move(work), nullptr};
  HANDLE thread = CreateThread(nullptr, reservation, RunThreadWork, &thread_work,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return Error{win32::OsErrorText(GetLastError())};
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  // Like a joined thread: what the work threw surfaces on the waiting thread.
  if (thread_work.failure) std::rethrow_exception(thread_work.failure);
  return std::nullopt;
}

}  // namespace velmora::framework
