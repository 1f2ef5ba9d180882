#include <QApplication>

#include "FontCheck.h"
#include "Program.h"
#include "Session.h"
#include "Startup.h"
#include "WindowName.h"
#include "WindowWatch.h"
#include "XConnection.h"

int main(int, char* argv[]) {
  startup::OpenStandardStreams();
  startup::KeepOneMallocArena();
  startup::KeepPaintingOffQtsGuiPool();
  startup::CheckAddressSpace();
  startup::CheckPlatform();
  startup::IgnoreUnusableScale();
  startup::KeepOffAutolaunchedBus();
  startup::LeaveSilentBuses();
  session::DeclineInputMethods();
  startup::GuardDisplayOpening();
  xserver::GuardOpening();
  // The program takes no command line: Qt sees the program's name alone, so none of
  // its own options (-platform, -display, -style, -reverse, ...) can reach it.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  startup::DisplayOpened();
  xserver::Opened();
  if (const QString problem = startup::UnusableScreen(); !problem.isEmpty()) startup::Fail(problem);
  if (!CheckFonts(ProgramTexts())) return 1;
  PrepareApplication();
  Program program;
  const WindowWatch watch{&program.Form1, &program.Form2};
  const windowname::Keeper names{&program.Form1, &program.Form2};
  program.Form1.show();
  return app.exec();
}
