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
import random
import shutil
import subprocess
import tempfile
import time

import recovery_trial
from recovery_trial import Program, close_request, files_of

SETTINGS = recovery_trial.SETTINGS
INDEX = recovery_trial.INDEX
TREE_X = recovery_trial.TREE_X
FIRST_ROW_Y = recovery_trial.FIRST_ROW_Y
ROW_HEIGHT = recovery_trial.ROW_HEIGHT
ENTRIES = recovery_trial.ENTRIES  # "19", "20" -> file name
ROWS = {"19": 2, "20": 3}
BOX_TITLE = r"^Quillory Version 1\.11$"
SIDE_MARK = "(ディスク上の版 ".encode("utf-8")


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


class Trial:
    """One program run with random outside rewrites. run() returns a dict of
    figures."""

    def __init__(self, binary, xserver, rng):
        self.binary = binary
        self.x = xserver
        self.rng = rng
        self.folder = tempfile.mkdtemp(prefix="quillory-outside-")
        self.journal = os.path.join(self.folder, "journal")
        self.state = os.path.join(self.folder, "state")
        os.makedirs(self.journal)
        with open(os.path.join(self.journal, "Quillory.ini"), "wb") as f:
            f.write(SETTINGS)
        with open(os.path.join(self.journal, "Quillory.qix"), "wb") as f:
            f.write(INDEX)
        self.original = {}
        for key, name in ENTRIES.items():
            self.original[key] = f"{key}日の日記 original{key}\r\n".encode("cp932")
            with open(os.path.join(self.journal, name), "wb") as f:
                f.write(self.original[key])
        self.serial = 0
        # What the other program's writes replaced: a text Quillory had
        # saved there was not lost by Quillory.
        self.replaced = []
        # Every text the other program wrote.
        self.outside = []

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)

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
        program = Program(self.binary, self.journal, self.state, self.x.name)
        try:
            main = program.find("^Quillory( |$)")
            if main is None or not program.wait_title(main, "[2000年11月20日]"):
                raise RuntimeError("today's entry did not open")
            program.xdotool("windowfocus", "--sync", str(main))
            program.click(main, TREE_X, FIRST_ROW_Y + ROWS["19"] * ROW_HEIGHT)
            if not program.wait_title(main, "[2000年11月19日]"):
                raise RuntimeError("the second entry did not open")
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
                    program.click(main, TREE_X, FIRST_ROW_Y + ROWS[current] * ROW_HEIGHT)
                    if not program.wait_title(main, f"[2000年11月{current}日]", timeout=5):
                        raise RuntimeError("switching windows failed")
                elif step in ("type", "type while rewritten"):
                    token = self.token("typed")
                    typing = subprocess.Popen(["xdotool", "type", "--delay", "15", f" {token} "],
                                              env=dict(os.environ, DISPLAY=self.x.name))
                    if step == "type while rewritten":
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
                    # What the bar offers, if it is there; without it the
                    # keys type a letter, which loses nothing.
                    time.sleep(0.6)
                    program.xdotool("key", rng.choice(["alt+k", "alt+r"]))
                    typed_into.add(current)
                time.sleep(rng.uniform(0.0, 0.8))
            # The end, sometimes with another program's write landing in
            # the middle of the shutdown's saves.
            shutdown_rewrite = rng.random() < 0.4
            close_request(self.x.display, main)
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
            boxes = 0
            deadline = time.time() + 30
            while program.proc.poll() is None and time.time() < deadline:
                box = program.xdotool("search", "--onlyvisible", "--name", BOX_TITLE).split()
                if box:
                    # The shutdown names the copies it kept: read, then OK.
                    boxes += 1
                    program.xdotool("windowfocus", "--sync", box[0])
                    program.xdotool("key", "Return")
                time.sleep(0.2)
            if program.proc.poll() is None:
                raise RuntimeError("the program did not end")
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
        false_alarms = 0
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
