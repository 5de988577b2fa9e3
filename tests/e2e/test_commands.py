"""The main window's commands end to end, with real key presses and clicks:
date navigation and node commands, templates, the hint preview and the
back-up. Where a control is, the program says (AT-SPI); the window is
placed at 0,0 with 900 by 600 pixels by its settings only so that the
screenshots look alike."""

import os
import subprocess
import sys
import unittest

from quillory_session import JournalFolder, Session, Xserver, sjis, wait_until

PROGRAM = None
SHOTS = None

GEOMETRY = b"[Window]\r\nLeft=0\r\nTop=0\r\nWidth=900\r\nHeight=600\r\n"
# Qt asks for a tool tip once the pointer has rested this long
# (QStyle::SH_ToolTip_WakeUpDelay).
TOOL_TIP_DELAY = 0.7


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
        # Start-up done and the window at its size: the places the program
        # reports from now on stay put.
        session.wait_idle()
        session.focus(self.main)
        return session

    def finish(self, session):
        self.assertEqual(session.close(self.main), 0)

    def shot(self, session, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            session.screenshot(os.path.join(SHOTS, name))

    def test_navigation_and_node_commands(self):
        s = self.start()
        s.key("alt+t")
        s.key("alt+t")  # today again: the same window comes forward
        s.wait_title(self.main, "[2000年11月20日]")

        # The calendar: open it with its button (the right end of the date
        # field), move a day on, take it.
        picker = s.control("spin button")
        x, y, width, height = s.extents(picker)
        before = s.popups()
        s.click(x + width - 8, y + height // 2)
        s.wait_menu(before)
        s.key("Right")
        s.key("Return")
        s.wait_title(self.main, "[2000年11月21日]")
        self.assertEqual(s.rows(), ["2000年", "11月", "20日", "21日"])
        # Both presses of alt+t are behind the calendar: one window for today.
        self.assertEqual(len(s.controls("frame", "2000年11月20日", showing=False)), 1)

        s.click_control(s.row("20日"))
        s.wait_title(self.main, "[2000年11月20日]")
        s.click_control(s.row("11月"))
        s.wait_title(self.main, "[2000年11月]")

        # Rename 21日 in place through the context menu.
        s.click_control(s.row("21日"))
        s.wait_title(self.main, "[2000年11月21日]")
        before = s.popups()
        s.click_control(s.row("21日"), button=3)
        menu = s.wait_menu(before)
        s.key("m")
        # The in-place editor is not among the controls Qt describes; it has
        # the keyboard once the menu has let go of it.
        s.wait_menu_closed(menu)
        s.key("ctrl+a")
        s.type("21日 晴れ")
        s.key("Return")
        s.row("21日 晴れ")

        # Delete 20日: select it, the context menu, OK.
        s.click_control(s.row("20日"))
        s.wait_title(self.main, "[2000年11月20日]")
        before = s.popups()
        s.click_control(s.row("20日"), button=3)
        s.wait_menu(before)
        s.key("d")
        s.focus(s.find("^日記の削除$"))
        s.key("Return")
        s.wait_row_gone("20日")
        self.assertEqual(s.rows(), ["2000年", "11月", "21日 晴れ"])
        self.shot(s, "navigation.png")
        self.finish(s)

        self.assertEqual(self.journal.read("Quillory.qix"), sjis("2000年\r\n\t11月\r\n\t\t21日 晴れ\r\n"))
        # Nothing was typed: no entry was written.
        self.assertFalse(os.path.exists(self.journal.file("2000年11月20日.TXT")))

    def test_templates(self):
        s = self.start()
        s.key("alt+t")
        s.wait_typing_goes_to("2000年11月20日")
        s.type("hello")
        s.key("shift+Home")
        s.hold("shift", "F3")
        wait_until(lambda: b"[Input]\r\n114=hello\r\n" in self.journal.read("Quillory.ini"),
                   "the template in the settings file")
        s.key("End", "Return")
        s.type("$year/$month/$day")
        s.key("shift+Home")
        s.hold("shift", "F4")
        wait_until(lambda: b"115=$year/$month/$day\r\n" in self.journal.read("Quillory.ini"),
                   "the second template in the settings file")
        s.key("End", "Return")
        s.key("F4")
        s.key("F3")
        s.wait_entry_text("2000年11月20日", "hello\n$year/$month/$day\n2000/11/20hello")
        self.finish(s)
        self.assertIn(b"115=$year/$month/$day\r\n", self.journal.read("Quillory.ini"))
        self.assertEqual(self.journal.read("2000年11月20日.TXT"),
                         b"hello\r\n$year/$month/$day\r\n2000/11/20hello")

    def test_template_undo(self):
        """A template over two selected lines goes with one Ctrl+Z, which
        gives the lines back; what was typed before stays."""
        self.journal.write("Quillory.ini", GEOMETRY + b"[Input]\r\n112=[one]\r\n")
        s = self.start()
        s.key("alt+t")
        s.wait_typing_goes_to("2000年11月20日")
        s.type("early")
        s.key("Return")
        s.type("line one")
        s.key("Return")
        s.type("line two")
        s.key("shift+Up", "shift+Home")
        s.key("F1")
        s.wait_entry_text("2000年11月20日", "early\n[one]")
        self.shot(s, "template-inserted.png")
        s.key("ctrl+z")
        s.wait_entry_text("2000年11月20日", "early\nline one\nline two")
        self.shot(s, "template-undone.png")
        self.finish(s)
        self.assertEqual(self.journal.read("2000年11月20日.TXT"), b"early\r\nline one\r\nline two")

    def test_ctrl_s_saves_at_once(self):
        """Ctrl+S writes the entry while the program runs, and says so."""
        s = self.start()
        s.key("alt+t")
        s.wait_typing_goes_to("2000年11月20日")
        s.type("saved by hand")
        s.key("ctrl+s")
        entry = self.journal.file("2000年11月20日.TXT")
        wait_until(lambda: os.path.isfile(entry) and self.journal.read("2000年11月20日.TXT") == b"saved by hand",
                   "the entry on disk")
        self.shot(s, "ctrl-s.png")
        s.type(" and more")
        self.finish(s)
        self.assertEqual(self.journal.read("2000年11月20日.TXT"), b"saved by hand and more")

    def test_kept_versions(self):
        """A sync tool's conflict file is announced under its entry, listed
        in the View menu, opened beside its entry and taken by keys."""
        self.journal.write("Quillory.qix", sjis("2000年\r\n\t11月\r\n\t\t20日\r\n"))
        self.journal.write("2000年11月20日.TXT", sjis("この機械の文章\r\n"))
        self.journal.write("11月/2000年11月20日.sync-conflict-20261215-103000-LAPTOP.TXT",
                           sjis("ノートで書いた文章\r\n"))
        self.journal.write("2000年11月19日 (ディスク上の版 2026-12-15 10.30.00).TXT", sjis("前の日の版"))
        s = self.start()
        s.key("alt+t")
        s.wait_typing_goes_to("2000年11月20日")
        wait_until(lambda: any("残してあるほかの版が 1 つ" in label.name for label in s.controls("label")),
                   "the bar under the entry")
        s.choose("alt+v", "k")
        listing = s.find("^残してある版の一覧$")
        s.focus(listing)
        s.wait_idle()
        self.shot(s, "kept-versions-list.png")
        rows = [c.name for c in s.controls("table cell") if "同期ツール" in c.name or "ディスク上の版" in c.name]
        self.assertEqual(sorted(rows), ["ディスク上の版", "同期ツールの競合コピー"])
        # The newest first: the day's conflict file; open it in its entry.
        s.key("Down", "Up", "alt+o")
        shown = s.find("^残してある版: 2000年11月20日$")
        s.focus(shown)
        s.wait_idle()
        self.shot(s, "kept-version-shown.png")
        s.key("alt+t")
        s.wait_entry_text("2000年11月20日", "ノートで書いた文章\n")
        s.request_close(listing)
        s.focus(self.main)
        s.key("ctrl+s")
        wait_until(lambda: self.journal.read("2000年11月20日.TXT") == sjis("ノートで書いた文章\r\n"),
                   "the taken version saved")
        self.finish(s)
        # The conflict file itself stays as the sync tool left it.
        self.assertEqual(self.journal.read("11月/2000年11月20日.sync-conflict-20261215-103000-LAPTOP.TXT"),
                         sjis("ノートで書いた文章\r\n"))

    def test_hint_preview(self):
        self.journal.write("2000年11月20日.TXT", sjis("晴れ、川沿いを散歩した\r\n二行目"))
        self.journal.write("2000年11月.TXT", sjis("十一月のまとめ"))
        s = self.start()
        s.key("alt+t")
        day, month = s.row("20日"), s.row("11月")
        s.wait_idle()
        before = s.popups()
        s.point(*s.centre(day))
        preview = s.wait_popup(before)
        s.wait_idle()
        self.shot(s, "hint.png")

        # Another node inside the tree keeps the preview that is out: once
        # the program has been quiet for longer than Qt waits before it
        # asks for a tool tip, the one out is still the only one.
        s.point(*s.centre(month))
        s.wait_idle(quiet=2 * TOOL_TIP_DELAY)
        self.assertEqual([w for w in s.popups() if w not in before], [preview])

        # Out of the tree and back onto the month: now it gets a preview of
        # its own, so the one kept above was kept, not missing.
        s.point(*s.centre(s.control("layered pane")))
        wait_until(lambda: not s.mapped(preview), "the preview to go when the pointer leaves the tree")
        before = s.popups()
        s.point(*s.centre(month))
        s.wait_popup(before)
        self.finish(s)

    def test_backup(self):
        self.journal.write("Quillory.qix", sjis("2000年\r\n\t11月\r\n\t\t20日\r\n"))
        self.journal.write("2000年11月20日.TXT", sjis("本文\r\n"))
        self.journal.write("11月/2000年11月21日.TXT", sjis("月のフォルダ"))
        self.journal.write("2000年/11月/2000年11月22日.TXT", b"x" * 50000)
        self.journal.write("other.doc", b"not taken")
        s = self.start()
        s.choose("alt+f", "b")
        wait_until(lambda: os.path.exists(self.journal.file("Quillory.lzh")), "the archive")
        s.wait_idle()
        # Success is said in the bar above the entries: no box to answer,
        # no menu left open.
        wait_until(lambda: any(label.name == "バックアップしました。Quillory.lzh に 5 件（新しく入れたもの 5 件）。"
                               for label in s.controls("label")), "the backup's end in the bar")
        self.assertEqual(s.dialogs(), [])
        self.assertEqual(s.popups(), [])
        self.shot(s, "backup-done.png")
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
