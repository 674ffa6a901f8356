// velmora-bench: a benchmark, a frame check and a renderer report for the
// scenes of phongdemo and dot3demo. Each scene runs in a process of its own,
// velmora-bench-<program> (scene_runner.cpp), linked from the program's own
// scene objects; this command starts them, one after the other, and reports.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
// The CRT has these two under other names; with them mapped, runScene needs no second version of
// its calls.
#define popen _popen
#define pclose _pclose
#else
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "bench/velmora_bench/frame_check.h"
#include "bench/velmora_bench/frame_stats.h"
#include "bench/velmora_bench/json_record.h"
#include "bench/velmora_bench/scene_protocol.h"

namespace {

// Reads the command line, finds the scene processes and their data, settles where to draw, then
// does one of three jobs: info, frameCheck or benchmark. Each job goes through runScene, which
// starts a child process, collects its whole output and parses it into facts and messages; the
// jobs print from those facts and turn failures into the exit status. The children take over this
// process's environment, so main sets the variables and the display before the first of them
// starts. A virtual display started on the way is shared by all the children and stopped at the
// end of main.
const char* const version = VELMORA_BENCH_VERSION;
// The names serve as arguments and as the endings of the process names, as in
// velmora-bench-phongdemo. parse compares with them literally and requirements lists them again,
// so a new scene must be added there as well.
const char* const scenes[] = {"phongdemo", "dot3demo"};

const char* const usageText =
    "usage: velmora-bench [phongdemo|dot3demo ...] [--frames N | --seconds S] [--lights 1|2]\n"
    "                     [--size WxH] [--fullscreen] [--vsync on|off] [--json FILE]\n"
    "       velmora-bench --check [phongdemo|dot3demo ...] [--diff-dir DIR]\n"
    "       velmora-bench --info\n"
    "       velmora-bench --help | --version\n";

const char* const helpText =
    "Runs the scenes of phongdemo and dot3demo, the very scene code of the two\n"
    "programs, in a window of their size (640x480) or the size given.\n"
    "\n"
    "Benchmark (the default): each scene named (both by default) for 10 s after a\n"
    "short warm-up, or exactly N frames (counted at the swap, no warm-up).\n"
    "  --frames N        draw exactly N frames\n"
    "  --seconds S       run S seconds (default 10)\n"
    "  --lights 1|2      one light or both (default 2, as the programs start)\n"
    "  --size WxH        the window's size (default 640x480)\n"
    "  --fullscreen      full screen at that size\n"
    "  --vsync on|off    ask for swap interval 1 or 0 (default: the driver's own)\n"
    "  --json FILE       also write the results as one JSON record\n"
    "Frame check:\n"
    "  --check           draw each scene at fixed moments, one and two lights, at\n"
    "                    640x480, and compare with the reference frames\n"
    "  --diff-dir DIR    write the reference, the frame and a diff picture of each\n"
    "                    frame that fails\n"
    "  --references DIR  the reference frames (default: the installed ones)\n"
    "  --make-references DIR  draw the frames into DIR as new references instead\n"
    "Report:\n"
    "  --info            renderer, version, each program's required extensions and\n"
    "                    whether it starts, depth and stencil bits, swap control,\n"
    "                    largest texture\n"
    "With no display (no DISPLAY or WAYLAND_DISPLAY) it draws off screen: on a\n"
    "virtual X display when Xvfb is installed, else on SDL's offscreen driver.\n"
    "Exit status: 0 done (every frame passed), 1 a check failed or a scene could\n"
    "not start, 2 usage.\n";

// The command line as parse leaves it. An empty string stands for an option not given, a frames of
// 0 for a run measured in seconds, and an interval of -1 for the driver's own.
struct Options {
    std::vector<std::string> scenes;
    bool info = false, check = false, fullscreen = false;
    int frames = 0;
    double seconds = 10;
    int lights = 2;
    int width = 640, height = 480;
    int interval = -1;
    std::string json, diffDir, references, makeReferences;
    std::string commandLine;
};

// Returns the usage status, so that parse can report a problem and leave in one statement.
int usage(const char* problem) {
    std::fprintf(stderr, "velmora-bench: %s\n%s", problem, usageText);
    return 2;
}

bool positiveInt(const char* text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Rejects an empty text, trailing characters as in 12x, and 0 or less. A number too large for
    // long comes back from strtol as the largest long, which the upper limit catches, so the cast
    // to int cannot overflow.
    if (end == text || *end || v <= 0 || v > 100000000) return false;
    value = int(v);
    return true;
}

// 0 with the options read, or with done set once the help or the version
// is printed; else the usage status, 2.
int parse(int argc, char** argv, Options& o, bool& done) {
    done = false;
    bool framesGiven = false, secondsGiven = false, benchOption = false;
    for (int i = 0; i < argc; ++i) {
        // The arguments are joined by blanks without quoting, which is enough for the record but
        // does not show where an argument holding a blank begins and ends.
        o.commandLine += (i ? " " : "") + std::string(argv[i]);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Steps over the option's value, or reports that it is missing. value was fetched before i
        // moves, so after a return of 0 it still points at the text to read; a nonzero return is
        // the status parse must pass on.
        auto needs = [&](const char* what) {
            if (!value) return usage((arg + " needs " + what).c_str());
            ++i;
            return 0;
        };
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n%s", usageText, helpText);
            // Help and version end the parsing at once: arguments after them are not looked at,
            // while a bad one before them has already ended in the usage message.
            done = true;
            return 0;
        } else if (arg == "--version") {
            std::printf("velmora-bench %s\n", version);
            done = true;
            return 0;
        } else if (arg == "phongdemo" || arg == "dot3demo") {
            o.scenes.push_back(arg);
        } else if (arg == "--info") {
            o.info = true;
        } else if (arg == "--check") {
            o.check = true;
        } else if (arg == "--fullscreen") {
            o.fullscreen = benchOption = true;
        } else if (arg == "--frames") {
            if (int s = needs("a number of frames")) return s;
            if (!positiveInt(value, o.frames)) return usage("--frames needs a whole number above 0");
            framesGiven = benchOption = true;
        } else if (arg == "--seconds") {
            if (int s = needs("a number of seconds")) return s;
            char* end = nullptr;
            o.seconds = std::strtod(value, &end);
            // Written as a negated comparison so that NaN, which strtod accepts as text, is
            // rejected too.
            if (end == value || *end || !(o.seconds > 0) || o.seconds > 86400)
                return usage("--seconds needs a number of seconds above 0");
            secondsGiven = benchOption = true;
        } else if (arg == "--lights") {
            if (int s = needs("1 or 2")) return s;
            if (std::strcmp(value, "1") && std::strcmp(value, "2"))
                return usage("--lights needs 1 or 2");
            o.lights = std::atoi(value);
            benchOption = true;
        } else if (arg == "--size") {
            if (int s = needs("WxH")) return s;
            char tail = 0;
            // The extra %c catches trailing text: 640x480 fills two fields, 640x480a fills three
            // and is refused.
            if (std::sscanf(value, "%dx%d%c", &o.width, &o.height, &tail) != 2 || o.width < 16 ||
                o.height < 16 || o.width > 8192 || o.height > 8192)
                return usage("--size needs WxH, each from 16 to 8192");
            benchOption = true;
        } else if (arg == "--vsync") {
            if (int s = needs("on or off")) return s;
            if (std::strcmp(value, "on") == 0) {
                o.interval = 1;
            } else if (std::strcmp(value, "off") == 0) {
                o.interval = 0;
            } else {
                return usage("--vsync needs on or off");
            }
            benchOption = true;
        } else if (arg == "--json") {
            if (int s = needs("a file")) return s;
            o.json = value;
        } else if (arg == "--diff-dir") {
            if (int s = needs("a folder")) return s;
            o.diffDir = value;
        } else if (arg == "--references") {
            if (int s = needs("a folder")) return s;
            o.references = value;
        } else if (arg == "--make-references") {
            if (int s = needs("a folder")) return s;
            o.makeReferences = value;
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }
    // The combinations are judged only after the loop, so the order of the options does not
    // matter.
    if (framesGiven && secondsGiven) return usage("--frames and --seconds exclude each other");
    if (o.info && o.check) return usage("--info and --check exclude each other");
    if ((o.info || o.check) && benchOption)
        return usage("the benchmark's options go with neither --info nor --check");
    // --json and --diff-dir do not set benchOption, so they need tests of their own here and
    // below.
    if (o.info && (!o.scenes.empty() || !o.json.empty() || !o.diffDir.empty()))
        return usage("--info takes no scene, --json or --diff-dir");
    if (!o.check && (!o.diffDir.empty() || !o.references.empty() || !o.makeReferences.empty()))
        return usage("--diff-dir, --references and --make-references go with --check");
    if (o.check && !o.json.empty()) return usage("--json goes with the benchmark");
    // This must come after the --info test above, which would otherwise see the two default scenes
    // and refuse every plain --info.
    if (o.scenes.empty()) o.scenes.assign(std::begin(scenes), std::end(scenes));
    return 0;
}

// ---- where things are -------------------------------------------------------

std::string ownFolder(const char* argv0) {
#ifdef _WIN32
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // When the system does not give the program's own path, the name it was started with has to
    // do; without a slash in it the answer is the current folder.
    std::string self = n ? std::string(path, n) : std::string(argv0);
    const size_t slash = self.find_last_of("\\/");
#else
    char path[PATH_MAX];
    // readlink writes no terminator, so the string is built from the length it returns.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = n > 0 ? std::string(path, size_t(n)) : std::string(argv0);
    const size_t slash = self.rfind('/');
#endif
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

// Tests by opening for reading, so a file that is there but cannot be read counts as missing.
bool exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

#ifdef _WIN32
const char* const exeSuffix = ".exe";
#else
const char* const exeSuffix = "";
#endif

// The runnable folder (the build's run/, the Windows zip) holds everything
// side by side; the installed tree has the scene processes in
// libexec/velmora/ and the data in share/velmora/.
#ifndef VELMORA_BIN_TO_PROGRAM
#define VELMORA_BIN_TO_PROGRAM "../libexec/velmora"
// The guard looks at VELMORA_BIN_TO_PROGRAM alone, so a build that defines that one must define
// this one too.
#define VELMORA_BIN_TO_DATA "../share/velmora"
#endif

// dataDir is the folder that contains data/, not data/ itself, because the scene process makes it
// its current folder and reads ./data from there.
struct Layout {
    std::string sceneDir, dataDir, referenceDir;
    bool found = false;
};

// Tries the side-by-side folder first and asks for a data file as well as a scene process, so that
// a process without its data beside it does not match. The installed tree is recognised by the
// phongdemo process alone. With neither, found stays false and main stops.
Layout findLayout(const std::string& self) {
    Layout l;
    if (exists(self + "/velmora-bench-phongdemo" + exeSuffix) &&
        exists(self + "/data/tric.strip")) {
        l.sceneDir = l.dataDir = self;
        l.referenceDir = self + "/data/reference-frames";
        l.found = true;
    } else if (exists(self + "/" VELMORA_BIN_TO_PROGRAM "/velmora-bench-phongdemo")) {
        l.sceneDir = self + "/" VELMORA_BIN_TO_PROGRAM;
        l.dataDir = self + "/" VELMORA_BIN_TO_DATA;
        l.referenceDir = l.dataDir + "/data/reference-frames";
        l.found = true;
    }
    return l;
}

// ---- running a scene process ---------------------------------------------

std::string quoted(const std::string& text) {
#ifdef _WIN32
    return "\"" + text + "\"";
#else
    std::string out = "'";
    // Within single quotes the shell takes everything literally except the quote itself, so each
    // one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
#endif
}

// The status starts as a failure, so a process that could not be started is never taken for a good
// run.
struct Run {
    int status = 1;
    protocol::Reply reply;
};

// Runs one scene process to its end and returns its status with its parsed output. The command has
// the form 'sceneDir/velmora-bench-phongdemo' 'dataDir' bench '--size' '640x480' and so on, the
// order in which the scene process reads its arguments. Folders and arguments are quoted because
// they may hold blanks; mode is not, so it must stay a plain word.
Run runScene(const Layout& layout, const std::string& scene, const std::string& mode,
             const std::vector<std::string>& args) {
    std::string command = quoted(layout.sceneDir + "/velmora-bench-" + scene + exeSuffix) + " " +
                          quoted(layout.dataDir) + " " + mode;
    for (const std::string& a : args) command += " " + quoted(a);
    // Error output joins the same pipe, so what a scene says before it fails reaches
    // reply.messages and can be given as the reason.
    command += " 2>&1";
#ifdef _WIN32
    // cmd.exe takes the outer quotes off a line that starts with one.
    command = "\"" + command + "\"";
#endif
    Run run;
    // When the output goes to a file or a pipe it is buffered, and the lines printed so far would
    // otherwise wait until the scene has finished.
    std::fflush(stdout);
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        run.reply.messages = "cannot start " + command + "\n";
        return run;
    }
    // The output is collected whole before it is parsed, since a block of 8192 bytes can end in
    // the middle of a line and the line of frame times may be far longer than that. Reading to the
    // end also keeps the child from blocking on a full pipe.
    std::string output;
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
#ifdef _WIN32
    run.status = status;
#else
    // A process ended by a signal gets 128 plus the signal's number, as shells report it: signal
    // 11 gives 139.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    run.reply = protocol::parse(output);
    return run;
}

// The scenes' messages arrive as the platform writes them: UTF-8 from the
// Linux layer, the console's code page on Windows.
std::string readable(const std::string& text) { return text; }

// Makes one line of a scene's messages for the reports and the JSON error: trailing newlines and
// blanks go, inner newlines become semicolons. A process that said nothing is described by its
// status, so the text is never empty after a failure.
std::string reason(const Run& run) {
    std::string text = readable(run.reply.messages);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ';';
    if (text.empty()) text = "its process ended with status " + std::to_string(run.status);
    return text;
}

// ---- where it draws ------------------------------------------------------

std::string displayLine;
#ifndef _WIN32
// Set only once the server has given its number; 0 means there is none to stop.
pid_t xvfbPid = 0;

bool onPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    // With <= an empty piece after a final colon still gets its turn. For /usr/bin:/bin, 13
    // characters, the pieces start at 0 and 9, and then at is 14 and the loop ends.
    while (at <= all.size()) {
        size_t end = all.find(':', at);
        if (end == std::string::npos) end = all.size();
        const std::string candidate = all.substr(at, end - at) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// A virtual X display of its own, numbered by Xvfb, for as long as this runs.
bool startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // A library preloaded to test the scenes is no business of the server's.
        unsetenv("LD_PRELOAD");
        // The write end stays open across execlp, and the server is told its number so that it can
        // report the display it chose there.
        const std::string fd = std::to_string(fds[1]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            // The server's own messages are dropped, so they do not mix with the report.
            dup2(null, 1);
            dup2(null, 2);
        }
        // The scenes connect one after the other, so there are moments without a client; -noreset
        // keeps the server from resetting itself at each of them.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when Xvfb could not be run. _exit leaves at once, without flushing the copy
        // of the parent's output buffers that fork made.
        _exit(127);
    }
    // The parent must drop its copy of the write end before it reads. Otherwise the read below
    // would never see the end of the pipe when the child dies without writing, and would wait for
    // ever.
    close(fds[1]);
    // The read waits until the server has written its number and a newline, so the display can be
    // used when this returns. An empty number means the server ended without giving one.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (child < 0 || number.empty()) {
        // After a failed fork child is -1, and kill with -1 would signal every process it may
        // reach, so only a real child is stopped. waitpid then collects it, so that no zombie is
        // left.
        if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
        return false;
    }
    xvfbPid = child;
    // Set in this process's environment, from which the scene processes started later inherit it.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    displayLine = "display: none; drawing off screen on a virtual X display :" + number + " (Xvfb)";
    return true;
}

// Does nothing when no server was started, and clears the number so that a second call cannot
// signal a process that has since been given the same one.
void stopXvfb() {
    if (xvfbPid > 0) {
        kill(xvfbPid, SIGTERM);
        waitpid(xvfbPid, nullptr, 0);
        xvfbPid = 0;
    }
}
#endif

// Fills displayLine and, where there is no display, sets up one to draw on, in the order: the
// display given, a virtual X display, SDL's offscreen driver. It must run before the first scene
// starts, because its choice reaches the scenes through the environment.
void chooseDisplay() {
#ifdef _WIN32
    displayLine = "display: the Windows desktop";
#else
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set. With both set, the line names the X
    // display.
    if ((x && *x) || (wayland && *wayland)) {
        displayLine = std::string("display: ") +
                      (x && *x ? std::string("X ") + x : std::string("Wayland ") + wayland);
        return;
    }
    if (onPath("Xvfb") && startXvfb()) return;
    // SDL draws into memory through EGL, which Mesa offers without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    displayLine = "display: none; drawing off screen with SDL's offscreen video driver (EGL)";
#endif
}

// ---- the three jobs --------------------------------------------------------

bool softwareRenderer(const std::string& renderer) {
    // Looks for the names anywhere in the renderer string, with case counting, since drivers add
    // versions and other details around them.
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "GDI Generic",
                             "lavapipe", "SwiftShader", "Microsoft Basic Render"})
        if (renderer.find(name) != std::string::npos) return true;
    return false;
}

void printRenderer(const protocol::Reply& r) {
    const std::string renderer = r.get("renderer");
    std::printf("renderer: %s | %s | %s%s\n", r.get("vendor").c_str(), renderer.c_str(),
                r.get("version").c_str(), softwareRenderer(renderer) ? " (software renderer)" : "");
}

bool listed(const std::string& extensions, const char* name) {
    // The blanks around both strings make whole names match: GL_EXT_texture_env is not found in a
    // list that has only GL_EXT_texture_env_dot3.
    return (" " + extensions + " ").find(std::string(" ") + name + " ") != std::string::npos;
}

// What each program checks before it draws; multitexture's entry points are
// fetched only with the combiner listed too.
struct Requirement {
    const char* program;
    // info reads all four entries, so each program must fill them; a shorter list would leave null
    // pointers that it would turn into strings.
    const char* extensions[4];
};
const Requirement requirements[] = {
    {"phongdemo",
     {"GL_ARB_vertex_program", "GL_ARB_fragment_program", "GL_ARB_multitexture",
      "GL_EXT_texture_env_combine"}},
    {"dot3demo",
     {"GL_ARB_vertex_program", "GL_EXT_texture_env_dot3", "GL_ARB_multitexture",
      "GL_EXT_texture_env_combine"}},
};

int info(const Layout& layout) {
    // One scene process is enough for the driver's facts: in info mode it makes a bare context
    // without setting up its scene, so it can answer even where the scene itself fails.
    const Run run = runScene(layout, "phongdemo", "info", {});
    if (run.status != 0) {
        std::printf("no OpenGL context: %s\n", reason(run).c_str());
        return 1;
    }
    const protocol::Reply& r = run.reply;
    printRenderer(r);
    const std::string extensions = r.get("extensions");
    int status = 0;
    for (const Requirement& req : requirements) {
        std::string line;
        for (const char* name : req.extensions)
            line += std::string(" ") + name + (listed(extensions, name) ? " yes," : " NO,");
        // Drops the comma after the last name.
        line.pop_back();
        const Run start = runScene(layout, req.program, "start", {});
        const bool started = start.status == 0 && start.reply.get("started") == "yes";
        // Only a scene that does not start makes the status 1. An extension marked NO is shown but
        // does not count by itself.
        if (!started) status = 1;
        std::printf("%s:%s -> %s\n", req.program, line.c_str(),
                    started ? "starts" : ("does not start: " + reason(start)).c_str());
    }
    std::printf("depth bits %s, stencil bits %s\n", r.get("depth_bits").c_str(),
                r.get("stencil_bits").c_str());
    const std::string swap = r.get("swap_control");
    std::printf("swap control: %s\n", swap.empty() ? "none offered" : swap.c_str());
    std::printf("largest texture: %s x %s\n", r.get("max_texture").c_str(),
                r.get("max_texture").c_str());
    return status;
}

// Falls back to 1 when the system gives no count, so the record never holds 0.
int cpuCount() {
#ifdef _WIN32
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors ? int(system.dwNumberOfProcessors) : 1;
#else
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
#endif
}

// Runs the scenes in turn with the same arguments, prints each one's figures and gathers them in a
// record for --json. A scene that fails is reported and recorded with its error, and the next one
// still runs; the status is then 1.
int benchmark(const Options& o, const Layout& layout) {
    // The scene process reads its options strictly in pairs, so --fullscreen carries 1 or 0 here
    // although it stands alone on this program's command line.
    std::vector<std::string> args = {"--size", std::to_string(o.width) + "x" +
                                                   std::to_string(o.height),
                                     "--fullscreen", o.fullscreen ? "1" : "0", "--lights",
                                     std::to_string(o.lights), "--interval",
                                     std::to_string(o.interval)};
    if (o.frames) {
        args.insert(args.end(), {"--frames", std::to_string(o.frames)});
    } else {
        args.insert(args.end(), {"--seconds", protocol::number(o.seconds)});
    }
    json::Record record;
    record.tool = version;
    record.commandLine = o.commandLine;
    record.cpus = cpuCount();
    record.display = displayLine;
    int status = 0;
    bool rendererShown = false;
    for (const std::string& scene : o.scenes) {
        const Run run = runScene(layout, scene, "bench", args);
        json::SceneResult result;
        result.scene = scene;
        result.lights = o.lights;
        // A process that ended with status 0 but gave no frame times has nothing to measure, so it
        // counts as failed too.
        if (run.status != 0 || run.reply.get("times").empty()) {
            std::printf("%s: does not start: %s\n", scene.c_str(), reason(run).c_str());
            result.error = reason(run);
            record.results.push_back(result);
            status = 1;
            continue;
        }
        const protocol::Reply& r = run.reply;
        // The renderer is taken from the first scene that ran and holds for the whole record. If
        // none ran, these fields stay empty.
        if (!rendererShown) {
            printRenderer(r);
            record.vendor = r.get("vendor");
            record.renderer = r.get("renderer");
            record.version = r.get("version");
            record.software = softwareRenderer(record.renderer);
            rendererShown = true;
        }
        const std::vector<double> times = protocol::parseTimes(r.get("times"));
        const stats::Summary s = stats::summarise(times);
        // A missing or unreadable rate gives 0, which cadence reports as unknown.
        const int refresh = std::atoi(r.get("refresh_hz").c_str());
        const stats::Cadence c = stats::cadence(s, times, refresh);
        const std::string asked =
            o.interval < 0 ? "none (the driver's own)"
                           : std::to_string(o.interval) +
                                 (r.get("interval_set") == "yes" ? "" : " (refused by the driver)");
        std::printf("%s, %d light%s, %s%s: %zu frames (%s warm-up), %.1f fps mean\n", scene.c_str(),
                    o.lights, o.lights == 1 ? "" : "s", r.get("size").c_str(),
                    r.get("fullscreen") == "yes" ? " full screen" : "", s.frames,
                    r.get("warmup_frames").c_str(), s.meanFps);
        std::printf("  frame time ms: median %.3f, p95 %.3f, p99 %.3f, max %.3f; 1 %% low %.1f fps\n",
                    s.medianMs, s.p95Ms, s.p99Ms, s.maxMs, s.lowFps);
        std::printf("  swap interval asked: %s; the frame times show: %s\n", asked.c_str(),
                    c.text.c_str());
        result.size = r.get("size");
        result.fullscreen = r.get("fullscreen") == "yes";
        result.summary = s;
        result.warmupFrames = std::atoi(r.get("warmup_frames").c_str());
        // The scene process sets its pass counter back to 0 after the warm-up, so both numbers
        // cover the timed frames only: 1200 passes in 600 frames give 2.
        result.passesPerFrame =
            s.frames ? double(std::atol(r.get("passes").c_str())) / double(s.frames) : 0;
        result.intervalAsked = o.interval;
        result.intervalSet = r.get("interval_set") == "yes";
        result.intervalShown = c.interval;
        result.refreshHz = refresh;
        result.cadence = c.text;
        record.results.push_back(result);
    }
    if (!rendererShown) std::printf("renderer: unknown (no scene started)\n");
    // The record is written even when scenes failed, with their errors in it.
    if (!o.json.empty()) {
        std::FILE* f = std::fopen(o.json.c_str(), "wb");
        const std::string text = json::write(record);
        // A full disk may show only when the buffer is flushed, so the result of fclose counts as
        // well as that of fwrite.
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f)) {
            std::fprintf(stderr, "velmora-bench: cannot write %s\n", o.json.c_str());
            return 1;
        }
    }
    return status;
}

// Has each scene process draw the fixed frames and counts what went wrong. The comparison itself
// happens in the child, which answers with one line a frame; here the lines are passed on and
// counted.
int frameCheck(const Options& o, const Layout& layout) {
    const std::string references = o.references.empty() ? layout.referenceDir : o.references;
    for (const std::string& dir : {o.diffDir, o.makeReferences}) {
        if (dir.empty()) continue;
#ifdef _WIN32
        // The result is not looked at, because the folder usually being there already is no error.
        // Only the last folder of the path is made, not its parents.
        _mkdir(dir.c_str());
#else
        mkdir(dir.c_str(), 0777);
#endif
    }
    int failures = 0;
    bool rendererShown = false;
    for (const std::string& scene : o.scenes) {
        std::vector<std::string> args = {"--references", references};
        if (!o.diffDir.empty()) args.insert(args.end(), {"--diff-dir", o.diffDir});
        // With this option the child writes its pictures and compares nothing, so it answers with
        // wrote facts in place of frame facts.
        if (!o.makeReferences.empty()) args.insert(args.end(), {"--write-references", o.makeReferences});
        const Run run = runScene(layout, scene, "check", args);
        // A scene that failed before it had a context gives no renderer, and the heading then
        // waits for the next scene.
        if (!rendererShown && !run.reply.get("renderer").empty()) {
            printRenderer(run.reply);
            std::printf("tolerance: %d pixels a frame may differ by more than %d levels in a "
                        "channel, calibrated on\nMesa's software drivers (llvmpipe, softpipe, "
                        "zink): a FAIL on a real GPU is a difference to\nlook at (the diff "
                        "picture), not by itself a driver fault\n",
                        check::pixelAllowance, check::channelTolerance);
            rendererShown = true;
        }
        int lines = 0;
        // Facts with the same key keep the order in which they came, so the lines appear in the
        // order the frames were drawn.
        for (auto it = run.reply.facts.equal_range("wrote"); it.first != it.second; ++it.first) {
            std::printf("wrote %s\n", it.first->second.c_str());
            ++lines;
        }
        for (auto it = run.reply.facts.equal_range("frame"); it.first != it.second; ++it.first) {
            std::printf("%s\n", it.first->second.c_str());
            // The verdict is read from the text: a line without PASS counts as a failure, so the
            // wording made by compareWithReference must keep that word for frames that pass.
            if (it.first->second.find("PASS") == std::string::npos) ++failures;
            ++lines;
        }
        // Status 3 means that frames differed, and those were counted line by line above. Any
        // other nonzero status means the process itself failed, which adds one failure even if
        // some frames had come through.
        if (run.status != 0 && run.status != 3) {
            std::printf("%s: does not start: %s\n", scene.c_str(), reason(run).c_str());
            ++failures;
        } else if (lines == 0) {
            std::printf("%s: no frame drawn\n", scene.c_str());
            ++failures;
        }
    }
    std::printf("%s\n", failures ? "FAIL" : "PASS");
    if (failures) {
        std::printf("%s\n", o.diffDir.empty()
                               ? "--diff-dir DIR writes the reference, the frame and a diff "
                                 "picture of each frame that failed"
                               : ("the reference, the frame and a diff picture of each frame "
                                  "that failed are in " + o.diffDir).c_str());
    }
    return failures ? 1 : 0;
}

// The scene processes run in the folder that holds their data, so a folder
// the user names relative to where they are is made absolute first.
std::string absolutePath(const std::string& path) {
    // An empty path must stay empty, since the later tests take it to mean that the option was not
    // given.
    if (path.empty()) return path;
#ifdef _WIN32
    char full[_MAX_PATH];
    return _fullpath(full, path.c_str(), sizeof full) ? std::string(full) : path;
#else
    if (path[0] == '/') return path;
    char here[PATH_MAX];
    // If the current folder cannot be found out, the path goes on unchanged.
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool done = false;
    if (const int status = parse(argc, argv, options, done)) return status;
    if (done) return 0;
    // The JSON path is left out because this process writes that file itself and never changes its
    // own folder.
    for (std::string* path : {&options.diffDir, &options.references, &options.makeReferences})
        *path = absolutePath(*path);
    const Layout layout = findLayout(ownFolder(argv[0]));
    if (!layout.found) {
        std::fprintf(stderr, "velmora-bench: the scene processes and the data are not beside "
                             "it (velmora-bench-phongdemo, data/)\n");
        return 1;
    }
#ifdef _WIN32
    _putenv("VELMORA_MESSAGE_BOXES=stderr");
#else
    // Set here, before any scene starts, so that every scene process inherits it.
    setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
#endif
    chooseDisplay();
    std::printf("%s\n", displayLine.c_str());
    int status;
    if (options.info) {
        status = info(layout);
    } else if (options.check) {
        status = frameCheck(options, layout);
    } else {
        status = benchmark(options, layout);
    }
#ifndef _WIN32
    // All three jobs come through here before main returns, so the virtual display does not
    // outlive the command.
    stopXvfb();
#endif
    return status;
}
