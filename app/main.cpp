#include <QApplication>

#include "FontCheck.h"
#include "Program.h"
#include "Session.h"
#include "Startup.h"

int main(int, char* argv[]) {
  startup::BeforeApplication();
  session::DeclineInputMethods();
  // The program takes no command line: Qt sees the program's name alone, so none of
  // its own options (-platform, -display, -style, -reverse, ...) can reach it.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  startup::ApplicationMade();
  if (const QString problem = startup::UnusableScreen(); !problem.isEmpty()) startup::Fail(problem);
  if (!CheckFonts(ProgramTexts())) return 1;
  PrepareApplication();
  Program program;
  const std::unique_ptr<QObject> watch = startup::WatchWindows({&program.Form1, &program.Form2});
  program.Form1.show();
  return app.exec();
}
