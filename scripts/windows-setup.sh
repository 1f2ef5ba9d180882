# Sourced by scripts/package-windows and scripts/test-windows: what building for
# Windows needs on Debian, and Qt's qtbase and GoogleTest built for Windows from
# Debian's own sources, once per machine, in a cache folder outside the checkout.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# The cross compiler (its POSIX thread model, for std::thread), Debian's Qt for the host
# tools (moc, rcc, uic) that the Windows build runs, the source package's tools, the icon
# and the installer makers, and zip.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix cmake ninja-build qt6-base-dev qt6-base-dev-tools dpkg-dev
                  googletest icoutils nsis zip)

WINDOWS_CACHE=${KAKOMON_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kakomon-saiten}
WINDOWS_QT=$WINDOWS_CACHE/qt6-mingw
WINDOWS_GTEST=$WINDOWS_CACHE/googletest-mingw
WINDOWS_TOOLCHAIN=$PWD/cmake/mingw-w64-x86_64.cmake
MINGW_TRIPLE=x86_64-w64-mingw32

log() { echo "[windows] $*"; }

# Qt's qtbase 6 for Windows, of the version that the host's Qt tools have: a prefix is
# complete once its stamp file, written last, names that version.
ensure_windows_qt() {
  local version stamp
  version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  stamp=$WINDOWS_QT/.complete
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then return 0; fi
  log "building Qt $version for Windows into $WINDOWS_QT (once per machine)"
  local work=$WINDOWS_CACHE/qt6-mingw-build
  rm -rf "$work" "$WINDOWS_QT"
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache"
  # Debian's source package, through a sources list of its own: the machine's apt
  # configuration is left as it is.
  cat >"$work/apt/qt6-base-source.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  local apt=(-o Dir::Etc::SourceList="$work/apt/qt6-base-source.sources" -o Dir::Etc::SourceParts=/nonexistent
             -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache" -q)
  [ "$(id -u)" -eq 0 ] && apt+=(-o APT::Sandbox::User=root)
  apt-get "${apt[@]}" update >"$work/apt.log"
  (cd "$work" && apt-get "${apt[@]}" source --download-only "qt6-base=$version" >>"$work/apt.log")
  dpkg-source -x "$work"/qt6-base_*.dsc "$work/src" >>"$work/apt.log" 2>&1
  local start=$SECONDS
  # Shared and Release; what the program uses (Widgets, and Testlib for its tests),
  # nothing else. Debian's source lacks the bundled wintab and sqlite that Windows
  # would take: tablet events and SQL are left out with them.
  cmake -S "$work/src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DCMAKE_INSTALL_PREFIX="$WINDOWS_QT" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_testlib=ON >"$work/configure.log"
  cmake --build "$work/build" -j "$(jobs_count)" >"$work/build.log"
  cmake --install "$work/build" >"$work/install.log"
  log "Qt built in $((SECONDS - start)) s"
  echo "$version" >"$stamp"
  rm -rf "$work"
}

# GoogleTest for Windows, from Debian's googletest package's sources.
ensure_windows_gtest() {
  local version stamp
  version=$(dpkg-query -W -f='${Version}' googletest)
  stamp=$WINDOWS_GTEST/.complete
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then return 0; fi
  log "building GoogleTest $version for Windows into $WINDOWS_GTEST"
  local work=$WINDOWS_CACHE/googletest-mingw-build
  rm -rf "$work" "$WINDOWS_GTEST"
  cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WINDOWS_GTEST" -Dgtest_disable_pthreads=OFF \
    >"$WINDOWS_CACHE/googletest-configure.log"
  cmake --build "$work" -j "$(jobs_count)" >"$WINDOWS_CACHE/googletest-build.log"
  cmake --install "$work" >/dev/null
  echo "$version" >"$stamp"
  rm -rf "$work"
}
