"""A real Japanese input method for end-to-end tests: ibus with mozc.

Each InputMethod has a D-Bus session bus and an ibus-daemon of its own, with
a home folder of its own, so mozc starts fresh (its on/off state lives in its
server, one per home) and nothing is left from an earlier case.

mozc's server refuses to run as root: it exits at once and every key then
comes back unhandled, without a word. ibus serves only clients of its own
user. So when the tests run as root, the bus, the input method and the
program all run as an ordinary user made for the purpose.
"""

import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

USER = "quillory-ime"
ENGINE = "mozc-jp"
MOZC_SERVER = "/usr/lib/mozc/mozc_server"
ZENKAKU_HANKAKU = 0xFF2A  # the key that turns mozc on and off


class Unavailable(Exception):
    """The input method cannot run here; the message says why."""


def missing_tools():
    return [t for t in ("ibus-daemon", "ibus", "dbus-daemon", "/usr/lib/ibus-mozc/ibus-engine-mozc",
                        MOZC_SERVER)
            if not shutil.which(t)]


def typing_user():
    """The pwd entry the input method runs as: the current user unless that
    is root, then an ordinary user created once for the tests."""
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid())
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        pass
    result = subprocess.run(
        ["useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
         "--shell", "/usr/sbin/nologin", "--comment", "Quillory input method tests", USER],
        capture_output=True, text=True)
    try:
        return pwd.getpwnam(USER)  # made here, or by a run beside this one
    except KeyError:
        raise Unavailable(f"cannot create the user {USER} for the input method: {result.stderr.strip()}")


def private_folder(user, prefix):
    """A new folder in the temp folder that belongs to user."""
    path = tempfile.mkdtemp(prefix=prefix)
    os.chown(path, user.pw_uid, user.pw_gid)
    return path


def readable_copy(program, user):
    """The program where user can run it: the build folder may be closed to
    other users. Returns (path, folder to remove)."""
    folder = tempfile.mkdtemp(prefix="quillory-ime-bin-")
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, os.path.basename(program))
    shutil.copy2(program, copy)
    os.chmod(copy, 0o755)
    return copy, folder


class InputMethod:
    def __init__(self, display, user):
        self.user = user
        self.home = private_folder(user, "quillory-ime-home-")
        os.chmod(self.home, 0o700)
        self.env = {
            "HOME": self.home,
            "USER": user.pw_name,
            "LOGNAME": user.pw_name,
            "DISPLAY": display,
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "LC_ALL": "C.UTF-8",
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local/state"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
            # Where ibus-daemon writes its address and Qt's ibus module
            # reads it; without it both go by the machine id and display.
            "IBUS_ADDRESS_FILE": os.path.join(self.home, "ibus-address"),
        }
        self.procs = []
        self.log = os.path.join(self.home, "ibus.log")
        try:
            # mozc's server makes its own folder in XDG_CONFIG_HOME but not
            # the folders above it: without them it exits at once.
            for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                         "XDG_RUNTIME_DIR"):
                os.makedirs(self.env[name], mode=0o700)
                os.chown(self.env[name], user.pw_uid, user.pw_gid)
            self.start_bus()
            self.start_ibus()
            self.start_mozc_server()
        except Exception:
            self.stop()
            raise

    # --- processes as the user ---------------------------------------------
    def as_user(self):
        if os.geteuid() != 0:
            return {}
        return {"user": self.user.pw_uid, "group": self.user.pw_gid, "extra_groups": []}

    def run_as_user(self, args, check=False, timeout=20):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=timeout,
                              check=check, **self.as_user())

    def popen_as_user(self, args, **kwargs):
        proc = subprocess.Popen(args, env=self.env, **self.as_user(), **kwargs)
        self.procs.append(proc)
        return proc

    def start_bus(self):
        read_fd, write_fd = os.pipe()
        self.popen_as_user(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                            f"--print-address={write_fd}"],
                           pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            address = pipe.readline().strip()
        if not address:
            raise Unavailable("the D-Bus session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_ibus(self):
        # No panel: when ibus's panel comes up it turns on the first engine
        # of its own list, which ends mozc's on/off state at a random moment.
        # mozc draws its candidate window itself.
        with open(self.log, "wb") as log:
            daemon = self.popen_as_user(["ibus-daemon", "--xim", "--replace", "--panel=disable"],
                                        stdout=log, stderr=subprocess.STDOUT)
        self.wait_until(self.ibus_address_written, daemon, "ibus-daemon wrote no address")
        self.wait_until(self.set_engine, daemon, f"ibus did not take the engine {ENGINE}")

    def start_mozc_server(self):
        """mozc's engine would start the server with the first key it gets,
        and a key that comes while the server starts can be lost: the first
        key turns the input method on."""
        server = self.popen_as_user([MOZC_SERVER], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ipc = os.path.join(self.env["XDG_CONFIG_HOME"], "mozc", ".session.ipc")
        deadline = time.time() + 30
        while not (os.path.exists(ipc) and os.path.getsize(ipc) > 0):
            if server.poll() is not None:
                raise Unavailable("mozc's server ended at once")
            if time.time() > deadline:
                raise Unavailable("mozc's server did not open its session")
            time.sleep(0.1)

    def ibus_address_written(self):
        try:
            with open(self.env["IBUS_ADDRESS_FILE"], "rb") as f:
                return b"IBUS_ADDRESS=" in f.read()
        except FileNotFoundError:
            return False

    def wait_until(self, predicate, daemon, failure, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if daemon.poll() is not None:
                raise Unavailable(f"ibus-daemon ended: {self.log_text()}")
            if predicate():
                return
            time.sleep(0.2)
        raise Unavailable(f"{failure}: {self.log_text()}")

    def set_engine(self):
        # "ibus engine NAME" may report failure although the engine was set;
        # ask which engine is on instead.
        self.run_as_user(["ibus", "engine", ENGINE])
        return self.run_as_user(["ibus", "engine"]).stdout.strip() == ENGINE

    def focused_context(self):
        """The ibus input context that has the focus, as ibus names it. A
        program's own appears once its editor has the focus and its ibus
        module has connected; keys pressed before then pass the input
        method by."""
        with open(self.env["IBUS_ADDRESS_FILE"]) as f:
            address = next(line.split("=", 1)[1].strip() for line in f if line.startswith("IBUS_ADDRESS="))
        return self.run_as_user(["gdbus", "call", "--address", address, "--dest", "org.freedesktop.IBus",
                                 "--object-path", "/org/freedesktop/IBus",
                                 "--method", "org.freedesktop.DBus.Properties.Get",
                                 "org.freedesktop.IBus", "CurrentInputContext"]).stdout.strip()

    def log_text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return "(no log)"

    # --- the end -------------------------------------------------------------
    def own_processes(self):
        """Every process started for this input method, however deep: they all
        carry its home folder in their environment (mozc's server and the
        ibus helpers leave the process group of the daemon)."""
        mark = f"HOME={self.home}".encode() + b"\0"
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    environ = f.read()
            except OSError:
                continue
            if (b"\0" + environ).find(b"\0" + mark) >= 0:
                found.append(int(entry))
        return found

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
        for proc in self.procs:
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        for pid in self.own_processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.home, ignore_errors=True)
