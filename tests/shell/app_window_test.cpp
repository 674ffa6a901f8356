// The window, its contexts and their teardown, driven against the fake.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shell/shell_fixture.h"

using fakewin::Step;

namespace {

using Names = std::vector<std::string>;

// The calls whose order the tests compare; the log is filtered by this list. Recorded calls that
// are not in it, such as LoadIconA and AdjustWindowRectEx, may come at any point without failing
// an order check. A name added here must also be added to the expected sequences of the tests that
// use the list.
const Names creationAndTeardownCalls = {
    "GetModuleHandleA", "RegisterClassA",   "ChangeDisplaySettingsA", "ShowCursor",
    "CreateWindowExA",  "GetDC",            "ChoosePixelFormat",      "SetPixelFormat",
    "wglCreateContext", "wglMakeCurrent",   "ShowWindow",             "initScene",
    "wglDeleteContext", "ReleaseDC",        "DestroyWindow",          "UnregisterClassA",
    "MessageBoxA"};

// Index of the first recorded call of a name at or after `from`; -1 if none.
int indexOf(const std::string& name, int from = 0) {
    // `from` must not be negative, as it is cast to an unsigned index. One past the end of the log
    // simply gives -1.
    const auto& calls = fakewin::calls();
    for (size_t i = static_cast<size_t>(from); i < calls.size(); ++i) {
        if (calls[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int countOf(const std::string& name) {
    return static_cast<int>(fakewin::callsNamed(name).size());
}

// Compares the whole record, so a stray value in a field that no test names is caught as well.
bool sameBytes(const PIXELFORMATDESCRIPTOR& a, const PIXELFORMATDESCRIPTOR& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up failures: one row per step that can fail, in both modes.

struct SetupFailure {
    // Becomes part of the test's name, so it may hold letters, digits and underscores only, and
    // must differ from row to row.
    const char* label;
    // The step the fake is told to fail; the test maps it to the name of the call in the log.
    Step step;
    const char* text;     // null: no message
    const char* caption;
    // What the teardown releases before the message (windowed mode).
    Names teardown;
};

// The parameter pairs a row with a full-screen flag, so the seven rows give fourteen tests.
class SetupFailureTest : public ShellTest,
                         public ::testing::WithParamInterface<std::tuple<SetupFailure, bool>> {};

// Fails one step, then takes the log from just after the failed call and compares it with the
// releases expected for what had been built by then, followed by the message if there is one.
// Afterwards the state of the fake and the shell's globals must look as if nothing had been
// created.
TEST_P(SetupFailureTest, ReportsAfterUndoingWhatWasBuilt) {
    const SetupFailure& row = std::get<0>(GetParam());
    const bool full = std::get<1>(GetParam());
    fakewin::failStep(row.step, 1);

    EXPECT_FALSE(createWindow(full));

    if (row.text) {
        // Fatal, because the next line indexes the first box.
        ASSERT_EQ(fakewin::boxes().size(), 1u);
        const fakewin::Box& box = fakewin::boxes()[0];
        // The message comes after the teardown, when there is no window left to own it.
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.text, row.text);
        EXPECT_EQ(box.caption, row.caption);
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    } else {
        EXPECT_TRUE(fakewin::boxes().empty());
    }

    // Everything after the failed step, up to the message, is the teardown.
    const char* failedCall = nullptr;
    // A step added to the table needs a case here; without one the default ends the test with a
    // failure.
    switch (row.step) {
    case Step::RegisterClass: failedCall = "RegisterClassA"; break;
    case Step::CreateWindow: failedCall = "CreateWindowExA"; break;
    case Step::GetDC: failedCall = "GetDC"; break;
    case Step::ChoosePixelFormat: failedCall = "ChoosePixelFormat"; break;
    case Step::SetPixelFormat: failedCall = "SetPixelFormat"; break;
    case Step::CreateContext: failedCall = "wglCreateContext"; break;
    case Step::MakeCurrent: failedCall = "wglMakeCurrent"; break;
    default: FAIL() << "not a set-up step";
    }
    // The first call of the name is the one that failed. For wglMakeCurrent this matters, since
    // the teardown calls it a second time to release the context, and that call belongs to the
    // part being checked.
    int failedAt = indexOf(failedCall);
    ASSERT_GE(failedAt, 0);
    Names after;
    Names filter = creationAndTeardownCalls;
    const auto& calls = fakewin::calls();
    // Starts one past the failed call, which is not itself part of the teardown.
    for (size_t i = static_cast<size_t>(failedAt) + 1; i < calls.size(); ++i) {
        if (std::find(filter.begin(), filter.end(), calls[i].name) != filter.end()) {
            after.push_back(calls[i].name);
        }
    }
    Names expected;
    // The display mode and the cursor are changed after the class is registered and before the
    // window is created. A failure from CreateWindowExA onwards therefore has to restore both, and
    // does so ahead of the other releases; a failed registration has nothing to restore.
    if (full && row.step != Step::RegisterClass) {
        expected = {"ChangeDisplaySettingsA", "ShowCursor"};
    }
    expected.insert(expected.end(), row.teardown.begin(), row.teardown.end());
    if (row.text) {
        expected.push_back("MessageBoxA");
    }
    EXPECT_EQ(after, expected);

    // Nothing is left behind, not even in full screen.
    EXPECT_FALSE(fakewin::classRegistered("VelmoraWindowClass"));
    EXPECT_EQ(fakewin::liveWindowCount(), 0);
    EXPECT_FALSE(fakewin::displayModeChanged());
    // Hiding takes the count to -1 and showing brings it back to 0, so 0 means the calls were
    // balanced or never made.
    EXPECT_EQ(fakewin::cursorCount(), 0);
    EXPECT_EQ(windowHandle, nullptr);
    EXPECT_EQ(deviceContext, nullptr);
    EXPECT_EQ(renderingContext, nullptr);
    EXPECT_EQ(fakewin::sceneInits(), 0);
    // A failed registration must stop the set-up before it touches the display.
    if (row.step == Step::RegisterClass) {
        EXPECT_EQ(countOf("ChangeDisplaySettingsA"), 0);
        EXPECT_EQ(countOf("CreateWindowExA"), 0);
    }
}

// Rows follow the order of creation, and the teardown grows with what exists. Choosing or setting
// a pixel format leaves nothing to release and a failed wglCreateContext leaves no context, so
// those three rows share one list. Once the context exists, a failed wglMakeCurrent adds its
// release and deletion. A failed window creation is the one step without a message, and a failed
// registration is the one with another caption.
const SetupFailure setupFailures[] = {
    {"RegisterClass", Step::RegisterClass, shelltext::classFailed, "Velmora: Win Error", {}},
    {"CreateWindow", Step::CreateWindow, nullptr, nullptr, {"UnregisterClassA"}},
    {"GetDC", Step::GetDC, shelltext::noDeviceContext, "Velmora: Error",
     {"DestroyWindow", "UnregisterClassA"}},
    {"ChoosePixelFormat", Step::ChoosePixelFormat, shelltext::noPixelFormat, "Velmora: Error",
     {"ReleaseDC", "DestroyWindow", "UnregisterClassA"}},
    {"SetPixelFormat", Step::SetPixelFormat, shelltext::pixelFormatNotSet, "Velmora: Error",
     {"ReleaseDC", "DestroyWindow", "UnregisterClassA"}},
    {"CreateContext", Step::CreateContext, shelltext::noContext, "Velmora: Error",
     {"ReleaseDC", "DestroyWindow", "UnregisterClassA"}},
    {"MakeCurrent", Step::MakeCurrent, shelltext::notCurrent, "Velmora: Error",
     {"wglMakeCurrent", "wglDeleteContext", "ReleaseDC", "DestroyWindow", "UnregisterClassA"}},
};

// Bool() runs each row windowed and in full screen.
INSTANTIATE_TEST_SUITE_P(EveryStep, SetupFailureTest,
                         ::testing::Combine(::testing::ValuesIn(setupFailures),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             // The suffix keeps the names unique, as each label occurs twice:
                             // GetDC_Windowed and GetDC_FullScreen.
                             return std::string(std::get<0>(info.param).label) +
                                    (std::get<1>(info.param) ? "_FullScreen" : "_Windowed");
                         });

// The failed window creation leaves nothing for the teardown but the class.
TEST_F(ShellTest, FailedWindowCreationReleasesNoContextAndStillUnregisters) {
    fakewin::failStep(Step::CreateWindow, 1);
    EXPECT_FALSE(createWindow());
    EXPECT_EQ(countOf("wglMakeCurrent"), 0);
    EXPECT_EQ(countOf("wglDeleteContext"), 0);
    EXPECT_EQ(countOf("ReleaseDC"), 0);
    EXPECT_EQ(countOf("DestroyWindow"), 0);
    // Fatal, because the lines below index the first call.
    ASSERT_EQ(countOf("UnregisterClassA"), 1);
    EXPECT_EQ(fakewin::callsNamed("UnregisterClassA")[0].text, "VelmoraWindowClass");
    // The class must be unregistered under the instance it was registered with, or Windows does
    // not find it.
    EXPECT_EQ(fakewin::callsNamed("UnregisterClassA")[0].args[0],
              reinterpret_cast<uintptr_t>(instanceHandle));
    EXPECT_FALSE(fakewin::classRegistered("VelmoraWindowClass"));
}

// ---------------------------------------------------------------------------
// The full-screen question.

TEST_F(ShellTest, RefusedFullScreenAnsweredYesGoesOnInAFramedWindow) {
    fakewin::failStep(Step::ChangeDisplaySettings, 1);
    // The answer has to be set before createWindow, which asks the question in the middle of its
    // run.
    fakewin::answerBoxes({IDYES});

    ASSERT_TRUE(createWindow(true));

    ASSERT_EQ(fakewin::boxes().size(), 1u);
    const fakewin::Box& box = fakewin::boxes()[0];
    // The question is asked before the window is created, so it has no owner.
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.text, shelltext::fullscreenQuestion);
    EXPECT_EQ(box.caption, "Velmora: OpenGL");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));

    // Full screen was requested, but the flag now says windowed; the frame styles below and the
    // teardown at the end follow it.
    EXPECT_FALSE(fullscreen);
    // The cursor is hidden only for an accepted mode change. Hiding it here would leave it hidden,
    // since the windowed teardown does not show it again.
    EXPECT_EQ(countOf("ShowCursor"), 0);
    ASSERT_EQ(fakewin::windowsCreated().size(), 1u);
    const fakewin::WindowRecord& window = fakewin::windowsCreated()[0];
    EXPECT_EQ(window.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS |
                                               WS_CLIPCHILDREN));
    EXPECT_EQ(window.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    // The frame is added on both sides, so the client area keeps the 640 that was asked for.
    EXPECT_EQ(window.width, 640 + 2 * fakewin::frameSide);
    EXPECT_EQ(fakewin::sceneInits(), 1);

    destroyAppWindow();
    // Only the refused request; the teardown leaves mode and cursor alone.
    ASSERT_EQ(fakewin::displayChanges().size(), 1u);
    // A change that carries a mode is a request; restoring the desktop carries none.
    EXPECT_TRUE(fakewin::displayChanges()[0].hasMode);
    EXPECT_EQ(countOf("ShowCursor"), 0);
    EXPECT_EQ(fakewin::cursorCount(), 0);
    EXPECT_EQ(fakewin::boxes().size(), 1u);
}

class DeclinedFullScreenTest : public ShellTest, public ::testing::WithParamInterface<int> {};

// Declining is not treated as a failed step: the set-up stops at once, with no message and no
// teardown. The class stays registered, and windowSetupDeclined tells this outcome apart from a
// failure, which also returns false.
TEST_P(DeclinedFullScreenTest, ReturnsFalseAndUndoesNothing) {
    fakewin::failStep(Step::ChangeDisplaySettings, 1);
    // MessageBoxA returns 0 when it cannot show the box, so a question that nobody saw counts as
    // declined.
    fakewin::answerBoxes({GetParam()});

    EXPECT_FALSE(createWindow(true));

    // The one box is the question itself.
    EXPECT_EQ(fakewin::boxes().size(), 1u) << "no message follows the question";
    EXPECT_TRUE(windowSetupDeclined);
    EXPECT_TRUE(fakewin::classRegistered("VelmoraWindowClass"));
    EXPECT_EQ(countOf("UnregisterClassA"), 0);
    EXPECT_EQ(countOf("CreateWindowExA"), 0);
    EXPECT_EQ(countOf("ShowCursor"), 0);
    EXPECT_EQ(fakewin::displayChanges().size(), 1u);
    EXPECT_FALSE(fakewin::displayModeChanged());
}

// Anything but Yes declines.
INSTANTIATE_TEST_SUITE_P(Answers, DeclinedFullScreenTest, ::testing::Values(IDNO, IDCANCEL, 0));

// ---------------------------------------------------------------------------
// Full screen that the display accepts.

TEST_F(ShellTest, FullScreenChangesTheModeHidesTheCursorOnceAndRestoresBoth) {
    ASSERT_TRUE(createWindow(true));
    EXPECT_TRUE(fullscreen);
    EXPECT_TRUE(fakewin::boxes().empty());

    ASSERT_EQ(fakewin::displayChanges().size(), 1u);
    const fakewin::DisplayChange& change = fakewin::displayChanges()[0];
    ASSERT_TRUE(change.hasMode);
    EXPECT_EQ(change.flags, static_cast<DWORD>(CDS_FULLSCREEN));
    EXPECT_EQ(change.mode.dmSize, 148);
    // The bits are DM_BITSPERPEL (0x40000), DM_PELSWIDTH (0x80000) and DM_PELSHEIGHT (0x100000). A
    // field whose bit is missing is not part of the request, so the frequency stays with the
    // display.
    EXPECT_EQ(change.mode.dmFields, 0x1C0000u);
    EXPECT_EQ(change.mode.dmBitsPerPel, 32u);
    EXPECT_EQ(change.mode.dmPelsWidth, 640u);
    EXPECT_EQ(change.mode.dmPelsHeight, 480u);
    EXPECT_EQ(change.mode.dmDisplayFrequency, 0u);
    // All else zero, within the 148 bytes the record claims.
    DEVMODEA expected;
    // memset clears padding bytes too, which the memcmp below would otherwise compare as garbage.
    std::memset(&expected, 0, sizeof expected);
    expected.dmSize = 148;
    expected.dmFields = 0x1C0000;
    expected.dmBitsPerPel = 32;
    expected.dmPelsWidth = 640;
    expected.dmPelsHeight = 480;
    EXPECT_EQ(std::memcmp(&change.mode, &expected, 148), 0);

    ASSERT_EQ(fakewin::callsNamed("ShowCursor").size(), 1u);
    EXPECT_EQ(fakewin::callsNamed("ShowCursor")[0].args[0], static_cast<uintptr_t>(FALSE));
    // ShowCursor keeps a counter and the cursor shows while it is 0 or more. One hide gives -1; a
    // second hide would survive the single show of the teardown.
    EXPECT_EQ(fakewin::cursorCount(), -1);

    ASSERT_EQ(fakewin::windowsCreated().size(), 1u);
    const fakewin::WindowRecord& window = fakewin::windowsCreated()[0];
    EXPECT_EQ(window.style, static_cast<DWORD>(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    EXPECT_EQ(window.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    // A popup window has no frame, so the adjusted size is still the one requested.
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 480);
    ASSERT_EQ(countOf("AdjustWindowRectEx"), 1);
    // The frame is computed from the bare style; the clip bits are added just for the window
    // itself.
    EXPECT_EQ(fakewin::callsNamed("AdjustWindowRectEx")[0].args[0],
              static_cast<uintptr_t>(WS_POPUP));

    destroyAppWindow();
    ASSERT_EQ(fakewin::displayChanges().size(), 2u);
    // A change without a mode and with no flags makes Windows go back to the settings in the
    // registry.
    EXPECT_FALSE(fakewin::displayChanges()[1].hasMode);
    EXPECT_EQ(fakewin::displayChanges()[1].flags, 0u);
    ASSERT_EQ(fakewin::callsNamed("ShowCursor").size(), 2u);
    EXPECT_EQ(fakewin::callsNamed("ShowCursor")[1].args[0], static_cast<uintptr_t>(TRUE));
    EXPECT_EQ(fakewin::cursorCount(), 0);
    EXPECT_FALSE(fakewin::displayModeChanged());
    EXPECT_TRUE(fullscreen) << "the teardown leaves the mode flag to the loop";
}

// ---------------------------------------------------------------------------
// What a windowed creation asks for.

TEST_F(ShellTest, WindowClassFields) {
    ASSERT_TRUE(createWindow());
    ASSERT_EQ(fakewin::classesRegistered().size(), 1u);
    const fakewin::ClassRecord& cls = fakewin::classesRegistered()[0];
    EXPECT_EQ(cls.name, "VelmoraWindowClass");
    // CS_OWNDC (0x20) with CS_HREDRAW (0x02) and CS_VREDRAW (0x01). CS_OWNDC gives the window a
    // device context of its own, which keeps its pixel format and suits a GL context that stays
    // current.
    EXPECT_EQ(cls.fields.style, 0x23u);
    EXPECT_EQ(cls.fields.lpfnWndProc, &windowProc);
    EXPECT_EQ(cls.fields.cbClsExtra, 0);
    EXPECT_EQ(cls.fields.cbWndExtra, 0);
    // Without a background brush Windows does not erase the client area, so nothing is painted
    // under the GL picture.
    EXPECT_EQ(cls.fields.hbrBackground, nullptr);
    EXPECT_FALSE(cls.hadMenuName);

    // The instance is the module's own, fetched by this very call.
    ASSERT_EQ(countOf("GetModuleHandleA"), 1);
    // A null name asks for the module of the running program.
    EXPECT_EQ(fakewin::callsNamed("GetModuleHandleA")[0].args[0], 0u);
    ASSERT_NE(instanceHandle, nullptr);
    EXPECT_EQ(cls.fields.hInstance, instanceHandle);

    ASSERT_EQ(countOf("LoadIconA"), 1);
    const fakewin::Call icon = fakewin::callsNamed("LoadIconA")[0];
    EXPECT_EQ(icon.args[0], reinterpret_cast<uintptr_t>(instanceHandle));
    // A resource number passed in place of a name pointer, as MAKEINTRESOURCE does, so the log
    // shows the plain 101.
    EXPECT_EQ(icon.args[1], 101u);
    EXPECT_NE(cls.fields.hIcon, nullptr);

    ASSERT_EQ(countOf("LoadCursorA"), 1);
    const fakewin::Call cursor = fakewin::callsNamed("LoadCursorA")[0];
    // The arrow is a system cursor, and those are loaded with a null instance.
    EXPECT_EQ(cursor.args[0], 0u);
    EXPECT_EQ(cursor.args[1], reinterpret_cast<uintptr_t>(IDC_ARROW));
    EXPECT_NE(cls.fields.hCursor, nullptr);
}

TEST_F(ShellTest, WindowedCreationAsksForAFramedWindowAtTheOrigin) {
    ASSERT_TRUE(createWindow());
    EXPECT_FALSE(fullscreen);
    // Windowed creation must leave the desktop mode and the cursor alone, because its teardown
    // does not restore them.
    EXPECT_EQ(countOf("ChangeDisplaySettingsA"), 0);
    EXPECT_EQ(countOf("ShowCursor"), 0);

    ASSERT_EQ(countOf("AdjustWindowRectEx"), 1);
    const fakewin::Call adjust = fakewin::callsNamed("AdjustWindowRectEx")[0];
    EXPECT_EQ(adjust.args[0], static_cast<uintptr_t>(WS_OVERLAPPEDWINDOW)) << "no clip bits";
    EXPECT_EQ(adjust.args[1], static_cast<uintptr_t>(FALSE)) << "no menu";
    EXPECT_EQ(adjust.args[2], static_cast<uintptr_t>(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));

    ASSERT_EQ(fakewin::windowsCreated().size(), 1u);
    const fakewin::WindowRecord& window = fakewin::windowsCreated()[0];
    EXPECT_EQ(window.className, "VelmoraWindowClass");
    EXPECT_NE(window.caption.find("vertex/fragment program demo"), std::string::npos)
        << window.caption;
    EXPECT_EQ(window.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS |
                                               WS_CLIPCHILDREN));
    EXPECT_EQ(window.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    EXPECT_EQ(window.width, 640 + 2 * fakewin::frameSide);
    // Top and bottom are separate values, as the title bar makes the top edge thicker. With the
    // side frames they leave a client area of 640 x 480.
    EXPECT_EQ(window.height, 480 + fakewin::frameTop + fakewin::frameBottom);
    EXPECT_EQ(window.parent, nullptr);
    EXPECT_EQ(window.menu, nullptr);
    EXPECT_EQ(window.instance, instanceHandle);
    EXPECT_EQ(window.param, nullptr);
    // The global must hold the very handle that the creation returned, since the teardown releases
    // through it.
    EXPECT_EQ(window.handle, windowHandle);

    ASSERT_EQ(countOf("ShowWindow"), 1);
    EXPECT_EQ(fakewin::callsNamed("ShowWindow")[0].args[1], static_cast<uintptr_t>(SW_SHOW));
    EXPECT_EQ(fakewin::focusWindow(), windowHandle);
}

TEST_F(ShellTest, PixelFormatRequestIsTheSameFortyBytesOnEveryCreation) {
    // A number for the test to recognise: finding it again in SetPixelFormat shows that the result
    // of the choice was passed on and not a constant.
    fakewin::setChosenPixelFormat(11);
    ASSERT_TRUE(createWindow());
    destroyAppWindow();
    // Built by the first creation; a later depth does not rebuild it.
    ASSERT_TRUE(createWindow(false, 16));
    destroyAppWindow();
    // The third creation is in full screen, to show that the mode does not change the request
    // either.
    ASSERT_TRUE(createWindow(true));

    PIXELFORMATDESCRIPTOR expected;
    // Cleared first, so the fields not set below are expected to be 0.
    std::memset(&expected, 0, sizeof expected);
    expected.nSize = 40;
    expected.nVersion = 1;
    // PFD_DOUBLEBUFFER (0x1), PFD_DRAW_TO_WINDOW (0x4), PFD_SUPPORT_OPENGL (0x20) and
    // PFD_GENERIC_ACCELERATED (0x1000).
    expected.dwFlags = 0x1025;
    expected.iPixelType = PFD_TYPE_RGBA;
    expected.cColorBits = 32;
    expected.cAlphaBits = 4;
    expected.cDepthBits = 16;
    expected.cStencilBits = 4;
    expected.iLayerType = PFD_MAIN_PLANE;

    const auto& requests = fakewin::pixelFormatCalls();
    // Three creations with two calls each: the even entries choose a format and the odd ones set
    // it.
    ASSERT_EQ(requests.size(), 6u);
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].name + " #" + std::to_string(i));
        EXPECT_EQ(requests[i].name, i % 2 == 0 ? "ChoosePixelFormat" : "SetPixelFormat");
        EXPECT_EQ(requests[i].request.nSize, 40);
        EXPECT_EQ(requests[i].request.dwFlags, 0x1025u);
        EXPECT_EQ(requests[i].request.cColorBits, 32);
        EXPECT_EQ(requests[i].request.cAlphaBits, 4);
        // This covers the whole record; the checks above repeat a few fields so that a failure
        // names the one that differs.
        EXPECT_TRUE(sameBytes(requests[i].request, expected));
        if (requests[i].name == "SetPixelFormat") {
            EXPECT_EQ(requests[i].format, 11) << "the format ChoosePixelFormat picked";
            // A format number has meaning only for the device context it was chosen on, so both
            // calls must use the same one.
            EXPECT_EQ(requests[i].dc, requests[i - 1].dc);
        }
    }
    destroyAppWindow();
}

TEST_F(ShellTest, CreationAndTeardownRunInTheirOrder) {
    struct Case {
        bool full;
        Names creation;
        Names teardown;
    };
    // In full screen the mode and the cursor change between the registration and the window. The
    // teardown restores them first and then releases in the reverse order of creation: context,
    // device context, window, class. The class must come last, because it cannot be unregistered
    // while a window of it exists.
    const Case cases[] = {
        {false,
         {"GetModuleHandleA", "RegisterClassA", "CreateWindowExA", "GetDC", "ChoosePixelFormat",
          "SetPixelFormat", "wglCreateContext", "wglMakeCurrent", "ShowWindow", "initScene"},
         {"wglMakeCurrent", "wglDeleteContext", "ReleaseDC", "DestroyWindow",
          "UnregisterClassA"}},
        {true,
         {"GetModuleHandleA", "RegisterClassA", "ChangeDisplaySettingsA", "ShowCursor",
          "CreateWindowExA", "GetDC", "ChoosePixelFormat", "SetPixelFormat", "wglCreateContext",
          "wglMakeCurrent", "ShowWindow", "initScene"},
         {"ChangeDisplaySettingsA", "ShowCursor", "wglMakeCurrent", "wglDeleteContext",
          "ReleaseDC", "DestroyWindow", "UnregisterClassA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full ? "full screen" : "windowed");
        // The log is compared from its start, so each row needs an empty one.
        fakewin::reset();
        // The teardown does not clear this flag, so it is reset by hand before each row.
        fullscreen = false;
        ASSERT_TRUE(createWindow(c.full));
        EXPECT_EQ(fakewin::callNames(creationAndTeardownCalls), c.creation);
        // The length of the log marks where the teardown begins.
        size_t created = fakewin::calls().size();
        destroyAppWindow();
        Names teardown;
        for (size_t i = created; i < fakewin::calls().size(); ++i) {
            const std::string& name = fakewin::calls()[i].name;
            if (std::find(creationAndTeardownCalls.begin(), creationAndTeardownCalls.end(),
                          name) != creationAndTeardownCalls.end()) {
                teardown.push_back(name);
            }
        }
        EXPECT_EQ(teardown, c.teardown);
        EXPECT_TRUE(fakewin::boxes().empty());
        EXPECT_EQ(fakewin::liveWindowCount(), 0);
        EXPECT_FALSE(fakewin::classRegistered("VelmoraWindowClass"));
        expectCleanRun();
    }
}

// The scene is set up on a shown window with its context current.
TEST_F(ShellTest, SceneSetUpSeesTheCurrentContextAndTheRequestedViewSize) {
    HGLRC contextAtInit = nullptr;
    HDC dcAtInit = nullptr;
    int32_t widthAtInit = 0;
    int32_t heightAtInit = 0;
    // Unlike the requested 640 x 480, so that the stored size shows whether the message or the
    // request had the last word.
    fakewin::setCreationClientSize(300, 200);
    // The values are copied while initScene runs. Looking at them after createWindow returned
    // would not prove that they were in place by the time the scene needed them.
    fakewin::atInitScene(1, [&] {
        contextAtInit = wglGetCurrentContext();
        dcAtInit = wglGetCurrentDC();
        widthAtInit = viewWidth;
        heightAtInit = viewHeight;
    });
    ASSERT_TRUE(createWindow());

    EXPECT_EQ(contextAtInit, renderingContext);
    EXPECT_NE(contextAtInit, nullptr);
    EXPECT_EQ(dcAtInit, deviceContext);
    // The WM_SIZE during creation reported 300 x 200; the request wins.
    auto sizes = procCalls(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    // args[3] is the message's lParam, with the width in the low word and the height in the high
    // word.
    EXPECT_EQ(sizes[0].args[3], static_cast<uintptr_t>(MAKELPARAM(300, 200)));
    // The requested size is thus stored after the creation message and before the scene is set up.
    EXPECT_EQ(widthAtInit, 640);
    EXPECT_EQ(heightAtInit, 480);
    EXPECT_EQ(viewWidth, 640);
    EXPECT_EQ(viewHeight, 480);
    destroyAppWindow();
}

// ---------------------------------------------------------------------------
// Teardown.

struct TeardownFailure {
    const char* label;
    Step step;
    // The messages in the order they appear; one failed release can make a later one fail too.
    std::vector<const char*> texts;
};

class TeardownFailureTest : public ShellTest,
                            public ::testing::WithParamInterface<TeardownFailure> {};

// Unlike a failed set-up step, a failed release does not stop anything: the remaining releases run
// in their usual order, and the handles are dropped whether or not their release worked.
TEST_P(TeardownFailureTest, ShowsItsMessageAndTheRestStillRuns) {
    const TeardownFailure& row = GetParam();
    ASSERT_TRUE(createWindow());
    // Copies, because the teardown sets the globals to null and the attempts are counted per
    // handle at the end.
    HWND window = windowHandle;
    HDC dc = deviceContext;
    HGLRC context = renderingContext;
    size_t created = fakewin::calls().size();
    // Set after the creation, so the failure falls into the teardown.
    fakewin::failStep(row.step);

    destroyAppWindow();

    Names teardown;
    for (size_t i = created; i < fakewin::calls().size(); ++i) {
        const std::string& name = fakewin::calls()[i].name;
        // Message boxes are left out, so one expected sequence fits every row; their number and
        // texts are checked separately.
        if (name != "MessageBoxA" &&
            std::find(creationAndTeardownCalls.begin(), creationAndTeardownCalls.end(), name) !=
                creationAndTeardownCalls.end()) {
            teardown.push_back(name);
        }
    }
    EXPECT_EQ(teardown, (Names{"wglMakeCurrent", "wglDeleteContext", "ReleaseDC",
                               "DestroyWindow", "UnregisterClassA"}));
    // Fatal, because the loop indexes the boxes by the position of the expected text.
    ASSERT_EQ(fakewin::boxes().size(), row.texts.size());
    for (size_t i = 0; i < row.texts.size(); ++i) {
        EXPECT_EQ(fakewin::boxes()[i].text, row.texts[i]);
        EXPECT_EQ(fakewin::boxes()[i].caption, "Velmora: OGL Error");
        EXPECT_EQ(fakewin::boxes()[i].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(fakewin::boxes()[i].owner, nullptr);
    }
    // The handle whose release failed is given up as well. Keeping it would make the next teardown
    // release it a second time.
    EXPECT_EQ(windowHandle, nullptr);
    EXPECT_EQ(deviceContext, nullptr);
    EXPECT_EQ(renderingContext, nullptr);

    // A later teardown does not try the given-up handles again.
    destroyAppWindow();
    // One attempt for each handle, the failed one included, although destroyAppWindow ran twice.
    EXPECT_EQ(fakewin::releaseAttempts(window), 1);
    EXPECT_EQ(fakewin::releaseAttempts(dc), 1);
    EXPECT_EQ(fakewin::releaseAttempts(context), 1);
}

// One row for each of the five releases of a windowed teardown, in the order they run.
const TeardownFailure teardownFailures[] = {
    {"ReleaseCurrent", Step::ReleaseCurrent, {shelltext::releaseCurrentFailed}},
    {"DeleteContext", Step::DeleteContext, {shelltext::deleteContextFailed}},
    {"ReleaseDC", Step::ReleaseDC, {shelltext::releaseDCFailed}},
    // A window that is still there keeps its class registered, as on Windows.
    {"DestroyWindow", Step::DestroyWindow,
     {shelltext::destroyWindowFailed, shelltext::unregisterFailed}},
    {"UnregisterClass", Step::UnregisterClass, {shelltext::unregisterFailed}},
};

INSTANTIATE_TEST_SUITE_P(EveryRelease, TeardownFailureTest, ::testing::ValuesIn(teardownFailures),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ShellTest, SecondTeardownReleasesNoHandleAgain) {
    ASSERT_TRUE(createWindow());
    destroyAppWindow();
    size_t first = fakewin::calls().size();
    destroyAppWindow();
    // Looks just at what the second teardown added to the log. UnregisterClassA is not among the
    // names refused, so a repeated call of it would not fail this test.
    for (size_t i = first; i < fakewin::calls().size(); ++i) {
        const std::string& name = fakewin::calls()[i].name;
        EXPECT_TRUE(name != "wglMakeCurrent" && name != "wglDeleteContext" &&
                    name != "ReleaseDC" && name != "DestroyWindow")
            << name;
    }
    // The fixture checks that no handle reached a release function twice.
}

// ---------------------------------------------------------------------------
// The stored view size.

TEST_F(ShellTest, ResizeViewportStoresAHeightOfAtLeastOne) {
    struct Case {
        int width, height;
        int32_t storedWidth, storedHeight;
    };
    // The height is raised to at least 1, while a width of 0 is stored as it is: 800 x 0 becomes
    // 800 x 1, but 0 x 600 stays 0 x 600. Code that divides by viewWidth must therefore deal with
    // 0 itself.
    const Case cases[] = {
        {800, 0, 800, 1},
        {0, 600, 0, 600},
        {0, 0, 0, 1},
        {640, 480, 640, 480},
        {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Called without a window: storing the size does not depend on one.
        resizeViewport(c.width, c.height);
        EXPECT_EQ(viewWidth, c.storedWidth);
        EXPECT_EQ(viewHeight, c.storedHeight);
    }
}

TEST_F(ShellTest, SizeMessageTakesTheClientSizeFromLParam) {
    ASSERT_TRUE(createWindow());
    struct Case {
        WPARAM kind;
        int width, height;
        int32_t storedWidth, storedHeight;
    };
    // The kind of resize makes no difference: a minimised window stores its 0 x 0 as 0 x 1, by the
    // same rule as resizeViewport. In the last row both words are 0xFFFF, which must be read as
    // unsigned; taken as signed 16-bit values they would give -1.
    const Case cases[] = {
        {SIZE_MINIMIZED, 0, 0, 0, 1},
        {SIZE_MAXIMIZED, 1920, 1080, 1920, 1080},
        {SIZE_RESTORED, 65535, 65535, 65535, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // A result of 0 tells Windows that the message was handled.
        EXPECT_EQ(SendMessageA(windowHandle, WM_SIZE, c.kind, MAKELPARAM(c.width, c.height)), 0);
        EXPECT_EQ(viewWidth, c.storedWidth);
        EXPECT_EQ(viewHeight, c.storedHeight);
    }
    destroyAppWindow();
}
