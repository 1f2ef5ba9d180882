// The program's icon is read without loading any image-format plugin, and looks
// exactly as when read by a reader that loads them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>

#include "Desktop.h"
#include "ImagePlugins.h"

namespace {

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
