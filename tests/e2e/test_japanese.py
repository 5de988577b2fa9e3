"""Qt's own words on screen: the delete question, an entry window's system
menu, the editor's context menu and the date picker's calendar, each opened
with real clicks under a C locale and photographed. What the words say is
checked in-process (tests/gui/tst_japanese.cpp); the pictures here show
them as a person sees them, fonts and all. Where to click the program
says (AT-SPI)."""

import os
import sys
import unittest

from quillory_session import JournalFolder, Session, Xserver, sjis, wait_until

PROGRAM = None
SHOTS = None

GEOMETRY = b"[Window]\r\nLeft=0\r\nTop=0\r\nWidth=900\r\nHeight=600\r\n"
TODAY = "2000年11月20日"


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
        self.session.wait_title(self.main, f"[{TODAY}]")
        self.session.focus(self.main)
        self.session.wait_typing_goes_to(TODAY)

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
        before = s.popups()
        action()
        s.wait_menu(before)
        s.wait_idle()

    def finish(self):
        s = self.session
        s.key("Escape")
        wait_until(lambda: not s.popups(), "the popup to close")
        self.assertEqual(s.close(self.main), 0)

    def test_editor_context_menu(self):
        s = self.session
        self.popup_after(lambda: s.click_control(s.editor(TODAY), button=3), "the editor's context menu")
        self.shot("ja-editor-context-menu.png")
        self.finish()

    def test_entry_system_menu(self):
        s = self.session
        # The maximised entry window's icon, at the left end of the menu bar.
        x, y, _, height = s.extents(s.control("menu bar"))
        self.popup_after(lambda: s.click(x + 10, y + height // 2), "the entry window's system menu")
        self.shot("ja-entry-system-menu.png")
        self.finish()

    def test_calendar(self):
        s = self.session
        # Its button is the right end of the date field.
        x, y, width, height = s.extents(s.control("spin button"))
        self.popup_after(lambda: s.click(x + width - 8, y + height // 2), "the calendar")
        self.shot("ja-calendar.png")
        self.finish()

    def test_delete_question(self):
        s = self.session
        # Rows: 2000年, 11月, 19日, 20日; the year's context menu, 削除.
        year = s.row("2000年")
        s.click_control(year)
        self.popup_after(lambda: s.click_control(year, button=3), "the tree's context menu")
        s.key("d")
        question = s.find("^日記の削除$")
        s.wait_idle()
        self.shot("ja-delete-question.png")
        s.key("Escape")  # キャンセル
        wait_until(lambda: not s.windows("^日記の削除$"), "the question to close")
        self.assertNotEqual(question, self.main)
        self.assertEqual(s.close(self.main), 0)
        # Cancelled: the tree is whole (and today's node was added).
        self.assertEqual(self.journal.read("Quillory.qix"), sjis("2000年\r\n\t11月\r\n\t\t19日\r\n\t\t20日\r\n"))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SHOTS = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
