// The answer sheet window.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "AnswerSheet.h"
#include "FormBuilder.h"

class QLabel;
class QPushButton;
class QScrollArea;

class TForm2 final : public QWidget, private sheet::SheetControls {
  Q_OBJECT

 public:
  // Built: every component made by the constructor; Deferred: made by BuildComponents,
  // which the first show runs at the latest.
  enum class Construction { Built, Deferred };

  // unit1: the selection module's variables, read when the sheet opens;
  // unit2: this module's variables.
  TForm2(const exam::YearChoice& unit1, sheet::Unit2Vars& unit2, QWidget* parent = nullptr,
         Construction construction = Construction::Built);

  // Makes the components from the window's rows, once.
  void BuildComponents();
  bool ComponentsBuilt() const { return client_ != nullptr; }

  // Builds the components in the idle time after `window` shows its first complete
  // picture.
  void BuildAfterFirstPictureOf(QWidget* window);

  void setVisible(bool visible) override;

  // The window that closing the sheet brings back.
  void SetSelectionWindow(QWidget* form1) { Form1 = form1; }

  QWidget* ClientArea() const { return client_; }
  QScrollArea* ScrollArea() const { return scroll_; }

  // Event handlers.
  void FormShow();
  void FormClose();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();

  QLabel* Label1 = nullptr;
  QLabel* Label18 = nullptr;
  QLabel* Label19 = nullptr;
  QLabel* Label21 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A stand-in font wider than the design font keeps the places: see forms::KeepApart.
  void KeepLabelsApart();
  sheet::ChoiceBox* FindBox(const std::string& name) override;
  void SetTitle(const std::string& text) override;
  void SetCountPrefix(const std::string& text) override;
  void SetScoreText(const std::string& text) override;
  void SetPassNoteVisible(bool visible) override;
  void SetToggleCaption(const std::string& text) override;
  void ShowSelectionWindow() override;

  sheet::AnswerSheet sheet_;
  QScrollArea* scroll_ = nullptr;
  QWidget* client_ = nullptr;
  forms::Components components_;
  QPointer<QWidget> Form1;
};

namespace Unit2 {
// The window's designed place and size: its frame's top-left corner and its outer size,
// the frame included.
inline constexpr QPoint DesignedPlace(210, 115);
inline constexpr QSize DesignedSize(1070, 651);

// The window's rows, for the window tests.
std::span<const forms::Component> Description();
}  // namespace Unit2
