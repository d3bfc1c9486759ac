# Sourced by scripts/run and scripts/test: installs the Debian packages that are missing.
# Usage: install_missing pkg...
install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Qt Charts' CMake files need the OpenGL development files, which its package does not pull in.
# qt6-tools-dev has the CMake files for Qt's translation tools, qt6-l10n-tools lupdate and lrelease.
BUILD_PACKAGES=(cmake g++ make ccache qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-l10n-tools libqt6sql6-sqlite libsqlite3-dev libgl-dev fonts-dejavu-core qt6-charts-dev libqt6opengl6-dev libgmp-dev
  libmosquitto-dev qtkeychain-qt6-dev)
# The publishing tests start a real MQTT broker and make their own certificates. The fonts are
# those a desktop has (CJK fallback, Noto, Liberation, colour emoji): the suite must pass with
# them, since they change which font draws what.
TEST_PACKAGES=(mosquitto openssl fonts-droid-fallback fonts-noto-core fonts-noto-cjk
  fonts-liberation2 fonts-noto-color-emoji)
# Making and checking the Debian package (scripts/package) and the installed files (scripts/test).
PACKAGE_PACKAGES=(dpkg-dev file lintian man-db desktop-file-utils appstream)
