"""The launchers in bin/ as a user meets them at a terminal and from the
desktop's menu: their options, their refusal of anything else, the run
without a display, and their errors shown in a dialog when nobody reads
standard error. Run on an unpacked tarball's tree."""

import itertools
import os
import pty
import re
import shutil
import subprocess

from common import expect

PROGRAMS = ("phongdemo", "dot3demo")
# What a launcher needs from PATH on the way to the error it reports.
LAUNCHER_TOOLS = ("readlink", "mkdir", "ln", "mv", "rm")
DIALOG_PROGRAMS = ("zenity", "kdialog", "xmessage")


def cmake_version(source_dir):
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"project\(\s*velmora\s+VERSION\s+([0-9.]+)", f.read())
    expect(match, "no project version in CMakeLists.txt")
    return match.group(1)


def fresh_home(work, name):
    home = os.path.join(work, name)
    os.makedirs(home)
    return home


def launch(tree, program, args, env, cwd, stderr=subprocess.PIPE):
    return subprocess.run([os.path.join(tree, "bin", program)] + args, cwd=cwd, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=stderr,
                          timeout=60)


def quiet_env(home, **display):
    """A user with the given display variables (None: unset) and nothing
    else that could show a window."""
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_STATE_HOME")}
    env["HOME"] = home
    for key, value in display.items():
        if value is not None:
            env[key] = value
    return env


def lines(data):
    return data.decode("utf-8", "replace").splitlines()


def check_options(tree, work, version):
    """Each option's output and exit code, with no display: options need
    none, and none of them makes anything on disk."""
    def usage(program, out):
        text = "\n".join(out)
        expect(out and out[0].startswith("Usage: " + program),
               "usage does not start with 'Usage: %s': %r" % (program, text))
        for needed in ("--help", "--version", "Escape", "F8", "L ", "extension.txt",
                       "~/.local/state/velmora"):
            expect(needed in text, "the usage lacks %r:\n%s" % (needed, text))

    def version_line(program, out):
        expect(len(out) == 1 and out[0].startswith(program + " ")
               and out[0].split()[-1] == version,
               "--version printed %r, not one line of %s and %s" % (out, program, version))

    cases = (
        (["--help"], 0, usage),
        (["-h"], 0, usage),
        (["--version"], 0, version_line),
        (["-V"], 0, version_line),
        (["--bogus"], 2, None),
        (["-x"], 2, None),
        ([""], 2, None),
        (["data/tric.cnd"], 2, None),
        (["two\nlines"], 2, None),
        (["--help", "--version"], 2, None),
        (["--version", "more"], 2, None),
        (["-hV"], 2, None),
    )
    number = itertools.count()
    for program in PROGRAMS:
        for args, code, check_out in cases:
            home = fresh_home(work, "options-%s-%d" % (program, next(number)))
            result = launch(tree, program, args, quiet_env(home), work)
            out, err = lines(result.stdout), lines(result.stderr)
            what = "%s %r" % (program, args)
            expect(result.returncode == code, "%s ended with %d, not %d; stderr %r"
                   % (what, result.returncode, code, err))
            if check_out:
                check_out(program, out)
                expect(err == [], "%s wrote to stderr: %r" % (what, err))
            else:
                expect(out == [], "%s wrote to stdout: %r" % (what, out))
                expect(len(err) == 1 and err[0].startswith(program + ": ")
                       and "no arguments" in err[0],
                       "%s: not one line saying it takes no arguments: %r" % (what, err))
            expect(os.listdir(home) == [], "%s made %r in the home folder"
                   % (what, os.listdir(home)))


def check_no_display(tree, work):
    """With no display to go to, one line and exit 1, and nothing made: not
    the state folder, not the home's .local."""
    cases = ({"DISPLAY": None, "WAYLAND_DISPLAY": None},
             {"DISPLAY": "", "WAYLAND_DISPLAY": ""},
             {"DISPLAY": "", "WAYLAND_DISPLAY": None})
    for number, display in enumerate(cases):
        for program in PROGRAMS:
            home = fresh_home(work, "no-display-%s-%d" % (program, number))
            state = os.path.join(work, "no-display-state-%s-%d" % (program, number))
            for env in (quiet_env(home, **display),
                        dict(quiet_env(home, **display), XDG_STATE_HOME=state)):
                result = launch(tree, program, [], env, work)
                err = lines(result.stderr)
                expect(result.returncode == 1, "%s with %r ended with %d; stderr %r"
                       % (program, display, result.returncode, err))
                expect(len(err) == 1 and err[0].startswith(program + ": ")
                       and "DISPLAY" in err[0],
                       "%s with %r: not one line about the display: %r" % (program, display, err))
                expect(os.listdir(home) == [] and not os.path.exists(state),
                       "%s with %r made %r" % (program, display, os.listdir(home)))


def fake_dialogs(folder, present, record):
    """Stand-ins for the desktop's dialog programs that write their name and
    arguments to record, one a line."""
    os.makedirs(folder)
    for name in present:
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" %s "$@" > %s\n' % (name, record))
        os.chmod(path, 0o755)


def only_tools(folder):
    os.makedirs(folder)
    for tool in LAUNCHER_TOOLS:
        os.symlink(shutil.which(tool), os.path.join(folder, tool))


def in_the_way(work, name):
    """A home whose state folder has a real folder where a link goes: the
    launcher refuses to start."""
    home = fresh_home(work, name)
    os.makedirs(os.path.join(home, ".local", "state", "velmora", "data"))
    return home


def check_error_dialog(tree, work):
    """An error is shown by the first of zenity, kdialog and xmessage that is
    there, when standard error is not a terminal; and on standard error."""
    tools = os.path.join(work, "dialog-tools")
    only_tools(tools)
    cases = ((DIALOG_PROGRAMS, "zenity"),
             (("kdialog", "xmessage"), "kdialog"),
             (("xmessage",), "xmessage"),
             ((), None))
    for number, (present, expected) in enumerate(cases):
        fakes = os.path.join(work, "dialogs-%d" % number)
        record = os.path.join(work, "dialog-%d.txt" % number)
        fake_dialogs(fakes, present, record)
        home = in_the_way(work, "dialog-home-%d" % number)
        env = quiet_env(home, DISPLAY=":velmora-no-server")
        env["PATH"] = fakes + os.pathsep + tools
        result = launch(tree, "phongdemo", [], env, work)
        err = lines(result.stderr)
        expect(result.returncode == 1 and len(err) == 1 and "is in the way" in err[0],
               "with %r: exit %d, stderr %r" % (present, result.returncode, err))
        message = err[0][len("phongdemo: "):]
        if expected is None:
            expect(not os.path.exists(record), "a dialog was shown with none installed")
            continue
        expect(os.path.exists(record), "with %r no dialog was shown" % (present,))
        with open(record) as f:
            called = f.read().splitlines()
        expect(called[0] == expected, "with %r, %s was used, not %s"
               % (present, called[0], expected))
        expect(any(message in argument for argument in called[1:]),
               "%s was not given the message %r: %r" % (expected, message, called[1:]))
        if expected == "zenity":
            expect("--error" in called, "zenity was not asked for an error dialog: %r" % called)


def check_no_dialog_at_a_terminal(tree, work):
    """At a terminal the message is there to read: no dialog."""
    tools = os.path.join(work, "terminal-tools")
    only_tools(tools)
    fakes = os.path.join(work, "terminal-dialogs")
    record = os.path.join(work, "terminal-dialog.txt")
    fake_dialogs(fakes, DIALOG_PROGRAMS, record)
    env = quiet_env(in_the_way(work, "terminal-home"), DISPLAY=":velmora-no-server")
    env["PATH"] = fakes + os.pathsep + tools
    master, slave = pty.openpty()
    try:
        result = launch(tree, "phongdemo", [], env, work, stderr=slave)
        os.close(slave)
        slave = None
        said = b""
        try:
            while True:
                chunk = os.read(master, 4096)
                if not chunk:
                    break
                said += chunk
        except OSError:  # the terminal's other end is closed: all is read
            pass
    finally:
        if slave is not None:
            os.close(slave)
        os.close(master)
    expect(result.returncode == 1 and b"is in the way" in said,
           "exit %d, terminal %r" % (result.returncode, said))
    expect(not os.path.exists(record), "a dialog was shown although stderr is a terminal")
