// The program's two windows and both modules' variables, created once at start-up.
#pragma once

#include <QApplication>
#include <QThreadPool>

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
  }
};

// The name the desktop lists the program under; no window caption shows it.
inline void SetApplicationTitle() {
  QGuiApplication::setApplicationName(QString::fromUtf8(Unit1::ApplicationTitle));
  QGuiApplication::setDesktopFileName(QStringLiteral("jp.kakomon.Saiten"));
}

// Qt hands large fills to its global thread pool, a thread a piece; the windows' fills
// are too small for that to pay, and every pooled thread costs memory. Nothing else of
// the program uses the pool.
inline void LimitPaintThreads() { QThreadPool::globalInstance()->setMaxThreadCount(1); }
