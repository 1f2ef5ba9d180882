#!/usr/bin/env bash
# Validates the desktop entry and the metainfo, builds the .deb and checks what it installs.
# Usage: check_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

desktop-file-validate "$src/app/data/jp.kakomon.Saiten.desktop"
appstreamcli validate --no-net --pedantic "$src/app/data/jp.kakomon.Saiten.metainfo.xml" >"$scratch/as.log" 2>&1 \
  || { cat "$scratch/as.log"; exit 1; }
grep -q '^Name=2級電気工事施工管理技術検定試験 過去問題採点$' "$src/app/data/jp.kakomon.Saiten.desktop"
# One licence everywhere: the repository's, the metainfo's and the package's copyright file.
head -1 "$src/LICENSE" | grep -qx 'MIT License' || { echo "LICENSE is not the MIT licence"; exit 1; }
grep -q '<project_license>MIT</project_license>' "$src/app/data/jp.kakomon.Saiten.metainfo.xml" \
  || { echo "the metainfo does not say MIT"; exit 1; }
grep -qx 'License: MIT' "$src/app/data/package/copyright" || { echo "the copyright file does not say MIT"; exit 1; }

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1) \
  || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/*.deb)
dpkg-deb -x "$deb" "$scratch/root"
for f in usr/bin/kakomon-saiten usr/share/applications/jp.kakomon.Saiten.desktop \
         usr/share/metainfo/jp.kakomon.Saiten.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/jp.kakomon.Saiten.svg \
         usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/jp.kakomon.Saiten.png \
         usr/share/man/man1/kakomon-saiten.1.gz \
         usr/share/doc/kakomon-saiten/{copyright,changelog.gz}; do
  [ -f "$scratch/root/$f" ] || { echo "missing in the package: $f"; exit 1; }
done
[ -x "$scratch/root/usr/bin/kakomon-saiten" ]
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Qt's libraries by the names of the packages that hold them here (Debian 13 calls
# Qt Core's libqt6core6t64), and what the program loads besides.
qt_packages=()
for lib in libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6; do
  qt_packages+=("$(dpkg-query -S "*/$lib" | cut -d: -f1 | head -1)")
done
for p in "${qt_packages[@]}" qt6-qpa-plugins qt6-wayland qt6-translations-l10n fonts-monapo; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || { echo "the package does not depend on $p"; exit 1; }
done
# Every dependency is a package Debian knows.
for p in $(tr ',' '\n' <<<"$depends" | sed 's/(.*//; s/|.*//' | tr -d ' '); do
  apt-cache show "$p" >/dev/null 2>&1 || dpkg-query -W "$p" >/dev/null 2>&1 || { echo "unknown dependency $p"; exit 1; }
done
# Debian's own checks of the package: no error and no warning.
lintian_args=(--fail-on error,warning)
[ "$(id -u)" -ne 0 ] || lintian_args+=(--allow-root)
lintian "${lintian_args[@]}" "$deb" >"$scratch/lintian.log" 2>&1 \
  || { cat "$scratch/lintian.log"; echo "lintian finds errors or warnings"; exit 1; }
# Installable here: every dependency resolves on this Debian. The program as the package
# holds it goes through a whole use; where the run may change the system (the Debian 13
# root of scripts/test, a CI machine: KAKOMON_INSTALL_PACKAGE=1) it is installed, started
# from where it was installed and removed again.
apt-get install --simulate -qq "$deb" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; exit 1; }
e2e=(/usr/bin/python3 "$src/tests/e2e/e2e.py")
if [ "${KAKOMON_INSTALL_PACKAGE:-0}" = 1 ]; then
  [ -z "$(dpkg-query -W -f='${Status}' kakomon-saiten 2>/dev/null | grep ' installed$')" ] ||
    { echo "kakomon-saiten is installed already: not replacing it"; exit 1; }
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$deb" \
    >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; exit 1; }
  trap '"${sudo[@]}" apt-get purge -y -qq -o DPkg::Lock::Timeout=600 kakomon-saiten >/dev/null 2>&1; rm -rf "$scratch"' EXIT
  "${e2e[@]}" /usr/bin/kakomon-saiten start-stop 1
else
  "${e2e[@]}" "$scratch/root/usr/bin/kakomon-saiten" start-stop 1
fi
echo "package ok: $(basename "$deb")"
