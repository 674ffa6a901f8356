"""Tools run for what they print, and the one file a pattern must find: a
failure of either fails the test that asked."""

import glob
import subprocess


def only(pattern):
    found = glob.glob(pattern)
    if len(found) != 1:
        raise AssertionError("expected one %s, found %r" % (pattern, found))
    return found[0]


def capture(*args, **kwargs):
    result = subprocess.run(list(args), capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d): %s%s" % (
            " ".join(args), result.returncode, result.stdout, result.stderr))
    return result.stdout
