"""Kill trials: type into two entry windows of the real program, kill it with
SIGKILL at a random moment (while typing, while a recovery copy is being
written, during the shutdown's saves), start it again and restore what it
offers. Every character typed more than the copy's pause before the kill
must come back, and no file of the journal folder may be damaged.

Used by tests/e2e/test_recovery.py (a few trials) and by
bench/recovery_trial.py (many, with figures)."""

import glob
import os
import random
import shutil
import signal
import subprocess
import tempfile
import time

from Xlib import X, protocol

# A copy is written at most this long after typing pauses, and at least
# this often while it goes on: what the person may lose, in seconds.
PAUSE = 2.0
# Slack for a loaded machine: keys reach the program and the write ends.
SLACK = 1.5

GEOMETRY = b"[Window]\r\nLeft=0\r\nTop=0\r\nWidth=900\r\nHeight=600\r\n"
SETTINGS = b"[Application]\r\nLastday=2000/11/19\r\n" + GEOMETRY
INDEX = "2000年\r\n\t11月\r\n\t\t19日\r\n\t\t20日\r\n".encode("cp932")
TREE_X = 60
FIRST_ROW_Y = 109
ROW_HEIGHT = 20
RESTORE_TITLE = "^保存されていない日記の復旧$"
ENTRIES = {"19": "2000年11月19日.TXT", "20": "2000年11月20日.TXT"}


def faketime_library():
    found = glob.glob("/usr/lib/*/faketime/libfaketime.so.1") + glob.glob("/usr/lib/faketime/libfaketime.so.1")
    if not found:
        raise RuntimeError("libfaketime is missing: run ./test, which installs it")
    return found[0]


class Program:
    """The program itself (not a wrapper), with today set by libfaketime."""

    def __init__(self, binary, journal, state, display):
        env = dict(os.environ)
        env.update({
            "DISPLAY": display,
            "QT_QPA_PLATFORM": "xcb",
            "LC_ALL": "C.UTF-8",
            "LD_PRELOAD": faketime_library(),
            "FAKETIME": "@2000-11-20 10:00:00",
            "DONT_FAKE_MONOTONIC": "1",
            "XDG_STATE_HOME": state,
        })
        env.pop("WAYLAND_DISPLAY", None)
        self.display = display
        self.proc = subprocess.Popen([binary], cwd=journal, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def xdotool(self, *args):
        out = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display),
                             capture_output=True, text=True)
        return out.stdout.strip()

    def find(self, name, timeout=20.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("the program ended early")
            ids = self.xdotool("search", "--onlyvisible", "--name", name).split()
            if ids:
                return int(ids[0])
            time.sleep(0.05)
        return None

    def title(self, wid):
        return self.xdotool("getwindowname", str(wid))

    def wait_title(self, wid, ending, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.title(wid).endswith(ending):
                return True
            time.sleep(0.05)
        return False

    def click(self, wid, x, y):
        self.xdotool("mousemove", "--window", str(wid), str(x), str(y))
        self.xdotool("click", "1")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()


def close_request(xdisplay, wid):
    window = xdisplay.create_resource_object("window", wid)
    event = protocol.event.ClientMessage(
        window=window, client_type=xdisplay.intern_atom("WM_PROTOCOLS"),
        data=(32, [xdisplay.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    xdisplay.flush()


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


class Trial:
    """One kill trial. Returns a dict of figures."""

    def __init__(self, binary, xserver, rng):
        self.binary = binary
        self.x = xserver
        self.rng = rng
        self.folder = tempfile.mkdtemp(prefix="quillory-trial-")
        self.journal = os.path.join(self.folder, "journal")
        self.state = os.path.join(self.folder, "state")
        os.makedirs(self.journal)
        with open(os.path.join(self.journal, "Quillory.ini"), "wb") as f:
            f.write(SETTINGS)
        with open(os.path.join(self.journal, "Quillory.qix"), "wb") as f:
            f.write(INDEX)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run(self):
        rng = self.rng
        program = Program(self.binary, self.journal, self.state, self.x.name)
        try:
            main = program.find("^Quillory( |$)")
            if main is None or not program.wait_title(main, "[2000年11月20日]"):
                raise RuntimeError("today's entry did not open")
            program.xdotool("windowfocus", "--sync", str(main))
            # The second window: 19日 in the tree.
            program.click(main, TREE_X, FIRST_ROW_Y + 2 * ROW_HEIGHT)
            if not program.wait_title(main, "[2000年11月19日]"):
                raise RuntimeError("the second entry did not open")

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
                    row = 3 if current == "20" else 2
                    program.click(main, TREE_X, FIRST_ROW_Y + row * ROW_HEIGHT)
                    if not program.wait_title(main, f"[2000年11月{current}日]", timeout=5):
                        raise RuntimeError("switching windows failed")
                chunk = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz ") for _ in range(rng.randint(3, 12)))
                program.xdotool("type", "--delay", "15", chunk)
                typed[current].append((time.time(), chunk))
            if mode == "shutdown":
                # The kill lands somewhere in the shutdown's saves.
                close_request(self.x.display, main)
                time.sleep(rng.uniform(0.0, 0.3))
            kill_time = time.time()
            program.kill()
        except Exception:
            program.kill()
            raise

        # Start again: restore everything offered, then end normally.
        second = Program(self.binary, self.journal, self.state, self.x.name)
        offered = False
        try:
            main = second.find("^Quillory( |$)")
            dialog = second.find(RESTORE_TITLE, timeout=4)
            if dialog is not None:
                offered = True
                for _ in range(4):
                    if not second.xdotool("search", "--onlyvisible", "--name", RESTORE_TITLE):
                        break
                    second.xdotool("windowfocus", "--sync", str(dialog))
                    second.xdotool("key", "alt+r")
                    time.sleep(0.4)
                if second.xdotool("search", "--onlyvisible", "--name", RESTORE_TITLE):
                    second.xdotool("key", "Escape")
            for _ in range(3):
                close_request(self.x.display, main)
                try:
                    second.proc.wait(timeout=10)
                    break
                except subprocess.TimeoutExpired:
                    continue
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
