// The style's own pictures and the program's icon are read without loading any
// image-format plugin, and look exactly as when read by a reader that loads them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QPixmapCache>

#include "Desktop.h"
#include "Fonts.h"
#include "Startup.h"

namespace {

bool ImagePluginLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// Each test needs a process in which no plugin is loaded yet (ctest runs each alone).
#define SKIP_IF_PLUGINS_LOADED() \
  if (ImagePluginLoaded()) GTEST_SKIP() << "an earlier test of this process loaded the plugins"

TEST(StylePictures, ReadWithoutImagePluginsLookAsTheStyleReadsThem) {
  QWidget window;
  forms::ApplyFont(&window, 12);
  auto* box = new QGroupBox(QStringLiteral("過去問題"), &window);
  box->setGeometry(8, 8, 200, 100);
  window.resize(220, 120);
  SKIP_IF_PLUGINS_LOADED();

  startup::DecodeStylePictures(*box);
  const QImage prepared = box->grab().toImage();
  EXPECT_FALSE(ImagePluginLoaded()) << "the frame was drawn from the picture read beforehand";

  QPixmapCache::clear();
  const QImage byStyle = box->grab().toImage();
  // Else the check above would prove nothing on this machine.
  ASSERT_TRUE(ImagePluginLoaded()) << "the style's own reading loads the plugins";
  EXPECT_FALSE(byStyle.isNull());
  EXPECT_EQ(prepared, byStyle);
}

TEST(ApplicationIcon, ReadWithoutImagePluginsInEverySizeDrawnForIt) {
  SKIP_IF_PLUGINS_LOADED();
  const QIcon icon = desktop::ApplicationIcon();
  EXPECT_FALSE(ImagePluginLoaded());
  const QList<QSize> sizes{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
  ASSERT_EQ(icon.availableSizes(), sizes);
  for (const QSize& size : sizes) {
    QIcon byFile;  // read by a reader that finds the format itself
    byFile.addFile(QStringLiteral(":/icons/jp.kakomon.Saiten-%1.png").arg(size.width()), size);
    const QImage expected = byFile.pixmap(size).toImage();
    ASSERT_EQ(expected.size(), size);
    EXPECT_EQ(icon.pixmap(size).toImage(), expected) << size.width();
  }
  EXPECT_TRUE(ImagePluginLoaded()) << "else this machine proves nothing: its reader loads no plugin";
}

}  // namespace
