// Recovery from the engine's process failures after a successful start.
// A renderer that exited, or hangs for good: reload the page within the
// shared crash-reload budget (past it, a crash loop, the engine's own error page
// stays). The browser process gone: every web view of it is dead, so close
// ours and make a new one from a new environment, once; if that fails, or
// the new browser process dies within kRestartWindow too, the application
// ends with the error.
#include <chrono>
#include <memory>

#include "framework/win32/webview2/engine_core.h"
#include "framework/win32/webview2/text.h"

namespace velmora::webview2 {
namespace {

constexpr ULONGLONG kRestartWindow = 60'000;  // ms
// The engine repeats "unresponsive" every 15 s while a page stays hung; a
// page busy for a moment must not lose what the user typed. Reports with a
// longer quiet between them belong to different stalls, and the count
// starts again.
constexpr int kUnresponsiveReportsBeforeReload = 3;
constexpr ULONGLONG kUnresponsiveRepeatGap = 20'000;  // ms: the repeat interval and some slack

void ReloadAfterRendererFailure(EngineCore& core) {
  if (!core.webview || !core.renderer_reloads.TakeReload(std::chrono::steady_clock::now())) return;
  core.unresponsive_reports = 0;
  ForgetProgramScripts(core);  // a failed renderer completes none of them
  ReloadAsProgram(core);
}

void RecreateWebView(const std::shared_ptr<EngineCore>& core) {
  const ULONGLONG now = GetTickCount64();
  if (core->recreated_at != 0 && now - core->recreated_at < kRestartWindow) {
    FailEngine(*core, "the WebView2 browser process exited again right after it was restarted");
    return;
  }
  core->recreated_at = now;
  core->renderer_reloads.Reset();
  CloseWebView(*core);
  const HRESULT result = StartEnvironment(core);
  if (FAILED(result)) FailEngine(*core, StartFailure(result));
}

HRESULT OnProcessFailed(const WeakCore& weak, ICoreWebView2ProcessFailedEventArgs* args) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (!core || args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      ReloadAfterRendererFailure(*core);
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      // Reloaded only when it stays hung: the third report of one stall,
      // with no page loaded in between (network_return.cpp counts the loads).
      if (const ULONGLONG now = GetTickCount64(); now - core->unresponsive_at > kUnresponsiveRepeatGap) {
        core->unresponsive_reports = 0;
      }
      core->unresponsive_at = GetTickCount64();
      if (++core->unresponsive_reports >= kUnresponsiveReportsBeforeReload) ReloadAfterRendererFailure(*core);
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // Not from inside the dying web view's own event.
      Defer(*core, [weak] {
        if (const std::shared_ptr<EngineCore> alive = weak.lock()) RecreateWebView(alive);
      });
      break;
    default:
      // Frames' renderers and helper processes: the engine recovers them.
      break;
  }
  return S_OK;
}

}  // namespace

HRESULT WatchProcessFailures(EngineCore& core, const WeakCore& weak) {
  const auto handler = ProcessFailedHandler::Make(
      [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) { return OnProcessFailed(weak, args); });
  return core.webview->add_ProcessFailed(handler.get(), &core.process_failed);
}

void StopWatchingProcessFailures(EngineCore& core) {
  if (core.webview) core.webview->remove_ProcessFailed(core.process_failed);
}

}  // namespace velmora::webview2
