// The style's own pictures are read without loading any image-format plugin, and look
// exactly as when read by a reader that loads them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPixmapCache>

#include "Fonts.h"
#include "ImagePlugins.h"
#include "Warmup.h"

namespace {

TEST(Warmup, StylePicturesReadWithoutImagePluginsLookAsTheStyleReadsThem) {
  QWidget window;
  forms::ApplyFont(&window, 12);
  auto* box = new QGroupBox(QStringLiteral("過去問題"), &window);
  box->setGeometry(8, 8, 200, 100);
  window.resize(220, 120);
  SKIP_IF_PLUGINS_LOADED();

  warmup::ReadStylePictures(*box);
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
