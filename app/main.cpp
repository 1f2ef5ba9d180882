#include <QApplication>

#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("jp.kakomon.Saiten"));
  QGuiApplication::setApplicationName(QString::fromUtf8(Unit1::ApplicationTitle));

  exam::YearChoice unit1;
  sheet::Unit2Vars unit2;
  TForm1 form1(unit1);
  TForm2 form2(unit1, unit2);
  form1.SetAnswerSheet(&form2);
  form2.SetSelectionWindow(&form1);

  form1.show();
  return app.exec();
}
