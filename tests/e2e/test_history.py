"""The history of versions, end to end: the real program on a faked day
keeps every version of an entry (there when the history began, saved with
Ctrl+S twice, rewritten by another program, deleted; with its window open
and with none), and the command line lists each with who made it and gives
back its bytes exactly, while the program runs and after it has ended; and a few lost-version trials."""

import os
import random
import shutil
import sys
import tempfile
import unittest

from quillory_session import Xserver, wait_until
import history_trial
from history_trial import DELETED, FOUND, OUTSIDE, SAVED
import outside_trial
import recovery_trial

PROGRAM = None
TODAY = "2000年11月20日"
DAY = TODAY + ".TXT"
# An entry without a window: what the search's watch and sweep see.
YESTERDAY = "2000年11月19日"
MAIN = "^Quillory( |$)"


class History(unittest.TestCase):
    def setUp(self):
        self.x = Xserver()
        self.addCleanup(self.x.close)
        self.folder = tempfile.mkdtemp(prefix="quillory-history-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.journal = os.path.join(self.folder, "journal")
        os.makedirs(self.journal)
        for name, data in (("Quillory.ini", recovery_trial.SETTINGS), ("Quillory.qix", recovery_trial.INDEX),
                           (DAY, "朝\r\n".encode("cp932")), (YESTERDAY + ".TXT", "十九日\r\n".encode("cp932"))):
            with open(os.path.join(self.journal, name), "wb") as f:
                f.write(data)

    def read_day(self):
        try:
            with open(os.path.join(self.journal, DAY), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def assert_history(self, data_home, expected, when, title=TODAY):
        """The list names who made each version, newest first, and every
        version comes back byte for byte."""
        found = history_trial.every_version(PROGRAM, title, self.journal, data_home)
        self.assertEqual(found, expected, when)
        times = [v["time"] for v in history_trial.listed(PROGRAM, title, self.journal, data_home)]
        # The program's clock, not the machine's, stamps the versions.
        self.assertTrue(all(t.startswith("2000-11-20 10:") for t in times), times)
        self.assertEqual(times, sorted(times, reverse=True), when)

    def wait_history(self, data_home, whos, title=TODAY):
        """Waits until the list's who column, newest first, is whos: the
        history is written on a thread of its own."""
        def listed():
            versions = history_trial.listed(PROGRAM, title, self.journal, data_home) or []
            return [v["who"] for v in versions] == whos
        wait_until(listed, f"the history of {title} to list {whos}")

    def started(self):
        """The program with today's entry open; and where it keeps its history."""
        program = recovery_trial.Program(PROGRAM, self.journal, os.path.join(self.folder, "state"), self.x)
        self.addCleanup(program.kill)
        data_home = os.path.join(program.user_dirs.name, "XDG_DATA_HOME")
        main = program.find(MAIN)
        program.wait_title(main, f"[{TODAY}]")
        program.focus(main)
        program.wait_typing_goes_to(TODAY)
        return program, main, data_home

    def end(self, program, main):
        program.request_close(main)
        self.assertEqual(outside_trial.answer_boxes_until_the_end(program), 0)
        self.assertEqual(program.proc.returncode, 0, program.output())

    def test_every_version_is_kept_and_given_back(self):
        program, main, data_home = self.started()
        found = "朝\r\n".encode("cp932")
        # The first use takes in what is there.
        self.wait_history(data_home, [FOUND])

        program.key("ctrl+End")
        program.type("一度目")
        program.wait_entry_text(TODAY, "朝\n一度目")
        program.key("ctrl+s")
        first = "朝\r\n一度目".encode("cp932")
        wait_until(lambda: self.read_day() == first, "the first save on disk")

        program.type("、二度目")
        program.wait_entry_text(TODAY, "朝\n一度目、二度目")
        program.key("ctrl+s")
        second = "朝\r\n一度目、二度目".encode("cp932")
        wait_until(lambda: self.read_day() == second, "the second save on disk")
        self.wait_history(data_home, [SAVED, SAVED, FOUND])

        # Another program's version, the window open and untouched: it
        # reads it in.
        theirs = "ほかの機械で書いた\r\n".encode("cp932")
        outside_trial.replace_by_rename(os.path.join(self.journal, DAY), theirs)
        program.wait_entry_text(TODAY, "ほかの機械で書いた\n")
        self.wait_history(data_home, [OUTSIDE, SAVED, SAVED, FOUND])

        os.remove(os.path.join(self.journal, DAY))
        wait_until(lambda: any("削除されました" in label.name for label in program.controls("label")),
                   "the notice that the file went")
        self.wait_history(data_home, [DELETED, OUTSIDE, SAVED, SAVED, FOUND])
        # A deleted version gives back what was deleted.
        self.assert_history(data_home, [(DELETED, theirs), (OUTSIDE, theirs), (SAVED, second), (SAVED, first),
                                        (FOUND, found)], "while the program runs")

        # The window puts the text back where it was when it closes: one
        # more version of its own.
        self.end(program, main)
        self.assertEqual(self.read_day(), theirs)
        self.assert_history(data_home, [(SAVED, theirs), (DELETED, theirs), (OUTSIDE, theirs), (SAVED, second),
                                        (SAVED, first), (FOUND, found)], "after the program ended")


    def test_entry_without_a_window(self):
        """Other programs' versions and the deletion of an entry whose
        window is not open, written by rename and in place: the search's
        watch sees each."""
        program, main, data_home = self.started()
        path = os.path.join(self.journal, YESTERDAY + ".TXT")
        found = "十九日\r\n".encode("cp932")
        self.wait_history(data_home, [FOUND], YESTERDAY)
        theirs = "十九日、ほかの機械で書き足した\r\n".encode("cp932")
        outside_trial.replace_by_rename(path, theirs)
        self.wait_history(data_home, [OUTSIDE, FOUND], YESTERDAY)
        # An editor that saves in place: no rename tells the folder, and
        # the program does not become active meanwhile.
        edited = "十九日、エディターで直した\r\n".encode("cp932")
        outside_trial.write_in_place(path, edited)
        self.wait_history(data_home, [OUTSIDE, OUTSIDE, FOUND], YESTERDAY)
        os.remove(path)
        self.wait_history(data_home, [DELETED, OUTSIDE, OUTSIDE, FOUND], YESTERDAY)
        expected = [(DELETED, edited), (OUTSIDE, edited), (OUTSIDE, theirs), (FOUND, found)]
        self.assert_history(data_home, expected, "while the program runs", YESTERDAY)
        self.end(program, main)
        self.assertFalse(os.path.exists(path), "the deleted entry came back")
        self.assert_history(data_home, expected, "after the program ended", YESTERDAY)


    def test_no_version_lost_in_trials(self):
        rng = random.Random(20001120)
        written = {"outside": 0, "saved": 0}
        for number in range(3):
            trial = history_trial.Trial(PROGRAM, self.x, rng)
            try:
                figures = trial.run()
            finally:
                trial.remove()
            with self.subTest(trial=number):
                self.assertEqual(figures["lost"], 0, figures)
            for side in written:
                written[side] += figures[side]
        # Trials that wrote nothing would prove nothing.
        self.assertTrue(all(written.values()), written)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        sys.argv.pop(1)
    unittest.main(verbosity=2)
