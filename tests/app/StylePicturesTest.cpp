// The style's own pictures are read without loading any image-format plugin, and a
// window drawn with them looks exactly as when the style reads them itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QPixmapCache>

#include "Fonts.h"
#include "Startup.h"

namespace {

bool ImagePluginLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

TEST(StylePictures, ReadWithoutImagePluginsLookAsTheStyleReadsThem) {
  QWidget window;
  forms::ApplyFont(&window, 12);
  auto* box = new QGroupBox(QStringLiteral("過去問題"), &window);
  box->setGeometry(8, 8, 200, 100);
  window.resize(220, 120);
  ASSERT_FALSE(ImagePluginLoaded());

  startup::DecodeStylePictures(window);
  const QImage prepared = box->grab().toImage();
  EXPECT_FALSE(ImagePluginLoaded()) << "the frame was drawn from the picture read beforehand";

  QPixmapCache::clear();
  const QImage byStyle = box->grab().toImage();
  // Else the check above would prove nothing on this machine.
  ASSERT_TRUE(ImagePluginLoaded()) << "the style's own reading loads the plugins";
  EXPECT_FALSE(byStyle.isNull());
  EXPECT_EQ(prepared, byStyle);
}

}  // namespace
