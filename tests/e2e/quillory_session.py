"""Drive the built Quillory program on a private X display, as a person would.

Each Session starts the program in a journal folder on a private X server,
its day set with libfaketime, with its accessibility on over a private
D-Bus. The tests press real keys and click with the real pointer (xdotool);
where a control is and what it shows they ask the program (AT-SPI), and
they wait for what they expect (a window, a file, a row, the program idle)
rather than for a fixed time.
"""

import glob
import os
import shutil
import subprocess
import sysconfig
import tempfile
import time

from Xlib import X, display, error, protocol

from private_bus import PrivateBus, end_with_parent, import_quietly

# Sanitized builds run several times slower; CTest says by how much.
SLOWDOWN = float(os.environ.get("QUILLORY_TIMEOUT_SCALE", "1"))
WAIT = 20 * SLOWDOWN


def need(tool):
    path = shutil.which(tool)
    if not path:
        raise RuntimeError(f"{tool} is missing: run ./test, which installs it")
    return path


def libfaketime():
    """The library the faketime command preloads. The program is started
    with it directly, so that the process the tests hold is the program."""
    arch = sysconfig.get_config_var("MULTIARCH") or ""
    for path in [f"/usr/lib/{arch}/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"]:
        if os.path.isfile(path):
            return path
    found = sorted(glob.glob("/usr/lib*/*/faketime/libfaketime.so.1") + glob.glob("/usr/lib*/faketime/libfaketime.so.1"))
    if found:
        return found[0]
    raise RuntimeError("libfaketime.so.1 is missing: run ./test, which installs faketime")


# What an entry window's title carries while its text is unsaved.
UNSAVED_MARK = "（未保存）"


def wait_until(predicate, what, timeout=WAIT):
    """Polls until predicate() gives something other than None or False;
    returns that. (Not a truth test: an accessible object without children
    counts as false.)"""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value is not None and value is not False:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


class Xserver:
    def __init__(self):
        need("Xvfb")
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), preexec_fn=end_with_parent, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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

    def bind_characters(self, text):
        """Gives every character of text beyond ASCII a key of its own."""
        self.give_keys([keysym(c) for c in text if ord(c) >= 0x80])

    def give_keys(self, keysyms):
        """Gives each keysym a key of its own on this server, unless it has
        one. For a keysym without a key xdotool lends a spare key for the
        moment of the press and takes it back; a program that reads the key
        map a moment late (a loaded machine) sees a key without a name and
        loses it. Keysyms for which no spare key is left keep that way."""
        d = self.display
        first = d.display.info.min_keycode
        mapping = d.get_keyboard_mapping(first, d.display.info.max_keycode - first + 1)
        spare = [first + i for i, keysyms_of_key in enumerate(mapping) if not any(keysyms_of_key)]
        width = len(mapping[0])
        changed = False
        for keysym in dict.fromkeys(keysyms):
            if d.keysym_to_keycode(keysym) or not spare:
                continue
            d.change_keyboard_mapping(spare.pop(0), [(keysym,) * width])
            changed = True
        if changed:
            d.sync()

    def close(self):
        self.display.close()
        self.proc.terminate()
        self.proc.wait(timeout=10)


def keysym(char):
    """The keysym xdotool types a character with: Latin-1 as itself, the
    rest as Unicode keysyms."""
    code = ord(char)
    return code if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF else 0x01000000 + code


class Session:
    def __init__(self, program, folder, day, xserver, env=None, user=None, args=()):
        """The program started in folder (its working directory) with args
        on its command line. env: variables to add for the program. Its state, cache and
        configuration folders are a temporary folder of the session's own
        unless env names them: never the person's real ones.
        user: a pwd entry to run the program as (the tests run as root). A
        program of another user cannot join the private accessibility bus,
        so such a session has no controls to ask for."""
        self.program = program
        self.folder = folder
        self.x = xserver
        self.user = user
        self.bus = PrivateBus.get()
        self.user_dirs = tempfile.TemporaryDirectory(prefix="quillory-user-")
        if user is not None:
            os.chown(self.user_dirs.name, user.pw_uid, user.pw_gid)
        extra = {name: os.path.join(self.user_dirs.name, name)
                 for name in ("XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME")}
        extra.update(env or {})
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS"):
            env.pop(name, None)
        env.update(self.bus.program_environment())
        env.update({
            "DISPLAY": xserver.name,
            "QT_QPA_PLATFORM": "xcb",
            "LC_ALL": "C.UTF-8",
            "LD_PRELOAD": " ".join(filter(None, [libfaketime(), env.get("LD_PRELOAD")])),
            "FAKETIME": f"@{day} 10:00:00",
            "DONT_FAKE_MONOTONIC": "1",
            # A sanitized program wants its runtime first among the loaded
            # libraries; libfaketime comes first here, which is harmless.
            "ASAN_OPTIONS": ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"])),
        })
        env.update(extra)
        # Not a pipe: a program that writes much would block on a full one.
        self.log = tempfile.TemporaryFile()
        as_user = {}
        if user is not None:
            as_user = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []}
        self.proc = subprocess.Popen([program, *args], cwd=folder, env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                     preexec_fn=end_with_parent, **as_user)
        self._app = None

    # --- the program's controls, as it describes them ------------------------
    def app(self):
        """The program's accessible application (waits for it to register)."""
        if self._app is None:
            pyatspi = import_quietly("pyatspi")
            Atspi = import_quietly("gi.repository.Atspi")

            def registered():
                self.check_running()
                desktop = pyatspi.Registry.getDesktop(0)
                for i in range(desktop.childCount):
                    child = desktop.getChildAtIndex(i)
                    try:
                        if child is not None and child.get_process_id() == self.proc.pid:
                            return child
                    except Exception:
                        continue  # an application that has just ended
                return None

            self._app = wait_until(registered, "the program to register its accessibility")
            # Every question goes to the program: what libatspi keeps would
            # trail behind, as no main loop here hears the change events.
            self._app.set_cache_mask(Atspi.Cache.NONE)
        return self._app

    def controls(self, role=None, name=None, showing=True, within=None):
        """Accessible objects of the program (or of within) with this role
        and name (None: any), depth first; only those on screen unless
        showing is False."""
        pyatspi = import_quietly("pyatspi")
        GLib = import_quietly("gi.repository.GLib")
        root = within if within is not None else self.app()
        found = []
        # An entry window is named by its title, marked while it holds
        # unsaved text.
        names = (name, name + UNSAVED_MARK) if role == "frame" and name else (name,)

        def walk(node):
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                child_role = child.getRoleName()
                if showing and not child.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                if (role is None or child_role == role) and (name is None or child.name in names):
                    found.append(child)
                # Menus are asked for with keys; their items need no search.
                if child_role not in ("menu bar", "table cell"):
                    walk(child)

        def complete_walk():
            found.clear()
            try:
                walk(root)
                return True
            except GLib.Error:
                return False  # the tree changed under the walk (a window closed): again
        wait_until(complete_walk, "a walk over the program's controls")
        return found

    def control(self, role, name=None, timeout=WAIT, within=None):
        """The one control with this role and name; waits for it to show."""
        def single():
            found = self.controls(role, name, within=within)
            if len(found) > 1:
                raise AssertionError(f"{len(found)} controls {role!r} named {name!r}")
            return found[0] if found else None
        try:
            return wait_until(single, f"a {role} named {name!r}", timeout)
        except AssertionError as e:
            shown = [c.name for c in self.controls(role, within=within)]
            raise AssertionError(f"{e}; those shown: {shown}") from None

    def row(self, label, timeout=WAIT):
        """The tree's row showing this label."""
        return self.control("table cell", label, timeout)

    def rows(self):
        return [cell.name for cell in self.controls("table cell")]

    def wait_row_gone(self, label):
        wait_until(lambda: label not in self.rows(), f"the row {label!r} to go")

    def editor(self, title):
        """The editor of the entry window with this title."""
        return self.control("text", within=self.control("frame", title))

    def entry_text(self, title):
        """What the entry window with this title shows, line breaks as LF."""
        Atspi = import_quietly("gi.repository.Atspi")
        return Atspi.Text.get_text(self.editor(title), 0, -1)

    def wait_typing_goes_to(self, title):
        """Waits until the editor of the entry window with this title has
        the keyboard. A window just opened gets it a moment after the key
        that opened it; keys typed before then go to the tree."""
        pyatspi = import_quietly("pyatspi")
        wait_until(lambda: self.editor(title).getState().contains(pyatspi.STATE_FOCUSED),
                   f"the entry {title!r} to have the keyboard")

    def wait_entry_text(self, title, text):
        wait_until(lambda: self.entry_text(title) == text, f"the entry {title!r} to show {text!r}")

    @staticmethod
    def extents(accessible):
        """Where the control is on the screen: x, y, width, height."""
        Atspi = import_quietly("gi.repository.Atspi")
        box = Atspi.Component.get_extents(accessible, Atspi.CoordType.SCREEN)
        return box.x, box.y, box.width, box.height

    @staticmethod
    def centre(accessible):
        x, y, width, height = Session.extents(accessible)
        return x + width // 2, y + height // 2

    def dialogs(self):
        """Titles of the program's top-level windows other than the main one
        (message boxes, the About window)."""
        pyatspi = import_quietly("pyatspi")
        titles = []
        app = self.app()
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.getRoleName() != "frame" \
                    and child.getState().contains(pyatspi.STATE_SHOWING):
                titles.append(child.name)
        return titles

    # --- windows -----------------------------------------------------------
    def xdotool(self, *args, check=True):
        env = dict(os.environ, DISPLAY=self.x.name)
        out = subprocess.run([need("xdotool"), *args], env=env, capture_output=True, text=True)
        if check and out.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(args)} failed: {out.stderr}")
        return out.stdout.strip()

    def windows(self, name):
        """Ids of the visible top-level windows whose title matches name (a regex)."""
        return [int(w) for w in self.xdotool("search", "--onlyvisible", "--name", name, check=False).split()]

    def find(self, name, timeout=WAIT):
        """Window id of the visible top-level window whose title matches name."""
        def found():
            self.check_running()
            ids = self.windows(name)
            return ids[0] if ids else None
        return wait_until(found, f"a window named {name!r}", timeout)

    def wait_title(self, wid, ending):
        """Waits for the title to end in ending; "[TITLE]", the entry
        window shown in the main window's title, may carry the mark of
        unsaved text."""
        endings = (ending, ending[:-1] + UNSAVED_MARK + "]") if ending.endswith("]") else (ending,)
        wait_until(lambda: self.title(wid).endswith(endings), f"a window title ending in {ending!r}")

    def title(self, wid):
        return self.xdotool("getwindowname", str(wid))

    def focus(self, wid):
        """Gives the window the keyboard and waits until the program has
        made it its active window, so that keys go where they are meant to."""
        pyatspi = import_quietly("pyatspi")
        self.xdotool("windowfocus", "--sync", str(wid))
        if self.user is not None:
            return  # the X server's word has to do
        title = self.title(wid)

        def active():
            app = self.app()
            for i in range(app.childCount):
                child = app.getChildAtIndex(i)
                if child is not None and child.name == title and child.getState().contains(pyatspi.STATE_ACTIVE):
                    return True
            return False
        wait_until(active, f"the window {title!r} to become active")

    def type(self, text):
        self.x.bind_characters(text)
        self.xdotool("type", "--delay", "40", text)

    def key(self, *keys):
        self.xdotool("key", "--delay", "40", *keys)

    def hold(self, modifier, *keys):
        """Keys pressed and released while a modifier is held, as fingers
        do it (xdotool's "shift+F3" lets go of Shift first)."""
        self.xdotool("keydown", modifier)
        self.xdotool("key", "--delay", "40", *keys)
        self.xdotool("keyup", modifier)

    def point(self, x, y):
        """Moves the pointer to a place on the screen and waits until it is
        there. (xdotool's own --sync waits for a move that does not come
        when the pointer is there already.)"""
        self.xdotool("mousemove", str(x), str(y))

        def there():
            pointer = self.x.display.screen().root.query_pointer()
            return (pointer.root_x, pointer.root_y) == (x, y)
        wait_until(there, f"the pointer at {x}, {y}")

    def click(self, x, y, button=1):
        self.point(x, y)
        self.xdotool("click", str(button))

    def click_control(self, accessible, button=1):
        self.click(*self.centre(accessible), button=button)

    def popups(self):
        """Mapped override-redirect windows: tool tips, menus, drop-downs."""
        d = self.x.display
        found = []
        for w in d.screen().root.query_tree().children:
            try:
                attrs = w.get_attributes()
            except error.XError:
                continue
            if attrs.map_state == X.IsViewable and attrs.override_redirect:
                found.append(w.id)
        return found

    def wait_popup(self, before):
        """Waits for a pop-up that was not among before; its window id."""
        def new():
            fresh = [w for w in self.popups() if w not in before]
            return fresh[0] if fresh else None
        return wait_until(new, "a pop-up window")

    def keyboard_held(self):
        """Whether a window holds the keyboard (an open menu or drop-down
        does, until it closes): found by trying to take it for a moment."""
        d = self.x.display
        status = d.screen().root.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime)
        if status == X.GrabSuccess:
            d.ungrab_keyboard(X.CurrentTime)
            d.sync()
            return False
        return True

    def wait_menu(self, before):
        """Waits for a menu (or drop-down) that was not among the pop-ups
        before to show and take the keyboard: keys pressed earlier would go
        to the window below. Its window id."""
        menu = self.wait_popup(before)
        wait_until(self.keyboard_held, "the menu to take the keyboard")
        return menu

    def wait_menu_closed(self, menu):
        """Waits for the menu to close and let go of the keyboard: keys
        pressed earlier would be lost with it."""
        wait_until(lambda: not self.mapped(menu) and not self.keyboard_held(), "the menu to close")

    def choose(self, opener, item):
        """Opens a menu with a key (alt+f) and picks an item by its key, as
        fingers do it, each once the program is ready for it."""
        before = self.popups()
        self.key(opener)
        menu = self.wait_menu(before)
        self.key(item)
        self.wait_menu_closed(menu)

    def mapped(self, wid):
        try:
            window = self.x.display.create_resource_object("window", wid)
            return window.get_attributes().map_state == X.IsViewable
        except error.XError:
            return False

    def screenshot(self, path):
        env = dict(os.environ, DISPLAY=self.x.name)
        subprocess.run([need("import"), "-window", "root", path], env=env, check=True)

    def signal(self, number):
        os.kill(self.proc.pid, number)

    # --- how busy the program is ----------------------------------------------
    def cpu_ticks(self):
        """Processor time the program has used, all threads together, in
        clock ticks (10 ms). Coarse on purpose: a blinking cursor costs the
        program a millisecond now and then, which is not work to wait for."""
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime

    def idle(self, quiet=0.3):
        """Whether the program, still running, used no processor time for
        quiet seconds: everything it was given to do is done, it waits for
        input or a timer."""
        try:
            before = self.cpu_ticks()
            time.sleep(quiet)
            return self.proc.poll() is None and self.cpu_ticks() == before
        except FileNotFoundError:
            return False  # it has ended

    def wait_idle(self, quiet=0.3, timeout=WAIT):
        def quiet_now():
            self.check_running()
            return self.idle(quiet)
        wait_until(quiet_now, "the program to be idle", timeout)

    def check_running(self):
        if self.proc.poll() is not None:
            raise RuntimeError("the program ended early:\n" + self.output())

    # --- end ---------------------------------------------------------------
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

    def request_close(self, wid, timeout=WAIT):
        """Closes the window as a close box does and waits until it is gone
        from the screen (or the program has ended). Qt 6.4 without a window
        manager drops the first request now and then (one start in fifty or
        so): when the program sits idle with the window still shown, the
        request is sent again."""
        self.close_window(wid)
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None and self.mapped(wid):
            if time.monotonic() > deadline:
                raise AssertionError("the window did not close:\n" + self.output())
            if self.idle(quiet=0.5) and self.mapped(wid):
                self.close_window(wid)

    def close(self, wid, timeout=WAIT):
        """Closes the main window; the program's exit status."""
        self.request_close(wid, timeout)
        return self.wait(timeout)

    def wait(self, timeout=WAIT):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise RuntimeError("the program did not end:\n" + self.output())

    def output(self):
        if self.proc.poll() is None:
            return "(still running)"
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        self.user_dirs.cleanup()


class JournalFolder:
    def __init__(self, owner=None):
        """owner: a pwd entry; the folder and what write() puts in it become
        that user's (for a program run as another user)."""
        self.owner = owner
        self.path = tempfile.mkdtemp(prefix="quillory-e2e-")
        self.give(self.path)

    def give(self, path):
        if self.owner is not None:
            os.chown(path, self.owner.pw_uid, self.owner.pw_gid)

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
        self.give(full)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def sjis(text):
    return text.encode("cp932")
