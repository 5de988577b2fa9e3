#!/usr/bin/env bash
# Fails when program code outside platform/AtomicFile.cpp opens a file for
# writing. Every file the program replaces goes through AtomicFile, which
# refuses a short file on a full disk, never writes through a link and
# keeps the old file's mode, owner and attributes. The one other writer is
# SQLite, for the history database alone (history/HistoryStore, opened by HistoryRecorder): it writes
# its pages through its own journal and syncs each commit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
pattern='QSaveFile|QTemporaryFile|WriteOnly|ReadWrite|QIODevice::Append|QFile::copy|std::ofstream|fopen\(|mk(o|s)*temp\(|open\(.*O_(WRONLY|RDWR|CREAT)'
mapfile -t sources < <(find . -path ./build -prune -o -path ./tests -prune -o -path ./bench -prune -o -path ./fuzz -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
found=$(grep -nE "$pattern" "${sources[@]}" | grep -Ev '^(platform/AtomicFile\.(cpp|h)|history/History(Store|Recorder)\.(cpp|h)):' || true)
if [ -n "$found" ]; then
    echo "Files are written only through AtomicFile (platform/AtomicFile.h):" >&2
    echo "$found" >&2
    exit 1
fi
echo "every file write goes through AtomicFile (${#sources[@]} sources checked)"
