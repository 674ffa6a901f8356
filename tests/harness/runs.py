"""One run of a program: a build's, natively or under Wine, in a working folder
of its own, or an installed one as a user starts it; and a run to Escape."""

import os
import resource
import shutil
import signal
import subprocess
import tempfile
import unittest

from .constants import WINDOW_NAME
from .wine import WineSession


def linux_run_dir():
    run_dir = os.environ.get("VELMORA_RUN_DIR")
    if not run_dir or not os.path.isdir(run_dir):
        raise unittest.SkipTest("VELMORA_RUN_DIR is not set to the runnable folder")
    return run_dir


def windows_run_dir():
    """The Windows build's runnable folder, or a skip if it holds no .exe."""
    run_dir = os.environ.get("VELMORA_WINDOWS_RUN_DIR", "")
    if not os.path.isdir(run_dir) or not any(
            name.endswith(".exe") for name in os.listdir(run_dir)):
        raise unittest.SkipTest(
            "no Windows build in VELMORA_WINDOWS_RUN_DIR=%r: build it with the "
            "mingw-w64 preset first" % run_dir)
    if shutil.which("wine") is None:
        raise unittest.SkipTest("wine is not installed")
    return run_dir


class Program:
    """One run of an executable, with its standard error kept. Each run of a
    build's program works in a folder of its own that links to the runnable
    folder's data/ and programs/: what a run writes there (extension.txt) is
    its own, whatever runs beside it, and a file found there was written by
    this run."""

    def __init__(self, display, name=None, windows=False, extra_env=None, prepare=None,
                 close_streams=(), output_to_closed_pipe=False, file_size_limit=None,
                 ignored_signals=(), own_group=False, command=None, cwd=None, env=None):
        """prepare, if given, is called with this run before the program
        starts, to change its working folder; close_streams are the standard
        stream numbers the program starts without, ignored_signals those it
        starts with ignored (as nohup starts it). With own_group, it leads a
        process group of its own, as a shell's job does. With
        output_to_closed_pipe, standard output and error go to a pipe whose
        reader has gone (and stderr() holds nothing). file_size_limit, if
        given, is the program's RLIMIT_FSIZE in bytes.

        command, in place of name, is an installed or unpacked program as a
        user starts it: run as it is in cwd, with env (the display's if not
        given) and no standard input, and no working folder made for it."""
        self.display = display
        self.stderr_file = tempfile.TemporaryFile(mode="w+b")
        self.wine = None
        self.work_dir = None
        stdin = None
        try:
            if command is not None:
                args, stdin = list(command), subprocess.DEVNULL
                env = dict(env) if env is not None else display.env()
            else:
                run_dir = os.path.abspath(windows_run_dir() if windows else linux_run_dir())
                self.work_dir = cwd = tempfile.mkdtemp(prefix="velmora-run-")
                for folder in ("data", "programs"):
                    os.symlink(os.path.join(run_dir, folder), self.path(folder))
                if windows:
                    self.wine = WineSession(display)
                    env = self.wine.__enter__()
                    args = ["wine", os.path.join(run_dir, name + ".exe")]
                else:
                    env = display.env()
                    args = [os.path.join(run_dir, name)]
            if extra_env:
                env.update(extra_env)
            if prepare:
                prepare(self)

            def close_in_child():
                for fd in close_streams:
                    os.close(fd)
                if file_size_limit is not None:
                    resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
                for number in ignored_signals:
                    signal.signal(number, signal.SIG_IGN)

            output, errors = subprocess.DEVNULL, self.stderr_file
            if output_to_closed_pipe:
                read_end, output = os.pipe()
                os.close(read_end)
                errors = output
            try:
                self.process = subprocess.Popen(
                    args, cwd=cwd, env=env, stdin=stdin, stdout=output, stderr=errors,
                    preexec_fn=close_in_child if (close_streams or ignored_signals or
                                                  file_size_limit is not None) else None,
                    start_new_session=own_group)
            finally:
                if output_to_closed_pipe:
                    os.close(output)
        except BaseException:
            self._release()
            raise

    def executable(self):
        return self.process.args[-1]

    def path(self, name):
        """A file of this run's working folder."""
        return os.path.join(self.work_dir, name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        self.stderr_file.close()
        return False

    def exited(self):
        return self.process.poll() is not None

    def returncode(self):
        return self.process.poll()

    def wait(self, timeout=20):
        """The exit code; fails the test if the program does not end in time."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("%s did not end within %ss; stderr:\n%s"
                                 % (" ".join(self.process.args), timeout, self.stderr()))

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._release()

    def _release(self):
        if self.wine is not None:
            self.wine.__exit__(None, None, None)
            self.wine = None
        if self.work_dir is not None:
            shutil.rmtree(self.work_dir, True)
            self.work_dir = None

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode("utf-8", "replace")


def run_to_escape(display, program, timeout=20, look=None):
    """Waits for the program's drawing window, hands it to look, presses
    Escape once it draws, and returns the exit code."""
    window = display.wait_for_window(WINDOW_NAME, timeout=timeout, program=program)
    if look is not None:
        look(display, window)
    display.press("Escape", window, program=program)
    return program.wait(60)
