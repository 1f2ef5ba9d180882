// Whether this process has loaded an image-format plugin, for the tests of what is read
// without them.
#pragma once

#include <QFile>

inline bool ImagePluginLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// Each test needs a process in which no plugin is loaded yet (ctest runs each alone).
#define SKIP_IF_PLUGINS_LOADED() \
  if (ImagePluginLoaded()) GTEST_SKIP() << "an earlier test of this process loaded the plugins"
