"""Typing Japanese through a real input method, ibus with mozc, as a person
does: compose, convert, commit, cancel, function keys during a composition
and without one, closing during one; the bytes that reach the entry file.

Each case has an input method of its own (see input_method.py). The window
is placed at 0,0 with 900 by 600 pixels by its settings, so the tree is at a
known place. Zenkaku_Hankaku switches mozc between direct input and hiragana.
"""

import os
import shutil
import sys
import unittest

import input_method
from quillory_session import JournalFolder, Session, Xserver, sjis, wait_until

PROGRAM = None
SHOTS = None
SKIPPED = 77  # what CTest counts as a skipped test

SETTINGS = (b"[Application]\r\nLastday=2000/11/19\r\n"
            b"[Window]\r\nLeft=0\r\nTop=0\r\nWidth=900\r\nHeight=600\r\n"
            b"[Input]\r\n114=[T3]\r\n118=[T7]\r\n")
ENTRY = "2000年11月20日.TXT"
# The entry's own day: the focus goes to the tree, the entry stays in view.
# A place on the screen, as the settings put the window at 0,0: a program
# run as another user cannot be asked over the tests' accessibility bus.
TREE_ROW = (60, 149)
MONTH_ROW = (60, 131)
# The two entry windows tiled: the month's note above, the day below.
UPPER_EDITOR = (500, 200)
LOWER_EDITOR = (500, 450)
MONTH_NOTE = "2000年11月.TXT"


class InputMethodTyping(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = input_method.missing_tools()
        if missing:
            raise unittest.SkipTest(f"no input method here ({', '.join(missing)} missing): "
                                    "./test installs ibus, ibus-mozc and mozc-server")
        try:
            cls.user = input_method.typing_user()
        except input_method.Unavailable as e:
            raise unittest.SkipTest(str(e))
        cls.program, cls.program_folder = input_method.readable_copy(PROGRAM, cls.user)
        cls.x = Xserver()
        cls.x.give_keys([input_method.ZENKAKU_HANKAKU])

    @classmethod
    def tearDownClass(cls):
        cls.x.close()
        shutil.rmtree(cls.program_folder, ignore_errors=True)

    def setUp(self):
        self.journal = JournalFolder(owner=self.user)
        self.addCleanup(self.journal.remove)
        self.journal.write("Quillory.ini", SETTINGS)
        try:
            self.ime = input_method.InputMethod(self.x.name, self.user)
        except input_method.Unavailable as e:
            self.skipTest(f"the input method did not start: {e}")
        self.addCleanup(self.ime.stop)
        outside = self.ime.focused_context()
        env = dict(self.ime.env, QT_IM_MODULE="ibus")
        self.s = Session(self.program, self.journal.path, "2000-11-20", self.x, env=env, user=self.user)
        self.addCleanup(self.s.kill)
        # Yesterday was the last day: today's entry opens with the caret in it.
        self.main = self.s.find("^Quillory( |$)")
        self.s.wait_title(self.main, "[2000年11月20日]")
        self.s.focus(self.main)
        wait_until(lambda: self.ime.focused_context() not in ("", outside), "the program's ibus input context")

    # The input method answers keys on processes of its own; what it sends
    # back is in the program once the program has nothing left to do.
    def key(self, *keys):
        self.s.key(*keys)
        self.s.wait_idle()

    def type(self, text):
        self.s.type(text)
        self.s.wait_idle()

    def hold(self, modifier, *keys):
        self.s.hold(modifier, *keys)
        self.s.wait_idle()

    def hiragana(self):
        self.key("Zenkaku_Hankaku")

    def direct(self):
        self.key("Zenkaku_Hankaku")

    def shot(self, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            self.s.screenshot(os.path.join(SHOTS, name))

    def finish(self):
        self.assertEqual(self.s.close(self.main), 0, self.s.output())

    def saved(self):
        return self.journal.read(ENTRY)

    def settings_kept(self):
        self.assertIn(b"[Input]\r\n114=[T3]\r\n118=[T7]\r\n", self.journal.read("Quillory.ini"))

    def test_compose_convert_commit(self):
        self.hiragana()
        self.type("nikki")
        self.shot("ime-composition.png")
        self.key("space")  # 日記, the first candidate
        before = self.s.popups()
        self.key("space")  # the candidate window, the second candidate chosen
        wait_until(lambda: len(self.s.popups()) > len(before), "mozc's candidate window")
        self.shot("ime-candidates.png")
        self.key("Up", "Return")  # back to the first, and commit
        self.type("mainasu")
        self.key("Return")  # committed as composed
        self.type("~")
        self.key("Return")  # a wave dash of some kind
        self.direct()
        self.type(" ok")
        self.finish()
        self.assertEqual(self.saved(), sjis("日記まいなす") + b"\x81\x60 ok")

    def test_cancelled_with_escape(self):
        self.hiragana()
        self.type("mainasu")
        self.key("Escape")
        self.direct()
        self.type("abc")
        self.s.click(*TREE_ROW)
        self.shot("ime-after-escape.png")
        self.finish()
        self.assertEqual(self.saved(), b"abc")

    def test_cancelled_with_backspace(self):
        self.hiragana()
        self.type("ka")
        self.key("BackSpace")
        self.direct()
        self.type("xyz")
        self.s.click(*TREE_ROW)
        self.finish()
        self.assertEqual(self.saved(), b"xyz")

    def test_function_keys_during_a_composition(self):
        self.hiragana()
        self.type("nikki")
        self.key("F3")  # mozc takes the press and keeps composing
        self.shot("ime-f3.png")
        self.key("F7")  # mozc's own key: to katakana
        self.key("Return")
        self.type("nikki")
        self.hold("shift", "F4")
        self.key("Return")
        self.finish()
        self.assertEqual(self.saved(), sjis("ニッキにっき"))
        self.settings_kept()
        self.assertNotIn(b"115=", self.journal.read("Quillory.ini"))

    def test_templates_without_a_composition(self):
        self.hiragana()
        self.key("F3")
        self.type("nikki")
        self.key("space", "Return")
        self.key("shift+Home")
        self.hold("shift", "F4")
        wait_until(lambda: b"115=" in self.journal.read("Quillory.ini"), "the stored template")
        self.key("End", "F4", "F7")
        self.finish()
        self.assertEqual(self.saved(), sjis("[T3]日記[T3]日記[T7]"))
        self.assertIn(b"115=" + sjis("[T3]日記") + b"\r\n", self.journal.read("Quillory.ini"))

    def test_composition_open_when_another_entry_is_clicked(self):
        """The composition lands once, in the entry it was composed in."""
        self.s.click(*MONTH_ROW)  # the month's note opens beside the day
        self.s.wait_title(self.main, "[2000年11月]")
        self.key("alt+w", "t")  # tiled: the note above, the day below
        self.s.click(*UPPER_EDITOR)
        self.hiragana()
        self.type("nikki")
        self.shot("ime-two-windows-composing.png")
        self.s.click(*LOWER_EDITOR)
        self.s.wait_idle()  # the input method's own commit of it has come
        self.shot("ime-two-windows-after-click.png")
        self.finish()
        day = self.journal.read(ENTRY) if os.path.exists(self.journal.file(ENTRY)) else None
        self.assertEqual((self.journal.read(MONTH_NOTE), day), (sjis("にっき"), None))

    def test_closed_during_a_composition(self):
        self.hiragana()
        self.type("nikki")
        self.key("space")
        self.finish()
        self.assertEqual(self.saved(), sjis("日記"))


def main():
    global PROGRAM, SHOTS
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SHOTS = os.path.abspath(sys.argv.pop(1))
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped and len(result.skipped) >= result.testsRun:
        sys.exit(SKIPPED)


if __name__ == "__main__":
    main()
