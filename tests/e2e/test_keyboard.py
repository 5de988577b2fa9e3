"""The main window from the keyboard alone, with real key presses: a day
opened with Enter in the tree, the Window menu's list of windows picked by
its number, and what a new person sees: the hint in the empty frame, the
calendar, the guide and the overview of the templates."""

import os
import sys
import unittest

from quillory_session import JournalFolder, Session, Xserver, sjis, wait_until

PROGRAM = None
SHOTS = None

GEOMETRY = b"[Window]\r\nLeft=0\r\nTop=0\r\nWidth=900\r\nHeight=600\r\n"


class Keyboard(unittest.TestCase):
    def setUp(self):
        self.x = Xserver()
        self.journal = JournalFolder()
        self.journal.write("Quillory.ini", GEOMETRY + sjis("[Input]\r\n112=$year年$month月$day日\r\n"))
        self.journal.write("Quillory.qix", sjis("2000年\r\n\t11月\r\n\t\t18日\r\n\t\t19日\r\n"))
        self.journal.write("2000年11月19日.TXT", sjis("十九日の日記"))

    def tearDown(self):
        self.x.close()
        self.journal.remove()

    def start(self, day="2000-11-20"):
        session = Session(PROGRAM, self.journal.path, day, self.x)
        self.addCleanup(session.kill)
        self.main = session.find("^Quillory( |$)")
        session.wait_idle()
        session.focus(self.main)
        return session

    def finish(self, session):
        self.assertEqual(session.close(self.main), 0)

    def shot(self, session, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            session.screenshot(os.path.join(SHOTS, name))

    def test_enter_on_the_tree_opens_the_day(self):
        s = self.start()
        # Today's window, opened from the toolbar's key and closed again:
        # the hint comes back.
        s.key("alt+t")
        s.wait_title(self.main, "[2000年11月20日]")
        s.wait_typing_goes_to("2000年11月20日")
        s.choose("alt+w", "a")
        wait_until(lambda: not s.controls("frame", "2000年11月20日"), "today's window to close")
        s.wait_idle()
        self.shot(s, "keyboard-empty-hint.png")

        # The tree has today selected (18日, 19日, 20日 below 11月).
        s.key("alt+l")
        s.key("Up")
        s.key("Return")
        s.wait_title(self.main, "[2000年11月19日]")
        s.wait_typing_goes_to("2000年11月19日")
        s.wait_entry_text("2000年11月19日", "十九日の日記")
        self.shot(s, "keyboard-enter-on-tree.png")
        self.finish(s)

    def test_window_list_picks_by_number(self):
        s = self.start()
        s.key("alt+t")
        s.wait_title(self.main, "[2000年11月20日]")
        s.key("alt+l")
        s.key("Up", "Up")  # from today to 18日
        s.key("Return")
        s.wait_title(self.main, "[2000年11月18日]")
        s.wait_typing_goes_to("2000年11月18日")
        s.type("eighteen")

        before = s.popups()
        s.key("alt+w")
        menu = s.wait_menu(before)
        self.shot(s, "keyboard-window-list.png")
        s.key("1")  # the first opened: today's
        s.wait_menu_closed(menu)
        s.wait_title(self.main, "[2000年11月20日]")
        s.wait_typing_goes_to("2000年11月20日")
        s.type("twenty")
        s.wait_entry_text("2000年11月20日", "twenty")
        s.wait_entry_text("2000年11月18日", "eighteen")

        # Ctrl+Tab goes to the other one; すべて閉じる saves both.
        s.key("ctrl+Tab")
        s.wait_title(self.main, "[2000年11月18日]")
        s.choose("alt+w", "a")
        wait_until(lambda: not s.controls("frame", "2000年11月20日") and not s.controls("frame", "2000年11月18日"),
                   "every window to close")
        self.assertEqual(self.journal.read("2000年11月20日.TXT"), b"twenty")
        self.assertEqual(self.journal.read("2000年11月18日.TXT"), b"eighteen")
        self.finish(s)

    def test_ctrl_f4_closes_the_entry_in_front(self):
        """Ctrl+F4 closes the entry window in front, which saves as its
        close box does; whatever the desktop's own close keys are."""
        s = self.start()
        s.key("alt+t")
        s.wait_title(self.main, "[2000年11月20日]")
        s.wait_typing_goes_to("2000年11月20日")
        s.type("closed by keys")
        s.key("ctrl+F4")
        wait_until(lambda: not s.controls("frame", "2000年11月20日（未保存）")
                   and not s.controls("frame", "2000年11月20日"), "today's window to close")
        self.assertEqual(self.journal.read("2000年11月20日.TXT"), b"closed by keys")
        self.finish(s)

    def test_calendar_guide_and_templates_shown(self):
        s = self.start()
        s.key("alt+t")
        s.wait_title(self.main, "[2000年11月20日]")
        picker = s.control("spin button")
        x, y, width, height = s.extents(picker)
        before = s.popups()
        s.click(x + width - 8, y + height // 2)
        calendar = s.wait_menu(before)
        self.shot(s, "keyboard-calendar.png")
        s.key("Escape")
        s.wait_menu_closed(calendar)

        s.choose("alt+h", "u")
        guide = s.find("^Quillory の使い方$")
        s.wait_idle()
        self.shot(s, "keyboard-guide.png")
        s.focus(guide)
        s.key("alt+c")
        wait_until(lambda: not s.mapped(guide), "the guide to close")

        s.focus(self.main)
        s.choose("alt+v", "t")
        overview = s.find("^定型文の一覧$")
        s.wait_idle()
        self.shot(s, "keyboard-templates.png")
        s.focus(overview)
        s.key("alt+2")  # F2's field
        s.type("night")
        s.key("alt+s")
        wait_until(lambda: b"113=night\r\n" in self.journal.read("Quillory.ini"), "F2's template saved")
        s.focus(self.main)
        s.wait_typing_goes_to("2000年11月20日")
        s.key("F2")
        s.key("F1")
        s.wait_entry_text("2000年11月20日", "night2000年11月20日")
        self.finish(s)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SHOTS = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
