"""What the trial scripts share: a journal with its state folder for one
trial, and a run of many trials on one X server where a trial that cannot
be carried out is counted, not hidden."""

import os
import random
import shutil
import sys
import tempfile

from quillory_session import Xserver


class TrialFolder:
    """A temporary folder holding journal/ with the given files (name:
    bytes) and state/ for the program's recovery copies."""

    def __init__(self, prefix, files):
        self.folder = tempfile.mkdtemp(prefix=prefix)
        self.journal = os.path.join(self.folder, "journal")
        self.state = os.path.join(self.folder, "state")
        os.makedirs(self.journal)
        for name, data in files.items():
            with open(os.path.join(self.journal, name), "wb") as f:
                f.write(data)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def arguments(default_trials):
    """The program, the number of trials and the random source, from the
    command line: program [trials] [seed]."""
    binary = os.path.abspath(sys.argv[1])
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else default_trials
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    return binary, trials, random.Random(seed)


def run_trials(trial_type, binary, trials, rng, report):
    """Runs trial_type(binary, xserver, rng) trials one after the other and
    calls report(number, figures) for each that could be run. Returns how
    many could not."""
    x = Xserver()
    failed = 0
    try:
        for number in range(trials):
            trial = trial_type(binary, x, rng)
            try:
                figures = trial.run()
            except Exception as e:
                failed += 1
                print(f"trial {number + 1:4d}: could not be run: {e}", flush=True)
                continue
            finally:
                trial.remove()
            report(number, figures)
    finally:
        x.close()
    return failed
