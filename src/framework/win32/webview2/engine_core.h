// What one web view of the binding holds, shared by its source files.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "assets.h"
#include "framework/win32/engine.h"
#include "framework/win32/webview2/com.h"
#include "framework/win32/webview2/webview2.h"

namespace velmora::webview2 {

struct EngineCore {
  HWND parent = nullptr;
  std::wstring start_url;
  const AssetTable* assets = nullptr;
  framework::win32::EngineEvents events;

  ComRef<ICoreWebView2Environment> environment;
  ComRef<ICoreWebView2Controller> controller;
  ComRef<ICoreWebView2> webview;

  EventRegistrationToken navigation_starting{};
  EventRegistrationToken new_window_requested{};
  EventRegistrationToken document_title_changed{};
  EventRegistrationToken web_resource_requested{};
  EventRegistrationToken got_focus{};
  EventRegistrationToken lost_focus{};

  // The window was activated before the controller existed.
  bool focus_pending = false;
};

// Completion and event handlers hold the core weakly: a web view destroyed
// while the engine is still creating it is simply not finished.
using WeakCore = std::weak_ptr<EngineCore>;

using EnvironmentCompletedHandler =
    ComCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                kIidEnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCompletedHandler =
    ComCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                kIidControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using NavigationStartingHandler =
    ComCallback<ICoreWebView2NavigationStartingEventHandler, kIidNavigationStartingEventHandler,
                ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using NewWindowRequestedHandler =
    ComCallback<ICoreWebView2NewWindowRequestedEventHandler, kIidNewWindowRequestedEventHandler,
                ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using DocumentTitleChangedHandler =
    ComCallback<ICoreWebView2DocumentTitleChangedEventHandler,
                kIidDocumentTitleChangedEventHandler, ICoreWebView2*, IUnknown*>;
using WebResourceRequestedHandler =
    ComCallback<ICoreWebView2WebResourceRequestedEventHandler,
                kIidWebResourceRequestedEventHandler, ICoreWebView2*,
                ICoreWebView2WebResourceRequestedEventArgs*>;
using FocusChangedHandler = ComCallback<ICoreWebView2FocusChangedEventHandler,
                                        kIidFocusChangedEventHandler, ICoreWebView2Controller*,
                                        IUnknown*>;
using ExecuteScriptCompletedHandler =
    ComCallback<ICoreWebView2ExecuteScriptCompletedHandler, kIidExecuteScriptCompletedHandler,
                HRESULT, LPCWSTR>;

// page_events.cpp: navigation, new-window, title and focus events to the
// window layer's callbacks.
HRESULT AttachPageEvents(EngineCore& core, const WeakCore& weak);
void DetachPageEvents(EngineCore& core);

// local_origin.cpp: the embedded assets at the framework's local origin.
HRESULT ServeLocalOrigin(EngineCore& core, const WeakCore& weak);
void StopServingLocalOrigin(EngineCore& core);

}  // namespace velmora::webview2

namespace velmora::framework::win32 {

struct Engine {
  std::shared_ptr<webview2::EngineCore> core;
};

}  // namespace velmora::framework::win32
