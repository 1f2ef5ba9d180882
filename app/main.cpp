#include <QApplication>

#include "FontCheck.h"
#include "Program.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (!CheckFonts()) return 1;
  SetApplicationTitle();
  Program program;
  program.Form1.show();
  return app.exec();
}
