#!/usr/bin/python3
"""A long row of full-screen switches on a real program, driven by F8 presses.

    f8.py PROGRAM [--switches N] [--csv FILE]

On a 640 x 480 Xvfb screen (the mode the switch needs), presses F8 N times
with xdotool. Each switch must complete: the old window goes, a new window
of the program's name is mapped, the cursor is hidden in full screen and
shown again in windowed mode, and the program keeps drawing. Resident
memory is read after every switch. The key-help picture is added to the
frame, so no pixel of the corner it covers may be darker, in any channel,
than the picture itself: checked before, during and after the switches.
Escape at the end must end the program normally."""

import argparse
import os
import sys
import time

import harness
from harness import ESCAPE_EXIT_CODE
from soak import report, vm_rss_kb

OVERLAY_BOX = (640 - 256, 480 - 256, 640, 480)
# Above this many kB per switch (after the first ten) memory is not flat.
FLAT_KB_PER_SWITCH = 64.0


def key_picture(program):
    from PIL import Image
    path = os.path.join(harness.linux_run_dir(), "data", harness.KEY_PICTURES[program])
    return list(Image.open(path).convert("RGB").getdata())


def darker_than_overlay(picture, overlay):
    """How many pixels of the corner fall below the added key picture."""
    corner = picture.crop(OVERLAY_BOX).getdata()
    return sum(1 for shown, added in zip(corner, overlay)
               if shown[0] < added[0] or shown[1] < added[1] or shown[2] < added[2])


def wait_new_window(display, old, run, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for window in display.find_windows(harness.WINDOW_NAME):
            if window == old:
                continue
            try:
                if display.geometry(window)["map_state"] == "IsViewable":
                    return window
            except RuntimeError:
                continue
        if run.exited():
            raise AssertionError("the program ended (exit code %s); stderr:\n%s"
                                 % (run.returncode(), run.stderr()))
        time.sleep(0.05)
    raise AssertionError("no new window within %ss" % timeout)


def wait_cursor(display, hidden, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if display.cursor_hidden() == hidden:
            return True
        time.sleep(0.05)
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", choices=harness.PROGRAMS)
    parser.add_argument("--switches", type=int, default=100)
    parser.add_argument("--csv")
    args = parser.parse_args()

    problems = []
    memory = {}
    with harness.Display(640, 480) as display, \
            harness.Program(display, args.program) as run:
        # A press that outlasts the repeat delay on a busy machine would switch
        # twice; one press must make exactly one switch here.
        harness.auto_repeat_off(display.name)
        window = display.wait_for_window(harness.WINDOW_NAME, program=run)
        overlay = key_picture(args.program)
        time.sleep(3)
        for when in ("before the switches", "a second later"):
            missing = darker_than_overlay(display.screenshot(window), overlay)
            if missing:
                problems.append("%s: %d key-help pixels missing" % (when, missing))
            time.sleep(1)
        memory[0] = vm_rss_kb(run.process.pid)
        start = time.time()
        csv = open(args.csv, "w") if args.csv else None
        if csv:
            csv.write("switch,seconds,vmrss_kb\n")

        for switch in range(1, args.switches + 1):
            going_full = switch % 2 == 1
            display.press("F8", window)
            window = wait_new_window(display, window, run)
            if not wait_cursor(display, hidden=going_full):
                problems.append("switch %d: the cursor is %s" %
                                (switch, "shown in full screen" if going_full
                                 else "hidden in windowed mode"))
            try:
                geometry = display.geometry(window)
            except RuntimeError as error:
                problems.append("switch %d: the new window went away: %s" % (switch, error))
                break
            if (geometry["width"], geometry["height"]) != (640, 480) or \
                    (going_full and (geometry["x"], geometry["y"]) != (0, 0)):
                problems.append("switch %d: window at %r" % (switch, geometry))
            memory[switch] = vm_rss_kb(run.process.pid)
            if csv:
                csv.write("%d,%.1f,%d\n" % (switch, time.time() - start, memory[switch]))
                csv.flush()
            if switch % 10 == 0:
                picture = display.screenshot(window)
                problem = harness.frame_problem(picture)
                if problem:
                    problems.append("switch %d: %s" % (switch, problem))
                missing = darker_than_overlay(picture, overlay)
                if missing:
                    problems.append("switch %d: %d key-help pixels missing" % (switch, missing))

        # Still drawing: two pictures a second apart differ.
        time.sleep(2)
        after = display.screenshot(window)
        time.sleep(1)
        later = display.screenshot(window)
        if after.tobytes() == later.tobytes():
            problems.append("the picture stands still after the switches")
        for when, picture in (("after the switches", after), ("a second later", later)):
            missing = darker_than_overlay(picture, overlay)
            if missing:
                problems.append("%s: %d key-help pixels missing" % (when, missing))
        elapsed = time.time() - start

        display.press("Escape", window)
        code = run.wait(30)
        if code != ESCAPE_EXIT_CODE:
            problems.append("Escape ended it with exit code %s" % code)
        stderr = run.stderr()

    if csv:
        csv.close()
    if "ERROR: AddressSanitizer" in stderr or "runtime error:" in stderr:
        problems.append("sanitizer report on stderr:\n" + stderr[-4000:])
    last = max(memory)
    ten = min(10, last)
    per_switch = (memory[last] - memory[ten]) / float(last - ten) if last > ten else 0.0
    print("%s: %d switches in %.0f s, exit code %s" % (args.program, last, elapsed, code))
    print("%s: VmRSS before %d kB, after switch %d %d kB, after switch %d %d kB, "
          "max %d kB, %.2f kB per switch after switch %d" %
          (args.program, memory[0], ten, memory[ten], last, memory[last],
           max(memory.values()), per_switch, ten))
    print("%s: key-help corner checked in %d pictures"
          % (args.program, 4 + last // 10))
    if per_switch > FLAT_KB_PER_SWITCH:
        problems.append("memory grows by %.1f kB per switch" % per_switch)
    return report(args.program, problems)


if __name__ == "__main__":
    sys.exit(main())
