# Sourced by scripts/run and scripts/test: installs missing Debian packages, quietly
# skipping those already present.

# One list for every Debian the suite runs on: scripts/test installs it on this machine
# and in its Debian 13 root. Debian 12 and 13 name all of these alike; where the two
# differ, in the libraries the package depends on, the package's build asks the system.

# Packages needed to build the program and its tests (valgrind for the benchmarks'
# callgrind.h).
BUILD_PACKAGES=(g++ make cmake pkg-config libgtest-dev libbenchmark-dev qt6-base-dev libxcb1-dev libx11-dev valgrind)
# The font the windows are laid out in, and the stand-ins the tests lay them out in too.
FONT_PACKAGES=(fonts-monapo fonts-mona fonts-horai-umefont fonts-konatu fonts-ipafont-gothic)
BUILD_PACKAGES+=("${FONT_PACKAGES[@]}")
# What the tests run: X servers and input, the session bus, the trace, the screen
# reader's side of AT-SPI, the window managers and compositors, weston, the package's
# tools and checks, the locales' sources.
TEST_PACKAGES=(xvfb xdotool python3 python3-xlib dbus dbus-session-bus-common strace at-spi2-core python3-pyatspi
  desktop-file-utils appstream dpkg-dev metacity openbox xfwm4 mutter kwin-x11 x11-xserver-utils wmctrl x11-utils
  imagemagick dbus-x11 weston qt6-wayland lintian librsvg2-bin qt6ct picom locales
  orca)
# What the tests of the program in a user's session run: a session manager, input methods
# in Japanese mode, kwin's Breeze decoration, and Qt's own translations (a dependency of the package).
SESSION_TEST_PACKAGES=(xfce4-session ibus ibus-anthy fcitx5 fcitx5-anthy fcitx5-frontend-qt6 kwin-style-breeze qt6-translations-l10n)
# The styles the style tests draw both windows in besides Qt's own; Debian 12's Breeze is
# for Qt 5 alone.
STYLE_TEST_PACKAGES=(adwaita-qt6)
[ "$(. /etc/os-release && echo "$VERSION_ID")" = 12 ] || STYLE_TEST_PACKAGES+=(kde-style-breeze)
TEST_PACKAGES+=("${SESSION_TEST_PACKAGES[@]}" "${STYLE_TEST_PACKAGES[@]}")
# What scripts/test needs to make the Debian 13 root and run the suite inside it.
ROOT_PACKAGES=(debootstrap util-linux)

ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # A fresh machine's package lists are empty.
  # Another install may hold the package lock for a while: wait for it instead of failing.
  local wait=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" apt-get "${wait[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

jobs_count() { nproc 2>/dev/null || echo 2; }
