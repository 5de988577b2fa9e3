#!/usr/bin/python3
"""Lost-version trials of the history, with figures: the real program under
Xvfb with two entry windows, another program rewriting the entry files at
random moments (by rename with an older time, in place; one line, merged
with unsaved typing, or every line, which brings the change bar), typing,
Ctrl+S, answers to the bar, and the program closed at the end. Every
version either side wrote is then looked up with `quillory --history`.
Prints per trial and in total: versions written by each side, versions
found in the history, versions lost (must be 0), time.

    /usr/bin/python3 bench/history_trial.py build/test/launch/quillory [trials, default 40] [seed]
"""

import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))

import history_trial  # noqa: E402
import trials as trial_runs  # noqa: E402


def main():
    binary, trials, rng = trial_runs.arguments(40)
    keys = ("original", "outside", "saved", "found", "lost", "merges", "answers")
    totals = dict.fromkeys(keys, 0)
    started = time.time()

    def report(number, f):
        for key in keys:
            totals[key] += f[key]
        print(f"trial {number + 1:4d}: outside {f['outside']}, saved {f['saved']}, found {f['found']}, "
              f"lost {f['lost']} {f['lost_versions'] or ''}, merge notices {f['merges']}, "
              f"bar answers {f['answers']}, {f['seconds']:.1f} s", flush=True)

    failed = trial_runs.run_trials(history_trial.Trial, binary, trials, rng, report)
    done = trials - failed
    print()
    print(f"trials run                          {done} of {trials}")
    print(f"versions there at the start         {totals['original']}")
    print(f"versions written by the other side  {totals['outside']}")
    print(f"versions saved by the program       {totals['saved']}")
    print(f"versions found in the history       {totals['found']}")
    print(f"versions lost                       {totals['lost']}")
    print(f"merge notices shown                 {totals['merges']}")
    print(f"change bar answered                 {totals['answers']}")
    print(f"time                                {time.time() - started:.0f} s")
    return 0 if totals["lost"] == 0 and failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
