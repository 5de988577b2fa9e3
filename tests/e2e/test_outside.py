"""Beside other programs, end to end: a second start on the same journal
folder (also when the state folder, or it and the runtime and temporary
folders, cannot be written), a first run that does not answer, a crashed first run, runs on
two folders side by side, and entry files replaced by rename (as sync tools do)
or deleted while their window is open, with and without unsaved typing."""

import os
import random
import shutil
import signal
import sys
import tempfile
import unittest
from unittest import mock

from Xlib import X

from private_bus import PrivateBus
from quillory_session import WAIT, Xserver, wait_until
import outside_trial
import recovery_trial

PROGRAM = None
TODAY = "2000年11月20日"
DAY = TODAY + ".TXT"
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
    """A journal folder, and the state folder every run on it shares (the
    lock of the journal lives there)."""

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

    def tearDown(self):
        self.x.close()

    # --- helpers -----------------------------------------------------------
    def journal(self, entry=None):
        journal = Journal(entry)
        self.addCleanup(journal.remove)
        return journal

    def start(self, journal, env=None):
        program = recovery_trial.Program(PROGRAM, journal.path, journal.state, self.x, env)

        def end():
            if program.proc.poll() is None:
                os.kill(program.proc.pid, signal.SIGCONT)
            program.kill()
        self.addCleanup(end)
        return program

    @staticmethod
    def find(program, name, timeout=WAIT):
        """A visible window of this run (two runs show windows of the same
        name) whose title matches name."""
        def found():
            program.check_running()
            ids = program.xdotool("search", "--all", "--onlyvisible", "--pid", str(program.proc.pid), "--name", name,
                                  check=False).split()
            return int(ids[0]) if ids else None
        return wait_until(found, f"a window named {name!r} of process {program.proc.pid}", timeout)

    def started(self, journal):
        """A run with today's entry open and its editor holding the keyboard."""
        program = self.start(journal)
        main = self.find(program, MAIN)
        program.wait_title(main, f"[{TODAY}]")
        program.focus(main)
        program.wait_typing_goes_to(TODAY)
        return program, main

    def end(self, program, main):
        """Closes the main window as a close box does and confirms the boxes
        the shutdown shows; how many there were."""
        program.request_close(main)
        return outside_trial.answer_boxes_until_the_end(program)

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
        """A window of some other program, on top and holding the keyboard."""
        d = self.x.display
        window = d.screen().root.create_window(0, 0, 300, 200, 0, d.screen().root_depth, X.InputOutput,
                                               X.CopyFromParent, background_pixel=d.screen().white_pixel)
        window.set_wm_name("another program")
        window.map()
        d.sync()
        wait_until(lambda: window.get_attributes().map_state == X.IsViewable, "the other program's window")
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        d.sync()
        wait_until(lambda: self.focused_top_level() == window.id, "the other program's window to take the focus")
        return window

    def centre_of(self, wid):
        d = self.x.display
        window = d.create_resource_object("window", wid)
        geometry = window.get_geometry()
        at = window.translate_coords(d.screen().root, 0, 0)
        return -at.x + geometry.width // 2, -at.y + geometry.height // 2

    def bar_button(self, program, name):
        """A button of the change bar in today's entry window, once shown."""
        return program.control("push button", name, within=program.control("frame", TODAY))

    # --- one run per journal folder ------------------------------------------
    def test_second_start_brings_the_first_forward_and_writes_nothing(self):
        journal = self.journal()
        first, main = self.started(journal)
        first.type("first run")
        first.wait_entry_text(TODAY, "first run")
        other = self.other_window_with_focus()
        before = snapshot(journal.path)

        # Without a window manager the X server takes a focus request only
        # when it is newer than the last change of focus: the pointer
        # passing over the window gives the program a newer time, as any
        # event would on a desktop. The focus stays where it was.
        first.point(*self.centre_of(main))
        first.wait_idle()
        self.assertEqual(self.focused_top_level(), other.id)
        self.assertGreater(self.stacking(other.id), self.stacking(main))

        second = self.start(journal)
        self.assertEqual(second.wait(), 0)
        self.assertEqual(snapshot(journal.path), before, "the second start touched the journal")
        wait_until(lambda: self.focused_top_level() == main, "the first run's window to take the focus")
        self.assertGreater(self.stacking(main), self.stacking(other.id), "the first run's window was not raised")

        # Another journal folder: a run of its own, side by side.
        elsewhere = self.journal()
        third, third_main = self.started(elsewhere)
        self.assertIsNone(first.proc.poll())
        third.type("elsewhere")
        third.wait_entry_text(TODAY, "elsewhere")
        self.assertEqual(self.end(third, third_main), 0)
        self.assertEqual(elsewhere.read(DAY), b"elsewhere")

        self.assertEqual(self.end(first, main), 0)
        self.assertEqual(journal.read(DAY), b"first run")

    def test_first_run_that_does_not_answer(self):
        journal = self.journal()
        first, main = self.started(journal)
        first.signal(signal.SIGSTOP)
        before = snapshot(journal.path)
        second = self.start(journal)
        # The box comes once the wait for an answer is over (5 s).
        box = self.find(second, BOX, timeout=WAIT + 5)
        wait_until(lambda: any("応答がありません" in label.name for label in second.controls("label")),
                   "the message that the running one does not answer")
        second.focus(box)
        second.key("Return")
        self.assertEqual(second.wait(), 0)
        self.assertEqual(snapshot(journal.path), before)
        first.signal(signal.SIGCONT)
        self.assertEqual(self.end(first, main), 0)

    def test_lock_of_a_crashed_run_is_taken_over(self):
        journal = self.journal()
        first, _ = self.started(journal)
        first.kill()  # SIGKILL: the lock stays behind
        second, main = self.started(journal)
        second.type("after the crash")
        second.wait_entry_text(TODAY, "after the crash")
        self.assertEqual(self.end(second, main), 0)
        self.assertEqual(journal.read(DAY), b"after the crash")

    @staticmethod
    def without_state_folder(journal):
        """Makes the journal's state folder one that cannot be made (a file
        stands where it would go, which stops root as well); returns that
        file's path."""
        blocker = os.path.join(journal.folder, "not-a-folder")
        open(blocker, "wb").close()
        journal.state = os.path.join(blocker, "state")
        return blocker

    def test_second_start_without_a_state_folder(self):
        journal = self.journal()
        self.without_state_folder(journal)
        first, main = self.started(journal)
        first.type("first run")
        first.wait_entry_text(TODAY, "first run")
        before = snapshot(journal.path)
        # The lock went to the temporary folder, and the second start finds
        # it there.
        second = self.start(journal)
        self.assertEqual(second.wait(), 0)
        self.assertEqual(snapshot(journal.path), before, "the second start touched the journal")
        self.assertIsNone(first.proc.poll())
        self.assertEqual(self.end(first, main), 0)
        self.assertEqual(journal.read(DAY), b"first run")

    def test_no_folder_for_the_lock_is_said(self):
        journal = self.journal()
        blocker = self.without_state_folder(journal)
        # Nor is there a runtime folder for it: the one named is open to
        # others (so the program does not take it; the accessibility bus is
        # found there all the same), and the temporary folder is missing.
        run = os.path.join(journal.folder, "run")
        os.mkdir(run, 0o755)
        os.chmod(run, 0o755)
        bus = PrivateBus.get().folder
        for name in os.listdir(bus):
            os.symlink(os.path.join(bus, name), os.path.join(run, name))
        with mock.patch.dict(os.environ, {"TMPDIR": os.path.join(blocker, "tmp")}):
            program = self.start(journal, {"XDG_RUNTIME_DIR": run})
        box = self.find(program, BOX)
        wait_until(lambda: any("気づけません" in label.name for label in program.controls("label")),
                   "the message that a second run would go unnoticed")
        program.focus(box)
        program.key("Return")
        wait_until(lambda: not program.windows(BOX), "the box to close")
        # The run goes on as any other.
        main = self.find(program, MAIN)
        program.wait_title(main, f"[{TODAY}]")
        program.focus(main)
        program.wait_typing_goes_to(TODAY)
        program.type("without a lock")
        program.wait_entry_text(TODAY, "without a lock")
        self.assertEqual(self.end(program, main), 0)
        self.assertEqual(journal.read(DAY), b"without a lock")

    # --- entries changed outside -----------------------------------------------
    def test_replaced_by_rename_without_typing(self):
        journal = self.journal("朝\r\n".encode("cp932"))
        program, main = self.started(journal)
        program.wait_entry_text(TODAY, "朝\n")
        outside_trial.replace_by_rename(journal.file(DAY), "夕方に書き直した\r\n".encode("cp932"))
        program.wait_entry_text(TODAY, "夕方に書き直した\n")
        # Said in a notice that asks nothing.
        self.assertTrue(outside_trial.alarm_shown(program, TODAY))
        self.assertFalse(outside_trial.bar_shown(program, TODAY))
        # Typing at the end lands after the new text.
        program.key("ctrl+End")
        program.type("!")
        program.wait_entry_text(TODAY, "夕方に書き直した\n!")
        self.assertEqual(self.end(program, main), 0)
        self.assertEqual(journal.read(DAY), "夕方に書き直した\r\n!".encode("cp932"))
        self.assertEqual(journal.side_copies(), [])

    def test_same_bytes_by_rename_raise_nothing(self):
        journal = self.journal("朝\r\n".encode("cp932"))
        program, main = self.started(journal)
        program.key("ctrl+End")
        program.type("mine")
        program.wait_entry_text(TODAY, "朝\nmine")
        outside_trial.replace_by_rename(journal.file(DAY), "朝\r\n".encode("cp932"))
        # Idle for longer than the watch settles: it has looked.
        program.wait_idle(quiet=1.0)
        self.assertFalse(outside_trial.alarm_shown(program, TODAY))
        self.assertEqual(self.end(program, main), 0)
        self.assertEqual(journal.read(DAY), "朝\r\nmine".encode("cp932"))
        self.assertEqual(journal.side_copies(), [])

    def test_replaced_by_rename_with_unsaved_typing(self):
        for decision in ("keep", "take", "undecided"):
            with self.subTest(decision=decision):
                journal = self.journal("朝\r\n".encode("cp932"))
                program, main = self.started(journal)
                program.type("mine ")
                program.wait_entry_text(TODAY, "mine 朝\n")
                theirs = "ほかの機械で書いた\r\n".encode("cp932")
                outside_trial.replace_by_rename(journal.file(DAY), theirs)
                keep = self.bar_button(program, outside_trial.KEEP_OWN)
                self.assertEqual(journal.read(DAY), theirs, "the window wrote over the other version")
                if decision == "keep":
                    program.key("alt+k")
                    wait_until(lambda: len(journal.side_copies()) == 1, "the version on disk kept beside")
                    wait_until(lambda: not outside_trial.bar_shown(program, TODAY), "the bar to go")
                elif decision == "take":
                    program.click_control(self.bar_button(program, outside_trial.TAKE_DISK))
                    program.wait_entry_text(TODAY, "ほかの機械で書いた\n")
                else:
                    self.assertIsNotNone(keep)
                boxes = self.end(program, main)
                copies = journal.side_copies()
                if decision == "take":
                    self.assertEqual(journal.read(DAY), theirs)
                    self.assertEqual(copies, [])
                    self.assertIn("mine", outside_trial.texts_on_disk(journal.path, journal.state))
                    self.assertEqual(boxes, 0)
                else:
                    self.assertEqual(journal.read(DAY), "mine 朝\r\n".encode("cp932"))
                    self.assertEqual(len(copies), 1)
                    self.assertTrue(copies[0].startswith(TODAY + " (ディスク上の版 "), copies)
                    self.assertEqual(journal.read(copies[0]), theirs)
                    # Undecided at the end: the shutdown says where it went.
                    self.assertEqual(boxes, 1 if decision == "undecided" else 0)

    def test_deleted_while_open(self):
        for typed in ("", "more"):
            with self.subTest(typed=typed):
                journal = self.journal("消されても残る\r\n".encode("cp932"))
                program, main = self.started(journal)
                if typed:
                    program.key("ctrl+End")
                    program.type(typed)
                    program.wait_entry_text(TODAY, "消されても残る\n" + typed)
                os.remove(journal.file(DAY))
                wait_until(lambda: any("削除されました" in label.name for label in program.controls("label")),
                           "the notice that the file went")
                self.assertEqual(self.end(program, main), 0)
                self.assertEqual(journal.read(DAY), ("消されても残る\r\n" + typed).encode("cp932"))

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
