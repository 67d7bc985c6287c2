// The real program's size presets: in the new-painting pane the preset
// button lists the shipped sizes, saves the current size under a typed
// name into the user's preset folder, and after a restart lists the saved
// preset and fills the size fields with it.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include <QImage>
#include <QRect>

#include "PigmoraSession.h"
#include "QtTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace sizepresetsxvfb
{
// The new-painting pane (the tallest pane window over the painting), given
// the keyboard as a window manager gives a new dialog.
xcb_window_t NewPaintingPane(CPigmoraSession& session, xcb_window_t window)
{
    constexpr int kTallerThanAStrip = 120;
    constexpr int kNarrowerThanTheSplash = 440;
    xcb_window_t pane = XCB_WINDOW_NONE;
    if (!WaitUntil([&] { return (pane = TallestPaneWindow(session.Connection(), kTallerThanAStrip,
                                                          kNarrowerThanTheSplash, window)) != XCB_WINDOW_NONE; }))
        return XCB_WINDOW_NONE;
    const std::string id = std::to_string(pane);
    (void)session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3");
    return pane;
}

// The saved preset file of the name, wherever under the home the user's
// preset folder lies; empty when there is none.
std::filesystem::path SavedPreset(const std::filesystem::path& home, const std::string& name)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(home, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename() == name + ".sizepreset")
            return it->path();
    return {};
}

// The preset button of the pane's size control, in the pane window.
const QPoint kPresetButton(37, 76);
// The height field and the print summary under it, which show the width,
// the height and the resolution the fields hold.
const QRect kSizeFields(20, 125, 380, 100);

// Opens the preset menu of the pane and chooses the item: false when the
// menu does not show or lacks the item.
bool ChoosePreset(CPigmoraSession& session, xcb_window_t pane, const std::string& item)
{
    const QPoint at = Geometry(session.Connection(), pane).topLeft() + kPresetButton;
    if (!session.Run("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1"))
        return false;
    const std::optional<CPigmoraSession::SMenuItem> found = session.OpenMenuItem(item);
    if (!found || !session.ClickMenuItem(item))
        return false;
    return WaitUntil([&] { return !MenuShowsAt(session.Connection(), found->place.center()); });
}

// The items of the menu open now, by title.
std::set<std::string> OpenItems(CPigmoraSession& session)
{
    std::set<std::string> titles;
    const std::vector<CPigmoraSession::SOpenMenu> open = session.OpenMenus();
    if (!open.empty())
        for (const auto& [title, item] : open.back().items)
            titles.insert(title);
    return titles;
}

QImage Fields(CPigmoraSession& session, xcb_window_t pane)
{
    QImage last;
    (void)WaitUntil(
        [&]
        {
            const QImage now = session.CaptureArea(pane, kSizeFields);
            const bool still = !now.isNull() && now == last;
            last = now;
            return still;
        },
        kXvfbPatienceMs, 200);
    return last;
}

// The 32-bit real of the record with the tag, in a size preset file.
float RecordValue(const std::filesystem::path& file, uint32_t tag)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t header = bytes.find(std::string("\r\0\n\0", 4));
    for (size_t at = header == std::string::npos ? bytes.size() : header + 4; at + 16 <= bytes.size(); at += 16)
    {
        uint32_t found = 0;
        float value = 0;
        std::memcpy(&found, bytes.data() + at, 4);
        std::memcpy(&value, bytes.data() + at + 12, 4);
        if (found == tag)
            return value;
    }
    return -1.0f;
}

TEST(Pigmora, SizePresetsAreListedSavedUnderATypedNameAndKeptAfterARestart)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("New Painting…"));
    xcb_window_t pane = NewPaintingPane(session, window);
    ASSERT_NE(pane, XCB_WINDOW_NONE) << "the new painting's pane shows";

    // The shipped sizes are listed with the fixed items; 640 x 480 fills
    // the fields.
    const QPoint button = Geometry(c, pane).topLeft() + kPresetButton;
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(button.x()) + " " + std::to_string(button.y()) +
                            " click 1"));
    ASSERT_TRUE(session.OpenMenuItem("640 × 480")) << "the preset menu shows";
    const std::set<std::string> first = OpenItems(session);
    for (const char* item : {"Save Current Size…", "Manage Size Presets", "Window Size", "800 × 600", "1024 × 768",
                             "A4 (300 dpi)", "Letter (300 dpi)", "HD 1920 × 1080"})
        EXPECT_TRUE(first.count(item)) << item;
    EXPECT_FALSE(first.count("Postcard"));
    ASSERT_TRUE(session.ClickMenuItem("640 × 480"));
    ASSERT_TRUE(WaitUntil([&] { return !MenuShowsAt(c, button + QPoint(20, 20)); }));
    const QImage small = Fields(session, pane);

    // Save Current Size… asks for the name; the preset is written into the
    // user's preset folder.
    const std::set<xcb_window_t> before = ShownWindows(c);
    ASSERT_TRUE(ChoosePreset(session, pane, "Save Current Size…"));
    const xcb_window_t prompt = NewWindow(c, before, QSize(120, 60));
    ASSERT_NE(prompt, XCB_WINDOW_NONE) << "the name prompt shows";
    const std::string id = std::to_string(prompt);
    ASSERT_TRUE(session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 15 Postcard"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    std::filesystem::path saved;
    ASSERT_TRUE(WaitUntil([&] { return !(saved = SavedPreset(session.Home(), "Postcard")).empty(); }))
        << "the preset is written";
    EXPECT_EQ(RecordValue(saved, 0xFF003401), 640.0f);
    EXPECT_EQ(RecordValue(saved, 0xFF003402), 480.0f);
    EXPECT_EQ(RecordValue(saved, 0xFF003101), 72.0f);
    EXPECT_EQ(saved.parent_path().filename(), "Size Presets");

    // A restart lists it; a built-in size changes the fields, and choosing
    // the preset fills them as they were saved.
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, prompt); }));
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(pane) + " sleep 0.2 key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, pane); })) << "Escape closed the pane";
    ASSERT_EQ(session.Close(window), 0);
    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("New Painting…"));
    pane = NewPaintingPane(session, window);
    ASSERT_NE(pane, XCB_WINDOW_NONE);
    ASSERT_TRUE(ChoosePreset(session, pane, "1024 × 768"));
    const QImage large = Fields(session, pane);
    EXPECT_NE(large, small) << "the fields show another size";
    ASSERT_TRUE(ChoosePreset(session, pane, "Postcard")) << "the restart lists the saved preset";
    EXPECT_EQ(Fields(session, pane), small) << "the preset's size fills the fields";
    (void)session.Run("xdotool windowfocus --sync " + std::to_string(pane) + " sleep 0.2 key Escape");
    (void)WaitUntil([&] { return !Shown(c, pane); });
    EXPECT_EQ(session.Close(window), 0);
}
} // namespace sizepresetsxvfb
