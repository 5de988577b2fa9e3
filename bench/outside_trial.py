#!/usr/bin/python3
"""Outside-rewrite trials, with figures: the real program under Xvfb with two
entry windows, another program rewriting the entry files at random moments
(by rename with older or newer times, in place, with new text or the same
bytes), typing, window switches and answers to the change bar in between,
and now and then a rewrite landing in the shutdown's saves. Prints per
trial and in total: trials, texts lost, conflict copies made, false alarms
(a copy kept of, or a write to, an entry whose content nobody changed; in
trials where the other program only rewrites the same bytes, the change bar
or a notice shown at all).

    /usr/bin/python3 bench/outside_trial.py build/test/launch/quillory [trials, default 120] [seed]
"""

import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))

import outside_trial  # noqa: E402
import trials as trial_runs  # noqa: E402


def main():
    binary, trials, rng = trial_runs.arguments(120)
    keys = ("typed", "outside", "touched", "lost", "replaced_by_other", "copies", "false_alarms", "boxes")
    totals = dict.fromkeys(keys, 0)
    calm = 0
    started = time.time()

    def report(number, f):
        nonlocal calm
        for key in keys:
            totals[key] += f[key]
        calm += 1 if f["calm"] else 0
        print(f"trial {number + 1:4d}: {'calm ' if f['calm'] else ''}typed {f['typed']}, outside texts {f['outside']}, "
              f"same-bytes rewrites {f['touched']}, lost {f['lost']} {f['lost_tokens'] or ''}, "
              f"conflict copies {f['copies']}, false alarms {f['false_alarms']}, "
              f"shutdown boxes {f['boxes']}", flush=True)

    failed = trial_runs.run_trials(outside_trial.Trial, binary, trials, rng, report)
    done = trials - failed
    print()
    print(f"trials run                       {done} of {trials}")
    print(f"texts typed                      {totals['typed']}")
    print(f"texts written by the other side  {totals['outside']} (every one must survive)")
    print(f"same-bytes rewrites              {totals['touched']} ({calm} trials with no other change)")
    print(f"texts lost                       {totals['lost']}")
    print(f"saved, then replaced by the other program itself  {totals['replaced_by_other']}")
    print(f"conflict copies made             {totals['copies']}")
    print(f"false alarms                     {totals['false_alarms']} (copies of or writes to untouched entries;"
          " the bar or a notice where nothing changed)")
    print(f"shutdown boxes naming copies     {totals['boxes']}")
    print(f"time                             {time.time() - started:.0f} s")
    return 0 if totals["lost"] == 0 and totals["false_alarms"] == 0 and failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
