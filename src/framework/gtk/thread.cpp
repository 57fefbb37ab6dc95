// A thread with a chosen stack reservation, waited for.
#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "framework/framework.h"

namespace velmora::framework {
namespace {

Error OsError(int code) {
  return Error{std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"};
}

void* RunWork(void* data) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
  (*work)();
  return nullptr;
}

}  // namespace

Status RunOnThreadWithStack(std::size_t reservation, std::function<void()> work) {
  pthread_attr_t attributes;
  if (int code = pthread_attr_init(&attributes)) return OsError(code);
  if (int code = pthread_attr_setstacksize(&attributes, reservation)) {
    pthread_attr_destroy(&attributes);
    return OsError(code);
  }
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  pthread_t thread;
  int code = pthread_create(&thread, &attributes, RunWork, owned.get());
  pthread_attr_destroy(&attributes);
  if (code != 0) return OsError(code);
  owned.release();  // the thread owns the work now
  pthread_setname_np(thread, "velmora-context");
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace velmora::framework
