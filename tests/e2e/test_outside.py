"""Beside other programs, end to end: a second start on the same journal
folder, a crashed first run, runs on two folders side by side, and entry
files replaced by rename (as sync tools do) or deleted while their window is
open, with and without unsaved typing."""

import os
import random
import signal
import sys
import tempfile
import shutil
import time
import unittest

from Xlib import X

from quillory_session import Xserver
import outside_trial
import recovery_trial
from recovery_trial import Program, close_request, files_of

PROGRAM = None
DAY = "2000年11月20日.TXT"
MAIN = "^Quillory( |$)"
BOX = r"^Quillory Version 1\.11$"


def snapshot(folder):
    """Names, bytes and modification times of everything in the folder."""
    out = {}
    for root, _, names in os.walk(folder):
        for name in names:
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                out[os.path.relpath(full, folder)] = (f.read(), os.stat(full).st_mtime_ns)
    return out


class Journal:
    def __init__(self, entry=None):
        self.folder = tempfile.mkdtemp(prefix="quillory-outside-e2e-")
        self.path = os.path.join(self.folder, "journal")
        self.state = os.path.join(self.folder, "state")
        os.makedirs(self.path)
        self.write("Quillory.ini", recovery_trial.SETTINGS)
        self.write("Quillory.qix", recovery_trial.INDEX)
        if entry is not None:
            self.write(DAY, entry)

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        with open(self.file(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()

    def side_copies(self):
        return outside_trial.side_copies(self.path)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class Outside(unittest.TestCase):
    def setUp(self):
        self.x = Xserver()
        self.programs = []
        self.journals = []

    def tearDown(self):
        for program in self.programs:
            try:
                os.kill(program.proc.pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
            program.kill()
        for journal in self.journals:
            journal.remove()
        self.x.close()

    # --- helpers -----------------------------------------------------------
    def journal(self, entry=None):
        journal = Journal(entry)
        self.journals.append(journal)
        return journal

    def start(self, journal):
        program = Program(PROGRAM, journal.path, journal.state, self.x.name)
        self.programs.append(program)
        return program

    def find(self, program, name, timeout=20.0):
        """A visible window of this run (not of another run) whose name
        matches."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if program.proc.poll() is not None:
                return None
            ids = program.xdotool("search", "--all", "--onlyvisible", "--pid", str(program.proc.pid),
                                  "--name", name).split()
            if ids:
                return int(ids[0])
            time.sleep(0.05)
        return None

    def started(self, journal):
        """A run with today's entry open and its editor focused."""
        program = self.start(journal)
        main = self.find(program, MAIN)
        self.assertIsNotNone(main, "the main window did not appear")
        self.assertTrue(program.wait_title(main, "[2000年11月20日]"), "today's entry did not open")
        program.xdotool("windowfocus", "--sync", str(main))
        time.sleep(0.3)
        return program, main

    def type(self, program, text):
        program.xdotool("type", "--delay", "20", text)
        time.sleep(0.4)

    def end(self, program, main):
        """Closes the main window; returns the texts of the boxes the
        shutdown showed (they are answered with Return)."""
        close_request(self.x.display, main)
        boxes = 0
        deadline = time.time() + 30
        while program.proc.poll() is None and time.time() < deadline:
            box = self.find(program, BOX, timeout=0.2)
            if box:
                boxes += 1
                program.xdotool("windowfocus", "--sync", str(box))
                program.xdotool("key", "Return")
            time.sleep(0.2)
        self.assertEqual(program.proc.wait(timeout=5), 0)
        return boxes

    def focused_top_level(self):
        d = self.x.display
        window = d.get_input_focus().focus
        root = d.screen().root
        if isinstance(window, int):
            return window
        while True:
            tree = window.query_tree()
            if tree.parent == 0 or tree.parent.id == root.id:
                return window.id
            window = tree.parent

    def stacking(self, wid):
        """The place of a top-level window from the bottom of the stack."""
        children = [w.id for w in self.x.display.screen().root.query_tree().children]
        return children.index(wid)

    def other_window_with_focus(self):
        """A window of some other program, holding the keyboard focus."""
        d = self.x.display
        root = d.screen().root
        window = root.create_window(900, 600, 200, 100, 0, d.screen().root_depth, X.InputOutput,
                                    X.CopyFromParent, background_pixel=d.screen().white_pixel)
        window.set_wm_name("another program")
        window.map()
        d.sync()
        time.sleep(0.3)
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        d.sync()
        time.sleep(0.3)
        return window

    # --- one run per journal folder ------------------------------------------
    def test_second_start_brings_the_first_forward_and_writes_nothing(self):
        journal = self.journal()
        first, main = self.started(journal)
        self.type(first, "first run")
        other = self.other_window_with_focus()
        self.assertEqual(self.focused_top_level(), other.id)
        before = snapshot(journal.path)

        # Without a window manager the X server takes a focus request only
        # when it is newer than the last change of focus: the pointer
        # passing over the window gives the program a newer time, as any
        # event would on a desktop. The focus stays where it was.
        first.xdotool("mousemove", "--window", str(main), "450", "300")
        time.sleep(0.3)
        self.assertEqual(self.focused_top_level(), other.id)
        self.assertGreater(self.stacking(other.id), self.stacking(main))

        second = self.start(journal)
        self.assertEqual(second.proc.wait(timeout=20), 0)
        self.assertEqual(snapshot(journal.path), before, "the second start touched the journal")
        deadline = time.time() + 5
        while time.time() < deadline and self.focused_top_level() != main:
            time.sleep(0.1)
        self.assertEqual(self.focused_top_level(), main, "the first run's window did not take the focus")
        self.assertGreater(self.stacking(main), self.stacking(other.id), "the first run's window was not raised")

        # Another journal folder: a run of its own, side by side.
        elsewhere = self.journal()
        third, third_main = self.started(elsewhere)
        self.assertIsNone(first.proc.poll())
        self.type(third, "elsewhere")
        self.end(third, third_main)
        self.assertEqual(elsewhere.read(DAY), b"elsewhere")

        first.xdotool("windowfocus", "--sync", str(main))
        self.end(first, main)
        self.assertEqual(journal.read(DAY), b"first run")

    def test_first_run_that_does_not_answer(self):
        journal = self.journal()
        first, main = self.started(journal)
        first.proc.send_signal(signal.SIGSTOP)
        before = snapshot(journal.path)
        second = self.start(journal)
        box = self.find(second, BOX)
        self.assertIsNotNone(box, "no message said that the running one does not answer")
        second.xdotool("windowfocus", "--sync", str(box))
        second.xdotool("key", "Return")
        self.assertEqual(second.proc.wait(timeout=10), 0)
        self.assertEqual(snapshot(journal.path), before)
        first.proc.send_signal(signal.SIGCONT)
        self.end(first, main)

    def test_lock_of_a_crashed_run_is_taken_over(self):
        journal = self.journal()
        first, _ = self.started(journal)
        first.kill()  # SIGKILL: the lock stays behind
        second, main = self.started(journal)
        self.type(second, "after the crash")
        self.end(second, main)
        self.assertEqual(journal.read(DAY), b"after the crash")

    # --- entries changed outside -----------------------------------------------
    def test_replaced_by_rename_without_typing(self):
        journal = self.journal("朝\r\n".encode("cp932"))
        program, main = self.started(journal)
        outside_trial.replace_by_rename(journal.file(DAY), "夕方に書き直した\r\n".encode("cp932"))
        time.sleep(1.5)
        # The window shows the new text: typing at its end lands after it.
        program.xdotool("key", "ctrl+End")
        self.type(program, "!")
        self.end(program, main)
        self.assertEqual(journal.read(DAY), "夕方に書き直した\r\n!".encode("cp932"))
        self.assertEqual(journal.side_copies(), [])

    def test_replaced_by_rename_with_unsaved_typing(self):
        for decision in ("keep", "take", "undecided"):
            with self.subTest(decision=decision):
                journal = self.journal("朝\r\n".encode("cp932"))
                program, main = self.started(journal)
                self.type(program, "mine ")
                theirs = "ほかの機械で書いた\r\n".encode("cp932")
                outside_trial.replace_by_rename(journal.file(DAY), theirs)
                time.sleep(1.5)
                self.assertEqual(journal.read(DAY), theirs, "the window wrote over the other version")
                if decision == "keep":
                    program.xdotool("key", "alt+k")
                    time.sleep(0.5)
                    self.assertEqual(len(journal.side_copies()), 1)
                elif decision == "take":
                    program.xdotool("key", "alt+r")
                    time.sleep(0.5)
                boxes = self.end(program, main)
                copies = journal.side_copies()
                if decision == "take":
                    self.assertEqual(journal.read(DAY), theirs)
                    self.assertEqual(copies, [])
                    self.assertIn("mine", outside_trial.texts_on_disk(journal.path, journal.state))
                else:
                    self.assertEqual(journal.read(DAY), "mine 朝\r\n".encode("cp932"))
                    self.assertEqual(len(copies), 1)
                    self.assertTrue(copies[0].startswith("2000年11月20日 (ディスク上の版 "), copies)
                    self.assertEqual(journal.read(copies[0]), theirs)
                    # Undecided at the end: the shutdown says where it went.
                    self.assertEqual(boxes, 1 if decision == "undecided" else 0)

    def test_deleted_while_open(self):
        journal = self.journal("消されても残る\r\n".encode("cp932"))
        program, main = self.started(journal)
        os.remove(journal.file(DAY))
        time.sleep(1.5)
        self.end(program, main)
        self.assertEqual(journal.read(DAY), "消されても残る\r\n".encode("cp932"))

    def test_rewrite_trials(self):
        rng = random.Random(20001120)
        for number in range(3):
            trial = outside_trial.Trial(PROGRAM, self.x, rng)
            try:
                figures = trial.run()
            finally:
                trial.remove()
            with self.subTest(trial=number):
                self.assertEqual(figures["lost"], 0, figures)
                self.assertEqual(figures["false_alarms"], 0, figures)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        sys.argv.pop(1)
    unittest.main(verbosity=2)
