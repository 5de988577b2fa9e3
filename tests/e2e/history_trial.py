"""The history of versions, looked at as a person would: through
`quillory --history TITLE [DIR]` (the list) and `quillory --history TITLE N
[DIR]` (one version's bytes), the program running or not.

Used by tests/e2e/test_history.py."""

import os
import re
import subprocess

# The list's who, in the words the program prints in a Japanese terminal.
SAVED = "この画面で保存"
OUTSIDE = "ほかのプログラム"
DELETED = "削除された"
RESTORED = "復元"
FOUND = "履歴を始めたときの版"

# "  3  2000-11-20 10:00:05  この画面で保存  12 バイト"
LINE = re.compile(r"^\s*(\d+)  (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)  (\S+)\s+(\d+) バイト$")


class HistoryError(AssertionError):
    pass


def command_environment(data_home):
    """The command's environment: a Japanese terminal, the history where
    the program under test keeps it, the real clock."""
    env = dict(os.environ, LC_ALL="ja_JP.UTF-8", XDG_DATA_HOME=data_home)
    for name in ("LD_PRELOAD", "FAKETIME", "DISPLAY", "LANGUAGE"):
        env.pop(name, None)
    return env


def listed(binary, title, journal, data_home):
    """The versions `--history TITLE DIR` lists, newest first, as dicts
    (number, time, who, size); None when it says there is no history or no
    version of the entry yet."""
    out = subprocess.run([binary, "--history", title, journal], env=command_environment(data_home),
                         capture_output=True, timeout=30)
    if out.returncode == 1:
        return None
    if out.returncode != 0:
        raise HistoryError(f"--history {title} ended with {out.returncode}: {out.stderr.decode(errors='replace')}")
    versions = []
    for line in out.stdout.decode("utf-8").splitlines():
        match = LINE.match(line)
        if not match:
            raise HistoryError(f"a line the list should not hold: {line!r}")
        versions.append({"number": int(match[1]), "time": match[2], "who": match[3], "size": int(match[4])})
    if [v["number"] for v in versions] != list(range(1, len(versions) + 1)):
        raise HistoryError(f"the list is not numbered 1 to {len(versions)}: {out.stdout!r}")
    return versions


def version_bytes(binary, title, number, journal, data_home):
    """Version number's bytes, as `--history TITLE N DIR` writes them."""
    out = subprocess.run([binary, "--history", title, str(number), journal], env=command_environment(data_home),
                         capture_output=True, timeout=30)
    if out.returncode != 0:
        raise HistoryError(f"--history {title} {number} ended with {out.returncode}: "
                           f"{out.stderr.decode(errors='replace')}")
    return out.stdout


def every_version(binary, title, journal, data_home):
    """Every listed version of title with its bytes, newest first: a list
    of (who, bytes); [] when there is none."""
    versions = listed(binary, title, journal, data_home) or []
    found = []
    for v in versions:
        data = version_bytes(binary, title, v["number"], journal, data_home)
        if len(data) != v["size"]:
            raise HistoryError(f"version {v['number']} of {title} is listed with {v['size']} bytes, "
                               f"gives {len(data)}")
        found.append((v["who"], data))
    return found
