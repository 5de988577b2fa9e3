"""The main window's commands end to end, with real key presses and clicks:
date navigation and node commands, templates, the hint preview and the
back-up. Positions inside the window follow its fixed layout: the window
is placed at 0,0 with 900 by 600 pixels by its settings."""

import os
import shutil
import subprocess
import sys
import time
import unittest

from quillory_session import JournalFolder, Session, Xserver, sjis

PROGRAM = None
SHOTS = None

GEOMETRY = b"[Window]\r\nLeft=0\r\nTop=0\r\nWidth=900\r\nHeight=600\r\n"
# Window coordinates of the layout's parts.
PICKER_ARROW = (372, 35)
TREE_X = 60
FIRST_ROW_Y = 109
ROW_HEIGHT = 20


def row_y(row):
    return FIRST_ROW_Y + row * ROW_HEIGHT


class Commands(unittest.TestCase):
    def setUp(self):
        self.x = Xserver()
        self.journal = JournalFolder()
        self.journal.write("Quillory.ini", GEOMETRY)

    def tearDown(self):
        self.x.close()
        self.journal.remove()

    def start(self, day="2000-11-20"):
        session = Session(PROGRAM, self.journal.path, day, self.x)
        self.addCleanup(session.kill)
        self.main = session.find("^Quillory( |$)")
        time.sleep(0.5)
        session.focus(self.main)
        return session

    def finish(self, session):
        session.close_window(self.main)
        self.assertEqual(session.wait(), 0)

    def shot(self, session, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            session.screenshot(os.path.join(SHOTS, name))

    def test_navigation_and_node_commands(self):
        s = self.start()
        s.key("alt+t")
        s.key("alt+t")  # today again: the same window comes forward
        s.wait_title(self.main, "[2000年11月20日]")

        # The calendar: open it with its button, move a day on, take it.
        s.click(self.main, *PICKER_ARROW)
        s.key("Right")
        s.key("Return")
        time.sleep(0.5)
        s.wait_title(self.main, "[2000年11月21日]")

        # Rows: 2000年, 11月, 20日, 21日.
        s.click(self.main, TREE_X, row_y(2))
        s.wait_title(self.main, "[2000年11月20日]")
        s.click(self.main, TREE_X, row_y(1))
        s.wait_title(self.main, "[2000年11月]")

        # Rename 21日 in place through the context menu.
        s.click(self.main, TREE_X, row_y(3))
        s.click(self.main, TREE_X, row_y(3), button=3)
        s.key("m")
        s.key("ctrl+a")
        s.type("21日 晴れ")
        s.key("Return")

        # Delete 20日: select it, the context menu, OK.
        s.click(self.main, TREE_X, row_y(2))
        s.click(self.main, TREE_X, row_y(2), button=3)
        s.key("d")
        s.find("^日記の削除$")
        s.key("Return")
        time.sleep(0.3)
        self.shot(s, "navigation.png")
        self.finish(s)

        self.assertEqual(self.journal.read("Quillory.qix"), sjis("2000年\r\n\t11月\r\n\t\t21日 晴れ\r\n"))
        # Nothing was typed: no entry was written.
        self.assertFalse(os.path.exists(self.journal.file("2000年11月20日.TXT")))

    def test_templates(self):
        s = self.start()
        s.key("alt+t")
        s.type("hello")
        s.key("shift+Home")
        s.hold("shift", "F3")
        s.wait_until(lambda: b"[Input]\r\n114=hello\r\n" in self.journal.read("Quillory.ini"),
                     "the template in the settings file")
        s.key("End", "Return")
        s.type("$year/$month/$day")
        s.key("shift+Home")
        s.hold("shift", "F4")
        s.key("End", "Return")
        s.key("F4")
        s.key("F3")
        self.finish(s)
        self.assertIn(b"115=$year/$month/$day\r\n", self.journal.read("Quillory.ini"))
        self.assertEqual(self.journal.read("2000年11月20日.TXT"),
                         b"hello\r\n$year/$month/$day\r\n2000/11/20hello")

    def test_hint_preview(self):
        self.journal.write("2000年11月20日.TXT", sjis("晴れ、川沿いを散歩した\r\n二行目"))
        self.journal.write("2000年11月.TXT", sjis("十一月のまとめ"))
        s = self.start()
        s.key("alt+t")
        before = s.popups()
        s.xdotool("mousemove", "--window", str(self.main), str(TREE_X), str(row_y(2)))
        deadline = time.time() + 5
        while time.time() < deadline and s.popups() == before:
            time.sleep(0.1)
        self.assertNotEqual(s.popups(), before, "no preview appeared")
        time.sleep(0.3)
        self.shot(s, "hint.png")
        # Another node inside the tree keeps the preview that is out.
        shown = s.popups()
        s.xdotool("mousemove", "--window", str(self.main), str(TREE_X), str(row_y(1)))
        time.sleep(1.5)
        self.assertEqual(s.popups(), shown)
        self.finish(s)

    def test_backup(self):
        self.journal.write("Quillory.qix", sjis("2000年\r\n\t11月\r\n\t\t20日\r\n"))
        self.journal.write("2000年11月20日.TXT", sjis("本文\r\n"))
        self.journal.write("11月/2000年11月21日.TXT", sjis("月のフォルダ"))
        self.journal.write("2000年/11月/2000年11月22日.TXT", b"x" * 50000)
        self.journal.write("other.doc", b"not taken")
        s = self.start()
        s.key("alt+f")
        s.key("b")
        time.sleep(1.0)
        self.assertEqual(s.popups(), [])  # success shows nothing
        self.finish(s)

        archive = self.journal.file("Quillory.lzh")
        for check in (["lhasa", "t", archive], ["7zz", "t", archive],
                      ["bsdtar", "--options", "hdrcharset=CP932", "-tf", archive]):
            result = subprocess.run(check, capture_output=True)
            self.assertEqual(result.returncode, 0, (check, result.stdout, result.stderr))
        out = self.journal.file("extracted")
        os.makedirs(out)
        subprocess.run(["bsdtar", "--options", "hdrcharset=CP932", "-xf", archive, "-C", out], check=True)
        for name in ("Quillory.qix", "2000年11月20日.TXT", "11月/2000年11月21日.TXT",
                     "2000年/11月/2000年11月22日.TXT"):
            with open(os.path.join(out, name), "rb") as f:
                self.assertEqual(f.read(), self.journal.read(name), name)
        self.assertFalse(os.path.exists(os.path.join(out, "other.doc")))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SHOTS = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
