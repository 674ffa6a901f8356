// The entry point's loop and the window procedure, driven pass by pass.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "shell/shell_fixture.h"

using fakewin::Step;

namespace {

using Names = std::vector<std::string>;

// Matches the recorded name exactly, so Win32 calls have to be given in their A form, such as
// "DestroyWindow" but "UnregisterClassA". The cast to int lets callers subtract counts and compare
// them with plain literals.
int countOf(const std::string& name) {
    return static_cast<int>(fakewin::callsNamed(name).size());
}

// Skips records whose handle is null, so a creation that yielded no window does not count. Tests
// assert this number first and then index the raw list, which lines up only while no such record
// comes in between.
int windowsCreated() {
    int n = 0;
    for (const fakewin::WindowRecord& w : fakewin::windowsCreated()) {
        n += w.handle != nullptr ? 1 : 0;
    }
    return n;
}

bool isFullScreenStyle(const fakewin::WindowRecord& w) {
    return (w.style & WS_POPUP) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Exit codes.

struct ExitCase {
    const char* label;
    // Runs before WinMain and only arms failures, answers and hooks; the hooks fire later, from
    // inside the loop.
    std::function<void()> script;
    int exitCode;
    size_t boxes;
};

// The fixture already brings the gtest Test base, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ExitCodeTest : public ShellTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodeTest, WinMainReturns) {
    GetParam().script();
    EXPECT_EQ(runWinMain(), GetParam().exitCode);
    EXPECT_EQ(fakewin::boxes().size(), GetParam().boxes);
    // The last three checks hold for every row: however the run ends, no window is left, the
    // display mode is back and the cursor count is balanced.
    EXPECT_EQ(fakewin::liveWindowCount(), 0);
    EXPECT_FALSE(fakewin::displayModeChanged());
    EXPECT_EQ(fakewin::cursorCount(), 0);
}

const ExitCase exitCases[] = {
    {"ClassNotRegistered", [] { fakewin::failStep(Step::RegisterClass, 1); }, 1, 1},
    {"NoDeviceContextAtStart", [] { fakewin::failStep(Step::GetDC, 1); }, 1, 1},
    // No message, but a failed set-up all the same.
    {"NoWindowAtStart", [] { fakewin::failStep(Step::CreateWindow, 1); }, 1, 0},
    {"NoContextAfterF8",
     [] {
         // Keys queued at pass 1 are seen by the loop at pass 2. The first context belongs to the
         // starting window, so failing the second one hits the re-creation.
         fakewin::atPass(1, [] { fakewin::keyDown(VK_F8); });
         fakewin::failStep(Step::CreateContext, 2);
     },
     1, 1},
    {"FullScreenDeclinedAfterF8",
     [] {
         // A windowed start makes no display change, so the first one is the attempt after F8.
         // Answering no ends the run with 0, unlike a failed set-up, which gives 1.
         fakewin::atPass(1, [] { fakewin::keyDown(VK_F8); });
         fakewin::failStep(Step::ChangeDisplaySettings, 1);
         fakewin::answerBoxes({IDNO});
     },
     0, 1},
    {"CloseBox", [] { fakewin::atPass(2, [] { fakewin::closeBox(); }); }, 0, 0},
    {"QuitCodeFromElsewhere", [] { fakewin::atPass(1, [] { PostQuitMessage(5); }); }, 5, 0},
    {"EscapeGivesItsOwnKeyCode", [] { fakewin::atPass(1, [] { fakewin::keyDown(VK_ESCAPE); }); },
     VK_ESCAPE, 0},
    {"EscapeGivesTheLastMessageTaken",
     [] {
         // The exit code is the wParam of the last message taken. Both keys are taken before the
         // loop looks at the key table, so the release of 'A' comes last and 65 is returned, not
         // 27.
         fakewin::atPass(1, [] {
             fakewin::keyDown(VK_ESCAPE);
             fakewin::keyUp('A');
         });
     },
     'A', 0},
    // Nothing was taken from the queue: the message record is still all zero.
    {"EscapeBeforeAnyMessage",
     [] { fakewin::atInitScene(1, [] { keys[VK_ESCAPE] = true; }); }, 0, 0},
};

// The label becomes the last part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Endings, ExitCodeTest, ::testing::ValuesIn(exitCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A failed re-creation ends at once: its own teardown is the last one.
TEST_F(ShellTest, FailedRecreationAfterF8IsNotTornDownAgain) {
    fakewin::atPass(1, [] { fakewin::keyDown(VK_F8); });
    fakewin::failStep(Step::GetDC, 2);
    EXPECT_EQ(runWinMain(), 1);
    // One teardown is for the windowed window and one for the new window that got no device
    // context. A third would mean WinMain tore down again after the failure.
    EXPECT_EQ(countOf("UnregisterClassA"), 2);
    EXPECT_EQ(countOf("DestroyWindow"), 2);
    ASSERT_EQ(fakewin::boxes().size(), 1u);
    EXPECT_EQ(fakewin::boxes()[0].text, shelltext::noDeviceContext);
    EXPECT_EQ(fakewin::callNames().back(), "MessageBoxA");
}

TEST_F(ShellTest, DeclinedFullScreenAfterF8LeavesTheClassAndTheModeAlone) {
    fakewin::atPass(1, [] { fakewin::keyDown(VK_F8); });
    fakewin::failStep(Step::ChangeDisplaySettings, 1);
    fakewin::answerBoxes({IDNO});
    EXPECT_EQ(runWinMain(), 0);
    // The windowed teardown unregistered the class, yet it is registered at the end, so the
    // re-creation had registered it again before it was declined. The single display change is the
    // refused request; no restore follows it.
    EXPECT_EQ(countOf("UnregisterClassA"), 1) << "only the windowed window's teardown";
    EXPECT_TRUE(fakewin::classRegistered("VelmoraWindowClass"));
    EXPECT_EQ(fakewin::displayChanges().size(), 1u);
    EXPECT_EQ(countOf("ShowCursor"), 0);
}

TEST_F(ShellTest, WinMainStartsWindowedWhateverTheFlagSaid) {
    fullscreen = true;
    fakewin::atPass(1, [] { fakewin::closeBox(); });
    EXPECT_EQ(runWinMain(), 0);
    ASSERT_EQ(windowsCreated(), 1);
    EXPECT_FALSE(isFullScreenStyle(fakewin::windowsCreated()[0]));
    EXPECT_EQ(countOf("ChangeDisplaySettingsA"), 0);
    // The client area stays 640 wide, so the outer width adds the frame on the left and on the
    // right.
    EXPECT_EQ(fakewin::windowsCreated()[0].width, 640 + 2 * fakewin::frameSide);
}

// ---------------------------------------------------------------------------
// Full-screen switching.

TEST_F(ShellTest, RefusedFullScreenAnsweredYesStaysWindowedAndTheNextF8TriesAgain) {
    // Only the first display change is refused. The F8 of pass 1 therefore gives a second windowed
    // window, and the F8 of pass 3 gives the full-screen one: three windows and three scene
    // set-ups in all.
    fakewin::failStep(Step::ChangeDisplaySettings, 1);
    fakewin::answerBoxes({IDYES});
    fakewin::atPass(1, [] { fakewin::keyDown(VK_F8); });
    fakewin::atPass(2, [] { fakewin::keyUp(VK_F8); });
    fakewin::atPass(3, [] { fakewin::keyDown(VK_F8); });
    fakewin::atPass(5, [] { fakewin::keyDown(VK_ESCAPE); });

    EXPECT_EQ(runWinMain(), VK_ESCAPE);

    ASSERT_EQ(windowsCreated(), 3);
    EXPECT_FALSE(isFullScreenStyle(fakewin::windowsCreated()[0]));
    EXPECT_FALSE(isFullScreenStyle(fakewin::windowsCreated()[1]));
    EXPECT_TRUE(isFullScreenStyle(fakewin::windowsCreated()[2]));
    ASSERT_EQ(fakewin::displayChanges().size(), 3u);
    EXPECT_NE(fakewin::displayChanges()[0].result, DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(fakewin::displayChanges()[1].result, DISP_CHANGE_SUCCESSFUL);
    EXPECT_FALSE(fakewin::displayChanges()[2].hasMode) << "restored at the end";
    EXPECT_EQ(fakewin::boxes().size(), 1u);
    EXPECT_EQ(fakewin::cursorCount(), 0);
    EXPECT_EQ(fakewin::sceneInits(), 3) << "each new context gets a new scene";
}

TEST_F(ShellTest, F8WhileMinimisedSwitchesAndKeepsTheKeyTable) {
    fakewin::atPass(1, [] {
        // Minimising takes effect within pass 1, so that pass draws nothing. The two keys wait in
        // the queue, and the switch comes at pass 2.
        fakewin::minimize();
        fakewin::keyDown('L');
        fakewin::keyDown(VK_F8);
    });
    int framesBeforeSwitch = -1;
    fakewin::atPass(3, [&] {
        // Read at pass 3 before that pass draws, so a value of 0 covers pass 1 and also pass 2,
        // where the switch happened.
        framesBeforeSwitch = fakewin::framesRendered();
        fakewin::keyDown(VK_ESCAPE);
    });

    EXPECT_EQ(runWinMain(), VK_ESCAPE);

    ASSERT_EQ(windowsCreated(), 2);
    EXPECT_TRUE(isFullScreenStyle(fakewin::windowsCreated()[1]));
    EXPECT_EQ(framesBeforeSwitch, 0) << "nothing is drawn while minimised";
    EXPECT_FALSE(keys[VK_F8]);
    EXPECT_TRUE(keys['L']) << "a switch does not reset the key table";
    EXPECT_EQ(fakewin::framesRendered(), 1) << "the new, active window draws on pass 3";
}

TEST_F(ShellTest, EscapeAndF8InOnePassSwitchFirstThenEnd) {
    fakewin::atPass(1, [] {
        fakewin::keyDown(VK_F8);
        fakewin::keyDown(VK_ESCAPE);
    });

    EXPECT_EQ(runWinMain(), VK_ESCAPE);

    // Pass 1 draws, then pass 2 finds both keys set. The switch destroys the window before
    // changing the mode, while the final teardown restores the mode before destroying the
    // full-screen window. No second renderFrame appears because the run ends before the new window
    // draws.
    EXPECT_EQ(fakewin::callNames({"CreateWindowExA", "DestroyWindow", "renderFrame",
                                  "ChangeDisplaySettingsA"}),
              (Names{"CreateWindowExA", "renderFrame", "DestroyWindow", "ChangeDisplaySettingsA",
                     "CreateWindowExA", "ChangeDisplaySettingsA", "DestroyWindow"}));
    EXPECT_EQ(fakewin::passes(), 2);
    EXPECT_FALSE(fakewin::displayModeChanged());
    EXPECT_EQ(fakewin::cursorCount(), 0);
}

// Auto-repeat: one switch for each pass that finds the F8 entry set.
TEST_F(ShellTest, HeldF8SwitchesOncePerPassThatSeesIt) {
    struct Case {
        const char* label;
        std::vector<int> downsPerPass;  // key-downs queued at passes 1, 2, ...
        int switches;
    };
    const Case cases[] = {
        {"three repeats between two passes", {3}, 1},
        {"one repeat before each of three passes", {1, 1, 1}, 3},
        {"a pass without repeats in between", {2, 0, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one test body, so the set-up is repeated to give each run fresh counts;
        // the checks below count from one starting window.
        SetUp();
        int pass = 1;
        for (int downs : c.downsPerPass) {
            // The hook runs later, inside runWinMain, when the loop variable is gone, so the count
            // is captured by value.
            fakewin::atPass(pass++, [downs] {
                for (int i = 0; i < downs; ++i) {
                    fakewin::keyDown(VK_F8);
                }
            });
        }
        // These keys are queued one pass after the last entry of the list, and that pass still
        // acts on the key-downs before it. For {2, 0, 2} the switches come at passes 2 and 4, and
        // Escape queued at pass 4 ends the run at pass 5.
        fakewin::atPass(pass, [] {
            fakewin::keyUp(VK_F8);
            fakewin::keyDown(VK_ESCAPE);
        });
        EXPECT_EQ(runWinMain(), VK_ESCAPE);
        EXPECT_EQ(windowsCreated(), 1 + c.switches);
        EXPECT_EQ(fakewin::sceneInits(), 1 + c.switches);
        EXPECT_EQ(fakewin::liveWindowCount(), 0);
        expectCleanRun();
    }
}

// ---------------------------------------------------------------------------
// Keys.

TEST_F(ShellTest, EscapeWhileMinimisedWaitsForTheRestore) {
    // The window is inactive from pass 2 on, so Escape is recorded in the key table but not acted
    // on in passes 3 and 4. The restore at pass 5 makes the window active at once, and the same
    // pass finds the entry still set.
    fakewin::atPass(2, [] {
        fakewin::minimize();
        fakewin::keyDown(VK_ESCAPE);
    });
    bool stillRunningWhileMinimised = false;
    fakewin::atPass(5, [&] {
        stillRunningWhileMinimised = true;
        fakewin::restore(640, 480);
    });

    EXPECT_EQ(runWinMain(), VK_ESCAPE);

    EXPECT_TRUE(stillRunningWhileMinimised);
    EXPECT_EQ(fakewin::passes(), 5) << "ends on the first pass after the restore";
    EXPECT_EQ(fakewin::framesRendered(), 1) << "only pass 1 drew; pass 5 ended instead";
    EXPECT_EQ(countOf("DestroyWindow"), 1);
}

TEST_F(ShellTest, PressAndReleaseWaitingTogetherAreLost) {
    for (WPARAM key : {static_cast<WPARAM>(VK_ESCAPE), static_cast<WPARAM>(VK_F8)}) {
        SCOPED_TRACE(key);
        SetUp();
        // Both messages are dispatched before the loop next reads the key table, so the entry is
        // set and cleared again unseen. Only the close box at pass 3 ends the run, hence exit code
        // 0 and three frames.
        fakewin::atPass(1, [key] {
            fakewin::keyDown(key);
            fakewin::keyUp(key);
        });
        fakewin::atPass(3, [] { fakewin::closeBox(); });
        EXPECT_EQ(runWinMain(), 0);
        EXPECT_EQ(windowsCreated(), 1) << "no switch";
        EXPECT_EQ(fakewin::passes(), 3) << "no early end";
        EXPECT_EQ(fakewin::framesRendered(), 3);
        expectCleanRun();
    }
}

TEST_F(ShellTest, SystemKeysNeverReachTheKeyTable) {
    // F8 and Escape are the keys the loop acts on, so recording either one here would show up as a
    // second window or an early end.
    const WPARAM systemKeys[] = {VK_F8, VK_ESCAPE, VK_F10, VK_MENU};
    fakewin::atPass(1, [&] {
        for (WPARAM key : systemKeys) {
            fakewin::sysKeyDown(key);
        }
    });
    fakewin::atPass(3, [] { fakewin::closeBox(); });

    EXPECT_EQ(runWinMain(), 0);

    EXPECT_EQ(windowsCreated(), 1);
    EXPECT_EQ(fakewin::passes(), 3);
    for (WPARAM key : systemKeys) {
        EXPECT_FALSE(keys[key]) << key;
    }
    int passedOn = 0;
    for (const fakewin::Call& call : fakewin::callsNamed("DefWindowProcA")) {
        // Argument 1 of DefWindowProcA is the message number; argument 0 is the window.
        passedOn += call.args[1] == WM_SYSKEYDOWN ? 1 : 0;
    }
    EXPECT_EQ(passedOn, 4) << "the default procedure gets them";
}

// Codes past the table come only from other programs; they must not write
// past it (the sanitizer build catches a stray write).
TEST_F(ShellTest, KeyCodesPastTheTableAreIgnored) {
    struct Case {
        WPARAM code;
        bool recorded;
    };
    // 255 is the last entry and 256 the first code past it. The cast of -1 gives the largest
    // WPARAM, which a bounds check done on a signed int would let through as a negative index.
    const Case cases[] = {
        {0, true}, {255, true}, {256, false}, {257, false}, {0x1000, false},
        {static_cast<WPARAM>(-1), false},
    };
    ASSERT_TRUE(createWindow());
    // Creating the window may already have sent messages to the default procedure, so only the
    // growth from here on counts.
    int defaultsBefore = countOf("DefWindowProcA");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        bool before[256];
        // The copy takes its size from keys, so before must be at least as large; both have to
        // change together.
        std::memcpy(before, keys, sizeof keys);
        EXPECT_EQ(windowProc(windowHandle, WM_KEYDOWN, c.code, 0), 0);
        for (int i = 0; i < 256; ++i) {
            // Only the entry of a recorded code may differ from the snapshot, so a code wrapped
            // into the table, such as 256 landing on entry 0, would fail here.
            bool expected = (c.recorded && static_cast<WPARAM>(i) == c.code) ? true : before[i];
            ASSERT_EQ(keys[i], expected) << "entry " << i;
        }
        EXPECT_EQ(windowProc(windowHandle, WM_KEYUP, c.code, 0), 0);
        if (c.recorded) {
            EXPECT_FALSE(keys[c.code]);
        }
    }
    EXPECT_EQ(countOf("DefWindowProcA"), defaultsBefore);
    destroyAppWindow();
}

// The five messages the procedure handles return 0 without the default
// procedure; anything else gets the default procedure.
TEST_F(ShellTest, WindowProcedureHandlesExactlyFiveMessages) {
    ASSERT_TRUE(createWindow());
    struct Case {
        UINT message;
        bool handled;
    };
    const Case cases[] = {
        {WM_SIZE, true},           {WM_ACTIVATE, true},   {WM_CLOSE, true},
        {WM_KEYDOWN, true},        {WM_KEYUP, true},      {WM_SYSKEYDOWN, false},
        {WM_SYSKEYUP, false},      {WM_SYSCOMMAND, false}, {WM_CHAR, false},
        {WM_DESTROY, false},       {WM_SETFOCUS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        int before = countOf("DefWindowProcA");
        // The result is 0 on both paths, so only the count of default calls tells them apart. The
        // lParam reads as a 320 by 240 client size for WM_SIZE, and the high word of 'Q' is zero,
        // which WM_ACTIVATE takes as not minimised.
        EXPECT_EQ(windowProc(windowHandle, c.message, 'Q', MAKELPARAM(320, 240)), 0);
        EXPECT_EQ(countOf("DefWindowProcA") - before, c.handled ? 0 : 1);
    }
    EXPECT_EQ(countOf("DestroyWindow"), 0) << "WM_CLOSE does not destroy the window";
    EXPECT_EQ(countOf("PostQuitMessage"), 1);
    destroyAppWindow();
}

TEST_F(ShellTest, ActivationFollowsTheMinimisedFlagOnly) {
    ASSERT_TRUE(createWindow());
    struct Case {
        WPARAM wParam;
        bool active;
    };
    // The high word of wParam is the minimised flag and the low word the kind of activation, which
    // must not matter. Any non-zero flag counts, including 0x8000, which is negative as a signed
    // short. The expected values alternate, so a handler that leaves the state alone fails.
    const Case cases[] = {
        {MAKEWPARAM(WA_INACTIVE, 1), false}, {MAKEWPARAM(WA_ACTIVE, 0), true},
        {MAKEWPARAM(WA_CLICKACTIVE, 1), false}, {MAKEWPARAM(WA_INACTIVE, 0), true},
        {MAKEWPARAM(WA_ACTIVE, 0x8000), false}, {MAKEWPARAM(WA_CLICKACTIVE, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wParam);
        windowProc(windowHandle, WM_ACTIVATE, c.wParam, 0);
        EXPECT_EQ(windowActive, c.active);
    }
    destroyAppWindow();
}

// ---------------------------------------------------------------------------
// Drawing.

TEST_F(ShellTest, FramesAreDrawnOnlyWhileActiveEachFollowedByASwap) {
    // Minimising and restoring act in the pass that does them, so passes 2 and 3 draw nothing and
    // pass 4 draws again. Pass 5 still draws, because the quit message is taken only afterwards.
    fakewin::atPass(2, [] { fakewin::minimize(); });
    fakewin::atPass(4, [] { fakewin::restore(640, 480); });
    fakewin::atPass(5, [] { fakewin::closeBox(); });

    EXPECT_EQ(runWinMain(), 0);

    EXPECT_EQ(fakewin::framesRendered(), 3) << "passes 1, 4 and 5";
    EXPECT_EQ(fakewin::callNames({"renderFrame", "SwapBuffers"}),
              (Names{"renderFrame", "SwapBuffers", "renderFrame", "SwapBuffers", "renderFrame",
                     "SwapBuffers"}));
    auto dcs = fakewin::callsNamed("GetDC");
    ASSERT_EQ(dcs.size(), 1u);
    for (const fakewin::Call& swap : fakewin::callsNamed("SwapBuffers")) {
        EXPECT_NE(swap.args[0], 0u);
    }
    // The fixture checks that every swap went to a live DC with its context current.
}

TEST_F(ShellTest, AnotherWindowTakingTheFocusKeepsTheAnimationGoing) {
    // Losing the focus without being minimised leaves the window active, so all six passes draw.
    fakewin::atPass(2, [] { fakewin::activateOther(); });
    fakewin::atPass(6, [] { fakewin::closeBox(); });

    EXPECT_EQ(runWinMain(), 0);

    EXPECT_EQ(fakewin::passes(), 6);
    EXPECT_EQ(fakewin::framesRendered(), 6);
    EXPECT_TRUE(windowActive);
}

TEST_F(ShellTest, MessagesWaitingAreAllHandledBeforeTheNextFrame) {
    // Stays at -1 if the second frame is never drawn, which fails the last check instead of hiding
    // that the hook did not run.
    int dispatchedBeforeFrame2 = -1;
    fakewin::atPass(1, [] {
        fakewin::keyDown('A');
        fakewin::keyDown('B');
        fakewin::keyUp('A');
    });
    fakewin::atRenderFrame(2, [&] {
        dispatchedBeforeFrame2 = static_cast<int>(ShellTest::procCalls(WM_KEYDOWN).size() +
                                                  ShellTest::procCalls(WM_KEYUP).size());
        EXPECT_FALSE(keys['A']);
        EXPECT_TRUE(keys['B']);
    });
    fakewin::atPass(3, [] { fakewin::closeBox(); });

    EXPECT_EQ(runWinMain(), 0);
    EXPECT_EQ(dispatchedBeforeFrame2, 3);
}

TEST_F(ShellTest, CloseBoxEndsTheLoopAndTearsTheWindowDownOnce) {
    // The box is closed while frame 2 is being drawn. The loop takes the quit message before
    // another frame, so the count stays at 2.
    fakewin::atRenderFrame(2, [] { fakewin::closeBox(); });

    EXPECT_EQ(runWinMain(), 0);

    ASSERT_EQ(countOf("PostQuitMessage"), 1);
    EXPECT_EQ(fakewin::callsNamed("PostQuitMessage")[0].args[0], 0u);
    EXPECT_EQ(fakewin::framesRendered(), 2);
    EXPECT_EQ(countOf("DestroyWindow"), 1);
    EXPECT_EQ(countOf("wglDeleteContext"), 1);
    EXPECT_EQ(countOf("ReleaseDC"), 1);
    EXPECT_EQ(countOf("UnregisterClassA"), 1);
    EXPECT_TRUE(fakewin::boxes().empty());
    EXPECT_FALSE(fakewin::classRegistered("VelmoraWindowClass"));
}

// The checks above lean on the fake noticing misuse; make sure it does.
TEST(FakeWin32, NoticesDeadHandlesAndSecondReleases) {
    // This test does not use the fixture, so it clears the fake itself.
    fakewin::reset();
    WNDCLASSA cls;
    std::memset(&cls, 0, sizeof cls);
    cls.lpfnWndProc = windowProc;
    cls.lpszClassName = "Probe";
    ASSERT_NE(RegisterClassA(&cls), 0);
    EXPECT_EQ(RegisterClassA(&cls), 0) << "a name registers once";
    HWND window = CreateWindowExA(0, "Probe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    // Distinct values let the fake notice a window handle passed where a device context belongs.
    EXPECT_NE(static_cast<void*>(dc), static_cast<void*>(window));
    EXPECT_FALSE(UnregisterClassA("Probe", nullptr)) << "its window still exists";
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(ReleaseDC(window, dc), 0);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_TRUE(UnregisterClassA("Probe", nullptr));
    EXPECT_EQ(fakewin::releasedTwice(),
              std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(dc)});
    // The repeated registration and the early unregistering fail as well, but they are ordinary
    // failures and are not recorded as misuse.
    EXPECT_EQ(fakewin::misuse().size(), 2u) << "the second ReleaseDC and the dead GetDC";
    // Clears the misuse provoked on purpose, so that it does not carry over into a later test.
    fakewin::reset();
}
