#!/usr/bin/python3
"""Kill trials of the recovery copies, with figures: the real program under
Xvfb, typing into two entry windows, killed with SIGKILL at random moments
(while typing, after typing paused, during the shutdown), started again and
its offer restored. Prints per trial and in total: characters that should
have come back, characters lost, files damaged.

    /usr/bin/python3 bench/recovery_trial.py build/test/launch/quillory [trials, default 200] [seed]
"""

import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))

import recovery_trial  # noqa: E402
import trials as trial_runs  # noqa: E402


def main():
    binary, trials, rng = trial_runs.arguments(200)
    totals = {"typed": 0, "lost": 0, "damaged": 0, "offered": 0, "failed": 0}
    modes = {}
    started = time.time()

    def report(number, f):
        for key in ("typed", "lost", "damaged"):
            totals[key] += f[key]
        totals["offered"] += 1 if f["offered"] else 0
        modes[f["mode"]] = modes.get(f["mode"], 0) + 1
        print(f"trial {number + 1:4d}: {f['mode']:8s} kill after {f['kill_after']:4.1f} s, "
              f"{f['typed']:4d} characters due back, lost {f['lost']}, damaged files {f['damaged']}",
              flush=True)

    totals["failed"] = trial_runs.run_trials(recovery_trial.Trial, binary, trials, rng, report)
    done = trials - totals["failed"]
    print()
    print(f"trials run            {done} of {trials} ({', '.join(f'{k} {v}' for k, v in sorted(modes.items()))})")
    print(f"restore offered       {totals['offered']}")
    print(f"characters due back   {totals['typed']}")
    print(f"characters lost       {totals['lost']}")
    print(f"files damaged         {totals['damaged']}")
    print(f"time                  {time.time() - started:.0f} s")
    return 0 if totals["lost"] == 0 and totals["damaged"] == 0 and totals["failed"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
