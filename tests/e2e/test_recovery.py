"""Nothing typed is lost, end to end: kill trials with a restore at the next
start, and the system's request to end arriving while the shutdown shows
its failures."""

import os
import random
import signal
import subprocess
import sys
import tempfile
import unittest

from quillory_session import SLOWDOWN, Xserver
import recovery_trial

PROGRAM = None


class Recovery(unittest.TestCase):
    def setUp(self):
        self.x = Xserver()

    def tearDown(self):
        self.x.close()

    def test_kill_trials(self):
        rng = random.Random(20001120)
        for number in range(4):
            trial = recovery_trial.Trial(PROGRAM, self.x, rng)
            try:
                figures = trial.run()
            finally:
                trial.remove()
            with self.subTest(trial=number, mode=figures["mode"]):
                self.assertEqual(figures["lost"], 0, figures)
                self.assertEqual(figures["damaged"], 0, figures)

    @unittest.skipIf(os.geteuid() != 0, "a read-only journal folder needs a bind mount, which needs root")
    def test_end_request_during_the_shutdown(self):
        """The saves fail, the failures wait in a box; SIGTERM then ends the
        program, and the text is in its recovery copy."""
        folder = tempfile.mkdtemp(prefix="quillory-term-")
        journal = os.path.join(folder, "journal")
        state = os.path.join(folder, "state")
        os.makedirs(journal)
        with open(os.path.join(journal, "Quillory.ini"), "wb") as f:
            f.write(recovery_trial.SETTINGS)
        program = recovery_trial.Program(PROGRAM, journal, state, self.x)
        mounted = False
        try:
            main = program.find("^Quillory( |$)")
            program.wait_title(main, "[2000年11月20日]")
            program.focus(main)
            program.wait_typing_goes_to("2000年11月20日")
            program.type("kept safe")
            program.wait_entry_text("2000年11月20日", "kept safe")
            if subprocess.run(["mount", "--bind", journal, journal]).returncode != 0:
                self.skipTest("this machine does not let the tests bind-mount")
            mounted = True
            subprocess.run(["mount", "-o", "remount,bind,ro", journal], check=True)
            program.close_window(main)
            program.find(r"^Quillory Version 1\.11$", timeout=20 * SLOWDOWN)
            program.signal(signal.SIGTERM)
            self.assertEqual(program.wait(), 0)
        finally:
            program.kill()
            if mounted:
                subprocess.run(["umount", journal])
        copies = []
        for root, _, names in os.walk(state):
            copies += [os.path.join(root, n) for n in names if n.endswith(".qrc")]
        self.assertEqual(len(copies), 1)
        with open(copies[0], "rb") as f:
            self.assertIn("kept safe".encode("utf-16-le"), f.read())
        self.assertEqual(os.listdir(journal), ["Quillory.ini"])
        subprocess.run(["rm", "-rf", folder])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        sys.argv.pop(1)
    unittest.main(verbosity=2)
