"""Drive the built Quillory program on a private X display, as a person would.

Each Session starts Xvfb, runs the program in a journal folder with the day
set by faketime, and offers what the tests need: find windows, focus them,
type with real key presses, click, and close a window the way a window
manager's close box does (WM_DELETE_WINDOW).
"""

import os
import shutil
import subprocess
import tempfile
import time

from Xlib import X, display, protocol


def need(tool):
    path = shutil.which(tool)
    if not path:
        raise RuntimeError(f"{tool} is missing: run ./test, which installs it")
    return path


class Xserver:
    def __init__(self):
        need("Xvfb")
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()
        self.display = display.Display(self.name)

    def close(self):
        self.display.close()
        self.proc.terminate()
        self.proc.wait(timeout=10)


class Session:
    """The program started in folder (its working directory) with args on
    its command line; extra_env adds to or overrides its environment."""

    def __init__(self, program, folder, day, xserver, args=(), extra_env=None):
        self.program = program
        self.folder = folder
        self.x = xserver
        env = dict(os.environ)
        env.update({
            "DISPLAY": xserver.name,
            "QT_QPA_PLATFORM": "xcb",
            "DONT_FAKE_MONOTONIC": "1",
            "LC_ALL": "C.UTF-8",
        })
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra_env or {})
        self.proc = subprocess.Popen(
            [need("faketime"), "-f", f"@{day} 10:00:00", program, *args],
            cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    # --- windows -----------------------------------------------------------
    def xdotool(self, *args, check=True):
        env = dict(os.environ, DISPLAY=self.x.name)
        out = subprocess.run([need("xdotool"), *args], env=env, capture_output=True, text=True)
        if check and out.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(args)} failed: {out.stderr}")
        return out.stdout.strip()

    def find(self, name, timeout=20):
        """Window id of the visible top-level window whose title matches name (a regex)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("the program ended early:\n" + self.output())
            ids = self.xdotool("search", "--onlyvisible", "--name", name, check=False).split()
            if ids:
                return int(ids[0])
            time.sleep(0.1)
        raise RuntimeError(f"no window named {name!r} appeared")

    def wait_until(self, predicate, what, timeout=15):
        """Polls until predicate() holds: a loaded machine may be slow."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if predicate():
                return
            time.sleep(0.1)
        raise AssertionError(f"timed out waiting for {what}")

    def wait_title(self, wid, ending):
        self.wait_until(lambda: self.title(wid).endswith(ending), f"a window title ending in {ending!r}")

    def title(self, wid):
        return self.xdotool("getwindowname", str(wid))

    def focus(self, wid):
        self.xdotool("windowfocus", "--sync", str(wid))
        time.sleep(0.3)

    def type(self, text):
        self.xdotool("type", "--delay", "40", text)
        time.sleep(0.3)

    def key(self, *keys):
        self.xdotool("key", "--delay", "40", *keys)
        time.sleep(0.3)

    def hold(self, modifier, *keys):
        """Keys pressed and released while a modifier is held, as fingers
        do it (xdotool's "shift+F3" lets go of Shift first)."""
        self.xdotool("keydown", modifier)
        self.xdotool("key", "--delay", "40", *keys)
        self.xdotool("keyup", modifier)
        time.sleep(0.3)

    def click(self, wid, x, y, button=1):
        self.xdotool("mousemove", "--window", str(wid), str(x), str(y))
        time.sleep(0.2)
        self.xdotool("click", str(button))
        time.sleep(0.4)

    def close_window(self, wid):
        """What a window manager's close box does: send WM_DELETE_WINDOW."""
        d = self.x.display
        window = d.create_resource_object("window", wid)
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        d.flush()

    def popups(self):
        """Mapped override-redirect windows: tool tips, menus, drop-downs."""
        d = self.x.display
        found = []
        for w in d.screen().root.query_tree().children:
            try:
                attrs = w.get_attributes()
            except Exception:
                continue
            if attrs.map_state == X.IsViewable and attrs.override_redirect:
                found.append(w.id)
        return found

    def screenshot(self, path):
        env = dict(os.environ, DISPLAY=self.x.name)
        subprocess.run([need("import"), "-window", "root", path], env=env, check=True)

    def program_pid(self):
        """faketime runs the program as its child; the program's own pid."""
        with open(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children") as f:
            children = f.read().split()
        return int(children[0]) if children else self.proc.pid

    def signal(self, number):
        os.kill(self.program_pid(), number)

    # --- end ---------------------------------------------------------------
    def wait(self, timeout=20):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise RuntimeError("the program did not end:\n" + self.output())

    def output(self):
        if self.proc.poll() is None:
            return "(still running)"
        return self.proc.stdout.read().decode(errors="replace")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()


class JournalFolder:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="quillory-e2e-")

    def file(self, name):
        return os.path.join(self.path, name)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        full = self.file(name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def sjis(text):
    return text.encode("cp932")
