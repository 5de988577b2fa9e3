"""The history of versions, looked at as a person would: through
`quillory --history TITLE [DIR]` (the list) and `quillory --history TITLE N
[DIR]` (one version's bytes), the program running or not; and trials of
lost versions: the real program with two entry windows open, another
program rewriting the entries at random moments (by rename with an older
time, as sync tools do, or in place; one line, which merges with unsaved
typing, or every line, which brings the change bar), the person typing,
saving with Ctrl+S and answering the bar now and then, and the program
closed at the end. Afterwards every version either side wrote must be in
the history.

Used by tests/e2e/test_history.py (a few trials) and by
bench/history_trial.py (many, with figures)."""

import os
import re
import subprocess
import time

import outside_trial
import recovery_trial
from trials import TrialFolder

# How long each version of the other program's stays on disk before the
# next write (the other program's, or the end of the run). The entry
# window's watch looks 0.2 s after changes settle (2 s at most while a
# folder keeps changing) and the search's 0.3 s after: a version that lived
# for less may be written over unseen, which is no loss of the program's.
# 1.5 s leaves room for a machine busy with other work.
SETTLE = 1.5
ENTRIES = recovery_trial.ENTRIES  # "19", "20" -> file name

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


def title_of(key):
    return outside_trial.title_of(key)


class Trial(TrialFolder):
    """One program run with random outside rewrites, typing and saves.
    run() returns a dict of figures."""

    def __init__(self, binary, xserver, rng):
        # Four lines: the other program's change to the first is two lines
        # away from typing after the last, so the two merge.
        self.original = {key: f"{key}日 一行目 first{key}\r\n二行目\r\n三行目\r\n四行目\r\n".encode("cp932")
                         for key in ENTRIES}
        files = {"Quillory.ini": recovery_trial.SETTINGS, "Quillory.qix": recovery_trial.INDEX}
        files.update({name: self.original[key] for key, name in ENTRIES.items()})
        super().__init__("quillory-history-", files)
        self.data_home = os.path.join(self.folder, "data")
        self.binary = binary
        self.x = xserver
        self.rng = rng
        self.serial = 0
        # Every version each side wrote, per entry.
        self.outside = {key: [] for key in ENTRIES}
        self.saved = {key: [] for key in ENTRIES}
        self.last_write = {key: 0.0 for key in ENTRIES}

    def token(self, kind):
        self.serial += 1
        return f"{kind}{self.serial}x{self.rng.randrange(10**6):06d}"

    def path(self, key):
        return os.path.join(self.journal, ENTRIES[key])

    def on_disk(self, key):
        with open(self.path(key), "rb") as f:
            return f.read()

    def settle(self, key):
        """Waits until the other program's last version of key has been on
        disk for SETTLE seconds."""
        left = self.last_write[key] + SETTLE - time.monotonic()
        if left > 0:
            time.sleep(left)

    def rewrite(self, key):
        """Another program writes a new version of entry key: one line of
        it changed, or every line; by rename (older time) or in place."""
        rng = self.rng
        self.settle(key)
        token = self.token("outside")
        lines = self.on_disk(key).decode("cp932").split("\r\n")
        if rng.random() < 0.6:
            lines[0] = f"{key}日 ほかで書いた {token}"
        else:
            lines = [f"{key}日 全部書き直した {token}", f"二行目 {token}", "三行目", ""]
        data = "\r\n".join(lines).encode("cp932")
        if rng.random() < 0.6:
            outside_trial.replace_by_rename(self.path(key), data, age=rng.uniform(1, 86400))
        else:
            outside_trial.write_in_place(self.path(key), data)
        self.last_write[key] = time.monotonic()
        self.outside[key].append(data)

    def save(self, program, key):
        """Ctrl+S in the window of key; what the file holds once the
        program is idle again is the version it saved (or, when the save
        asked first, the version that was there)."""
        program.key("ctrl+s")
        program.wait_idle()
        self.saved[key].append(self.on_disk(key))

    def run(self):
        rng = self.rng
        started = time.monotonic()
        program = recovery_trial.Program(self.binary, self.journal, self.state, self.x,
                                         {"XDG_DATA_HOME": self.data_home})
        merges = 0              # merge notices that came up
        merge_shown = False
        answers = 0
        try:
            main = program.find("^Quillory( |$)")
            program.wait_title(main, "[2000年11月20日]")
            program.focus(main)
            program.open_day(main, "19")
            program.wait_typing_goes_to(title_of("19"))
            current = "19"
            for _ in range(rng.randint(4, 10)):
                step = rng.choice(["type", "type", "type and save", "type while rewritten", "rewrite", "rewrite",
                                   "save", "switch", "decide", "decide"])
                if os.environ.get("QUILLORY_TRIAL_LOG"):
                    print(f"  step {step} (window {current})", flush=True)
                if step == "switch":
                    current = "20" if current == "19" else "19"
                    program.open_day(main, current)
                    program.wait_typing_goes_to(title_of(current))
                elif step.startswith("type"):
                    program.key("ctrl+End")
                    typing = subprocess.Popen(["xdotool", "type", "--delay", "15", f" {self.token('typed')}"],
                                              env=dict(os.environ, DISPLAY=self.x.name))
                    if step == "type while rewritten":
                        time.sleep(rng.uniform(0.0, 0.3))
                        self.rewrite(rng.choice(list(ENTRIES)))
                    typing.wait()
                    if step == "type and save":
                        self.save(program, current)
                elif step == "rewrite":
                    self.rewrite(rng.choice(list(ENTRIES)))
                elif step == "save":
                    self.save(program, current)
                elif step == "decide":
                    # What the bar offers, once the watch has looked, in
                    # whichever window shows it.
                    program.wait_idle()
                    other = "20" if current == "19" else "19"
                    if not outside_trial.bar_shown(program, title_of(current)) \
                            and outside_trial.bar_shown(program, title_of(other)):
                        current = other
                        program.open_day(main, current)
                        program.wait_typing_goes_to(title_of(current))
                    if outside_trial.bar_shown(program, title_of(current)):
                        frame = program.control("frame", title_of(current))
                        name = rng.choice([outside_trial.KEEP_OWN, outside_trial.TAKE_DISK])
                        program.click_control(program.control("push button", name, within=frame))
                        answers += 1
                        # The keyboard back to the editor.
                        program.open_day(main, current)
                        program.wait_typing_goes_to(title_of(current))
                shown = any(outside_trial.NOTICE_MARK in label.name and "合わせ" in label.name
                            for label in program.controls("label"))
                merges += 1 if shown and not merge_shown else 0
                merge_shown = shown
                time.sleep(rng.uniform(0.0, 0.8))
            # The last versions live their time before the end.
            for key in ENTRIES:
                self.settle(key)
            program.request_close(main)
            outside_trial.answer_boxes_until_the_end(program)
        finally:
            program.kill()
        # The shutdown's saves: what the files hold at the end.
        for key in ENTRIES:
            self.saved[key].append(self.on_disk(key))

        found = 0
        lost = []
        outside_count = 0
        saved_count = 0
        for key in ENTRIES:
            history = {data for _, data in every_version(self.binary, title_of(key), self.journal, self.data_home)}
            outside = set(self.outside[key])
            # A save that wrote nothing new reads back a version counted already.
            saved = set(self.saved[key]) - outside - {self.original[key]}
            outside_count += len(outside)
            saved_count += len(saved)
            for data in outside | saved | {self.original[key]}:
                if data in history:
                    found += 1
                else:
                    lost.append((title_of(key), "ほかのプログラム" if data in outside else
                                 "この画面で保存" if data in saved else "初めの版", data.decode("cp932")))
        return {
            "original": len(ENTRIES),
            "outside": outside_count,
            "saved": saved_count,
            "found": found,
            "lost": len(lost),
            "lost_versions": lost,
            "merges": merges,
            "answers": answers,
            "seconds": time.monotonic() - started,
        }
