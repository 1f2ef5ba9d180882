#include "FontCheck.h"

#include <windows.h>

#include <QString>

#include "System.h"

namespace fontcheck::system {

// A program without a console has no standard error to write to: the message box says
// it, in Japanese and, for a system that cannot draw Japanese at all, in English too.
// Windows' own Japanese fonts come with the Japanese language, or alone as the optional
// feature "Japanese Supplemental Fonts".
void SayNoFont() {
  const QString message = QStringLiteral(
      "日本語を表示できるフォントがありません。\n"
      "Windows の「設定」→「アプリ」→「オプション機能」→「機能を追加する」から"
      "「日本語補助フォント」を追加してから、もう一度起動してください。\n\n"
      "No installed font can draw the program's Japanese text. Add the optional feature "
      "\"Japanese Supplemental Fonts\" (Settings > Apps > Optional features > Add a feature), "
      "then start the program again.");
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(message.utf16()), L"過去問題採点",
              MB_OK | MB_ICONERROR);
}

}  // namespace fontcheck::system
