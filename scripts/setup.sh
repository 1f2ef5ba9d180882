# Sourced by scripts/run and scripts/test: installs missing Debian packages, quietly
# skipping those already present.

# Packages needed to build the program and its tests.
BUILD_PACKAGES=(g++ make cmake pkg-config libgtest-dev libbenchmark-dev qt6-base-dev libxcb1-dev libx11-dev)
# The font the windows are laid out in, and the stand-ins the tests lay them out in too.
FONT_PACKAGES=(fonts-monapo fonts-mona fonts-horai-umefont fonts-konatu fonts-ipafont-gothic)
BUILD_PACKAGES+=("${FONT_PACKAGES[@]}")
# What the tests of the program in a user's session run: a session manager, input methods
# in Japanese mode, kwin's Breeze decoration, and Qt's own translations (a dependency of the package).
SESSION_TEST_PACKAGES=(xfce4-session ibus ibus-anthy fcitx5 fcitx5-anthy fcitx5-frontend-qt6 kwin-style-breeze qt6-translations-l10n)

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
