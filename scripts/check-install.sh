#!/usr/bin/env bash
# scripts/check-install.sh BUILD_DIR APP_ID
# Installs a built tree into a scratch root, as `cmake --install` does for
# /usr, and checks it the way a desktop reads it: the program, its desktop
# entry and AppStream data (validated together), the icon at every hicolor
# size with the pixels its folder promises, and the README.
set -euo pipefail
build=$1
id=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

[ -x "$usr/bin/quillory" ] || fail "no program at bin/quillory"
desktop="$usr/share/applications/$id.desktop"
metainfo="$usr/share/metainfo/$id.metainfo.xml"
[ -f "$desktop" ] || fail "no desktop entry $desktop"
[ -f "$metainfo" ] || fail "no AppStream data $metainfo"
[ -f "$usr/share/doc/quillory/README.md" ] || fail "no README in share/doc/quillory"
[ -f "$usr/share/doc/quillory/docs/screenshot.png" ] || fail "the README's screenshot is missing"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
grep -qx "Exec=quillory --default-folder" "$desktop" || fail "the desktop entry starts something else"

icons="$usr/share/icons/hicolor"
[ -f "$icons/scalable/apps/$id.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
    png="$icons/${size}x${size}/apps/$id.png"
    if [ ! -f "$png" ]; then
        fail "no ${size}x${size} icon"
        continue
    fi
    # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w x $h" = "$size x $size" ] || fail "${size}x${size}/apps/$id.png is $w x $h"
done

# The entry and the component as an installed tree: the launchable names
# an entry that is there, the entry's icon is found.
desktop-file-validate "$desktop" || fail "desktop-file-validate"
out=$(appstreamcli validate-tree --no-net "$root" 2>&1) || { echo "$out" >&2; fail "appstreamcli validate-tree"; }
if grep -qE '^[EW]:' <<<"$out"; then
    echo "$out" >&2
    fail "appstreamcli validate-tree warns"
fi

[ $status -eq 0 ] && echo "installed tree complete: $(cd "$root" && find . -type f | wc -l) files"
exit $status
