#!/usr/bin/env python3
"""The folder package.sh and package-foreign.sh are given loses only the
packages they make (an earlier run's, of any version and architecture):
the user's own files, folders and links there stay, and a folder that is
not there yet is made.

    output_folder_test.py [ROOT]
"""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", ".."))


def output_folder(folder):
    """Runs the scripts' own step on folder, as they source it."""
    subprocess.run(["bash", "-c", 'set -euo pipefail; . scripts/package-steps.sh; output_folder "$1"',
                    "output_folder", folder], cwd=ROOT, check=True, timeout=60)


def entries(folder):
    found = []
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(parent, name)
            found.append(os.path.relpath(path, folder) + ("/" if os.path.isdir(path) and
                                                          not os.path.islink(path) else ""))
    return sorted(found)


class OutputFolder(unittest.TestCase):

    def test_only_the_packages_go(self):
        with tempfile.TemporaryDirectory() as base:
            outside = os.path.join(base, "outside.deb")
            with open(outside, "w") as f:
                f.write("kept")
            desktop = os.path.join(base, "Desktop")
            os.mkdir(desktop)
            # (name, what it is: file, folder or link to outside.deb)
            made = [
                ("notes.txt", "file"), ("velmora-notes.txt", "file"), ("velmora.deb", "file"),
                ("other_1.0_amd64.deb", "file"), ("photos", "folder"), ("photos/a.png", "file"),
                ("velmora", "folder"), ("velmora/velmora_1.0_amd64.deb", "file"),
                ("velmora_0.9_amd64.deb", "file"), ("velmora_0.9_arm64.deb", "file"),
                ("velmora-data_0.9_all.deb", "file"), ("velmora-0.9-linux-x86_64.tar.gz", "file"),
                ("velmora-0.9-linux-aarch64.tar.gz", "file"), ("velmora-0.9-windows-x64.zip", "file"),
                ("velmora-0.9-windows-x86.zip", "file"), ("velmora_1.0_i386.deb", "link"),
                ("velmora-1.0-windows-x64.zip", "folder"),
            ]
            for name, kind in made:
                path = os.path.join(desktop, name)
                if kind == "folder":
                    os.mkdir(path)
                elif kind == "link":
                    os.symlink(outside, path)
                else:
                    with open(path, "w") as f:
                        f.write(name)
            output_folder(desktop)
            self.assertEqual(entries(desktop), [
                "notes.txt", "other_1.0_amd64.deb", "photos/", "photos/a.png",
                "velmora-1.0-windows-x64.zip/", "velmora-notes.txt", "velmora.deb", "velmora/",
                "velmora/velmora_1.0_amd64.deb",
            ])
            with open(outside) as f:
                self.assertEqual(f.read(), "kept")
            with open(os.path.join(desktop, "notes.txt")) as f:
                self.assertEqual(f.read(), "notes.txt")

    def test_a_folder_not_there_is_made(self):
        with tempfile.TemporaryDirectory() as base:
            folder = os.path.join(base, "new", "packages")
            output_folder(folder)
            self.assertTrue(os.path.isdir(folder))
            self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    unittest.main()
