"""What the package checks share: their report lines, the failed-step
count, and small assertions."""

import glob
import subprocess


def say(line):
    print("packages: " + line, flush=True)


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, function, *args):
        try:
            function(*args)
        except Exception as error:  # a failed step is reported, and the next runs
            self.failed += 1
            say("FAIL %s: %s" % (name, error))
            return False
        self.passed += 1
        say("ok %s" % name)
        return True


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def only(pattern):
    found = glob.glob(pattern)
    expect(len(found) == 1, "expected one %s, found %r" % (pattern, found))
    return found[0]


def capture(*args, **kwargs):
    result = subprocess.run(list(args), capture_output=True, text=True, **kwargs)
    expect(result.returncode == 0, "%s failed (%d): %s%s" % (
        " ".join(args), result.returncode, result.stdout, result.stderr))
    return result.stdout
