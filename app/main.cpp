#include <QApplication>

#include "Program.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  SetApplicationTitle();
  LimitPaintThreads();
  Program program;
  program.Form1.show();
  return app.exec();
}
