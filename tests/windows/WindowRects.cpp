// Prints, for each shown top-level window whose title is given, its rectangle and its
// client area's on the screen, in the screen's pixels, as Windows itself states them,
// and its window style in hexadecimal:
//   TITLE<TAB>x y width height<TAB>x y width height<TAB>style
// The end-to-end test under Wine clicks into the client areas by them.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> titles;

BOOL CALLBACK Print(HWND hwnd, LPARAM) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  wchar_t text[256];
  const int length = GetWindowTextW(hwnd, text, 256);
  const std::wstring title(text, static_cast<std::size_t>(length > 0 ? length : 0));
  for (const std::wstring& wanted : titles) {
    if (title != wanted) continue;
    RECT outer, client;
    POINT origin{0, 0};
    if (!GetWindowRect(hwnd, &outer) || !GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin))
      continue;
    char utf8[1024];
    WideCharToMultiByte(CP_UTF8, 0, title.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s\t%ld %ld %ld %ld\t%ld %ld %ld %ld\t%lx\n", utf8, outer.left, outer.top,
                outer.right - outer.left, outer.bottom - outer.top, origin.x, origin.y, client.right,
                client.bottom, static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)));
  }
  return TRUE;
}

}  // namespace

int main() {
  // The screen's own pixels at any resolution, not those of a program unaware of it.
  SetProcessDPIAware();
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; i < count; ++i) titles.emplace_back(args[i]);
  EnumWindows(Print, 0);
  std::fflush(stdout);
  return 0;
}
