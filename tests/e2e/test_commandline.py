"""The command line and the journal folder, with the built program: help
and the version need no display; a mistake or a folder that cannot be
entered ends the program with status 2 before it has made or written
anything; a folder on the command line is where the journal is written;
the desktop entry's command opens ~/Quillory (made on the first start) or
the folder chosen in ~/.config/quillory/quillory.conf."""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

from quillory_session import Session, Xserver

PROGRAM = None
SHOTS = None
DESKTOP_ENTRY = None


def desktop_entry():
    """The keys of the [Desktop Entry] group."""
    keys = {}
    with open(DESKTOP_ENTRY, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                keys.setdefault(key, value)
    return keys


def everything(root):
    """Every file and folder below root, relative to it."""
    found = []
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


class Machine:
    """A scratch home, configuration, cache and start folder."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="quillory-cli-")
        for name in ("home", "config", "start"):
            os.mkdir(self.path(name))

    def path(self, relative):
        return os.path.join(self.root, relative)

    def env(self):
        return {"HOME": self.path("home"), "XDG_CONFIG_HOME": self.path("config"),
                # Font caches and the like go elsewhere, so that the home
                # shows only what the program made there.
                "XDG_CACHE_HOME": os.path.join(self.root, "..", os.path.basename(self.root) + "-cache")}

    def configure(self, text):
        os.makedirs(self.path("config/quillory"), exist_ok=True)
        with open(self.path("config/quillory/quillory.conf"), "w", encoding="utf-8") as f:
            f.write(text)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)
        shutil.rmtree(self.env()["XDG_CACHE_HOME"], ignore_errors=True)


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.machine = Machine()
        self.addCleanup(self.machine.remove)

    def run_without_display(self, *args, locale="C.UTF-8"):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LANG", "LANGUAGE")}
        env.update(self.machine.env())
        env["LC_ALL"] = locale
        return subprocess.run([PROGRAM, *args], cwd=self.machine.path("start"), env=env,
                              capture_output=True, text=True, timeout=60)

    def test_help_and_version_need_no_display(self):
        english = self.run_without_display("--help")
        self.assertEqual(english.returncode, 0, english.stderr)
        self.assertTrue(english.stdout.startswith("Usage: quillory [options] [DIR]\n"), english.stdout)
        self.assertIn("--default-folder", english.stdout)
        self.assertIn(self.machine.path("config/quillory/quillory.conf"), english.stdout)

        japanese = self.run_without_display("-h", locale="ja_JP.UTF-8")
        self.assertEqual(japanese.returncode, 0, japanese.stderr)
        self.assertTrue(japanese.stdout.startswith("使い方: quillory [オプション] [DIR]\n"), japanese.stdout)
        self.assertIn("いつもの日記フォルダで書きます。", japanese.stdout)

        version = self.run_without_display("--version")
        self.assertEqual((version.returncode, version.stderr), (0, ""))
        self.assertRegex(version.stdout, r"^Quillory \d+\.\d+\n$")

    def test_refusals_leave_nothing_behind(self):
        with open(self.machine.path("home/memo.txt"), "w") as f:
            f.write("x")
        before = everything(self.machine.root)
        cases = [
            (["--bogus"], "C.UTF-8", "quillory: Unknown option 'bogus'."),
            (["a", "b"], "C.UTF-8", "quillory: Only one folder can be given: a b"),
            (["日記"], "C.UTF-8", "quillory: The folder 日記 does not exist."),
            (["../home/memo.txt"], "C.UTF-8", "quillory: ../home/memo.txt is not a folder."),
            (["日記"], "ja_JP.UTF-8", "quillory: フォルダ 日記 がありません。"),
            (["--bogus"], "ja_JP.UTF-8", "quillory: 'bogus' は未知のオプションです。"),
        ]
        for args, locale, message in cases:
            with self.subTest(args=args, locale=locale):
                # No display at all: a refusal never gets as far as asking
                # for one.
                result = self.run_without_display(*args, locale=locale)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertTrue(result.stderr.startswith(message + "\n"), result.stderr)
                self.assertEqual(everything(self.machine.root), before)


class Windows(unittest.TestCase):
    def setUp(self):
        self.x = Xserver()
        self.machine = Machine()
        self.addCleanup(self.x.close)
        self.addCleanup(self.machine.remove)

    def start(self, args):
        session = Session(PROGRAM, self.machine.path("start"), "2000-11-20", self.x, args=args,
                          env=self.machine.env())
        self.addCleanup(session.kill)
        return session

    def run_until_closed(self, args):
        session = self.start(args)
        main = session.find("^Quillory( |$)")
        self.assertEqual(session.close(main), 0, session.output())
        return main

    def assertJournalIn(self, relative):
        folder = self.machine.path(relative)
        self.assertEqual(sorted(os.listdir(folder)), ["Quillory.ini", "Quillory.qix"])
        self.assertEqual(os.listdir(self.machine.path("start")), [])

    def test_folder_on_the_command_line(self):
        os.mkdir(self.machine.path("journal"))
        self.run_until_closed(["../journal"])
        self.assertJournalIn("journal")

    def test_desktop_entry_first_start(self):
        entry = desktop_entry()
        command = shlex.split(entry["Exec"])
        self.assertEqual(os.path.basename(command[0]), "quillory")
        session = self.start(command[1:])
        main = session.find("^Quillory( |$)")
        self.assertTrue(os.path.isdir(self.machine.path("home/Quillory")))
        # The window is the one the desktop entry describes.
        wm_class = subprocess.run(["xprop", "-display", self.x.name, "-id", str(main), "WM_CLASS"],
                                  capture_output=True, text=True, check=True).stdout
        self.assertRegex(wm_class, r', "%s"$' % entry["StartupWMClass"])
        self.assertEqual(session.close(main), 0)
        self.assertJournalIn("home/Quillory")
        # A second start opens the same folder.
        self.run_until_closed(command[1:])
        self.assertJournalIn("home/Quillory")

    def test_desktop_entry_chosen_folder(self):
        os.makedirs(self.machine.path("home/書き物/日記"))
        self.machine.configure("[Journal]\nFolder=~/書き物/日記\n")
        self.run_until_closed(["--default-folder"])
        self.assertJournalIn("home/書き物/日記")
        self.assertFalse(os.path.exists(self.machine.path("home/Quillory")))

    def test_desktop_entry_chosen_folder_missing(self):
        self.machine.configure("[Journal]\nFolder=~/日記\n")
        before = everything(self.machine.root)
        session = self.start(["--default-folder"])
        # No terminal to read: the error box says it.
        box = session.find(r"^Quillory Version 1\.11$")
        session.wait_idle()
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            session.screenshot(os.path.join(SHOTS, "ja-folder-missing.png"))
        session.focus(box)
        session.key("Return")
        self.assertEqual(session.wait(), 2)
        self.assertIn("quillory: The folder %s does not exist (chosen as Folder in %s)."
                      % (self.machine.path("home/日記"), self.machine.path("config/quillory/quillory.conf")),
                      session.output())
        self.assertEqual(everything(self.machine.root), before)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    SHOTS = os.path.abspath(sys.argv.pop(1))
    DESKTOP_ENTRY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
