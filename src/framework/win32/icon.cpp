// The default window icon: icon group 32512 of the program's own module at
// the system's large-icon size, converted to straight RGBA.
#include "framework/win32/icon.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/framework.h"

namespace velmora::framework::win32 {
namespace {

constexpr WORD kApplicationIconGroup = 32512;

BITMAPINFO TopDownBgraInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The pixels of a bitmap as top-down 32-bit BGRA (or the AND mask expanded to
// 32 bits per pixel, for a monochrome bitmap).
bool ReadBitmap(HBITMAP bitmap, int width, int height, std::vector<std::uint8_t>& bgra) {
  BITMAPINFO info = TopDownBgraInfo(width, height);
  bgra.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), bgra.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return rows == height;
}

}  // namespace

std::optional<Icon> LoadModuleIcon(HMODULE module, WORD group_id, int width, int height) {
  auto* handle = static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(group_id), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  if (handle == nullptr) return std::nullopt;
  std::optional<Icon> icon = IconPixels(handle);
  DestroyIcon(handle);
  return icon;
}

std::optional<Icon> IconPixels(HICON handle) {
  ICONINFO parts{};
  if (!GetIconInfo(handle, &parts)) return std::nullopt;

  std::optional<Icon> icon;
  std::vector<std::uint8_t> color;
  std::vector<std::uint8_t> mask;
  BITMAP size{};
  const bool sized = parts.hbmColor != nullptr && GetObjectW(parts.hbmColor, sizeof size, &size) == sizeof size;
  const int width = size.bmWidth;
  const int height = size.bmHeight;
  if (sized && width > 0 && height > 0 && ReadBitmap(parts.hbmColor, width, height, color) &&
      ReadBitmap(parts.hbmMask, width, height, mask)) {
    bool has_alpha = false;
    for (std::size_t i = 3; i < color.size(); i += 4) has_alpha = has_alpha || color[i] != 0;
    Icon pixels{width, height, std::vector<std::uint8_t>(color.size())};
    for (std::size_t i = 0; i < color.size(); i += 4) {
      pixels.rgba[i] = color[i + 2];
      pixels.rgba[i + 1] = color[i + 1];
      pixels.rgba[i + 2] = color[i];
      // An icon without an alpha channel takes its transparency from the
      // mask: a set mask bit is transparent.
      pixels.rgba[i + 3] = has_alpha ? color[i + 3] : (mask[i] != 0 ? 0 : 255);
    }
    icon = std::move(pixels);
  }
  if (parts.hbmColor != nullptr) DeleteObject(parts.hbmColor);
  if (parts.hbmMask != nullptr) DeleteObject(parts.hbmMask);
  return icon;
}

HICON CreateIconFromPixels(const Icon& icon) {
  const auto count = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
  if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != count * 4) return nullptr;
  BITMAPINFO info = TopDownBgraInfo(icon.width, icon.height);
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (color == nullptr) return nullptr;
  auto* bgra = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < count * 4; i += 4) {
    bgra[i] = icon.rgba[i + 2];
    bgra[i + 1] = icon.rgba[i + 1];
    bgra[i + 2] = icon.rgba[i];
    bgra[i + 3] = icon.rgba[i + 3];
  }
  // With an alpha channel the mask is ignored; an all-clear one will do
  // (monochrome rows are padded to 16 bits).
  const std::vector<std::uint8_t> clear(static_cast<std::size_t>((icon.width + 15) / 16 * 2 * icon.height), 0);
  HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, clear.data());
  ICONINFO parts{};
  parts.fIcon = TRUE;
  parts.hbmColor = color;
  parts.hbmMask = mask;
  HICON handle = mask == nullptr ? nullptr : CreateIconIndirect(&parts);
  DeleteObject(color);
  if (mask != nullptr) DeleteObject(mask);
  return handle;
}

}  // namespace velmora::framework::win32

namespace velmora::framework {

std::optional<Icon> LoadDefaultWindowIcon() {
  int width = GetSystemMetrics(SM_CXICON);
  int height = GetSystemMetrics(SM_CYICON);
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;
  return win32::LoadModuleIcon(GetModuleHandleW(nullptr), win32::kApplicationIconGroup, width, height);
}

}  // namespace velmora::framework
