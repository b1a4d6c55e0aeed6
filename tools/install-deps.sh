#!/usr/bin/env bash
# Installs the Debian packages Ostrelle builds, runs and tests with (as root, or through
# sudo). Does nothing when everything is there already.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libsdl2-dev libjpeg62-turbo-dev libmpg123-dev libx11-dev libxrandr-dev qt6-base-dev
    # DPMS (libXext): a saver on powered-off monitors draws nothing; XRecord (libXtst): the
    # tests count the frames the saver sends to the X server.
    libxext-dev libxtst-dev
    fonts-dejavu-core fonts-liberation2
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils xdotool imagemagick tigervnc-standalone-server
    # xrandr changes the monitors under a running saver in the desktop tests.
    x11-xserver-utils
    # The X11 message box draws with the core fonts; without them it cannot open. zenity is the
    # box SDL falls back to (on most desktops): the tests prove the program's own messages with
    # it installed.
    xfonts-base zenity
    # The desktop tests run the saver under the real daemons.
    xscreensaver xscreensaver-data xsecurelock
    clang libclang-rt-14-dev
    # tools/test.sh checks the formatting of the files git tracks against .clang-format.
    clang-format git
    dpkg-dev file lintian
    # MATE's screen saver with a session bus of its own (dbus-run-session, gsettings); dbus-x11's
    # autolaunch is what the no-session-bus tests guard against.
    mate-screensaver dbus-daemon dbus-x11 libglib2.0-bin dconf-gsettings-backend util-linux mount
    # More of the desktop's own savers, which bench/saver-side-by-side.sh measures Ostrelle beside.
    xscreensaver-data-extra
    # Native Wayland: the client library of the saver's own windows, wayland-scanner and the
    # protocol files their xdg-shell and viewporter code is generated from; the tests'
    # headless compositor, screenshots, keys, idle daemon and the Setup dialog's Qt plug-in.
    libwayland-dev libwayland-bin wayland-protocols
    sway grim wtype swayidle qt6-wayland
    # The idle watch (--idle) asks GNOME's idle monitor through libdbus; its tests run a
    # headless Mutter (GNOME's compositor) with a bus of its own and RemoteDesktop keys.
    libdbus-1-dev mutter
    # Its pictures come through Mutter's ScreenCast: a PipeWire with WirePlumber of the test's
    # own and GStreamer's pipewiresrc (gst-launch-1.0, videoconvert); without them those tests skip.
    pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base
    # bench/saver-end.sh plays the sound through SDL's PulseAudio driver into that PipeWire.
    pipewire-pulse
    # bench/saver-wayland.sh sets the native saver beside the same one through Xwayland.
    xwayland
    # The MP3 decoder's tests encode their fixtures with lame.
    lame
    # The KWin tests: KDE Plasma's compositor headless, the protocol file of its fake input and
    # the session bus its screenshots come over.
    kwin-wayland plasma-wayland-protocols libdbus-1-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
