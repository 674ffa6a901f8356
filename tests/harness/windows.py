"""Finding, waiting for and measuring windows, with xwininfo and xdotool."""

import re
import time


class WindowQueries:
    """Window queries of a Display (which runs the X tools)."""

    def find_windows(self, name):
        """Ids of all windows whose name contains name. (xwininfo's tree, since
        xdotool's search misses the SDL message box window.)"""
        out = self.run("xwininfo", "-root", "-tree", check=False)
        found = []
        for match in re.finditer(r'^\s+(0x[0-9a-f]+) "(.*)":', out, re.M):
            if name in match.group(2):
                found.append(int(match.group(1), 16))
        return found

    def all_windows(self):
        out = self.run("xwininfo", "-root", "-tree", check=False)
        return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", out, re.M)]

    def wait_for_window(self, name, timeout=20, viewable=True, program=None):
        """The id of a (mapped) window whose name contains name."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for window in self.find_windows(name):
                try:
                    info = self.geometry(window)
                except RuntimeError:
                    continue
                if not viewable or info["map_state"] == "IsViewable":
                    return window
            if program is not None and program.exited():
                raise AssertionError("the program ended (exit code %s) before a window "
                                     "named %r appeared; stderr:\n%s"
                                     % (program.returncode(), name, program.stderr()))
            time.sleep(0.1)
        raise AssertionError("no window named %r within %ss" % (name, timeout))

    def wait_until_gone(self, window, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if window not in self.all_windows():
                return True
            time.sleep(0.1)
        return False

    def window_name(self, window):
        return self.run("xdotool", "getwindowname", str(window)).strip()

    def geometry(self, window):
        out = self.run("xwininfo", "-id", str(window))
        fields = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("width", "Width"), ("height", "Height")):
            match = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(label), out, re.M)
            fields[key] = int(match.group(1))
        fields["map_state"] = re.search(r"Map State:\s*(\w+)", out).group(1)
        return fields

    def client_window(self, window):
        """The largest viewable descendant of a window (Wine draws its own frame
        around a child holding the client area), or the window itself."""
        best = window
        best_area = 0
        out = self.run("xwininfo", "-id", str(window), "-tree", check=False)
        for match in re.finditer(r"^\s+(0x[0-9a-f]+) .*?: \(.*?\)\s+(\d+)x(\d+)\+", out, re.M):
            area = int(match.group(2)) * int(match.group(3))
            child = int(match.group(1), 16)
            if area > best_area and self.geometry(child)["map_state"] == "IsViewable":
                best, best_area = child, area
        return best
