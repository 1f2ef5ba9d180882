// The program's two windows and both modules' variables, created once at start-up.
#pragma once

#include <QApplication>

#include "Controls.h"
#include "Desktop.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"

struct Program {
  exam::YearChoice unit1;  // the selection module's YearIndex and YearName
  sheet::Unit2Vars unit2;  // the sheet module's AnswerKey, CheckBoxes, Score, ...
  TForm1 Form1{unit1};     // created first: the main window
  // Hidden until start, so its components are made once the selection window is on
  // the screen (or at once, should start come first).
  TForm2 Form2{unit1, unit2, nullptr, TForm2::Construction::Deferred};

  Program() {
    Form1.SetAnswerSheet(&Form2);
    Form2.SetSelectionWindow(&Form1);
    Form2.BuildAfterFirstFrameOf(&Form1);
    startup::DecodeStylePictures(*Form1.RadioGroup1);
  }
};

// The name the desktop lists the program under (its desktop entry's Name, and the
// application's name for assistive technologies); no window caption shows it.
inline void SetApplicationTitle() { desktop::Identify(Unit1::ApplicationTitle); }

// Once the application exists and the machine's checks have passed, before the
// windows are made: the threads that painting waits on, and the desktop's name.
inline void PrepareApplication() {
  startup::StartPaintingThreads();
  SetApplicationTitle();
}
