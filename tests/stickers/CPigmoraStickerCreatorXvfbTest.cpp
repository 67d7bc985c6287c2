// The real program's sticker creator, driven as a painter drives it: the
// sticker pane's create button opens it, its menu adds a category, the
// first entry's picture comes in through the file dialog, and a name typed
// with Return writes the sheet into the new category, whose page the
// sticker pane then shows with the sheet's tile.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <QRect>

#include "../platform/PigmoraSession.h"
#include "StickerSessionLog.h"
#include "QtTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace stickercreatorxvfb
{
namespace fs = std::filesystem;
using stickersessionlog::ClickAt;
using stickersessionlog::Logged;
using stickersessionlog::LogTail;

const QSize kPane(300, 300);
const QSize kCreator(320, 540);
const QSize kFileDialog(441, 200);
const QSize kPrompt(150, 60);
// The sticker pane's create button: under the frame strip, 122 pixels in,
// 120 x 24, 10 pixels above the foot of the contents (340 high).
const QPoint kCreateButton(122 + 60, 24 + 340 - 10 - 12);
// The widgets the creator tells the places of.
constexpr uint32_t kMenuButton = 128615, kNameField = 128618, kFirstEntry = 128660;

std::map<uint32_t, QRect> CreatorPlaces(const CPigmoraSession& session)
{
    return stickersessionlog::Places(session, "stickercreator");
}

// The window's keyboard, what it holds replaced by the text, and Return.
bool TypeInto(CPigmoraSession& session, xcb_window_t window, const std::string& text)
{
    const std::string id = std::to_string(window);
    return session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a") &&
           session.Run("xdotool type --delay 30 '" + text + "'") && session.Run("xdotool key Return");
}

// The window a click at the point brings up, at least that large.
xcb_window_t ClickBrings(CPigmoraSession& session, QPoint at, QSize least)
{
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    if (!session.Run(ClickAt(at)))
        return XCB_WINDOW_NONE;
    return NewWindow(session.Connection(), before, least);
}

TEST(Pigmora, TheStickerCreatorMakesASheetInANewCategoryThatThePaneShows)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const fs::path folder = session.Home() / "Documents" / "Pigmora" / "Resources" / "Stickers";
    const fs::path picture = fs::path(PIGMORA_TEST_DATA) / "stickers" / "red-disc.png";

    std::set<xcb_window_t> before = ShownWindows(session.Connection());
    ASSERT_TRUE(session.ClickBarItem(window, "Window") && session.ClickMenuItem("Stickers"));
    const xcb_window_t pane = NewWindow(session.Connection(), before, kPane);
    ASSERT_NE(pane, XCB_WINDOW_NONE) << "the sticker pane shows";
    const QRect at = Geometry(session.Connection(), pane);

    // The create button opens the creator, which tells where its widgets lie.
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(pane)));
    const xcb_window_t creator = ClickBrings(session, at.topLeft() + kCreateButton, kCreator);
    ASSERT_NE(creator, XCB_WINDOW_NONE) << "the create button opens the sticker creator" << LogTail(session);
    std::map<uint32_t, QRect> places;
    ASSERT_TRUE(WaitUntil([&] { return (places = CreatorPlaces(session)).size() == 3; })) << LogTail(session);

    // Its menu adds a category, named in the prompt.
    ASSERT_TRUE(session.Run(ClickAt(places[kMenuButton].center())));
    before = ShownWindows(session.Connection());
    ASSERT_TRUE(session.ClickMenuItem("Add Sticker Category…"));
    const xcb_window_t prompt = NewWindow(session.Connection(), before, kPrompt);
    ASSERT_NE(prompt, XCB_WINDOW_NONE) << "the prompt asks for the category's name";
    ASSERT_TRUE(TypeInto(session, prompt, "Birds"));
    ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(folder / "Birds"); })) << "the category's folder is made";

    // The first entry's picture, chosen in the file dialog.
    const xcb_window_t files = ClickBrings(session, places[kFirstEntry].center(), kFileDialog);
    ASSERT_NE(files, XCB_WINDOW_NONE) << "an empty entry asks for a picture";
    ASSERT_TRUE(TypeInto(session, files, picture.string()));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), files); }));

    // A name and Return: the sheet in the new category, shown in the pane.
    ASSERT_TRUE(session.Run(ClickAt(places[kNameField].center())));
    ASSERT_TRUE(TypeInto(session, creator, "Robin"));
    const fs::path sheet = folder / "Birds" / "Robin.stk";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(sheet) && fs::file_size(sheet) > 0; }, kXvfbPatienceMs, 100))
        << "the sheet is written into the chosen category" << LogTail(session);
    EXPECT_TRUE(WaitUntil([&] { return !Shown(session.Connection(), creator); })) << "the creator closes";
    EXPECT_TRUE(WaitUntil([&] { return Logged(session, "tile Robin"); }, kXvfbPatienceMs, 100))
        << "the pane shows the new sheet's tile" << LogTail(session);
    (void)session.Terminate(SIGTERM);
}
} // namespace stickercreatorxvfb
