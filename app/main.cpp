#include <QApplication>

#include "FontCheck.h"
#include "Program.h"
#include "Startup.h"
#include "WindowName.h"
#include "WindowWatch.h"
#include "XConnection.h"

int main(int argc, char* argv[]) {
  startup::KeepOneMallocArena();
  startup::CheckAddressSpace();
  startup::KeepOffAutolaunchedBus();
  startup::GuardDisplayOpening();
  xserver::GuardOpening();
  QApplication app(argc, argv);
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
