// Which CRTC the mode guard records for the display SDL goes full screen on:
// the lit one with the display's very rectangle, among monitors side by side,
// stacked, cloned at other sizes, or with one turned off.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/x11_mode_restore.h"

namespace {

using sdl_layer::CrtcArea;

struct GuardCase {
    const char* layout;
    std::vector<CrtcArea> crtcs;
    int x;
    int y;
    int width;
    int height;
    int expected;
};

TEST(SdlModeGuard, RecordsTheLitCrtcWithTheDisplaysWholeRectangle) {
    const GuardCase cases[] = {
        {"one monitor", {{true, 0, 0, 1024, 768}}, 0, 0, 1024, 768, 0},
        {"side by side, the right one",
         {{true, 0, 0, 1024, 768}, {true, 1024, 0, 1280, 1024}}, 1024, 0, 1280, 1024, 1},
        {"side by side, the left one",
         {{true, 0, 0, 1024, 768}, {true, 1024, 0, 1280, 1024}}, 0, 0, 1024, 768, 0},
        {"stacked, the lower one",
         {{true, 0, 0, 1920, 1080}, {true, 0, 1080, 1920, 1080}}, 0, 1080, 1920, 1080, 1},
        {"stacked, the upper one",
         {{true, 0, 0, 1920, 1080}, {true, 0, 1080, 1920, 1080}}, 0, 0, 1920, 1080, 0},
        {"cloned at another size",
         {{true, 0, 0, 1024, 768}, {true, 0, 0, 1920, 1080}}, 0, 0, 1920, 1080, 1},
        {"cloned, the same height",
         {{true, 0, 0, 1280, 1024}, {true, 0, 0, 1024, 1024}}, 0, 0, 1024, 1024, 1},
        {"cloned, the same width",
         {{true, 0, 0, 1280, 1024}, {true, 0, 0, 1280, 720}}, 0, 0, 1280, 720, 1},
        {"an unlit CRTC at the same place",
         {{false, 0, 0, 1024, 768}, {true, 0, 0, 1024, 768}}, 0, 0, 1024, 768, 1},
        {"no CRTC shows it", {{true, 0, 0, 1024, 768}}, 0, 0, 800, 600, -1},
        {"only unlit CRTCs", {{false, 0, 0, 1024, 768}}, 0, 0, 1024, 768, -1},
        {"no CRTC at all", {}, 0, 0, 1024, 768, -1},
    };
    for (const GuardCase& c : cases) {
        EXPECT_EQ(sdl_layer::crtcShowing(c.x, c.y, c.width, c.height, c.crtcs.data(),
                                         static_cast<int>(c.crtcs.size())),
                  c.expected)
            << c.layout;
    }
}

}  // namespace
