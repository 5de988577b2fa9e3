"""Outside-rewrite trials: the real program with two entry windows open,
another program rewriting the entries' files at random moments (by rename
with an older time, as sync tools do, or in place; new text, or the same
bytes again), the person typing, switching windows and answering the change
bar now and then, and the program closed at the end (sometimes with a
rewrite landing while it writes its files).

Afterwards every text must still be somewhere the person can find it: each
chunk typed and each version another program wrote, in the journal's files
(the entries and the copies kept beside them) or in the copies the program
keeps in the state folder, unless the other program's own later write took
its place. A conflict copy made for an entry whose content nobody changed is
a false alarm.

Used by tests/e2e/test_outside.py (a few trials) and by
bench/outside_trial.py (many, with figures)."""

import ctypes
import os
import subprocess
import time

import recovery_trial
from quillory_session import WAIT, wait_until
from recovery_trial import Program, files_of
from trials import TrialFolder

SETTINGS = recovery_trial.SETTINGS
INDEX = recovery_trial.INDEX
ENTRIES = recovery_trial.ENTRIES  # "19", "20" -> file name
BOX_TITLE = r"^Quillory Version 1\.11$"
SIDE_MARK = "(ディスク上の版 ".encode("utf-8")
# The change bar's buttons, as the program names them to assistive tools.
DIFFERENCE = "違いを表示(I)"
TAKE_DISK = "ディスク上の版にする(R)"
KEEP_OWN = "この画面の文章を残す(K)"
# What the notices above an entry's text say when another program changed,
# replaced or deleted its file.
NOTICE_MARK = "ほかのプログラム"


def title_of(key):
    return f"2000年11月{key}日"


def bar_shown(program, title):
    """Whether the entry window with this title shows its change bar."""
    frame = program.control("frame", title)
    return bool(program.controls("push button", KEEP_OWN, within=frame))


def alarm_shown(program, title):
    """Whether the entry window with this title says another program did
    something to its file: the change bar, or a notice."""
    frame = program.control("frame", title)
    if program.controls("push button", KEEP_OWN, within=frame):
        return True
    return any(NOTICE_MARK in label.name for label in program.controls("label", within=frame))


def answer_boxes_until_the_end(program, timeout=3 * WAIT):
    """Confirms each box the program shows (the shutdown names the copies
    it kept: read, then OK) until it ends; how many there were."""
    boxes = 0
    deadline = time.monotonic() + timeout
    while program.proc.poll() is None:
        if time.monotonic() > deadline:
            raise RuntimeError(f"the program did not end after {boxes} boxes:\n" + program.output())
        ids = [int(w) for w in program.xdotool("search", "--all", "--onlyvisible", "--pid", str(program.proc.pid),
                                                "--name", BOX_TITLE, check=False).split()]
        if not ids:
            time.sleep(0.05)
            continue
        program.focus(ids[0])
        program.key("Return")
        wait_until(lambda: program.proc.poll() is not None or not program.mapped(ids[0]), "the box to close")
        boxes += 1
    return boxes


_libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD = -100
RENAME_EXCHANGE = 2


def replace_by_rename(path, data, age=3600.0):
    """A sync tool's write: a new file renamed over the old one, its time
    set `age` seconds back (negative: ahead). Returns the bytes it replaced
    (None when there was no file): the rename is an exchange, so what it
    took the place of is known exactly, even when Quillory wrote the file
    a moment before."""
    temporary = path + ".syncthing-tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    stamp = time.time() - age
    os.utime(temporary, (stamp, stamp))
    if _libc.renameat2(AT_FDCWD, os.fsencode(temporary), AT_FDCWD, os.fsencode(path), RENAME_EXCHANGE) == 0:
        with open(temporary, "rb") as f:
            replaced = f.read()
        os.remove(temporary)
        return replaced
    os.rename(temporary, path)
    return None


def write_in_place(path, data):
    """Another editor's save into the file itself. Returns what it held."""
    with open(path, "r+b") as f:
        replaced = f.read()
        f.seek(0)
        f.truncate(0)
        f.write(data)
    return replaced


def texts_on_disk(journal, state):
    """Everything a person could find their text in: the journal's files
    (code page 932 or UTF-8) and the program's kept copies (UTF-16)."""
    found = []
    for name, data in files_of(journal).items():
        for encoding in ("cp932", "utf-8"):
            try:
                found.append(data.decode(encoding))
                break
            except UnicodeDecodeError:
                continue
        else:
            found.append(data.decode("latin-1"))
    for root, _, names in os.walk(state):
        for name in names:
            if name.endswith(".qrc"):
                with open(os.path.join(root, name), "rb") as f:
                    data = f.read()
                # The text sits at an even or an odd offset of the copy.
                found.append(data.decode("utf-16-le", errors="replace"))
                found.append(data[1:].decode("utf-16-le", errors="replace"))
    return "\n".join(found)


def side_copies(journal):
    return sorted(name for name in files_of(journal) if SIDE_MARK in os.fsencode(name))


class Trial(TrialFolder):
    """One program run with random outside rewrites. run() returns a dict of
    figures."""

    def __init__(self, binary, xserver, rng):
        self.original = {key: f"{key}日の日記 original{key}\r\n".encode("cp932") for key in ENTRIES}
        files = {"Quillory.ini": SETTINGS, "Quillory.qix": INDEX}
        files.update({name: self.original[key] for key, name in ENTRIES.items()})
        super().__init__("quillory-outside-", files)
        self.binary = binary
        self.x = xserver
        self.rng = rng
        self.serial = 0
        # What the other program's writes replaced: a text Quillory had
        # saved there was not lost by Quillory.
        self.replaced = []
        # Every text the other program wrote.
        self.outside = []

    def token(self, kind):
        self.serial += 1
        return f"{kind}{self.serial}x{self.rng.randrange(10**6):06d}"

    def path(self, key):
        return os.path.join(self.journal, ENTRIES[key])

    def rewrite(self, key, content_changes):
        """Another program writes entry key. Returns the token of its text,
        or None when it wrote the bytes that were there."""
        rng = self.rng
        path = self.path(key)
        if content_changes:
            token = self.token("outside")
            self.outside.append(token)
            text = f"{key}日 ほかの機械で書いた {token}\r\n"
            data = text.encode("utf-8") if rng.random() < 0.2 else text.encode("cp932")
        else:
            token = None
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except FileNotFoundError:
                return None
        how = rng.choice(["rename", "rename", "rename newer", "in place"] + ([] if content_changes else ["time only"]))
        if how == "time only" and os.path.exists(path):
            stamp = time.time() - rng.uniform(1, 86400)
            os.utime(path, (stamp, stamp))
            return None
        if how == "in place" and os.path.exists(path):
            replaced = write_in_place(path, data)
        else:
            replaced = replace_by_rename(path, data, age=-5.0 if how == "rename newer" else rng.uniform(1, 86400))
        if replaced and replaced != data:
            self.replaced.append(replaced)
        return token

    def run(self):
        rng = self.rng
        typed = []              # tokens the person typed
        changed = set()         # entries whose content another program changed
        touched = set()         # entries another program rewrote with the same bytes
        typed_into = set()
        touches = 0
        alarms = 0              # the bar or a notice in a calm trial, where nothing changed
        program = Program(self.binary, self.journal, self.state, self.x)
        try:
            main = program.find("^Quillory( |$)")
            program.wait_title(main, "[2000年11月20日]")
            program.focus(main)
            program.open_day(main, "19")
            program.wait_typing_goes_to(title_of("19"))
            current = "19"
            # A calm trial: the other program only rewrites what is there
            # (every alarm would be a false one).
            calm = rng.random() < 0.3
            for _ in range(rng.randint(3, 9)):
                step = rng.choice(["type", "type", "type while rewritten", "rewrite", "touch", "touch", "switch",
                                   "decide", "pause"])
                if calm and step == "rewrite":
                    step = "touch"
                if os.environ.get("QUILLORY_TRIAL_LOG"):
                    print(f"  step {step} (window {current})", flush=True)
                if step == "switch":
                    current = "20" if current == "19" else "19"
                    program.open_day(main, current)
                    program.wait_typing_goes_to(title_of(current))
                elif step in ("type", "type while rewritten"):
                    token = self.token("typed")
                    typing = subprocess.Popen(["xdotool", "type", "--delay", "15", f" {token} "],
                                              env=dict(os.environ, DISPLAY=self.x.name))
                    if step == "type while rewritten":
                        # The other program's write lands at a random
                        # moment of the typing.
                        time.sleep(rng.uniform(0.0, 0.3))
                        key = rng.choice(list(ENTRIES))
                        if calm:
                            self.rewrite(key, False)
                            touched.add(key)
                            touches += 1
                        else:
                            self.rewrite(key, True)
                            changed.add(key)
                    typing.wait()
                    typed.append(token)
                    typed_into.add(current)
                elif step == "rewrite":
                    key = rng.choice(list(ENTRIES))
                    self.rewrite(key, True)
                    changed.add(key)
                elif step == "touch":
                    key = rng.choice(list(ENTRIES))
                    self.rewrite(key, False)
                    touched.add(key)
                    touches += 1
                elif step == "decide":
                    # What the bar offers, once the watch has looked (the
                    # program idle), if it is there.
                    program.wait_idle()
                    if bar_shown(program, title_of(current)):
                        frame = program.control("frame", title_of(current))
                        name = rng.choice([KEEP_OWN, TAKE_DISK])
                        program.click_control(program.control("push button", name, within=frame))
                        typed_into.add(current)
                if calm and step != "pause":
                    program.wait_idle()
                    if alarm_shown(program, title_of(current)):
                        alarms += 1
                # The next step comes at a random moment.
                time.sleep(rng.uniform(0.0, 0.8))
            # The end, sometimes with another program's write landing in
            # the middle of the shutdown's saves.
            shutdown_rewrite = rng.random() < 0.4
            program.close_window(main)
            if shutdown_rewrite:
                time.sleep(rng.uniform(0.0, 0.3))
                key = rng.choice(list(ENTRIES))
                if calm:
                    self.rewrite(key, False)
                    touched.add(key)
                    touches += 1
                else:
                    self.rewrite(key, True)
                    changed.add(key)
            # Qt without a window manager drops a close request now and
            # then: request_close sends it again when nothing happens.
            if program.proc.poll() is None and program.mapped(main):
                program.request_close(main)
            boxes = answer_boxes_until_the_end(program)
        finally:
            program.kill()

        on_disk = texts_on_disk(self.journal, self.state)
        replaced = "\n".join(data.decode(encoding, errors="replace")
                             for data in self.replaced for encoding in ("cp932", "utf-8"))
        # Every text, typed or written by the other program, is on disk, or
        # the other program's own later write took its place (which the
        # exchanging rename tells exactly). A text of the other program's
        # that Quillory wrote over is missing from both.
        lost = [t for t in typed + self.outside if t not in on_disk and t not in replaced]
        overwritten_outside = [t for t in typed if t not in on_disk and t in replaced]
        copies = side_copies(self.journal)
        false_alarms = alarms
        for key in ENTRIES:
            stem = ENTRIES[key][:-4]
            mine = [c for c in copies if c.startswith(stem + " (")]
            if key not in changed and mine:
                false_alarms += len(mine)
            if key not in changed and key not in typed_into:
                with open(self.path(key), "rb") as f:
                    if f.read() != self.original[key]:
                        false_alarms += 1
        return {
            "typed": len(typed),
            "outside": len(self.outside),
            "calm": calm,
            "touched": touches,
            "lost": len(lost),
            "lost_tokens": lost,
            # saved by Quillory, then written over by the other program itself
            "replaced_by_other": len(overwritten_outside),
            "copies": len(copies),
            "false_alarms": false_alarms,
            "boxes": boxes,
        }
