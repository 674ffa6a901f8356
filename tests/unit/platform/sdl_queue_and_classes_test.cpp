// The parts of the layer that need no window: classes, the queue's posted
// and quit messages, message-box answers and echo, the cursor counter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32.h"

namespace {

LRESULT CALLBACK unusedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

WNDCLASSA classNamed(const char* name) {
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = unusedProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name;
    return windowClass;
}

TEST(SdlWindowClasses, RegisterOnceUnregisterOnce) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = classNamed("SdlTestClassA");
    EXPECT_NE(RegisterClassA(&windowClass), 0);
    // Duplicate names fail, whatever their case.
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    WNDCLASSA sameInOtherCase = classNamed("sdltestclassa");
    EXPECT_EQ(RegisterClassA(&sameInOtherCase), 0);

    EXPECT_FALSE(UnregisterClassA("SdlTestClassA", nullptr));
    EXPECT_TRUE(UnregisterClassA("SdlTestClassA", instance));
    EXPECT_FALSE(UnregisterClassA("SdlTestClassA", instance));
    // Free again once unregistered: the shell registers on every creation.
    EXPECT_NE(RegisterClassA(&windowClass), 0);
    EXPECT_TRUE(UnregisterClassA("SdlTestClassA", instance));
}

TEST(SdlWindowClasses, IncompleteOrUnknownClassesFail) {
    WNDCLASSA noName = classNamed(nullptr);
    EXPECT_EQ(RegisterClassA(&noName), 0);
    WNDCLASSA noProc = classNamed("SdlTestNoProc");
    noProc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassA(&noProc), 0);
    EXPECT_EQ(RegisterClassA(nullptr), 0);
    EXPECT_FALSE(UnregisterClassA("NeverRegistered", GetModuleHandleA(nullptr)));
    EXPECT_FALSE(UnregisterClassA(nullptr, GetModuleHandleA(nullptr)));
    EXPECT_EQ(CreateWindowExA(0, "NeverRegistered", "x", WS_POPUP, 0, 0, 10, 10, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr),
              nullptr);
}

TEST(SdlWindowClasses, AtomsStayNonZeroOverManyRegistrations) {
    WNDCLASSA windowClass = classNamed("SdlTestChurn");
    for (int i = 0; i < 20000; ++i) {
        ASSERT_NE(RegisterClassA(&windowClass), 0) << i;
        ASSERT_TRUE(UnregisterClassA("SdlTestChurn", GetModuleHandleA(nullptr)));
    }
}

void drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(SdlMessageQueue, PostedMessagesComeOutInOrderThenQuit) {
    drain();
    PostQuitMessage(27);
    ASSERT_TRUE(PostMessageA(nullptr, WM_KEYDOWN, VK_F8, 1));
    ASSERT_TRUE(PostMessageA(nullptr, WM_KEYUP, VK_F8, 2));

    MSG msg;
    // Looking does not take.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    const UINT expected[] = {WM_KEYDOWN, WM_KEYUP, WM_QUIT};
    for (UINT message : expected) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, message);
    }
    // The quit message, posted first, arrives last with its code.
    EXPECT_EQ(msg.wParam, 27u);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(SdlMessageQueue, RangeFilterSkipsButKeepsOtherMessages) {
    drain();
    PostMessageA(nullptr, WM_SIZE, 0, 0);
    PostMessageA(nullptr, WM_KEYUP, VK_ESCAPE, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYUP));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_SIZE));

    PostQuitMessage(3);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST(SdlMessageQueue, StaleWindowsAreRejected) {
    // A handle that was never a window (or no longer is) must not be used.
    HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
    EXPECT_FALSE(PostMessageA(bogus, WM_CLOSE, 0, 0));
    EXPECT_EQ(SendMessageA(bogus, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(bogus));
    EXPECT_FALSE(ShowWindow(bogus, SW_SHOW));
    EXPECT_EQ(GetDC(bogus), nullptr);
    RECT rect;
    EXPECT_FALSE(GetClientRect(bogus, &rect));
    MSG msg;
    std::memset(&msg, 0, sizeof msg);
    msg.hwnd = bogus;
    msg.message = WM_CLOSE;
    EXPECT_EQ(DispatchMessageA(&msg), 0);
}

struct BoxCase {
    const char* caption;
    const char* text;
    UINT type;
    int answer;
    const char* echoed;
};

TEST(SdlMessageBoxes, EchoToStandardErrorAndGiveTheSafeAnswerUnattended) {
    setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
    const BoxCase cases[] = {
        {"Velmora: OpenGL", "Vollbild Modus wird nicht unterst\xFCtzt. Weiter im Fenster ?",
         MB_YESNO | MB_ICONEXCLAMATION, IDNO,
         "[Velmora: OpenGL] Vollbild Modus wird nicht unterst\xC3\xBCtzt. Weiter im Fenster ?\n"},
        {"Velmora: Error", "Initialisierung fehlgeschlagen", MB_OK | MB_ICONERROR, IDOK,
         "[Velmora: Error] Initialisierung fehlgeschlagen\n"},
        {"[error]", "cannot read program file", MB_OK, IDOK,
         "[[error]] cannot read program file\n"},
        {nullptr, "no caption", MB_OK, IDOK, "[Error] no caption\n"},
    };
    for (const BoxCase& c : cases) {
        testing::internal::CaptureStderr();
        int answer = MessageBoxA(nullptr, c.text, c.caption, c.type);
        std::string echoed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer) << c.text;
        EXPECT_EQ(echoed, c.echoed);
    }
    unsetenv("VELMORA_MESSAGE_BOXES");
}

TEST(SdlCursor, DisplayCounterLikeWindows) {
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_EQ(ShowCursor(FALSE), 0);
}

TEST(SdlResources, ProgramIconArrowCursorAndModuleHandle) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(GetModuleHandleA(instance == nullptr ? "" : "other.dll"), nullptr);
    HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(101));
    EXPECT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCEA(102)), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(101)), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

TEST(SdlWindowRect, ClientSizeIsTheOuterSizeOnX11) {
    RECT rect = {0, 0, 640, 480};
    EXPECT_TRUE(AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE,
                                   WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 480);
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_POPUP, FALSE, 0));
}

TEST(SdlGlEntryPoints, NoWglAndNothingWithoutAContext) {
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
    EXPECT_EQ(wglGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_EQ(wglGetProcAddress("wglGetExtensionsStringARB"), nullptr);
    EXPECT_EQ(wglGetProcAddress(nullptr), nullptr);
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_FALSE(wglDeleteContext(nullptr));
}

}  // namespace
