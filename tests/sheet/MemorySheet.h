// A sheet held in memory: the controls that the operations touch, without a window.
#pragma once

#include <array>
#include <string>
#include <unordered_map>

#include "AnswerSheet.h"

namespace sheet {

// A setter just stores its argument, so a test reads back the last value an operation wrote, not
// how often it wrote.
struct MemoryBox final : ChoiceBox {
  bool Checked() const override { return checked; }
  void SetChecked(bool value) override { checked = value; }
  void SetFontColor(TColor value) override { color = value; }
  void SetBold(bool value) override { bold = value; }
  void SetMarkedCorrect(bool value) override { markedCorrect = value; }

  bool checked = false;
  TColor color = clBlack;
  bool bold = false;
  bool markedCorrect = false;
};

class MemorySheet final : public SheetControls {
 public:
  MemorySheet() {
    // Box numbers start at 1. The map points into this object's own array, whose elements stay in
    // place as long as the sheet lives.
    for (int n = 1; n <= exam::BoxCount; ++n) byName_[exam::BoxName(n)] = &boxes[n];
  }
  // A copied map would still point at the boxes of the sheet it was copied from.
  MemorySheet(const MemorySheet&) = delete;
  MemorySheet& operator=(const MemorySheet&) = delete;

  // An unknown name gives a null pointer. The lookup uses find because operator[] would enter the
  // name in the map.
  ChoiceBox* FindBox(const std::string& name) override {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
  }
  void SetTitle(const std::string& text) override { title = text; }
  void SetCountPrefix(const std::string& text) override { countPrefix = text; }
  void SetScoreText(const std::string& text) override { scoreText = text; }
  void SetPassNoteVisible(bool visible) override { passNoteVisible = visible; }
  void SetToggleCaption(const std::string& text) override { toggleCaption = text; }
  // The flag goes up at the first call and nothing here lowers it, so a second call leaves no
  // trace.
  void ShowSelectionWindow() override { selectionWindowShown = true; }

  std::array<MemoryBox, exam::BoxCount + 1> boxes{};  // indexed by box number; [0] unused
  // The window's design values.
  std::string title = "Label1";
  std::string countPrefix;
  std::string scoreText = "0";
  bool passNoteVisible = false;
  std::string toggleCaption = ShowAnswersCaption;
  bool selectionWindowShown = false;

 private:
  std::unordered_map<std::string, MemoryBox*> byName_;
};

}  // namespace sheet
