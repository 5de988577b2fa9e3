"""What the program keeps outside the journal is its owner's alone, end to
end, with two ordinary accounts made for the test: another user reads
nothing of a private journal through the owner's cache, state and runtime
files, and one who makes the owner's runtime folder in the temporary
folder first (and listens there) is named, never answered."""

import hashlib
import os
import pwd
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest

from quillory_session import WAIT, Session, Xserver, wait_until
import recovery_trial

PROGRAM = None
SKIPPED = 77  # what CTest counts as a skipped test
TODAY = "2000年11月20日"
DAY = TODAY + ".TXT"
MAIN = "^Quillory( |$)"
BOX = r"^Quillory Version 1\.11$"
SECRET = "hidden words"
OWNER, OTHER = "quillory-own-a", "quillory-own-b"


def make_user(name):
    subprocess.run(["userdel", name], capture_output=True)
    subprocess.run(["useradd", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
                    "--shell", "/usr/sbin/nologin", name], check=True, capture_output=True)
    return pwd.getpwnam(name)


def as_user(user, *args, **kwargs):
    return subprocess.run(args, user=user.pw_uid, group=user.pw_gid, extra_groups=[], capture_output=True, **kwargs)


def clear(path):
    """Removes whatever stands at path: a folder, a file or a link."""
    if os.path.islink(path) or os.path.isfile(path):
        os.remove(path)
    else:
        shutil.rmtree(path, ignore_errors=True)


def journal_key(journal):
    """UserDirs::journalKey for a folder whose name needs no replacing."""
    path = os.path.realpath(journal)
    return os.path.basename(path)[:40] + "-" + hashlib.sha256(path.encode()).hexdigest()[:16]


def socket_name(state_folder):
    """InstanceLock's short name in the runtime folder."""
    return hashlib.sha256(os.path.normpath(state_folder).encode()).hexdigest()[:16]


class Private(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.owner = make_user(OWNER)
        cls.other = make_user(OTHER)
        # The build folder may be closed to other users.
        cls.bin = tempfile.mkdtemp(prefix="quillory-own-bin-")
        os.chmod(cls.bin, 0o755)
        cls.program = os.path.join(cls.bin, "quillory")
        shutil.copy2(PROGRAM, cls.program)
        os.chmod(cls.program, 0o755)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.bin, ignore_errors=True)
        for user in (cls.owner, cls.other):
            clear(cls.runtime_of(user))
            # Qt's own, without XDG_RUNTIME_DIR.
            clear(f"/tmp/runtime-{user.pw_name}")
            subprocess.run(["userdel", user.pw_name], capture_output=True)

    @staticmethod
    def runtime_of(user):
        return f"/tmp/quillory-{user.pw_uid}"

    def setUp(self):
        self.x = Xserver()
        self.addCleanup(self.x.close)
        clear(self.runtime_of(self.owner))
        # A home as distributions make them, which others may look into.
        self.home = tempfile.mkdtemp(prefix="quillory-own-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        os.chmod(self.home, 0o755)
        os.chown(self.home, self.owner.pw_uid, self.owner.pw_gid)
        os.makedirs(os.path.join(self.home, ".cache"), mode=0o755)
        os.chown(os.path.join(self.home, ".cache"), self.owner.pw_uid, self.owner.pw_gid)
        self.journal = os.path.join(self.home, "journal")
        os.mkdir(self.journal, 0o700)
        for name, data in (("Quillory.ini", recovery_trial.SETTINGS), ("Quillory.qix", recovery_trial.INDEX),
                           ("2000年11月19日.TXT", SECRET.encode())):
            with open(os.path.join(self.journal, name), "wb") as f:
                f.write(data)
        for root, folders, files in os.walk(self.journal):
            for name in [root] + [os.path.join(root, n) for n in folders + files]:
                os.chown(name, self.owner.pw_uid, self.owner.pw_gid)
        self.state = os.path.join(self.home, ".local", "state", "quillory", journal_key(self.journal))
        self.cache = os.path.join(self.home, ".cache", "quillory", journal_key(self.journal))

    def start(self):
        env = {
            "HOME": self.home,
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_RUNTIME_DIR": "",
            "TMPDIR": "/tmp",
        }
        program = Session(self.program, self.journal, "2000-11-20", self.x, env=env, user=self.owner)
        self.addCleanup(program.kill)
        return program

    def text_of(self, program):
        program.log.seek(0)
        return program.log.read().decode(errors="replace")

    def test_another_user_reads_nothing(self):
        program = self.start()
        main = program.find(MAIN)
        program.wait_title(main, f"[{TODAY}]")
        program.focus(main)
        recovery = os.path.join(self.state, "recovery")
        cache_file = os.path.join(self.cache, "search.cache")
        wait_until(lambda: os.path.isfile(cache_file), "the search cache")
        # A recovery copy of unsaved typing.
        program.type(SECRET)
        wait_until(lambda: os.path.isdir(recovery) and any(n.endswith(".qrc") for n in os.listdir(recovery))
                   and os.path.isfile(os.path.join(self.state, "journal.txt")), "a recovery copy")
        program.signal(signal.SIGKILL)  # a crash: everything stays behind
        program.proc.wait()

        kept = [os.path.join(self.home, ".local"), os.path.join(self.home, ".local", "state")]
        for top in (os.path.join(self.home, ".local", "state", "quillory"), os.path.join(self.home, ".cache", "quillory"),
                    self.runtime_of(self.owner)):
            kept.append(top)
            for root, folders, files in os.walk(top):
                kept += [os.path.join(root, n) for n in folders + files]
        found = {os.path.basename(p) for p in kept}
        self.assertIn("search.cache", found)
        self.assertIn("journal.txt", found)
        self.assertIn("instance.lock", found)
        for path in kept:
            st = os.lstat(path)
            with self.subTest(path=path):
                self.assertEqual(st.st_uid, self.owner.pw_uid)
                if stat.S_ISDIR(st.st_mode):
                    self.assertEqual(stat.S_IMODE(st.st_mode), 0o700)
                    self.assertNotEqual(as_user(self.other, "ls", path).returncode, 0)
                elif stat.S_ISREG(st.st_mode):
                    self.assertEqual(stat.S_IMODE(st.st_mode), 0o600)
                    self.assertNotEqual(as_user(self.other, "cat", path).returncode, 0)
                else:
                    self.assertTrue(stat.S_ISSOCK(st.st_mode), oct(st.st_mode))

    def listen_as_other(self, path):
        """The other user listening at path; the process prints what it hears."""
        code = ("import socket, sys\n"
                "s = socket.socket(socket.AF_UNIX)\n"
                "s.bind(sys.argv[1]); s.listen(4)\n"
                "print('listening', flush=True)\n"
                "while True:\n"
                "    c, _ = s.accept(); print('asked', c.recv(100), flush=True); c.sendall(b'done\\n'); c.close()\n")
        listener = subprocess.Popen([sys.executable, "-c", code, path], user=self.other.pw_uid,
                                    group=self.other.pw_gid, extra_groups=[], stdout=subprocess.PIPE, text=True)
        self.addCleanup(listener.wait)
        self.addCleanup(listener.kill)
        self.assertEqual(listener.stdout.readline().strip(), "listening")
        return listener

    def spare_runtime_folders(self):
        prefix = os.path.basename(self.runtime_of(self.owner)) + "-"
        return [os.path.join("/tmp", n) for n in os.listdir("/tmp") if n.startswith(prefix)]

    def test_runtime_folder_taken_first(self):
        """Another user who makes the usual runtime name first can neither
        stop the program nor answer for it."""
        runtime = self.runtime_of(self.owner)
        other_folder = tempfile.mkdtemp(prefix="quillory-own-other-")
        self.addCleanup(shutil.rmtree, other_folder, True)
        os.chown(other_folder, self.other.pw_uid, self.other.pw_gid)
        name = socket_name(self.state)
        self.addCleanup(lambda: [clear(p) for p in self.spare_runtime_folders() + [runtime]])
        for kind in ("a folder", "a link"):
            with self.subTest(kind):
                clear(runtime)
                for spare in self.spare_runtime_folders():
                    clear(spare)
                if kind == "a folder":
                    self.assertEqual(as_user(self.other, "mkdir", "-m", "777", runtime).returncode, 0)
                    where = runtime
                else:
                    self.assertEqual(as_user(self.other, "ln", "-s", other_folder, runtime).returncode, 0)
                    where = other_folder
                # A link where the lock would go, and a listener at the socket's name.
                as_user(self.other, "ln", "-sf", "/nonexistent", os.path.join(where, name + ".lock"))
                sock = os.path.join(where, name + ".sock")
                if os.path.lexists(sock):
                    os.remove(sock)
                listener = self.listen_as_other(sock)

                program = self.start()
                main = program.find(MAIN)
                spares = self.spare_runtime_folders()
                self.assertEqual(len(spares), 1, spares)
                st = os.lstat(spares[0])
                self.assertTrue(stat.S_ISDIR(st.st_mode))
                self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (self.owner.pw_uid, 0o700))
                wait_until(lambda: os.path.exists(os.path.join(spares[0], name + ".sock")), "the program's socket")
                # A second start finds the running one there and only brings it forward.
                second = self.start()
                self.assertEqual(second.wait(), 0, self.text_of(second))
                self.assertEqual(program.close(main), 0, self.text_of(program))

                listener.kill()
                heard = listener.stdout.read()
                listener.stdout.close()
                self.assertNotIn("asked", heard)
                self.assertFalse(os.path.lexists("/nonexistent"))


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("two accounts of the test's own need root: skipped")
        sys.exit(SKIPPED)
    PROGRAM = sys.argv.pop(1)
    sys.argv.pop(1)  # the screenshots' folder: nothing here is looked at
    unittest.main()
