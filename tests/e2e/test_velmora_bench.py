"""velmora-bench end to end: its usage, the benchmark's frames counted at
the swap from outside, its JSON record against the schema in docs/, the
report, where it draws with and without a display, and the frame check:
passing on llvmpipe, softpipe and zink, failing on each of five driver
faults preloaded into the scene processes."""

import glob
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness

# Read when the tests run; the build only lists the classes.
RUN_DIR = os.environ.get("VELMORA_RUN_DIR", "")
SOURCE_DIR = os.environ.get("VELMORA_SOURCE_DIR",
                            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BENCH = os.path.join(RUN_DIR, "velmora-bench")
FAULT_DIR = os.path.join(os.path.dirname(RUN_DIR), "tests", "check_faults")
SCHEMA = os.path.join(SOURCE_DIR, "docs", "velmora-bench-record.schema.json")

DRIVERS = {
    "llvmpipe": {},
    "softpipe": {"LIBGL_ALWAYS_SOFTWARE": "1", "GALLIUM_DRIVER": "softpipe"},
    "zink": {"LIBGL_ALWAYS_SOFTWARE": "1", "MESA_LOADER_DRIVER_OVERRIDE": "zink"},
}

PHONG = ["phongdemo-09425-1light", "phongdemo-09425-2lights",
         "phongdemo-23700-1light", "phongdemo-23700-2lights"]
DOT3 = ["dot3demo-09425-1light", "dot3demo-09425-2lights",
        "dot3demo-23700-1light", "dot3demo-23700-2lights"]
TWO_LIGHTS = [name for name in PHONG + DOT3 if name.endswith("2lights")]

# Each fault: the frames it must make fail, and those it cannot touch.
FAULTS = {
    "dot3_as_modulate": (DOT3, PHONG),
    "fragment_constant": (PHONG, DOT3),
    "blend_function": (TWO_LIGHTS, []),
    "texture_unit_map": (PHONG + DOT3, []),
    "depth_test_off": (TWO_LIGHTS, []),
}


def sanitizer_build():
    with open(os.path.join(RUN_DIR, "velmora-bench-phongdemo"), "rb") as f:
        return b"libasan.so" in f.read()


def setUpModule():
    harness.linux_run_dir()  # skips, saying why, without one


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(velmora VERSION ([0-9.]+)", f.read()).group(1)


def environment(display=None, extra=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LD_PRELOAD")}
    if display:
        env["DISPLAY"] = display
    env.update(extra or {})
    if "LD_PRELOAD" in env:
        # A sanitizer build wants its runtime first; the preloaded faults
        # and the swap clock come before it.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                     "verify_asan_link_order=0"]))
    return env


def bench(*args, env=None, cwd=None, timeout=300):
    return subprocess.run([BENCH, *args], capture_output=True, text=True, env=env or environment(),
                          cwd=cwd, timeout=timeout)


def validate(test, value, schema, where="record"):
    """The subset of JSON Schema the record's schema uses."""
    if "const" in schema:
        test.assertEqual(value, schema["const"], where)
    if "enum" in schema:
        test.assertIn(value, schema["enum"], where)
    kinds = schema.get("type")
    if kinds:
        kinds = kinds if isinstance(kinds, list) else [kinds]
        python = {"object": dict, "array": list, "string": str, "boolean": bool, "null": type(None)}
        ok = any(
            (kind == "integer" and isinstance(value, int) and not isinstance(value, bool)) or
            (kind == "number" and isinstance(value, (int, float)) and not isinstance(value, bool)) or
            (kind in python and isinstance(value, python[kind]))
            for kind in kinds)
        test.assertTrue(ok, "%s: %r is no %s" % (where, value, kinds))
    if "minimum" in schema and isinstance(value, (int, float)):
        test.assertGreaterEqual(value, schema["minimum"], where)
    if "pattern" in schema:
        test.assertRegex(value, schema["pattern"], where)
    if isinstance(value, dict):
        for key in schema.get("required", []):
            test.assertIn(key, value, where)
        for key, needed in schema.get("dependentRequired", {}).items():
            if key in value:
                for other in needed:
                    test.assertIn(other, value, "%s.%s" % (where, other))
        properties = schema.get("properties", {})
        if schema.get("additionalProperties") is False:
            test.assertEqual(set(value) - set(properties), set(), where)
        for key, item in value.items():
            if key in properties:
                validate(test, item, properties[key], "%s.%s" % (where, key))
    if isinstance(value, list) and "items" in schema:
        for i, item in enumerate(value):
            validate(test, item, schema["items"], "%s[%d]" % (where, i))


def frame_lines(output):
    """{frame name: PASS or FAIL} from the check's lines."""
    verdicts = {}
    for line in output.splitlines():
        m = re.match(r"^(\S+)\s+\d+ pixels beyond \d+, largest difference\s+\d+\s+(PASS|FAIL)$",
                     line)
        if m:
            verdicts[m.group(1)] = m.group(2)
    return verdicts


class Usage(unittest.TestCase):
    def test_help_version_and_usage_errors(self):
        cases = [
            (["--help"], 0, "usage: velmora-bench"),
            (["--version"], 0, "velmora-bench " + project_version()),
            (["--frames", "0"], 2, "usage:"),
            (["--frames", "ten"], 2, "usage:"),
            (["--frames", "5", "--seconds", "1"], 2, "usage:"),
            (["--lights", "3"], 2, "usage:"),
            (["--size", "640"], 2, "usage:"),
            (["--vsync", "maybe"], 2, "usage:"),
            (["--info", "phongdemo"], 2, "usage:"),
            (["--check", "--frames", "3"], 2, "usage:"),
            (["glxgears"], 2, "usage:"),
        ]
        for args, code, text in cases:
            with self.subTest(args=args):
                run = bench(*args)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                self.assertIn(text, run.stdout + run.stderr)


class InAFolder(unittest.TestCase):
    """A test with a scratch folder of its own, gone after it."""
    prefix = "velmora-bench-"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix=self.prefix)
        self.addCleanup(shutil.rmtree, self.folder, True)


class Benchmark(InAFolder):
    prefix = "velmora-bench-test-"

    def test_frames_counted_at_the_swap_and_the_record_follows_the_schema(self):
        record_path = os.path.join(self.folder, "record.json")
        clock = os.path.join(self.folder, "swaps")
        run = bench("--frames", "100", "--json", record_path, env=environment(extra={
            "LD_PRELOAD": os.path.join(FAULT_DIR, "swap_clock.so"), "VELMORA_SWAP_CLOCK": clock}))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        counts = []
        for path in glob.glob(clock + ".*"):
            with open(path) as f:
                counts.append(int(re.search(r"swaps=(\d+)", f.read()).group(1)))
        # One scene process a scene, each with exactly the frames asked for.
        self.assertEqual(counts, [100, 100])
        lines = run.stdout.splitlines()
        self.assertIn("off screen", lines[0])
        self.assertRegex(lines[1], r"^renderer: .*llvmpipe.*\(software renderer\)$")
        self.assertIn("phongdemo, 2 lights, 640x480: 100 frames", run.stdout)
        self.assertIn("dot3demo, 2 lights, 640x480: 100 frames", run.stdout)
        with open(record_path) as f:
            record = json.load(f)
        with open(SCHEMA) as f:
            schema = json.load(f)
        validate(self, record, schema)
        self.assertEqual([(r["scene"], r["frames"], r["passes_per_frame"]) for r in record["results"]],
                         [("phongdemo", 100, 2.0), ("dot3demo", 100, 2.0)])
        self.assertEqual(record["command_line"].split()[1:],
                         ["--frames", "100", "--json", record_path])
        self.assertTrue(record["renderer"]["software"])

    def test_one_light_size_and_vsync(self):
        run = bench("dot3demo", "--frames", "20", "--lights", "1", "--size", "320x200",
                    "--vsync", "off")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("dot3demo, 1 light, 320x200: 20 frames", run.stdout)
        self.assertNotIn("phongdemo", run.stdout)
        self.assertIn("swap interval asked: 0", run.stdout)

    def test_on_a_display_it_says_which(self):
        with harness.Display() as display:
            env = environment(display=":%s" % display.number)
            run = bench("phongdemo", "--frames", "5", env=env)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertEqual(run.stdout.splitlines()[0], "display: X :%s" % display.number)
            info = bench("--info", env=env)
        self.assertEqual(info.returncode, 0, info.stdout + info.stderr)
        self.assertRegex(info.stdout, r"phongdemo: GL_ARB_vertex_program yes, GL_ARB_fragment_program "
                                      r"yes, GL_ARB_multitexture yes, GL_EXT_texture_env_combine yes "
                                      r"-> starts")
        self.assertRegex(info.stdout, r"dot3demo: .*GL_EXT_texture_env_dot3 yes.* -> starts")
        self.assertRegex(info.stdout, r"depth bits \d+, stencil bits \d+")
        self.assertRegex(info.stdout, r"largest texture: \d+ x \d+")

    def test_a_scene_that_cannot_start_is_reported_with_its_reason(self):
        env = environment(extra={"MESA_EXTENSION_OVERRIDE": "-GL_EXT_texture_env_dot3"})
        reason = "[[ERROR]] GL_EXT_texture_env_dot3 Extension wird nicht unterst\u00fctzt !"
        info = bench("--info", env=env)
        self.assertEqual(info.returncode, 1, info.stdout + info.stderr)
        self.assertIn("dot3demo: GL_ARB_vertex_program yes, GL_EXT_texture_env_dot3 NO, "
                      "GL_ARB_multitexture yes, GL_EXT_texture_env_combine yes -> does not start: "
                      + reason, info.stdout)
        self.assertRegex(info.stdout, r"phongdemo: .* -> starts")
        record_path = os.path.join(self.folder, "record.json")
        run = bench("--frames", "5", "--json", record_path, env=env)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("phongdemo, 2 lights, 640x480: 5 frames", run.stdout)
        self.assertIn("dot3demo: does not start: " + reason, run.stdout)
        with open(record_path, encoding="utf-8") as f:
            record = json.load(f)
        with open(SCHEMA) as f:
            validate(self, record, json.load(f))
        self.assertEqual(record["results"][1], {"scene": "dot3demo", "lights": 2, "error": reason})

    def test_without_xvfb_it_draws_on_sdl_offscreen(self):
        empty = os.path.join(self.folder, "bin")
        os.mkdir(empty)
        run = bench("phongdemo", "--frames", "5", env=environment(extra={"PATH": empty}))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("SDL's offscreen video driver", run.stdout.splitlines()[0])
        self.assertIn("phongdemo, 2 lights, 640x480: 5 frames", run.stdout)


class FrameCheck(InAFolder):
    prefix = "velmora-bench-check-"

    def test_every_frame_passes_on_the_three_drivers(self):
        for driver, extra in DRIVERS.items():
            with self.subTest(driver=driver):
                if driver == "zink" and sanitizer_build():
                    # lavapipe under zink reads memory it freed on a thread
                    # of its own, which AddressSanitizer stops at.
                    self.skipTest("zink's lavapipe is not clean under AddressSanitizer")
                run = bench("--check", env=environment(extra=extra))
                verdicts = frame_lines(run.stdout)
                self.assertEqual(verdicts, {name: "PASS" for name in PHONG + DOT3}, run.stdout)
                self.assertEqual(run.stdout.splitlines()[-1], "PASS")
                self.assertIn("calibrated on\nMesa's software drivers", run.stdout)
                self.assertIn("a FAIL on a real GPU is a difference to\nlook at", run.stdout)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_each_driver_fault_fails(self):
        for fault, (failing, untouched) in FAULTS.items():
            with self.subTest(fault=fault):
                # A folder named from where the user stands, not from where
                # the scene processes find their data.
                diffs = os.path.join(self.folder, fault)
                run = bench("--check", "--diff-dir", fault, cwd=self.folder, env=environment(extra={
                    "LD_PRELOAD": os.path.join(FAULT_DIR, "fault_%s.so" % fault)}))
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                verdicts = frame_lines(run.stdout)
                for name in failing:
                    self.assertEqual(verdicts.get(name), "FAIL", name + "\n" + run.stdout)
                    for kind in ("reference", "frame", "diff"):
                        self.assertTrue(os.path.isfile(os.path.join(diffs, "%s-%s.bmp" % (name, kind))))
                for name in untouched:
                    self.assertEqual(verdicts.get(name), "PASS", name + "\n" + run.stdout)
                self.assertEqual(run.stdout.splitlines()[-2:],
                                 ["FAIL", "the reference, the frame and a diff picture of each "
                                  "frame that failed are in " + diffs])


class UnderWine(unittest.TestCase):
    """velmora-bench.exe of the Windows build, with its scene processes."""

    def setUp(self):
        self.run_dir = harness.windows_run_dir()  # skips, saying why, without one

    def test_benchmark_record_and_check(self):
        folder = tempfile.mkdtemp(prefix="velmora-bench-wine-")
        try:
            # Named in characters the Windows code page holds beyond Latin-1's,
            # which the record must carry as UTF-8.
            record_name = "record-\u201e\u20ac\u201c.json"
            record_path = os.path.join(folder, record_name)
            with harness.Display(1024, 768) as display, harness.WineSession(display) as env:
                def wine(*args):
                    return subprocess.run(["wine", os.path.join(self.run_dir, "velmora-bench.exe"),
                                           *args], cwd=folder, env=env, capture_output=True,
                                          text=True, timeout=300)
                bench_run = wine("--frames", "30", "--json", record_name)
                check_run = wine("--check")
                info_run = wine("--info")
            self.assertEqual(bench_run.returncode, 0, bench_run.stdout + bench_run.stderr)
            self.assertIn("phongdemo, 2 lights, 640x480: 30 frames", bench_run.stdout)
            self.assertIn("dot3demo, 2 lights, 640x480: 30 frames", bench_run.stdout)
            with open(record_path, encoding="utf-8") as f:
                record = json.load(f)
            with open(SCHEMA) as f:
                validate(self, record, json.load(f))
            self.assertTrue(record["command_line"].endswith(" --frames 30 --json " + record_name),
                            record["command_line"])
            self.assertEqual(frame_lines(check_run.stdout), {name: "PASS" for name in PHONG + DOT3},
                             check_run.stdout + check_run.stderr)
            self.assertEqual(check_run.returncode, 0)
            self.assertEqual(info_run.returncode, 0, info_run.stdout + info_run.stderr)
            self.assertRegex(info_run.stdout, r"phongdemo: .*GL_ARB_fragment_program yes.* -> starts")
            self.assertRegex(info_run.stdout, r"dot3demo: .*GL_EXT_texture_env_dot3 yes.* -> starts")
            self.assertRegex(info_run.stdout, r"swap control: .*WGL_EXT_swap_control")
        finally:
            shutil.rmtree(folder, True)


if __name__ == "__main__":
    unittest.main()
