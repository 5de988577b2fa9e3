"""A journal on a disk that is really full (a small tmpfs filled up): every
write the program tries fails with a message, and every file keeps its
bytes. Needs root to mount the tmpfs; skipped otherwise."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

from quillory_session import WAIT, Session, Xserver, sjis, wait_until

PROGRAM = None
ERROR_BOX = r"^Quillory Version 1\.11$"
BACKUP_BOX = r"^Quillory バックアップ$"


def can_mount():
    if os.geteuid() != 0:
        return "mounting a tmpfs needs root"
    probe = tempfile.mkdtemp(prefix="quillory-mount-")
    try:
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", probe],
                                capture_output=True)
        if result.returncode != 0:
            return "this machine does not let the tests mount a tmpfs: " + result.stderr.decode().strip()
        subprocess.run(["umount", probe], check=True)
        return None
    finally:
        os.rmdir(probe)


class SmallDisk:
    """A journal folder on a tmpfs of its own."""

    def __init__(self, size="1m"):
        self.mount = tempfile.mkdtemp(prefix="quillory-full-")
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", self.mount], check=True)
        self.path = os.path.join(self.mount, "journal")
        os.mkdir(self.path)

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        with open(self.file(name), "wb") as f:
            f.write(data)

    def fill(self):
        """Takes every free block, as a filler file would."""
        with open(os.path.join(self.mount, "filler"), "wb", buffering=0) as f:
            block = b"\0" * 4096
            try:
                while True:
                    f.write(block)
            except OSError:
                pass
            try:
                while True:
                    f.write(b"\0")
            except OSError:
                pass

    def snapshot(self):
        """Every file of the journal folder with its bytes."""
        files = {}
        for folder, _, names in os.walk(self.path):
            for name in names:
                full = os.path.join(folder, name)
                with open(full, "rb") as f:
                    files[os.path.relpath(full, self.path)] = f.read()
        return files

    def remove(self):
        subprocess.run(["umount", self.mount], check=False)
        os.rmdir(self.mount)


SKIP = can_mount()


@unittest.skipIf(SKIP, SKIP)
class FullDisk(unittest.TestCase):
    def setUp(self):
        self.x = Xserver()
        self.disk = SmallDisk()

    def tearDown(self):
        self.x.close()
        self.disk.remove()

    def start(self):
        session = Session(PROGRAM, self.disk.path, "2000-11-20", self.x)
        self.addCleanup(session.kill)
        return session

    def answer_error_boxes(self, session):
        """Confirms every error box until the program ends; how many there were."""
        boxes = 0
        deadline = time.monotonic() + 3 * WAIT
        while session.proc.poll() is None:
            if time.monotonic() > deadline:
                raise AssertionError(f"the program did not end after {boxes} error boxes")
            ids = session.windows(ERROR_BOX)
            if not ids:
                time.sleep(0.05)
                continue
            session.focus(ids[0])
            session.key("Return")
            wait_until(lambda: ids[0] not in session.windows(ERROR_BOX), "the error box to close")
            boxes += 1
        return boxes

    def test_start_up_cannot_write_the_font_size_back(self):
        """The font size is written back at start-up: on a full disk that
        fails, start-up ends with the message, and the settings keep every
        key."""
        ini = b"[Memo]\r\nFontSize=12\r\n[Input]\r\n112=" + b"t" * 3000 + b"\r\n"
        self.disk.write("Quillory.ini", ini)
        self.disk.write("Quillory.qix", sjis("2000年\r\n\t11月\r\n\t\t19日\r\n"))
        before = self.disk.snapshot()
        self.disk.fill()

        session = self.start()
        self.assertEqual(self.answer_error_boxes(session), 1)
        session.wait()
        self.assertEqual(self.disk.snapshot(), before)

    def test_typing_backup_and_shutdown_on_a_disk_that_filled_up(self):
        entry = sjis("二〇〇〇年十一月二十日\r\n") + b"x" * 8000
        self.disk.write("Quillory.ini", b"[Application]\r\nLastday=2000/11/19\r\n[Input]\r\n112="
                        + b"template " * 200 + b"\r\n")
        self.disk.write("Quillory.qix", sjis("2000年\r\n\t11月\r\n\t\t19日\r\n\t\t20日\r\n"))
        self.disk.write("2000年11月20日.TXT", entry)

        session = self.start()
        main = session.find("^Quillory( |$)")
        session.wait_title(main, "[2000年11月20日]")
        session.focus(main)
        # A backup while there is room: the archive the later one must keep.
        session.choose("alt+f", "b")
        wait_until(lambda: os.path.exists(self.disk.file("Quillory.lzh")), "the first backup")
        session.wait_idle()

        before = self.disk.snapshot()
        self.disk.fill()
        session.focus(main)
        session.wait_typing_goes_to("2000年11月20日")
        session.key("ctrl+End")
        session.type("more")
        session.key("F1")
        wait_until(lambda: "moretemplate template" in session.entry_text("2000年11月20日"),
                   "the typing and the template in the entry")
        session.choose("alt+f", "b")
        session.find(BACKUP_BOX)
        self.assertEqual(self.answer_boxes_while_running(session, BACKUP_BOX), 1)

        # Closing is taken (the window goes) before the shutdown's boxes come.
        session.request_close(main)
        # The index, the entry and the settings each say they cannot be
        # written, together in one box once the shutdown has run.
        self.assertEqual(self.answer_error_boxes(session), 1)
        self.assertEqual(session.wait(), 0)
        self.assertEqual(self.disk.snapshot(), before)

    def answer_boxes_while_running(self, session, name):
        ids = session.windows(name)
        for wid in ids:
            session.focus(wid)
            session.key("Return")
        wait_until(lambda: not session.windows(name), "the box to close")
        return len(ids)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        sys.argv.pop(1)
    unittest.main(verbosity=2)
