// The program's two windows and both modules' variables, created once at start-up.
#pragma once

#include <QApplication>
#include <QStringList>

#include "Accessibility.h"
#include "Appearance.h"
#include "Controls.h"
#include "Desktop.h"
#include "FixedWindow.h"
#include "HandOver.h"
#include "Placement.h"
#include "Session.h"
#include "Startup.h"
#include "Style.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Warmup.h"

// Where the windows stand: the selection window centred on its screen at its first
// show, the sheet at its designed place and size within the work area (framed as the
// selection window is, until it is framed itself); both come back where they were.
inline void PlaceWindows(QWidget& form1, QWidget& form2) {
  placement::PlaceWindow(
      &form1, [&form1](const QMargins& frame) { return placement::CentreOnScreen(&form1, frame); });
  placement::PlaceWindow(
      &form2,
      [&form2](const QMargins& frame) {
        return placement::FitToWorkArea(&form2, Unit2::DesignedPlace, Unit2::DesignedSize, frame);
      },
      [&form1] { return placement::KnownFrame(&form1).value_or(QMargins()); });
}

struct Program {
  exam::YearChoice unit1;  // the selection module's YearIndex and YearName
  sheet::Unit2Vars unit2;  // the sheet module's AnswerKey, CheckBoxes, Score, ...
  TForm1 Form1{unit1};     // created first: the main window
  // Hidden until start, so its components are made once the selection window is on
  // the screen (or at once, should start come first).
  TForm2 Form2{unit1, unit2, nullptr, TForm2::Construction::Deferred};
  const HandOverGuard handOver{&Form1, &Form2};

  Program() {
    Form1.SetAnswerSheet(&Form2);
    Form2.SetSelectionWindow(&Form1);
    PlaceWindows(Form1, Form2);
    appearance::FillBeforeFirstPaint(&Form1);
    appearance::FillBeforeFirstPaint(&Form2);
    appearance::ShowPictureAgain(&Form1);
    appearance::ShowPictureAgain(&Form2);
    fixedwindow::OnlyMoveAndClose(&Form1);
    Form2.BuildAfterFirstPictureOf(&Form1);
    warmup::ReadStylePictures(*Form1.RadioGroup1);
  }
};

// The name the desktop lists the program under (its desktop entry's Name, and the
// application's name for assistive technologies); no window caption shows it.
inline void SetApplicationTitle() { desktop::Identify(Unit1::ApplicationTitle); }

// Once the application exists and the machine's checks have passed, before the
// windows are made: the threads that painting waits on, a style that holds the
// design, its palette, the desktop's name, what assistive technology is told, Qt's
// own texts in the user's language, and the end with the session.
inline void PrepareApplication() {
  startup::StartPaintingThreads();
  forms::UseAStyleThatHoldsTheDesign();
  appearance::KeepDesignPalette();
  SetApplicationTitle();
  accessibility::Install();
  session::TranslateQtTexts();
  session::EndWithTheSession();
}

// Every text the windows show, set at run time or not: what the installed fonts must draw.
inline QStringList ProgramTexts() {
  // What the sheet writes at run time besides the years' labels.
  constexpr const char* setByTheSheet[] = {"学科試験", "40問中", "64問中", sheet::ShowAnswersCaption,
                                           sheet::HideAnswersCaption};
  QStringList texts;
  auto add = [&texts](std::string_view t) {
    texts << QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
  };
  for (auto description : {Unit1::Description(), Unit2::Description()})
    for (const forms::Component& c : description) {
      texts << c.caption.toString();
      for (std::string_view item : c.items) add(item);
    }
  for (const exam::ExamYear& y : exam::ExamYears) add(y.label);
  for (const char* t : setByTheSheet) add(t);
  return texts;
}
