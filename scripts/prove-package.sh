#!/usr/bin/env bash
# scripts/prove-package.sh [--keep]
#
# Builds the Debian package and proves it where nothing else is installed:
# a fresh Debian 12 root made with debootstrap from the mirror apt uses on
# this machine. The package goes in with apt (its Depends line, no
# Recommends); an ordinary user there starts the program with the command
# of its desktop entry, on an X server of this machine; the main window
# must appear and ~/Quillory must be made, and the program must end
# cleanly when the system asks it to, leaving its files in that folder.
# Needs root (debootstrap, chroot, mounts) and the network. --keep leaves
# the root in place for a look around.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
keep=0
[ "${1:-}" = "--keep" ] && keep=1
if [ "$(id -u)" -ne 0 ]; then
    echo "needs root for debootstrap, chroot and mounts: sudo $0" >&2
    exit 1
fi

t0=$(date +%s)
lap() { echo "[$(( $(date +%s) - t0 ))s] $*"; }

"$here/scripts/deps.sh" package

# --- the package ---------------------------------------------------------
build="$here/build/package"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
rm -f "$build"/quillory_*.deb
cmake --build "$build" --target package >/dev/null
deb=$(ls "$build"/quillory_*.deb)
lap "built $(basename "$deb")"

# --- a fresh Debian 12 root ----------------------------------------------
# The first Debian mirror apt is set up with: deb822 stanzas in
# sources.list.d, or one-line entries in sources.list.
mirror=$(
    {
        awk 'BEGIN { RS = ""; FS = "\n" }
             /(^|\n)Suites:[^\n]*bookworm([ \n]|$)/ {
                 for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { split($i, u, " "); print u[2]; exit }
             }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true
        awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true
    } | head -n 1
)
mirror=${mirror:-http://deb.debian.org/debian}

work=$(mktemp -d /var/tmp/quillory-proof.XXXXXX)
root="$work/root"
xvfb_pid=
program_pid=
cleanup() {
    set +e
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    for m in tmp/.X11-unix dev/pts dev sys proc; do
        mountpoint -q "$root/$m" && umount -l "$root/$m"
    done
    if [ $keep -eq 1 ]; then
        echo "root kept: $root"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log" >&2; exit 1; }
lap "Debian 12 root made from $mirror"

cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp "$deb" "$root/tmp/"
chroot "$root" apt-get update -q >"$work/apt.log" 2>&1
chroot "$root" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
    { tail -30 "$work/apt.log" >&2; exit 1; }
lap "installed with its dependencies ($(chroot "$root" dpkg-query -W -f='${binary:Package}\n' | wc -l) packages in the root)"

# --- started from the desktop entry ----------------------------------------
entry=$root$(chroot "$root" dpkg -L quillory | grep -m1 '^/usr/share/applications/.*\.desktop$' || true)
[ -f "$entry" ] || { echo "FAIL: no desktop entry in the package" >&2; exit 1; }
# The command without the field codes (%f, %U, …) a launcher would fill in.
command=$(sed -n 's/^Exec=//p' "$entry" | head -n 1 | sed -E 's/ ?%[fFuUdDnNickvm]//g')
chroot "$root" useradd --create-home --shell /bin/sh diarist
home="$root/home/diarist"

# Qt finds its Japanese catalog where the package's dependency put it.
help=$(chroot --userspec=diarist:diarist "$root" env -i HOME=/home/diarist PATH=/usr/bin:/bin \
           LANG=ja_JP.UTF-8 quillory --help)
grep -q '^使い方: quillory \[オプション\]' <<<"$help" ||
    { echo "FAIL: the help is not in Japanese:"; echo "$help"; exit 1; } >&2

# An X server of this machine; its socket is shared into the root, so the
# root holds only what the package brought.
mkdir -p /tmp/.X11-unix "$root/tmp/.X11-unix"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 150); do
    grep -q . "$work/display" && break
    sleep 0.2
done
grep -q . "$work/display" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

# chroot, env and sh each exec the next, so $! is the program itself.
chroot --userspec=diarist:diarist "$root" env -i HOME=/home/diarist USER=diarist LOGNAME=diarist \
    PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$display" LANG=C.UTF-8 \
    sh -c "cd \"\$HOME\" && exec $command" >"$work/program.log" 2>&1 &
program_pid=$!

window=
for _ in $(seq 1 300); do
    window=$(DISPLAY="$display" xdotool search --onlyvisible --name '^Quillory( |$)' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "FAIL: no main window appeared; the program said:" >&2
    cat "$work/program.log" >&2
    exit 1
fi
lap "main window up: $(DISPLAY="$display" xdotool getwindowname "$window")"
[ -d "$home/Quillory" ] || { echo "FAIL: ~/Quillory was not made" >&2; exit 1; }
# Numbers, not names: the host names the root's users its own way.
owner=$(stat -c %u "$home/Quillory")
[ "$owner" = "$(chroot "$root" id -u diarist)" ] || { echo "FAIL: ~/Quillory belongs to uid $owner" >&2; exit 1; }
sleep 1
DISPLAY="$display" import -window root "$build/proof.png"

# As at logout: the system asks the program to end, and it saves.
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=
[ $status -eq 0 ] || { echo "FAIL: the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
for f in Quillory.ini Quillory.qix; do
    [ -f "$home/Quillory/$f" ] || { echo "FAIL: no $f in ~/Quillory" >&2; exit 1; }
done
if grep -q 'qt6-translations-l10n' "$work/program.log"; then
    echo "FAIL: the program missed Qt's Japanese catalog" >&2
    exit 1
fi
lap "ended cleanly; ~/Quillory holds: $(ls "$home/Quillory" | tr '\n' ' ')"

echo
echo "package:   $(basename "$deb"), $(stat -c %s "$deb") bytes ($(du -h "$deb" | cut -f1)), installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends:   $(dpkg-deb -f "$deb" Depends)"
echo "Recommends: $(dpkg-deb -f "$deb" Recommends)"
echo "started:   $command (as diarist, from $(basename "$entry"))"
echo "screen:    $build/proof.png"
echo "proof took $(( $(date +%s) - t0 )) s"
