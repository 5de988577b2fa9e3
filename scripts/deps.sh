#!/usr/bin/env bash
# Installs the Debian packages that are missing for one purpose.
#   scripts/deps.sh run      what building, packaging and running Quillory needs
#   scripts/deps.sh test     that, plus what the tests and benchmarks drive
#   scripts/deps.sh package  that, plus what proving the package in a fresh
#                            Debian root needs (scripts/prove-package.sh)
set -euo pipefail

run_pkgs=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev libsqlite3-dev libzstd-dev libgit2-dev
          zlib1g-dev fonts-noto-cjk qt6-translations-l10n librsvg2-bin dpkg-dev file)
test_pkgs=(xvfb xauth xdotool x11-utils faketime imagemagick python3 python3-xlib
           dbus-daemon at-spi2-core python3-pyatspi
           lhasa 7zip libarchive-tools jlha-utils ripgrep clang-format desktop-file-utils appstream
           ibus ibus-mozc mozc-server libglib2.0-bin time locales strace)
package_pkgs=(debootstrap xvfb xauth xdotool imagemagick)

case "${1:-run}" in
    run) want=("${run_pkgs[@]}") ;;
    test) want=("${run_pkgs[@]}" "${test_pkgs[@]}") ;;
    package) want=("${run_pkgs[@]}" "${package_pkgs[@]}") ;;
    *) echo "usage: $0 run|test|package" >&2; exit 2 ;;
esac

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

# jlha, the benchmarks' peer, stores Japanese names right only in a
# Japanese locale.
ensure_japanese_locale() {
    locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' && return 0
    command -v localedef >/dev/null || return 0 # the locales package comes first
    echo "Generating the ja_JP.UTF-8 locale"
    "${sudo[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 || true
}

missing=()
for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ ${#sudo[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
        echo "need root or sudo to install: ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
        "${sudo[@]}" apt-get update -q
        "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
fi
if [ "${1:-run}" = test ]; then
    ensure_japanese_locale
fi
