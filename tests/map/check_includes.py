#!/usr/bin/env python3
"""Holds every quoted #include of the sources to the map's rules.

tests/map/may_include.txt names, a line per folder (or folders), what that
folder's sources may include; its head says how a name is read.

    check_includes.py [ROOT]

Prints each include the rules do not allow and exits 1 if there is one, or
if a source lies in a folder the rules do not name.
"""
import os
import re
import sys

SOURCE_ENDINGS = (".cpp", ".h", ".inc", ".rc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
RULES = os.path.join("tests", "map", "may_include.txt")


def map_rows(text):
    """(folders, allowed names or None for anything) per line of the rules."""
    rows = []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folders, colon, names = line.partition(":")
        if not colon or not folders.split():
            raise SystemExit(f"check_includes: {RULES}:{number}: not \"FOLDER ...: NAME ...\"")
        names = names.split()
        rows.append((folders.split(), None if names == ["anything"] else names))
    if not rows:
        raise SystemExit(f"check_includes: no rules in {RULES}")
    return rows


def resolve(root, folder, name):
    """The repository path a map name stands for, or None."""
    parent = os.path.dirname(folder.rstrip("/"))
    for base in ("", parent, folder.rstrip("/")):
        path = os.path.normpath(os.path.join(base, name)) if base else os.path.normpath(name)
        if os.path.exists(os.path.join(root, path)):
            return path + ("/" if name.endswith("/") else "")
    return None


def include_target(root, source, name):
    """The repository path an include names: from the root, else beside the source."""
    for path in (name, os.path.join(os.path.dirname(source), name)):
        path = os.path.normpath(path)
        if os.path.exists(os.path.join(root, path)):
            return path
    return None


def is_build_tree(path):
    # A CMake build folder inside the tree (build/ by the presets, obj-<triplet>/
    # by Debian's build) holds what CMake and the build generate, not sources.
    return os.path.exists(os.path.join(path, "CMakeCache.txt"))


def tracked_sources(root):
    for top, dirs, files in os.walk(root):
        rel = os.path.relpath(top, root)
        dirs[:] = [d for d in dirs if not d.startswith(".") and not (rel == "." and d == "build")
                   and not is_build_tree(os.path.join(top, d))]
        for f in files:
            if f.endswith(SOURCE_ENDINGS):
                yield os.path.normpath(os.path.join(rel, f))


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    with open(os.path.join(root, RULES), encoding="utf-8") as f:
        rows = map_rows(f.read())
    rules = []  # (folder with a slash, allowed paths or None)
    problems = []
    for folders, allowed in rows:
        for folder in folders:
            folder = folder.rstrip("/") + "/"
            paths = None
            if allowed is not None:
                paths = [folder]
                for name in allowed:
                    path = resolve(root, folder, name)
                    if path is None:
                        problems.append(f"{RULES}: `{name}` ({folder}) names nothing")
                    else:
                        paths.append(path)
            rules.append((folder, paths))
    rules.sort(key=lambda r: -len(r[0]))

    for source in sorted(tracked_sources(root)):
        rule = next((r for r in rules if source.startswith(r[0])), None)
        if rule is None:
            problems.append(f"{source}: in no folder {RULES} names")
            continue
        folder, paths = rule
        if paths is None:
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = include_target(root, source, m.group(1))
                if target is None:
                    continue  # made by the build (velmora_version.h and the like)
                if not any(target == p or (p.endswith("/") and target.startswith(p))
                           for p in paths):
                    problems.append(f"{source}:{number}: includes {target}, which {RULES} "
                                    f"does not allow for {folder}")
    for p in problems:
        print(p)
    if problems:
        print(f"check_includes: {len(problems)} against {RULES}")
        return 1
    print(f"check_includes: every include as {RULES} allows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
