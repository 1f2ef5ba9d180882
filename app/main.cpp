#include <QApplication>

#include "FontCheck.h"
#include "Program.h"
#include "Startup.h"
#include "WindowWatch.h"

int main(int argc, char* argv[]) {
  startup::OpenStandardStreams();
  startup::KeepOneMallocArena();
  startup::CheckAddressSpace();
  startup::CheckPlatform(argc, argv);
  startup::IgnoreUnusableScale();
  startup::KeepOffAutolaunchedBus();
  startup::LeaveSilentBuses();
  startup::GuardDisplayOpening();
  QApplication app(argc, argv);
  startup::DisplayOpened();
  if (const QString problem = startup::UnusableScreen(); !problem.isEmpty()) startup::Fail(problem);
  if (!CheckFonts(ProgramTexts())) return 1;
  PrepareApplication();
  Program program;
  const WindowWatch watch{&program.Form1, &program.Form2};
  program.Form1.show();
  return app.exec();
}
