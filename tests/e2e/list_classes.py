#!/usr/bin/env python3
"""Names the test classes of end-to-end scripts, one "script class" a line,
for the build to register each class as a test of its own.

    list_classes.py SCRIPT...

A class counts when unittest's loader finds a test in it, so a base class
that only holds helpers is no test, and a class's inherited tests count."""
import importlib.util
import os
import sys
import unittest

# The build lists the classes in the source tree: no __pycache__ left there.
sys.dont_write_bytecode = True


def classes(script):
    name = os.path.splitext(os.path.basename(script))[0]
    located = importlib.util.spec_from_file_location(name, script)
    module = importlib.util.module_from_spec(located)
    located.loader.exec_module(module)
    found = []

    def walk(suite):
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                walk(test)
            elif type(test).__name__ not in found:
                found.append(type(test).__name__)
    walk(unittest.defaultTestLoader.loadTestsFromModule(module))
    return name, found


def main():
    for script in sys.argv[1:]:
        name, found = classes(script)
        if not found:
            print("list_classes: %s holds no test" % script, file=sys.stderr)
            return 1
        for cls in found:
            print(name, cls)
    return 0


if __name__ == "__main__":
    sys.exit(main())
