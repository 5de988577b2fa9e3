"""The search end to end, with real key presses: Ctrl+F, Japanese words
typed into the field, Down and Enter on a result. The entry opens with the
first match selected (typing replaces exactly that match), and its day,
missing from the tree, is added to it. Then an entry another program writes
while Quillory runs is found by the next query, and the cache is where the
person's caches are, not in the journal folder. In an opened entry, Ctrl+G
and Ctrl+Shift+G select the next and the previous match, going round at
either end with a word over the text."""

import os
import shutil
import sys
import tempfile
import unittest

from private_bus import import_quietly
from quillory_session import JournalFolder, Session, Xserver, sjis, wait_until

PROGRAM = None
SHOTS = None

SETTINGS = b"[Application]\r\nLastday=2000/11/20\r\n[Window]\r\nLeft=0\r\nTop=0\r\nWidth=1100\r\nHeight=650\r\n"
ENTRIES = {
    "2000年11月18日.TXT": "晴れ。朝から川沿いを散歩した。\r\n昼は駅前の喫茶店でコーヒー。午後は雨になった。\r\n",
    "11月/2000年11月19日.TXT": "曇り。図書館で本を借りた。\r\n帰りに小雨が降ってきたので、散歩はやめにした。\r\n",
    "2000年/10月/2000年10月5日.TXT": "雨のち晴れ。ｶﾞｿﾘﾝを入れて海までドライブ。\r\n浜辺を少し散歩した。\r\n",
    "1999年11月20日.TXT": "去年の今日。初雪が降った。\r\n",
}


class Search(unittest.TestCase):
    def setUp(self):
        self.x = Xserver()
        self.journal = JournalFolder()
        self.journal.write("Quillory.ini", SETTINGS)
        self.journal.write("Quillory.qix", sjis("2000年\r\n\t11月\r\n\t\t18日\r\n\t\t19日\r\n\t\t20日\r\n"))
        for name, text in ENTRIES.items():
            self.journal.write(name, sjis(text))
        # The search's cache goes to a folder of this test's own, so that
        # where it lands can be checked.
        self.cache = tempfile.mkdtemp(prefix="quillory-cache-")

    def tearDown(self):
        shutil.rmtree(self.cache, ignore_errors=True)
        self.x.close()
        self.journal.remove()

    def shot(self, session, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            session.screenshot(os.path.join(SHOTS, name))

    def status(self, s):
        """What the results pane says above the list."""
        return [label.name for label in s.controls("label") if "見つかりました" in label.name
                or label.name == "見つかりませんでした"]

    def results(self, s):
        """The rows of the results list, as a screen reader reads them."""
        return [item.name for item in s.controls("list item")]

    def query(self, s, text, expected):
        """Ctrl+F, the field emptied, text typed; waits until the list shows
        the answer to all of it (the rows whose names begin with expected,
        in that order)."""
        pyatspi = import_quietly("pyatspi")
        s.key("ctrl+f")
        wait_until(lambda: s.control("text", "検索(S)").getState().contains(pyatspi.STATE_FOCUSED),
                   "the search field to have the keyboard")
        s.key("ctrl+a", "BackSpace")
        s.type(text)

        def shown():
            rows = self.results(s)
            if len(rows) != len(expected):
                return False
            return all(row.startswith(title) for row, title in zip(rows, expected)) and rows
        return wait_until(shown, f"the results of {text!r}: {expected}")

    def test_type_a_query_and_open_a_result(self):
        s = Session(PROGRAM, self.journal.path, "2000-11-20", self.x, env={"XDG_CACHE_HOME": self.cache})
        self.addCleanup(s.kill)
        main = s.find("^Quillory( |$)")
        # The start-up sweep has read the four entries and the program waits.
        s.wait_idle()
        s.focus(main)

        # Both words must occur: only the day missing from the tree holds
        # them, and its row says that the tree lacks it.
        rows = self.query(s, "浜辺 散歩", ["2000年10月5日"])
        self.assertIn("浜辺を少し散歩した。", rows[0])
        self.assertIn("ツリーにない日", rows[0])
        self.assertEqual(self.status(s), ["1件の日記に2か所見つかりました"])

        # One word: every entry that holds it, newest first.
        rows = self.query(s, "散歩", ["2000年11月19日", "2000年11月18日", "2000年10月5日"])
        self.assertEqual(self.status(s), ["3件の日記に3か所見つかりました"])
        # Each row counts its matches in places, not entries.
        self.assertIn("　1か所　", rows[0])
        self.assertNotIn("ツリーにない日", rows[0])
        # The field keeps the keyboard; Down moves through the results and
        # Enter opens the one chosen, its first match selected.
        s.key("Down", "Down", "Return")
        s.wait_title(main, "[2000年10月5日]")
        s.wait_typing_goes_to("2000年10月5日")
        # The day is in the tree now.
        s.row("10月")
        s.row("5日")
        s.wait_idle()
        self.shot(s, "search.png")
        # What is typed takes the place of the match.
        s.type("散策")
        s.wait_entry_text("2000年10月5日", "雨のち晴れ。ｶﾞｿﾘﾝを入れて海までドライブ。\n浜辺を少し散策した。\n")

        # Another program writes an entry while Quillory runs: the next
        # query finds it.
        self.journal.write("2000年/11月/2000年11月17日.TXT", sjis("浜辺で夕日を見た。\r\n"))
        self.query(s, "夕日", ["2000年11月17日"])
        s.key("Return")
        s.wait_title(main, "[2000年11月17日]")
        s.wait_typing_goes_to("2000年11月17日")
        s.type("朝日")
        s.wait_entry_text("2000年11月17日", "浜辺で朝日を見た。\n")

        self.assertEqual(s.close(main), 0)
        self.assertEqual(self.journal.read("2000年/10月/2000年10月5日.TXT"),
                         sjis("雨のち晴れ。ｶﾞｿﾘﾝを入れて海までドライブ。\r\n浜辺を少し散策した。\r\n"))
        self.assertEqual(self.journal.read("2000年/11月/2000年11月17日.TXT"), sjis("浜辺で朝日を見た。\r\n"))
        # Both days were added to the tree as the Today command adds a day.
        self.assertEqual(self.journal.read("Quillory.qix"),
                         sjis("2000年\r\n\t10月\r\n\t\t5日\r\n\t11月\r\n\t\t17日\r\n\t\t18日\r\n\t\t19日\r\n\t\t20日\r\n"))
        # The cache is where the person's caches are, not in the journal.
        caches = [os.path.join(root, f) for root, _, files in os.walk(self.cache) for f in files]
        self.assertEqual([os.path.basename(c) for c in caches], ["search.cache"])
        self.assertTrue(caches[0].startswith(os.path.join(self.cache, "quillory") + os.sep))
        self.assertFalse([f for _, _, files in os.walk(self.journal.path) for f in files if "cache" in f])

    def selection(self, s, title):
        """What the editor of the entry window has selected: start, end."""
        Atspi = import_quietly("gi.repository.Atspi")
        editor = s.editor(title)
        if Atspi.Text.get_n_selections(editor) == 0:
            return None
        r = Atspi.Text.get_selection(editor, 0)
        return (r.start_offset, r.end_offset)

    def wait_selection(self, s, title, expected):
        wait_until(lambda: self.selection(s, title) == expected,
                   f"the selection in {title!r} to be {expected}")

    def passing_notice(self, s, title):
        """The word the entry window shows over its text, or None."""
        found = [label.name for label in s.controls("label", within=s.control("frame", title))
                 if label.name in ("先頭に戻りました", "末尾に戻りました", "一致するところはありません")]
        return found[0] if found else None

    def test_step_through_the_matches_of_an_opened_entry(self):
        s = Session(PROGRAM, self.journal.path, "2000-11-20", self.x, env={"XDG_CACHE_HOME": self.cache})
        self.addCleanup(s.kill)
        main = s.find("^Quillory( |$)")
        s.wait_idle()
        s.focus(main)
        self.query(s, "散歩", ["2000年11月19日", "2000年11月18日", "2000年10月5日"])
        s.key("Return")
        s.wait_title(main, "[2000年11月19日]")
        s.wait_typing_goes_to("2000年11月19日")
        day = "2000年11月19日"
        text = s.entry_text(day)
        first = text.index("散歩")
        # The only 散歩 of the 19th, selected; Ctrl+G finds no other and
        # comes round to it, saying so.
        self.assertEqual(text.count("散歩"), 1)
        self.wait_selection(s, day, (first, first + 2))
        s.key("ctrl+g")
        wait_until(lambda: self.passing_notice(s, day) == "先頭に戻りました", "the word that it went round")
        self.assertEqual(self.selection(s, day), (first, first + 2))

        # Two words: each one's matches, in the order they stand (図書館
        # before 散歩 on the 19th).
        self.query(s, "散歩 図書館", ["2000年11月19日"])
        s.key("Return")
        s.wait_typing_goes_to(day)
        library = text.index("図書館")
        self.wait_selection(s, day, (library, library + 3))
        s.key("ctrl+g")
        self.wait_selection(s, day, (first, first + 2))
        s.key("ctrl+shift+g")
        self.wait_selection(s, day, (library, library + 3))
        s.key("ctrl+shift+g")
        self.wait_selection(s, day, (first, first + 2))
        wait_until(lambda: self.passing_notice(s, day) == "末尾に戻りました", "the word that it went round")
        s.wait_idle()
        self.shot(s, "search-next-match.png")

        # Half-width katakana with its mark before the match: the editor's
        # positions, not the search's.
        self.query(s, "ガソリン 散歩", ["2000年10月5日"])
        s.key("Return")
        five = "2000年10月5日"
        s.wait_typing_goes_to(five)
        text = s.entry_text(five)
        petrol = text.index("ｶﾞｿﾘﾝ")
        walk = text.index("散歩")
        self.wait_selection(s, five, (petrol, petrol + 5))
        s.key("ctrl+g")
        self.wait_selection(s, five, (walk, walk + 2))
        # Typing replaces what the step selected.
        s.type("散策")
        s.wait_entry_text(five, "雨のち晴れ。ｶﾞｿﾘﾝを入れて海までドライブ。\n浜辺を少し散策した。\n")
        self.assertEqual(s.close(main), 0)

    def test_the_past_of_the_day_looked_at(self):
        s = Session(PROGRAM, self.journal.path, "2000-11-20", self.x, env={"XDG_CACHE_HOME": self.cache})
        self.addCleanup(s.kill)
        main = s.find("^Quillory( |$)")
        s.wait_idle()
        s.focus(main)
        # The empty field: this day in earlier years, today at start.
        s.key("ctrl+f")
        wait_until(lambda: self.results(s)[:1] == ["過去のこの日（11月20日）"], "this day in earlier years")
        self.assertTrue(self.results(s)[1].startswith("1999年11月20日"))
        # A day clicked in the tree is the day looked at (the Today button
        # first, which opens the tree down to the days).
        s.click_control(s.control("push button", "今日の日記(T)"))
        s.wait_title(main, "[2000年11月20日]")
        s.click_control(s.row("18日"))
        s.wait_title(main, "[2000年11月18日]")
        wait_until(lambda: self.results(s) == ["過去の11月18日", "2000年より前の11月18日に書いた日記はありません"],
                   "the past of the 18th")
        s.wait_idle()
        self.shot(s, "search-past-of-the-day.png")
        self.assertEqual(s.close(main), 0)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SHOTS = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
