#!/usr/bin/python3
"""The real programs against hostile files and runtime faults, as a table.

    hostile_table.py [--programs phongdemo,dot3demo] [--only SUBSTRING]

Each case runs a program from a folder of its own whose data/ and programs/
link to the runnable folder (VELMORA_RUN_DIR) except for the one file the
case replaces, on a fresh Xvfb screen, with message boxes echoed to standard
error and answered at once. A program that goes on after its box is ended
with Escape once it draws. Prints one Markdown row per case and program:
the boxes shown, the exit code, and the peak resident memory (the child's
ru_maxrss). Hostile files are made here: tiny pictures that claim huge
sizes, sparse files, FIFOs; nothing big is written to disk."""

import argparse
import array
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

import harness

PICTURES = ("mbumpmap.bmp", "mglossmap.bmp", "mbasemap.bmp")
VERTEX_PROGRAM = {"phongdemo": "phong.vp", "dot3demo": "envdot3.vp"}
NOBODY = 65534
CASE_TIMEOUT = 120


# Hostile files --------------------------------------------------------------

def bmp(width, height, bit_count, compression, palette, pixels):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, compression,
                       len(pixels), 2835, 2835, len(palette) // 4, 0)
    offset = 14 + len(info) + len(palette)
    return (b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette
            + pixels)


def rle_picture(width, height):
    """Claims width x height in 64 bytes: an immediate end of bitmap."""
    return bmp(width, height, 8, 1, b"\0\0\0\0\xff\xff\xff\0", b"\x00\x01")


def grey_rle_picture(width, height):
    """Every row one grey run after another (36 bytes a row of 4096), so that
    the frame shows something and the loop is seen running."""
    row = b""
    left = width
    while left > 0:
        run = min(255, left)
        row += bytes((run, 1))
        left -= run
    return bmp(width, height, 8, 1, b"\0\0\0\0\x80\x80\x80\0", (row + b"\x00\x00") * height
               + b"\x00\x01")


def small_picture():
    return bmp(8, 8, 24, 0, b"", b"\x10\x20\x30" * 64)


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def sparse(path, data, size):
    write(path, data)
    os.truncate(path, size)


def grid_mesh(path, side=1024):
    """A real surface at the bounds: side^2 vertices on a wavy grid, two
    small triangles per cell (2^20 vertices, 2,093,058 triangles)."""
    positions = array.array("f")
    for j in range(side):
        for i in range(side):
            positions.extend((i / side, j / side, ((i * 7 + j * 13) % 17) / 1700.0))
    indices = array.array("I")
    for j in range(side - 1):
        row = j * side
        for i in range(side - 1):
            a = row + i
            indices.extend((a, a + 1, a + side, a + 1, a + side + 1, a + side))
    with open(path, "wb") as out:
        out.write(struct.pack("<II", side * side, len(indices) // 3))
        positions.tofile(out)
        indices.tofile(out)


def cnd_header(vertices, triangles):
    return struct.pack("<II", vertices, triangles)


# Running ---------------------------------------------------------------------

class Workspace:
    """data/ and programs/ of their own, every file a link to the real one."""

    def __init__(self, run_dir):
        self.dir = tempfile.mkdtemp(prefix="velmora-hostile-")
        os.chmod(self.dir, 0o777)
        for folder in ("data", "programs"):
            os.mkdir(self.path(folder))
            os.chmod(self.path(folder), 0o755)
            for name in os.listdir(os.path.join(run_dir, folder)):
                os.symlink(os.path.join(run_dir, folder, name), self.path(folder, name))

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def replace(self, folder, name):
        """The path of a file to put in place of the real one."""
        target = self.path(folder, name)
        os.unlink(target)
        return target

    def remove(self):
        shutil.rmtree(self.dir, True)


def boxes(stderr):
    """The message boxes echoed on standard error, one line each."""
    found = []
    for match in re.finditer(r"^\[(.+?)\] (.*?)(?=^\[|^\(|\Z)", stderr, re.M | re.S):
        text = match.group(2).strip().replace("\n", " / ")
        found.append("[%s] %s" % (match.group(1), text))
    return found


def run_case(display, run_dir, program, prepare, extra_env=None, as_nobody=False, action=None):
    work = Workspace(run_dir)
    try:
        prepare(work, program)
        env = display.env({"VELMORA_MESSAGE_BOXES": "stderr"})
        if extra_env:
            env.update(extra_env(work))
        preexec = None
        if as_nobody:
            def preexec():
                os.setgroups([])
                os.setgid(NOBODY)
                os.setuid(NOBODY)
        err = tempfile.TemporaryFile(mode="w+b")
        process = subprocess.Popen([os.path.join(run_dir, program)], cwd=work.dir, env=env,
                                   stdout=subprocess.DEVNULL, stderr=err, preexec_fn=preexec)
        child = Child(process)
        hung = end_running(display, child, action)
        status, usage = child.wait(None)
        err.seek(0)
        stderr = err.read().decode("utf-8", "replace")
        err.close()
        if os.WIFSIGNALED(status):
            code = "signal %d" % os.WTERMSIG(status)
        else:
            code = str(os.WEXITSTATUS(status))
        if hung:
            code = "hung, killed"
        return boxes(stderr), code, usage.ru_maxrss, stderr
    finally:
        work.remove()


class Child:
    """A started program, reaped here so that its resource usage is kept."""

    def __init__(self, process):
        self.process = process
        self.result = None

    def exited(self):
        if self.result is None:
            pid, status, usage = os.wait4(self.process.pid, os.WNOHANG)
            if pid != 0:
                self.result = (status, usage)
                self.process.returncode = 0  # reaped here, not by Popen
        return self.result is not None

    def wait(self, timeout):
        deadline = None if timeout is None else time.time() + timeout
        while not self.exited():
            if deadline is not None and time.time() > deadline:
                return None
            time.sleep(0.05)
        return self.result


def end_running(display, process, action):
    """Waits for the program to end by itself or to draw; a drawing one gets
    the action (Escape by default). True when it had to be killed."""
    deadline = time.time() + CASE_TIMEOUT
    while time.time() < deadline:
        if process.exited():
            return False
        windows = display.find_windows(harness.WINDOW_NAME)
        if windows:
            window = windows[0]
            try:
                display.wait_for_drawing(window, timeout=30)
            except (AssertionError, RuntimeError):
                # A black frame is still a frame: the loop may well run.
                if process.exited():
                    return False
            if action:
                action(display, window)
            else:
                # A slow frame still sees it down.
                display.press("Escape", window, hold=harness.SLOW_FRAME_KEY_HOLD)
            if process.wait(30) is not None:
                return False
            break
        time.sleep(0.2)
    if not process.exited():
        os.kill(process.process.pid, signal.SIGKILL)
        return True
    return False


# Cases -----------------------------------------------------------------------

def picture(name_of, data=None, make=None):
    def prepare(work, program):
        target = work.replace("data", name_of(program))
        if make:
            make(target)
        else:
            write(target, data)
    return prepare


def all_pictures(data):
    def prepare(work, program):
        for name in PICTURES + (harness.KEY_PICTURES[program],):
            write(work.replace("data", name), data)
    return prepare


def data_file(name, make):
    return lambda work, program: make(work.replace("data", name))


def program_file(make):
    return lambda work, program: make(work.replace("programs", VERTEX_PROGRAM[program]))


def fifo(path):
    os.mkfifo(path)


def folder(path):
    os.mkdir(path)


def unreadable_strip(work, program):
    real = os.path.realpath(work.path("data", "tric.strip"))
    target = work.replace("data", "tric.strip")
    shutil.copyfile(real, target)
    os.chmod(target, 0)


def bump(_program):
    return "mbumpmap.bmp"


def close_from_outside(display, window):
    display.run("xdotool", "windowclose", str(window))


def no_drivers(work):
    path = work.path("no-dri")
    if not os.path.isdir(path):
        os.mkdir(path)
    return {"LIBGL_DRIVERS_PATH": path}


CASES = [
    ("shipped files", lambda work, program: None, {}),
    ("picture 1 x 70,000,000, RLE, 64 bytes", picture(bump, rle_picture(1, 70000000)), {}),
    ("picture 67,108,864 x 1, RLE, 64 bytes", picture(bump, rle_picture(67108864, 1)), {}),
    ("picture 1 x 16385 (one past the driver's 16384)", picture(bump, rle_picture(1, 16385)), {}),
    ("all four pictures 4096 x 4096 (largest accepted)", all_pictures(grey_rle_picture(4096, 4096)), {}),
    ("all four pictures 3072 x 3072 (GLU rounds up to 4096)", all_pictures(grey_rle_picture(3072, 3072)),
     {}),
    ("all four pictures 4097 x 4096", all_pictures(rle_picture(4097, 4096)), {}),
    ("picture 8 x 8 followed by 2 GB (sparse)",
     picture(bump, make=lambda p: sparse(p, small_picture(), 2 << 30)), {}),
    ("picture is /dev/zero", picture(bump, make=lambda p: os.symlink("/dev/zero", p)), {}),
    ("picture is a FIFO", picture(bump, make=fifo), {}),
    ("tric.cnd claims 2^29 vertices (sparse 6 GB)",
     data_file("tric.cnd", lambda p: sparse(p, cnd_header(1 << 29, 0), 8 + 12 * (1 << 29))), {}),
    ("tric.cnd claims 2^31 vertices (sparse 24 GB)",
     data_file("tric.cnd", lambda p: sparse(p, cnd_header(1 << 31, 0), 8 + 12 * (1 << 31))), {}),
    ("tric.cnd at the bounds: 2^20 vertices, 2,093,058 triangles", data_file("tric.cnd", grid_mesh),
     {}),
    ("four 4096 x 4096 pictures and the mesh at the bounds together",
     lambda work, program: (all_pictures(grey_rle_picture(4096, 4096))(work, program),
                            grid_mesh(work.replace("data", "tric.cnd"))), {}),
    ("tric.cnd is a FIFO", data_file("tric.cnd", fifo), {}),
    ("tric.strip is a FIFO", data_file("tric.strip", fifo), {}),
    ("tric.strip not allowed (run as nobody)", unreadable_strip, {"as_nobody": True}),
    ("vertex program is a folder", program_file(folder), {}),
    ("vertex program is a FIFO", program_file(fifo), {}),
    ("window destroyed by another client (xdotool windowclose)", lambda work, program: None,
     {"action": close_from_outside}),
    ("no usable GL driver (LIBGL_DRIVERS_PATH empty)", lambda work, program: None,
     {"extra_env": no_drivers}),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--programs", default=",".join(harness.PROGRAMS))
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    run_dir = harness.linux_run_dir()
    programs = args.programs.split(",")
    print("| case | program | boxes shown | exit code | peak RSS |")
    print("|---|---|---|---|---|")
    for name, prepare, options in CASES:
        if args.only and args.only not in name:
            continue
        for program in programs:
            with harness.Display(640, 480) as display:
                shown, code, peak_kb, stderr = run_case(display, run_dir, program, prepare, **options)
            text = "<br>".join(shown) if shown else "none"
            print("| %s | %s | %s | %s | %.0f MB |" % (name, program, text, code, peak_kb / 1024.0),
                  flush=True)
            if "X Error of failed request" in stderr or "Assertion" in stderr:
                print("|  | | stderr: %s | | |" % stderr.strip().replace("\n", " / ")[:300])
    return 0


if __name__ == "__main__":
    sys.exit(main())
