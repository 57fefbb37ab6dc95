// The stand-in's controller: a child window of the host's window in place of
// the rendered page, sized by put_Bounds, whose keyboard focus is the web
// view's focus.
#include <string>

#include "engine.h"

namespace velmora::standin {
namespace {

constexpr wchar_t kViewClass[] = L"VelmoraStandInWebView";

Controller* current_controller = nullptr;

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* controller = reinterpret_cast<Controller*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_SETFOCUS:
      if (controller != nullptr) controller->RaiseFocusChanged(true);
      return 0;
    case WM_KILLFOCUS:
      if (controller != nullptr) controller->RaiseFocusChanged(false);
      return 0;
    case WM_MOUSEACTIVATE:
      SetFocus(window);
      return MA_ACTIVATE;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

HWND CreateView(HWND parent, Controller* controller) {
  static const bool registered = [] {
    WNDCLASSEXW view_class{};
    view_class.cbSize = sizeof view_class;
    view_class.lpfnWndProc = ViewProc;
    view_class.hInstance = GetModuleHandleW(nullptr);
    view_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    view_class.lpszClassName = kViewClass;
    return RegisterClassExW(&view_class) != 0;
  }();
  if (!registered) return nullptr;
  HWND view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                              parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (view != nullptr) SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
  return view;
}

std::string Rect(const RECT& rect) {
  return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right) +
         " " + std::to_string(rect.bottom);
}

}  // namespace

Controller* CurrentController() { return current_controller; }

Controller::Controller(HWND parent) : parent_(parent), child_(CreateView(parent, this)) {
  current_controller = this;
}

Controller::~Controller() {
  if (current_controller == this) current_controller = nullptr;
  if (child_ != nullptr) DestroyWindow(child_);
}

void Controller::RaiseFocusChanged(bool gained) {
  Record(gained ? "got-focus" : "lost-focus");
  (gained ? got_focus_ : lost_focus_)
      .Raise(static_cast<ICoreWebView2Controller*>(this), static_cast<IUnknown*>(nullptr));
}

void Controller::FocusView() {
  if (child_ != nullptr) SetFocus(child_);
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
  *visible = visible_;
  return S_OK;
}

HRESULT Controller::put_IsVisible(BOOL visible) {
  visible_ = visible;
  Record(std::string("visible ") + (visible ? "1" : "0"));
  if (child_ != nullptr) ShowWindow(child_, visible ? SW_SHOWNA : SW_HIDE);
  return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
  *bounds = bounds_;
  return S_OK;
}

// Recorded together with the parent's client area at that moment, so a test
// can see that the view fills it.
HRESULT Controller::put_Bounds(RECT bounds) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  bounds_ = bounds;
  RECT client{};
  GetClientRect(parent_, &client);
  Record("bounds " + Rect(bounds) + " client " + Rect(client));
  if (child_ != nullptr) {
    MoveWindow(child_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
  }
  return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  Record("move-focus " + std::to_string(static_cast<int>(reason)));
  if (child_ != nullptr && GetFocus() != child_) SetFocus(child_);
  return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  Record("position-changed");
  return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
  *parent = parent_;
  return S_OK;
}

HRESULT Controller::Close() {
  if (closed_) return S_OK;
  closed_ = true;
  Record("close");
  webview_->Close();
  got_focus_.Clear();
  lost_focus_.Clear();
  if (current_controller == this) current_controller = nullptr;
  if (child_ != nullptr) {
    SetWindowLongPtrW(child_, GWLP_USERDATA, 0);
    DestroyWindow(child_);
    child_ = nullptr;
  }
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** webview) {
  if (webview == nullptr) return E_POINTER;
  *webview = closed_ ? nullptr : static_cast<ICoreWebView2*>(webview_.get());
  if (*webview != nullptr) (*webview)->AddRef();
  return S_OK;
}

}  // namespace velmora::standin
