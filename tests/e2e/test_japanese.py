"""Qt's own words on screen: the delete question, an entry window's system
menu, the editor's context menu and the date picker's calendar, each opened
with real clicks under a C locale and photographed. What the words say is
checked in-process (tests/gui/tst_japanese.cpp); the pictures here show
them as a person sees them, fonts and all. Positions follow the window's
fixed layout: it is placed at 0,0 with 900 by 600 pixels by its settings."""

import os
import sys
import time
import unittest

from quillory_session import JournalFolder, Session, Xserver, sjis

PROGRAM = None
SHOTS = None

GEOMETRY = b"[Window]\r\nLeft=0\r\nTop=0\r\nWidth=900\r\nHeight=600\r\n"
PICKER_ARROW = (372, 35)
# The icon of the maximised entry window, at the left end of the menu bar.
ENTRY_ICON = (10, 10)
EDITOR = (500, 300)
TREE_X = 60
FIRST_ROW_Y = 109


class Japanese(unittest.TestCase):
    def setUp(self):
        self.x = Xserver()
        self.journal = JournalFolder()
        # The last day of use was yesterday: today's entry opens by itself.
        self.journal.write("Quillory.ini", b"[Application]\r\nLastday=2000/11/19\r\n" + GEOMETRY)
        self.journal.write("Quillory.qix", sjis("2000年\r\n\t11月\r\n\t\t19日\r\n"))
        self.journal.write("2000年11月20日.TXT", sjis("朝は晴れ。川沿いを散歩した。\r\n"))
        self.session = Session(PROGRAM, self.journal.path, "2000-11-20", self.x)
        self.addCleanup(self.session.kill)
        self.main = self.session.find("^Quillory( |$)")
        self.session.wait_title(self.main, "[2000年11月20日]")
        time.sleep(0.5)
        self.session.focus(self.main)

    def tearDown(self):
        self.x.close()
        self.journal.remove()

    def shot(self, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            self.session.screenshot(os.path.join(SHOTS, name))

    def popup_after(self, action, what):
        """Runs action and waits for a popup window (menu, calendar) to appear."""
        s = self.session
        before = set(s.popups())
        action()
        s.wait_until(lambda: set(s.popups()) - before, what)
        time.sleep(0.4)

    def finish(self):
        s = self.session
        s.key("Escape")
        s.wait_until(lambda: not s.popups(), "the popup to close")
        s.close_window(self.main)
        self.assertEqual(s.wait(), 0)

    def test_editor_context_menu(self):
        s = self.session
        self.popup_after(lambda: s.click(self.main, *EDITOR, button=3), "the editor's context menu")
        self.shot("ja-editor-context-menu.png")
        self.finish()

    def test_entry_system_menu(self):
        s = self.session
        self.popup_after(lambda: s.click(self.main, *ENTRY_ICON), "the entry window's system menu")
        self.shot("ja-entry-system-menu.png")
        self.finish()

    def test_calendar(self):
        s = self.session
        self.popup_after(lambda: s.click(self.main, *PICKER_ARROW), "the calendar")
        self.shot("ja-calendar.png")
        self.finish()

    def test_delete_question(self):
        s = self.session
        # Rows: 2000年, 11月, 19日, 20日; the year's context menu, 削除.
        s.click(self.main, TREE_X, FIRST_ROW_Y)
        self.popup_after(lambda: s.click(self.main, TREE_X, FIRST_ROW_Y, button=3), "the tree's context menu")
        s.key("d")
        question = s.find("^日記の削除$")
        time.sleep(0.4)
        self.shot("ja-delete-question.png")
        s.key("Escape")  # キャンセル
        s.wait_until(lambda: not s.xdotool("search", "--onlyvisible", "--name", "^日記の削除$", check=False),
                     "the question to close")
        self.assertNotEqual(question, self.main)
        s.close_window(self.main)
        self.assertEqual(s.wait(), 0)
        # Cancelled: the tree is whole (and today's node was added).
        self.assertEqual(self.journal.read("Quillory.qix"), sjis("2000年\r\n\t11月\r\n\t\t19日\r\n\t\t20日\r\n"))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SHOTS = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
