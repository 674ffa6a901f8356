#!/usr/bin/python3
"""Endurance run of one real program on its own Xvfb screen.

    soak.py PROGRAM [--minutes M] [--interval S] [--csv FILE]

Starts PROGRAM from the runnable folder (VELMORA_RUN_DIR), samples its
resident memory (VmRSS) every few seconds, checks now and then that the
window still shows a fresh rendered frame, and ends it with Escape. Prints
the memory at start and end, its maximum, the least-squares slope over the
second half (for information) and the growth verdict. Exit status 0 when
the program kept drawing, ended normally on Escape and its memory did not
grow.

The growth rule: the peak of the last third of the run is compared with the
peak of the middle third (the driver's caches fill during the first). The
largest single rise between two samples in the last third is forgiven, up to
FORGIVEN_STEP_KB: a driver cache that grows once by a step is no leak, but a
step of hundreds of MB is more than any cache. What remains must stay within
FLAT_SLOPE_KB_PER_MIN times the length of a third; steady growth, a second
step, or one larger than the cap exceeds it."""

import argparse
import sys
import time

import harness
from harness import ESCAPE_EXIT_CODE
# Growth above this after warm-up is a leak, not noise (kB per minute).
FLAT_SLOPE_KB_PER_MIN = 64.0
# The most of one rise that is forgiven (kB). The driver cache steps seen
# are under 1 MB.
FORGIVEN_STEP_KB = 4096.0


def judge_growth(samples):
    """The growth rule of the module's description over (seconds, kB)
    samples: (growth kB past the forgiven step, allowed kB, forgiven kB,
    leak)."""
    if len(samples) < 3:
        return 0.0, 0.0, 0.0, False
    start, end = samples[0][0], samples[-1][0]
    third = (end - start) / 3.0
    middle = [m for t, m in samples if start + third <= t < start + 2 * third]
    last = [(t, m) for t, m in samples if t >= start + 2 * third]
    if not middle or not last:
        return 0.0, 0.0, 0.0, False
    peak_middle = max(middle)
    # Rises of the high-water mark inside the last third, from the middle
    # third's peak on.
    high = peak_middle
    step = 0.0
    for _, m in last:
        if m > high:
            step = max(step, m - high)
            high = m
    forgiven = min(step, FORGIVEN_STEP_KB)
    growth = max(0.0, high - peak_middle - forgiven)
    allowed = FLAT_SLOPE_KB_PER_MIN * third / 60.0
    return growth, allowed, forgiven, growth > allowed


def vm_rss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS for %d" % pid)


def slope_per_minute(samples):
    """Least-squares slope of (seconds, kB) pairs, in kB per minute."""
    n = len(samples)
    if n < 2:
        return 0.0
    mean_t = sum(t for t, _ in samples) / n
    mean_m = sum(m for _, m in samples) / n
    var = sum((t - mean_t) ** 2 for t, _ in samples)
    if var == 0:
        return 0.0
    cov = sum((t - mean_t) * (m - mean_m) for t, m in samples)
    return cov / var * 60.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", choices=harness.PROGRAMS)
    parser.add_argument("--minutes", type=float, default=20.0)
    parser.add_argument("--interval", type=float, default=5.0)
    parser.add_argument("--picture-every", type=float, default=60.0)
    parser.add_argument("--csv")
    args = parser.parse_args()

    problems = []
    samples = []
    pictures = 0
    with harness.Display(640, 480) as display, \
            harness.Program(display, args.program) as run:
        window = display.wait_for_window(harness.WINDOW_NAME, program=run)
        start = time.time()
        end = start + args.minutes * 60
        next_picture = start + 5.0  # the first frames may not be up yet
        last_picture = None
        csv = open(args.csv, "w") if args.csv else None
        if csv:
            csv.write("seconds,vmrss_kb\n")
        while time.time() < end:
            if run.exited():
                problems.append("the program ended by itself (exit code %s) after %.0f s"
                                % (run.returncode(), time.time() - start))
                break
            now = time.time() - start
            rss = vm_rss_kb(run.process.pid)
            samples.append((now, rss))
            if csv:
                csv.write("%.1f,%d\n" % (now, rss))
                csv.flush()
            if time.time() >= next_picture:
                picture = display.screenshot(window)
                problem = harness.frame_problem(picture)
                if problem:
                    problems.append("at %.0f s: %s" % (now, problem))
                if last_picture is not None and picture.tobytes() == last_picture:
                    problems.append("at %.0f s: the picture did not change in %.0f s"
                                    % (now, args.picture_every))
                last_picture = picture.tobytes()
                pictures += 1
                next_picture += args.picture_every
            time.sleep(args.interval)

        if not run.exited():
            display.press("Escape", window)
            code = run.wait(30)
            if code != ESCAPE_EXIT_CODE:
                problems.append("Escape ended it with exit code %s" % code)
        if csv:
            csv.close()
        stderr = run.stderr()

    if "ERROR: AddressSanitizer" in stderr or "runtime error:" in stderr:
        problems.append("sanitizer report on stderr:\n" + stderr[-4000:])

    # The driver's caches and the rasteriser threads' heaps fill for the
    # first minutes: a leak is growth that goes on, so the slope is taken
    # over the second half of the run (and never the first minute).
    settled = max(60.0, samples[-1][0] / 2) if samples else 0.0
    warm = [(t, m) for t, m in samples if t >= settled] or samples
    slope = slope_per_minute(warm)
    rss = [m for _, m in samples]
    print("%s: %.1f min, %d samples, %d pictures checked" %
          (args.program, (samples[-1][0] if samples else 0) / 60.0, len(samples), pictures))
    if rss:
        print("%s: VmRSS start %d kB, at half time %d kB, end %d kB, max %d kB, "
              "slope over the second half %.2f kB/min" %
              (args.program, rss[0], warm[0][1], rss[-1], max(rss), slope))
    growth, allowed, step, leak = judge_growth(samples)
    print("%s: peak of the last third over the middle third's %.0f kB past one forgiven "
          "step of %.0f kB (allowed %.0f kB)" % (args.program, growth, step, allowed))
    if leak:
        problems.append("memory grows: %.0f kB in the last third beyond one step of %.0f kB "
                        "(allowed %.0f kB; slope over the second half %.1f kB per minute)"
                        % (growth, step, allowed, slope))
    return report(args.program, problems)


def report(program, problems):
    """Prints each problem; the exit status: 1 if there was any."""
    for problem in problems:
        print("%s: PROBLEM: %s" % (program, problem))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
