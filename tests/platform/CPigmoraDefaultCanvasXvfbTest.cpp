// The real program's default canvas, set from the paper panel's canvas
// preset menu: kept in the settings store at an orderly end and there again
// at the next start (the menu's default-canvas items enabled), and gone from
// the store once the built-in paper is chosen again.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QRect>

#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace defaultcanvasxvfb
{
// The paper panel's contents lie under its frame strip; its preset picker's
// preview, a click on which opens the canvas preset menu.
const QPoint kContents(0, 24);
const QPoint kPresetPreview(16 + 60, 12 + 30);
constexpr uint32_t kDefaultCanvasRecord = 0xFF003F88;
const char* const kMakeDefault = "Make This the Default Canvas";
const char* const kBuiltIn = "Use the Built-in Default Canvas";
const char* const kApplyDefault = "Apply the Default Canvas";

// Whether the settings store's records hold the default canvas.
bool StoreHoldsDefaultCanvas(const std::filesystem::path& home)
{
    std::ifstream in(home / "config" / "Pigmora" / "Pigmora4.prs", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    while (at + 12 <= bytes.size())
    {
        uint32_t tag = 0;
        int64_t length = 0;
        std::memcpy(&tag, &bytes[at], 4);
        std::memcpy(&length, &bytes[at + 4], 8);
        if (tag == kDefaultCanvasRecord)
            return length > 0;
        if (length < 0 || uint64_t(length) > bytes.size() - at - 12)
            return false;
        at += 12 + size_t(length);
    }
    return false;
}

// Opens the canvas preset menu of the paper panel. The panel is measured
// again once its picture has settled (a panel shown at the start may still
// be moving into place), and a click that a busy start swallowed is given
// again.
bool OpenPresetMenu(CPigmoraSession& session, SPane& pane)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        (void)PaneShot(session, pane);
        pane.place = Geometry(session.Connection(), pane.window);
        if (!ClickInPane(session, pane, kContents + kPresetPreview))
            return false;
        const bool shown = WaitUntil(
            [&]
            {
                for (const auto& menu : session.OpenMenus())
                    for (const auto& item : menu.items)
                        if (item.first == kMakeDefault)
                            return true;
                return false;
            },
            10000, 50);
        if (shown)
            return true;
    }
    return false;
}

TEST(Pigmora, TheDefaultCanvasIsThereAgainAfterARestartUntilTheBuiltInPaperIsChosen)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    // Window > Paper, then the preset menu: without a default canvas its
    // items are greyed.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Paper"));
    SPane pane = FindPane(session, window, 350);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the paper panel shows in a window of its own";
    ASSERT_TRUE(OpenPresetMenu(session, pane));
    const auto greyed = session.OpenMenuItem(kApplyDefault);
    ASSERT_TRUE(greyed.has_value());
    EXPECT_FALSE(greyed->enabled) << "no default canvas yet";
    ASSERT_TRUE(session.ClickMenuItem(kMakeDefault));
    EXPECT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }, 10000, 50));

    // An orderly end writes the settings with the default canvas.
    ASSERT_EQ(session.Terminate(SIGTERM), 0);
    EXPECT_TRUE(StoreHoldsDefaultCanvas(session.Home())) << "the settings store holds the default canvas";

    // The next start has it: the menu's items are live, and the built-in
    // paper chosen again takes it out of the store.
    ASSERT_TRUE(session.Start({}, true));
    const xcb_window_t again = session.FindWindow("Untitled");
    ASSERT_NE(again, XCB_WINDOW_NONE);
    SPane back = FindPane(session, again, 350);
    if (back.window == XCB_WINDOW_NONE)
    {
        ASSERT_TRUE(session.ClickBarItem(again, "Window"));
        ASSERT_TRUE(session.ClickMenuItem("Paper"));
        back = FindPane(session, again, 350);
    }
    ASSERT_NE(back.window, XCB_WINDOW_NONE);
    ASSERT_TRUE(OpenPresetMenu(session, back));
    const auto live = session.OpenMenuItem(kApplyDefault);
    ASSERT_TRUE(live.has_value());
    EXPECT_TRUE(live->enabled) << "the default canvas came back with the settings";
    ASSERT_TRUE(session.ClickMenuItem(kBuiltIn));
    // The choice is taken once the menu has gone.
    EXPECT_TRUE(WaitUntil([&] { return session.OpenMenus().empty(); }, 10000, 50));
    ASSERT_EQ(session.Terminate(SIGTERM), 0);
    EXPECT_FALSE(StoreHoldsDefaultCanvas(session.Home())) << "no default canvas is kept once it is cleared";
}
} // namespace defaultcanvasxvfb
