"""Kill trials: type into two entry windows of the real program, kill it with
SIGKILL at a random moment (while typing, while a recovery copy is being
written, during the shutdown's saves), start it again and restore what it
offers. Every character typed more than the copy's pause before the kill
must come back, and no file of the journal folder may be damaged.

Used by tests/e2e/test_recovery.py (a few trials) and by
bench/recovery_trial.py (many, with figures)."""

import os
import time

from quillory_session import SLOWDOWN, Session, wait_until
from trials import TrialFolder

# A copy is written at most this long after typing pauses, and at least
# this often while it goes on: what the person may lose, in seconds.
PAUSE = 2.0
# Slack for a loaded machine: keys reach the program and the write ends.
SLACK = 1.5

GEOMETRY = b"[Window]\r\nLeft=0\r\nTop=0\r\nWidth=900\r\nHeight=600\r\n"
SETTINGS = b"[Application]\r\nLastday=2000/11/19\r\n" + GEOMETRY
INDEX = "2000年\r\n\t11月\r\n\t\t19日\r\n\t\t20日\r\n".encode("cp932")
RESTORE_TITLE = "^保存されていない日記の復旧$"
ENTRIES = {"19": "2000年11月19日.TXT", "20": "2000年11月20日.TXT"}


class Program(Session):
    """The program itself (not a wrapper), with today set by libfaketime and
    its recovery copies in state."""

    def __init__(self, binary, journal, state, xserver, env=None):
        super().__init__(binary, journal, "2000-11-20", xserver, env={"XDG_STATE_HOME": state, **(env or {})})

    def open_day(self, main, day):
        """Clicks the day in the tree and waits for its window to come forward."""
        self.click_control(self.row(f"{day}日"))
        self.wait_title(main, f"[2000年11月{day}日]")

    def offered(self):
        """The restore dialog's window id, if the start offers one."""
        try:
            return self.find(RESTORE_TITLE, timeout=4 * SLOWDOWN)
        except AssertionError:
            return None


def files_of(folder):
    out = {}
    for root, _, names in os.walk(folder):
        for name in names:
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                out[os.path.relpath(full, folder)] = f.read()
    return out


def index_is_whole(data):
    """Every line of the index is one the program could have written."""
    if not data.endswith(b"\r\n"):
        return data == b""
    for line in data[:-2].split(b"\r\n"):
        label = line.lstrip(b"\t")
        if b"\r" in label or b"\n" in label or b"\0" in label:
            return False
    return True


class Trial(TrialFolder):
    """One kill trial. Returns a dict of figures."""

    def __init__(self, binary, xserver, rng):
        super().__init__("quillory-trial-", {"Quillory.ini": SETTINGS, "Quillory.qix": INDEX})
        self.binary = binary
        self.x = xserver
        self.rng = rng

    def run(self):
        rng = self.rng
        program = Program(self.binary, self.journal, self.state, self.x)
        try:
            main = program.find("^Quillory( |$)")
            program.wait_title(main, "[2000年11月20日]")
            program.focus(main)
            # The second window.
            program.open_day(main, "19")

            typed = {"19": [], "20": []}  # (time the chunk was on screen, text)
            current = "19"
            start = time.time()
            kill_after = rng.uniform(0.5, 9.0)
            mode = rng.choice(["typing", "typing", "paused", "shutdown"])
            while time.time() - start < kill_after:
                if mode == "paused" and time.time() - start > kill_after * 0.6:
                    time.sleep(0.05)
                    continue
                if rng.random() < 0.15:
                    current = "20" if current == "19" else "19"
                    program.open_day(main, current)
                    program.wait_typing_goes_to(f"2000年11月{current}日")
                chunk = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz ") for _ in range(rng.randint(3, 12)))
                program.xdotool("type", "--delay", "15", chunk)
                typed[current].append((time.time(), chunk))
            if mode == "shutdown":
                # The kill lands somewhere in the shutdown's saves.
                program.close_window(main)
                time.sleep(rng.uniform(0.0, 0.3))
            kill_time = time.time()
        finally:
            program.kill()

        # Start again: restore everything offered, then end normally.
        second = Program(self.binary, self.journal, self.state, self.x)
        offered = False
        try:
            main = second.find("^Quillory( |$)")
            dialog = second.offered()
            if dialog is not None:
                offered = True
                # One row restored a key; a row that cannot be restored
                # leaves its message and the dialog open.
                for _ in range(len(ENTRIES)):
                    if not second.windows(RESTORE_TITLE):
                        break
                    second.focus(dialog)
                    second.key("alt+r")
                    second.wait_idle()
                if second.windows(RESTORE_TITLE):
                    second.key("Escape")
                    wait_until(lambda: not second.windows(RESTORE_TITLE), "the restore dialog to close")
            second.close(main)
        finally:
            second.kill()

        lost = 0
        counted = 0
        damaged = 0
        files = files_of(self.journal)
        for key, name in ENTRIES.items():
            safe = "".join(chunk for at, chunk in typed[key] if at < kill_time - PAUSE - SLACK)
            text = files.get(name, b"").decode("ascii", errors="replace")
            counted += len(safe)
            if not text.startswith(safe):
                common = os.path.commonprefix([text, safe])
                lost += len(safe) - len(common)
            everything = "".join(chunk for _, chunk in typed[key])
            if not everything.startswith(text):
                damaged += 1  # holds something never typed
        if not index_is_whole(files.get("Quillory.qix", b"")):
            damaged += 1
        ini = files.get("Quillory.ini", b"")
        if not ini.startswith(b"[") or not ini.endswith(b"\r\n"):
            damaged += 1
        return {"mode": mode, "kill_after": kill_after, "typed": counted, "lost": lost,
                "damaged": damaged, "offered": offered}
