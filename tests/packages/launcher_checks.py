"""The launchers in bin/ as a user meets them at a terminal and from the
desktop's menu: their options, their refusal of anything else, the run
without a display, and their errors shown in a dialog when nobody reads
standard error. Run on an unpacked tarball's tree."""

import grp
import itertools
import os
import pty
import pwd
import re
import shutil
import stat
import subprocess
import socket
import tempfile
import time

from harness import PROGRAMS

# What a launcher needs from PATH on the way to the error it reports.
LAUNCHER_TOOLS = ("readlink", "getconf", "wc", "mkdir", "stat", "id", "ln", "mv", "rm", "tr", "awk",
                  "timeout")
DIALOG_PROGRAMS = ("zenity", "kdialog", "xmessage")


def cmake_version(source_dir):
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"project\(\s*velmora\s+VERSION\s+([0-9.]+)", f.read())
    if not match:
        raise ValueError("no project version in CMakeLists.txt")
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


def fake_dialogs(folder, present, record):
    """Stand-ins for the desktop's dialog programs that write their name and
    arguments to record, one a line."""
    os.makedirs(folder)
    for name in present:
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" %s "$@" > %s\n' % (name, record))
        os.chmod(path, 0o755)


def wait_for_record(record, timeout=20):
    """The launcher does not wait for its dialog: its record comes when the
    dialog has started. The record's bytes, or None when none came."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(record):
            time.sleep(0.2)  # the fake's one printf may still be writing
            with open(record, "rb") as f:
                return f.read()
        time.sleep(0.05)
    return None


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


# Cases that need a user other than root: the checks run as root, and run
# the launcher as nobody where the case is about another user's files.

NOBODY = "nobody"
NO_SERVER = ":velmora-no-server"


def user_ids(name):
    entry = pwd.getpwnam(name)
    return entry.pw_uid, entry.pw_gid


class Users:
    """A copy of the tree and a tools folder that nobody can reach (the
    checks' own work folder is root's alone), and a home for each user. The
    test it is made for fails if it cannot run the launcher as nobody."""

    def __init__(self, test, tree):
        test.assertEqual(os.geteuid(), 0, "these checks run as root, to run the launcher as nobody")
        self.root = tempfile.mkdtemp(prefix="velmora-users-")
        os.chmod(self.root, 0o755)
        self.tree = os.path.join(self.root, "tree")
        shutil.copytree(tree, self.tree, symlinks=True)
        self.tools = os.path.join(self.root, "tools")
        only_tools(self.tools)
        self.count = itertools.count()

    def close(self):
        shutil.rmtree(self.root, True)

    def folder(self, owner="root", mode=0o755):
        """A fresh folder with the given owner and mode."""
        path = os.path.join(self.root, "folder-%d" % next(self.count))
        os.mkdir(path)
        os.chown(path, *user_ids(owner))
        os.chmod(path, mode)
        return path

    def run(self, args=(), user="root", state=None, home=None, path=None):
        """The launcher with no display server behind DISPLAY, so that it ends
        before any window: the return code and standard error's lines as
        bytes."""
        env = quiet_env(home or self.folder(user), DISPLAY=NO_SERVER)
        env["PATH"] = path or self.tools
        if state is not None:
            env["XDG_STATE_HOME"] = state
        command = [os.path.join(self.tree, "bin", "phongdemo")] + list(args)
        if user != "root":
            uid, gid = user_ids(user)
            command = [shutil.which("setpriv"), "--reuid=%d" % uid, "--regid=%d" % gid,
                       "--clear-groups", "--"] + command
        result = subprocess.run(command, env=env, cwd=self.root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        return result.returncode, result.stderr.splitlines()


class OwnUser:
    """A user made for the check. By default its uid differs from its gid,
    and its primary group, nogroup, it shares with nobody: a folder's group
    is then no stand-in for its owner. With a group of its own, it has the
    group of the same name that user-private-group systems give. The test it
    is made for fails if the user is not so."""

    def __init__(self, test, name="velmora-check", group_of_its_own=False):
        self.test = test
        self.name = name
        self.group_of_its_own = group_of_its_own

    def __enter__(self):
        subprocess.run(["userdel", self.name], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        group = (["--user-group"] if self.group_of_its_own
                 else ["--no-user-group", "--gid", "nogroup"])
        subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin"] + group
                       + [self.name], check=True)
        if not self.group_of_its_own:
            uid, gid = user_ids(self.name)
            self.test.assertTrue(uid != gid and gid == user_ids(NOBODY)[1],
                                 "%s has uid %d, gid %d" % (self.name, uid, gid))
        return self.name

    def __exit__(self, *exc):
        subprocess.run(["userdel", self.name], check=True)
        if self.group_of_its_own:
            subprocess.run(["groupdel", self.name], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        return False


class LauncherChecks:
    """The checks, each failing the test case it runs in, on an unpacked
    tarball's tree and a work folder of the test's."""

    def check_options(self, tree, work, version):
        """Each option's output and exit code, with no display: options need
        none, and none of them makes anything on disk."""
        def usage(program, out):
            text = "\n".join(out)
            self.assertTrue(out and out[0].startswith("Usage: " + program),
                            "usage does not start with 'Usage: %s': %r" % (program, text))
            for needed in ("--help", "--version", "Escape", "F8", "L ", "extension.txt",
                           "~/.local/state/velmora"):
                self.assertTrue(needed in text, "the usage lacks %r:\n%s" % (needed, text))

        def version_line(program, out):
            self.assertTrue(len(out) == 1 and out[0].startswith(program + " ")
                            and out[0].split()[-1] == version,
                            "--version printed %r, not one line of %s and %s"
                            % (out, program, version))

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
                self.assertTrue(result.returncode == code, "%s ended with %d, not %d; stderr %r"
                                % (what, result.returncode, code, err))
                if check_out:
                    check_out(program, out)
                    self.assertTrue(err == [], "%s wrote to stderr: %r" % (what, err))
                else:
                    self.assertTrue(out == [], "%s wrote to stdout: %r" % (what, out))
                    self.assertTrue(len(err) == 1 and err[0].startswith(program + ": ")
                                    and "no arguments" in err[0],
                                    "%s: not one line saying it takes no arguments: %r"
                                    % (what, err))
                self.assertTrue(os.listdir(home) == [], "%s made %r in the home folder"
                                % (what, os.listdir(home)))

    def check_no_display(self, tree, work):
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
                    self.assertTrue(result.returncode == 1, "%s with %r ended with %d; stderr %r"
                                    % (program, display, result.returncode, err))
                    self.assertTrue(len(err) == 1 and err[0].startswith(program + ": ")
                                    and "DISPLAY" in err[0],
                                    "%s with %r: not one line about the display: %r"
                                    % (program, display, err))
                    self.assertTrue(os.listdir(home) == [] and not os.path.exists(state),
                                    "%s with %r made %r" % (program, display, os.listdir(home)))

    def check_error_dialog(self, tree, work):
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
            self.assertTrue(result.returncode == 1 and len(err) == 1 and "is in the way" in err[0],
                            "with %r: exit %d, stderr %r" % (present, result.returncode, err))
            message = err[0][len("phongdemo: "):]
            if expected is None:
                self.assertTrue(wait_for_record(record, 2) is None,
                                "a dialog was shown with none installed")
                continue
            shown = wait_for_record(record)
            self.assertTrue(shown is not None, "with %r no dialog was shown" % (present,))
            called = shown.decode("utf-8").splitlines()
            self.assertTrue(called[0] == expected, "with %r, %s was used, not %s"
                            % (present, called[0], expected))
            self.assertTrue(any(message in argument for argument in called[1:]),
                            "%s was not given the message %r: %r" % (expected, message, called[1:]))
            if expected == "zenity":
                self.assertTrue("--error" in called,
                                "zenity was not asked for an error dialog: %r" % called)

    def check_no_dialog_at_a_terminal(self, tree, work):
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
        self.assertTrue(result.returncode == 1 and b"is in the way" in said,
                        "exit %d, terminal %r" % (result.returncode, said))
        self.assertTrue(wait_for_record(record, 2) is None,
                        "a dialog was shown although stderr is a terminal")

    def one_launcher_line(self, code, err, *phrases):
        text = b"\n".join(err).decode("utf-8", "replace")
        self.assertTrue(code == 1 and len(err) == 1 and err[0].startswith(b"phongdemo: ")
                        and all(phrase in text for phrase in phrases),
                        "exit %d, not 1 with one line of the launcher's saying %r: %r"
                        % (code, phrases, text))

    def check_state_folder_owner_and_mode(self, tree, work):
        """The state folder is used only when it is the user's own and nobody
        else may write it; otherwise one line, exit 1, and nothing made in it."""
        users = Users(self, tree)
        try:
            def velmora(state, owner, mode):
                folder = os.path.join(state, "velmora")
                os.mkdir(folder)
                os.chown(folder, *user_ids(owner))
                os.chmod(folder, mode)

            def link_to_shared(state, owner, mode):
                shared = users.folder("root", 0o1777)
                os.symlink(shared, os.path.join(state, "velmora"))
                return shared

            # (how the folder is made beforehand, its owner and mode, what is said)
            cases = ((velmora, "root", 0o777, "belongs to another user"),
                     (velmora, "root", 0o1777, "belongs to another user"),
                     (link_to_shared, None, None, "belongs to another user"),
                     (velmora, NOBODY, 0o777, "may be written by other users"),
                     (velmora, NOBODY, 0o770, "may be written by other users"),
                     (velmora, NOBODY, 0o722, "may be written by other users"),
                     (velmora, NOBODY, 0o1777, "may be written by other users"))
            for make, owner, mode, said in cases:
                state = users.folder(NOBODY, 0o755)
                folder = make(state, owner, mode) or os.path.join(state, "velmora")
                code, err = users.run(user=NOBODY, state=state)
                self.one_launcher_line(code, err, said, os.path.join(state, "velmora"))
                self.assertTrue(os.listdir(folder) == [],
                                "a folder made by %s with mode %s was used: %r"
                                % (owner, mode and oct(mode), os.listdir(folder)))
            # The folder a user makes with the usual umasks is taken.
            for mode in (0o700, 0o755):
                state = users.folder(NOBODY, 0o755)
                velmora(state, NOBODY, mode)
                users.run(user=NOBODY, state=state)
                self.assertTrue(os.path.islink(os.path.join(state, "velmora", "data")),
                                "nobody's own folder with mode %o was refused" % mode)
        finally:
            users.close()

    def check_state_folder_owner_by_uid_and_the_folders_above(self, tree, work):
        """The owner that counts is the user's uid, not the group; and the folder
        entered is checked where it lies: every folder above it on disk is the
        user's or root's and written by nobody else unless sticky."""
        users = Users(self, tree)
        try:
            with OwnUser(self) as user:
                def velmora(state, owner=user, mode=0o700):
                    folder = os.path.join(state, "velmora")
                    os.mkdir(folder)
                    os.chown(folder, *user_ids(owner))
                    os.chmod(folder, mode)
                    return folder

                def linked_from(holder):
                    def make(state):
                        folder = velmora(holder)
                        os.symlink(folder, os.path.join(state, "velmora"))
                        return folder
                    return make

                # (the state folder's owner and mode, how velmora is made in it,
                # what is said, None where the folder is taken)
                cases = (((user, 0o755), velmora, None),
                         ((user, 0o1777), velmora, None),
                         ((NOBODY, 0o755), lambda state: velmora(state, NOBODY, 0o777),
                          "belongs to another user"),
                         ((NOBODY, 0o755), velmora, "which belongs to another user"),
                         ((user, 0o777), velmora, "which other users may write"),
                         ((user, 0o775), velmora, "which other users may write"),
                         ((user, 0o755), linked_from(users.folder("root", 0o777)),
                          "which other users may write"),
                         ((user, 0o755), linked_from(users.folder(NOBODY, 0o755)),
                          "which belongs to another user"),
                         ((user, 0o755), linked_from(users.folder("root", 0o1777)), None))
                for (owner, mode), make, said in cases:
                    state = users.folder(owner, mode)
                    folder = make(state)
                    code, err = users.run(user=user, state=state)
                    if said is None:
                        self.assertTrue(os.path.islink(os.path.join(folder, "data")),
                                        "%s's own folder in a folder of %s's with mode %o was "
                                        "refused: exit %d, %r" % (user, owner, mode, code, err))
                        continue
                    self.one_launcher_line(code, err, said, os.path.join(state, "velmora"))
                    self.assertTrue(os.listdir(folder) == [], "a refused folder was used: %r"
                                    % os.listdir(folder))
            # Under umask 002 a user's folders are written by the group of the
            # user's own name: nobody else.
            with OwnUser(self, "velmora-private", group_of_its_own=True) as user:
                for group, said in ((user, None), ("nogroup", "which other users may write")):
                    state = users.folder(user, 0o775)
                    os.chown(state, user_ids(user)[0], grp.getgrnam(group).gr_gid)
                    folder = os.path.join(state, "velmora")
                    os.mkdir(folder, 0o700)
                    os.chown(folder, *user_ids(user))
                    code, err = users.run(user=user, state=state)
                    if said is None:
                        self.assertTrue(os.path.islink(os.path.join(folder, "data")),
                                        "%s's folder in a folder of its group's was refused: "
                                        "exit %d, %r" % (user, code, err))
                    else:
                        self.one_launcher_line(code, err, said, folder)
        finally:
            users.close()

    def check_state_path_too_long(self, tree, work):
        """A state folder whose path, or the path of a file in it, is over the
        system's limit is named as too long before anything is made."""
        users = Users(self, tree)
        try:
            path_max = os.pathconf("/", "PC_PATH_MAX")

            def long_path(length):
                base = users.folder(NOBODY)
                path = base
                while len(path) < length:
                    path = os.path.join(path, "d" * max(1, min(200, length - len(path) - 1)))
                return base, path

            # Over the limit; and under it, but not with velmora and a file in it.
            for variable, length in (("XDG_STATE_HOME", path_max + 100),
                                     ("XDG_STATE_HOME", path_max - len("/velmora") - 1),
                                     ("HOME", path_max + 100)):
                base, path = long_path(length)
                if variable == "HOME":
                    code, err = users.run(user=NOBODY, home=path)
                else:
                    code, err = users.run(user=NOBODY, state=path)
                self.one_launcher_line(code, err, variable + " is too long", str(path_max))
                self.assertTrue(os.listdir(base) == [], "folders were made: %r" % os.listdir(base))
        finally:
            users.close()

    def check_state_folder_not_made(self, tree, work):
        """A state folder mkdir cannot make: the launcher's one line, with the
        reason, and no line of mkdir's own before it."""
        users = Users(self, tree)
        try:
            a_file = os.path.join(users.folder(), "a-file")
            open(a_file, "w").close()
            cases = ((os.path.join(a_file, "state"), "root", "Not a directory"),
                     (os.path.join(users.folder("root", 0o755), "state"), NOBODY,
                      "Permission denied"),
                     (os.path.join(users.folder(), "n" * 300), "root", "File name too long"))
            for state, user, reason in cases:
                code, err = users.run(user=user, state=state)
                self.one_launcher_line(code, err, "cannot create " + state + "/velmora: " + reason)
        finally:
            users.close()

    def check_dialog_text_is_utf8(self, tree, work):
        """An argument that is not UTF-8 still reaches the dialog, each byte that
        is no part of a UTF-8 character replaced by U+FFFD; standard error keeps
        the bytes as given. xmessage shows bytes as Latin-1: it gets the text in
        ISO 8859-1, with "?" for what that has no character for."""
        users = Users(self, tree)
        try:
            bad = "\ufffd"
            # (given, zenity's text, xmessage's bytes)
            cases = ((b"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\u00e9 \u20ac \U0001f600",
                      b"caf\xe9 ? ?"),
                     (b"\xff\xfe-\x80", bad * 2 + "-" + bad, b"??-?"),
                     (b"\xc0\xaf", bad * 2, b"??"),                  # an overlong '/'
                     (b"\xed\xa0\x80", bad * 3, b"???"),             # a surrogate
                     (b"\xf4\x90\x80\x80", bad * 4, b"????"),        # past U+10FFFF
                     (b"x\xe2\x82", "x" + bad * 2, b"x??"),           # cut short
                     (b"\xc3\xa9\xc3", "\u00e9" + bad, b"\xe9?"),
                     (b"\xc2\xa0\xc3\xbf\xc4\x80", "\u00a0\u00ff\u0100", b"\xa0\xff?"))
            for dialog in ("zenity", "xmessage"):
                fakes = os.path.join(users.root, "dialogs-" + dialog)
                record = os.path.join(users.root, "dialog-%s.txt" % dialog)
                fake_dialogs(fakes, (dialog,), record)
                for given, text, latin1 in cases:
                    if os.path.exists(record):
                        os.remove(record)
                    code, err = users.run([given], path=fakes + os.pathsep + users.tools)
                    self.assertTrue(code == 2 and len(err) == 1 and given in err[0],
                                    "%r: exit %d, stderr %r" % (given, code, err))
                    shown = wait_for_record(record)
                    self.assertTrue(shown is not None, "%r: no dialog was shown" % given)
                    if dialog == "zenity":
                        shown = shown.decode("utf-8")  # fails on anything but UTF-8
                        wanted = "(given: %s)" % text
                    else:
                        wanted = b"(given: %s)" % latin1
                    self.assertTrue(wanted in shown, "%s: %r was shown as %r, not %r"
                                    % (dialog, given, shown, wanted))
        finally:
            users.close()

    def check_dialog_on_a_display_that_never_answers(self, tree, work):
        """A display that takes the connection and never answers (a frozen
        server) holds the dialog for ever: the launcher still returns, with its
        code."""
        tools = os.path.join(work, "silent-tools")
        only_tools(tools)
        xmessage = shutil.which("xmessage")
        self.assertTrue(xmessage, "xmessage is not installed (x11-utils)")
        os.symlink(xmessage, os.path.join(tools, "xmessage"))
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        number = 180 + os.getpid() % 500
        while os.path.exists("/tmp/.X11-unix/X%d" % number):
            number += 1
        path = "/tmp/.X11-unix/X%d" % number
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind(path)
            listener.listen(8)  # connections wait in the backlog, never accepted
            env = quiet_env(fresh_home(work, "silent-home"), DISPLAY=":%d" % number)
            env["PATH"] = tools
            started = time.time()
            try:
                result = subprocess.run([os.path.join(tree, "bin", "phongdemo"), "--bogus"],
                                        cwd=work, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        timeout=30)
            except subprocess.TimeoutExpired:
                self.fail("phongdemo --bogus did not return within 30 s: its dialog waits for a "
                          "display that never answers")
            err = lines(result.stderr)
            self.assertTrue(result.returncode == 2 and len(err) == 1 and "no arguments" in err[0],
                            "exit %d, stderr %r" % (result.returncode, err))
            self.assertTrue(time.time() - started < 30, "took %.0f s" % (time.time() - started))
        finally:
            # The dialog still waiting reads the end of its connection and ends.
            listener.close()
            os.remove(path)

    def check_damaged_program(self, tree, work):
        """A program file the system cannot start (here its bytes zeroed) ends
        the launcher with the shell's 126, and the user who started it from the
        menu sees why in the dialog."""
        users = Users(self, tree)
        try:
            program = os.path.join(users.tree, "libexec", "velmora", "phongdemo")
            with open(program, "r+b") as f:
                size = f.seek(0, 2)
                f.seek(0)
                f.write(bytes(size))
            fakes = os.path.join(users.root, "dialogs")
            record = os.path.join(users.root, "dialog.txt")
            fake_dialogs(fakes, ("zenity",), record)
            code, err = users.run(path=fakes + os.pathsep + users.tools)
            text = b"\n".join(err).decode("utf-8", "replace")
            self.assertTrue(code == 126
                            and "phongdemo: cannot start the program " + program in text,
                            "exit %d, stderr %r" % (code, text))
            shown = wait_for_record(record)
            self.assertTrue(shown is not None
                            and b"cannot start the program " + program.encode() in shown,
                            "the dialog showed %r" % shown)
        finally:
            users.close()

    def check_program_out_of_reach(self, tree, work):
        """A program or data folder that is there but that this user may not use
        is not called missing, as a package's folders made under umask 077 are."""
        users = Users(self, tree)
        try:
            libexec = os.path.join(users.tree, "libexec", "velmora")
            share = os.path.join(users.tree, "share", "velmora")
            program = os.path.join(libexec, "phongdemo")
            there = "is there, but this user may not use it"
            # (what is changed, what it is set to, who runs it, what is said)
            cases = ((program, 0o644, "root", "the program " + there),
                     (libexec, 0o700, NOBODY, "the program " + there),
                     (share, 0o700, NOBODY, "the installed data " + there),
                     (program, None, "root", "the program is missing"))
            for path, mode, user, said in cases:
                old = stat.S_IMODE(os.stat(path).st_mode)
                if mode is None:
                    os.rename(path, path + ".away")
                else:
                    os.chmod(path, mode)
                try:
                    code, err = users.run(user=user)
                finally:
                    if mode is None:
                        os.rename(path + ".away", path)
                    os.chmod(path, old)
                self.one_launcher_line(code, err, said)
        finally:
            users.close()


# What check_packages.py runs of the above on the unpacked tarball's tree,
# one after the other.
USER_CHECKS = (
    ("a state folder of another user's, or one others may write, is refused",
     LauncherChecks.check_state_folder_owner_and_mode),
    ("the state folder's owner is the user's uid, and the folders above it are checked",
     LauncherChecks.check_state_folder_owner_by_uid_and_the_folders_above),
    ("a state folder's path over the system's limit is said so, and nothing made",
     LauncherChecks.check_state_path_too_long),
    ("a state folder mkdir cannot make: one line, the launcher's, with the reason",
     LauncherChecks.check_state_folder_not_made),
    ("a dialog gets an argument that is not UTF-8 with its bad bytes replaced",
     LauncherChecks.check_dialog_text_is_utf8),
    ("a program or data folder out of this user's reach is not called missing",
     LauncherChecks.check_program_out_of_reach),
    ("a program file the system cannot start is shown in the dialog, exit 126",
     LauncherChecks.check_damaged_program),
    ("a dialog on a display that never answers does not hold the launcher",
     LauncherChecks.check_dialog_on_a_display_that_never_answers),
)
