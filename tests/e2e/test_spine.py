"""The program end to end: first start, a start on a later day, typing, and
closing the main window as a window manager does; the files it leaves."""

import os
import signal
import sys
import unittest

from quillory_session import JournalFolder, Session, Xserver, sjis

PROGRAM = None


class Spine(unittest.TestCase):
    def setUp(self):
        self.x = Xserver()
        self.journal = JournalFolder()

    def tearDown(self):
        self.x.close()
        self.journal.remove()

    def start(self, day):
        session = Session(PROGRAM, self.journal.path, day, self.x)
        self.addCleanup(session.kill)
        return session

    def test_first_start_then_a_later_day(self):
        first = self.start("2000-11-20")
        main = first.find("^Quillory( |$)")
        self.assertIsNone(first.proc.poll())
        self.assertEqual(first.close(main), 0)

        self.assertEqual(self.journal.read("Quillory.qix"), b"")
        ini = self.journal.read("Quillory.ini")
        self.assertRegex(ini, rb"^\[Application\]\r\nLastday=2000/11/20\r\n\[Window\]\r\n"
                              rb"Left=-?\d+\r\nTop=-?\d+\r\nWidth=\d+\r\nHeight=\d+\r\nWindowState=0\r\n$")

        second = self.start("2000-11-21")
        main = second.find("^Quillory( |$)")
        second.wait_title(main, "[2000年11月21日]")
        second.focus(main)
        second.wait_typing_goes_to("2000年11月21日")
        second.type("hello")
        second.key("Return")
        second.type("world")
        second.wait_entry_text("2000年11月21日", "hello\nworld")
        self.assertEqual(second.close(main), 0)

        self.assertEqual(self.journal.read("2000年11月21日.TXT"), b"hello\r\nworld")
        self.assertEqual(self.journal.read("Quillory.qix"), sjis("2000年\r\n\t11月\r\n\t\t21日\r\n"))
        ini = self.journal.read("Quillory.ini")
        self.assertTrue(ini.startswith(b"[Application]\r\nLastday=2000/11/21\r\n"), ini)

    def test_window_geometry_survives_a_restart(self):
        self.journal.write("Quillory.ini", b"[Window]\r\nLeft=40\r\nTop=50\r\nWidth=700\r\nHeight=500\r\n")
        session = self.start("2000-11-20")
        main = session.find("^Quillory( |$)")
        self.assertEqual(session.close(main), 0)
        ini = self.journal.read("Quillory.ini")
        self.assertIn(b"Left=40\r\nTop=50\r\nWidth=700\r\nHeight=500\r\n", ini)

    def test_typing_japanese_into_todays_entry(self):
        self.journal.write("Quillory.ini", b"[Application]\r\nLastday=2000/11/19\r\n")
        self.journal.write("11月/2000年11月20日.TXT", sjis("朝\r\n"))
        session = self.start("2000-11-20")
        main = session.find("^Quillory( |$)")
        session.wait_title(main, "[2000年11月20日]")
        session.focus(main)
        session.wait_entry_text("2000年11月20日", "朝\n")
        session.wait_typing_goes_to("2000年11月20日")
        session.key("ctrl+End")
        session.type("日記")
        session.wait_entry_text("2000年11月20日", "朝\n日記")
        self.assertEqual(session.close(main), 0)
        self.assertEqual(self.journal.read("11月/2000年11月20日.TXT"), sjis("朝\r\n日記"))

    def test_logout_saves_like_closing(self):
        """The system asks the program to end (SIGTERM at logout or
        shutdown): what was typed is saved as when the window is closed."""
        session = self.start("2000-11-20")
        main = session.find("^Quillory( |$)")
        session.focus(main)
        session.key("alt+t")
        session.wait_typing_goes_to("2000年11月20日")
        session.type("before logout")
        session.wait_entry_text("2000年11月20日", "before logout")
        session.signal(signal.SIGTERM)
        self.assertEqual(session.wait(), 0)
        self.assertEqual(self.journal.read("2000年11月20日.TXT"), b"before logout")
        self.assertTrue(self.journal.read("Quillory.ini").startswith(b"[Application]\r\nLastday=2000/11/20\r\n"))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        sys.argv.pop(1)  # where screenshots would go; this test takes none
    unittest.main(verbosity=2)
