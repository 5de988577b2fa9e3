"""A private D-Bus session bus with the AT-SPI accessibility bus and its
registry, so that the tests can ask the program where its controls are and
what they show, the way a screen reader does.

One per test process: libatspi keeps the first bus it connects to for the
life of the process. Nothing on these buses starts on its own (the session
bus has no service folders, and the registry is started before anyone asks
for it), so every process here is one this module started and ends.
"""

import atexit
import ctypes
import importlib
import os
import shutil
import signal
import subprocess
import tempfile
import time
import warnings

SESSION_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def end_with_parent():
    """For Popen's preexec_fn: the child gets SIGTERM when this process
    ends, even when it is killed (a test that times out), so that no server
    outlives the test that started it."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def import_quietly(name):
    """Imports a module of the GObject bindings, whose importer warns about
    itself under unittest's warning filter."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ImportWarning)
        return importlib.import_module(name)


def helper(name):
    """An AT-SPI helper program, which Debian keeps outside PATH."""
    for folder in ("/usr/libexec", "/usr/lib/at-spi2-core", "/usr/lib/at-spi2"):
        path = os.path.join(folder, name)
        if os.access(path, os.X_OK):
            return path
    raise RuntimeError(f"{name} is missing: run ./test, which installs at-spi2-core")


def read_line(fd):
    """The first line a starting server writes to the pipe it was given."""
    line = b""
    with os.fdopen(fd, "rb") as pipe:
        while not line.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            line += chunk
    return line.decode().strip()


class PrivateBus:
    _instance = None

    @classmethod
    def get(cls):
        if cls._instance is None:
            cls._instance = PrivateBus()
            atexit.register(cls._instance.close)
        return cls._instance

    def __init__(self):
        if not shutil.which("dbus-daemon"):
            raise RuntimeError("dbus-daemon is missing: run ./test, which installs it")
        self.processes = []
        # The AT-SPI bus launcher puts its socket in the runtime folder.
        self.folder = tempfile.mkdtemp(prefix="quillory-bus-")
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        config = os.path.join(self.folder, "session.conf")
        with open(config, "w") as f:
            f.write(SESSION_CONFIG.format(folder=self.folder))
        env = dict(os.environ, XDG_RUNTIME_DIR=self.folder)
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            env.pop(name, None)

        read_fd, write_fd = os.pipe()
        self._spawn(["dbus-daemon", "--config-file", config, "--nofork", "--nopidfile",
                     f"--print-address={write_fd}"], env, pass_fds=(write_fd,))
        os.close(write_fd)
        self.session_address = read_line(read_fd)
        if not self.session_address:
            raise RuntimeError("the private D-Bus session bus did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = self.session_address

        Gio, GLib = import_quietly("gi.repository.Gio"), import_quietly("gi.repository.GLib")
        self._gio, self._glib = Gio, GLib
        session = self._connect(self.session_address)
        self._spawn([helper("at-spi-bus-launcher"), "--launch-immediately", "--a11y=1"], env)
        self._wait_for_name(session, "org.a11y.Bus")
        reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                  GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
        self.a11y_address = reply.unpack()[0]

        env["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        self._spawn([helper("at-spi2-registryd")], env)
        self._wait_for_name(self._connect(self.a11y_address), "org.a11y.atspi.Registry")

        # For libatspi in this process, which reads them when it first
        # connects (pyatspi is imported only after this).
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.session_address
        os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address

    def _spawn(self, command, env, pass_fds=()):
        self.processes.append(subprocess.Popen(command, env=env, pass_fds=pass_fds, preexec_fn=end_with_parent,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def _connect(self, address):
        Gio = self._gio
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)

    def _wait_for_name(self, connection, name, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for process in self.processes:
                if process.poll() is not None:
                    raise RuntimeError(f"{process.args[0]} ended while the buses were starting")
            reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         "NameHasOwner", self._glib.Variant("(s)", (name,)),
                                         self._glib.VariantType("(b)"), self._gio.DBusCallFlags.NONE, 5000, None)
            if reply.unpack()[0]:
                return
            time.sleep(0.02)
        raise RuntimeError(f"{name} did not appear on the private bus")

    def program_environment(self):
        """What a program needs to join these buses with its accessibility
        on. AT_SPI_BUS_ADDRESS is left out: Qt 6.4 connects to a bus given
        that way but never registers with the registry, so it finds the bus
        through the session bus as on a desktop."""
        return {
            "DBUS_SESSION_BUS_ADDRESS": self.session_address,
            "XDG_RUNTIME_DIR": self.folder,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        }

    def close(self):
        # The registry first, then the launcher (which ends its bus), then
        # the session bus.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes = []
        shutil.rmtree(self.folder, ignore_errors=True)
