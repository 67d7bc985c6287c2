// The real program's sticker import dialog, driven as a painter drives it:
// Window > Import Sticker Sheet… opens it, a colour map comes in through the
// file dialog, X is set to 2 and the sheet saved under a typed path in the
// user's sticker folder; the file reads back as a sheet of two stickers, and
// the sticker pane lists its tile.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include "CImageCodecService.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CStickerSheet.h"
#include "../platform/PigmoraSession.h"
#include "StickerSessionLog.h"
#include "QtTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace stickerimportxvfb
{
namespace fs = std::filesystem;
using stickersessionlog::ClickAt;
using stickersessionlog::Logged;
using stickersessionlog::LogTail;

// Qt's file dialog is wider than any pane.
const QSize kFileDialog(441, 200);
const QSize kPane(300, 300);
// The dialog's widgets the test works, by the ids the program logs them with.
constexpr uint32_t kFirstMapButton = 0x73697062, kColumnsField = 0x73696764, kOK = 0x73694F4B;

// Where the open dialog's widgets lie on the screen, as the program told
// it: the last place told for each.
std::map<uint32_t, QRect> DialogPlaces(const CPigmoraSession& session)
{
    return stickersessionlog::Places(session, "stickerimport");
}

// Types the text into Qt's file dialog, whose name field has the keyboard
// (what it proposed is replaced), and takes it with Return: true once the
// dialog has gone.
bool AnswerFileDialog(CPigmoraSession& session, xcb_window_t dialog, const std::string& text)
{
    const std::string id = std::to_string(dialog);
    if (!session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a") ||
        !session.Run("xdotool type --delay 15 '" + text + "'") || !session.Run("xdotool key Return"))
        return false;
    return WaitUntil([&] { return !Shown(session.Connection(), dialog); });
}

// The file dialog a click at the point brings up, answered with the text.
bool ClickAndAnswer(CPigmoraSession& session, QPoint at, const std::string& text)
{
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    if (!session.Run(ClickAt(at)))
        return false;
    const xcb_window_t dialog = NewWindow(session.Connection(), before, kFileDialog);
    return dialog != XCB_WINDOW_NONE && AnswerFileDialog(session, dialog, text);
}

// The files under the folder whose name without its extension is the stem.
std::vector<fs::path> FilesNamed(const fs::path& folder, const std::string& stem)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator k(folder, error), end; !error && k != end; k.increment(error))
        if (k->is_regular_file() && k->path().stem() == stem)
            found.push_back(k->path());
    return found;
}

// The sheet file read into the sheet: 0, or the reader's failure.
long ReadSheet(const fs::path& path, CStickerSheet& sheet)
{
    gCFRef ref(gCString(path.u16string().c_str()));
    gCFile file;
    if (long r = file.Open(&ref, 1))
        return r;
    // The header line the program's texts name, up to its zero byte: the
    // test holds no texts of the program, so the reader would not skip it.
    int64_t header = 0;
    for (uint8_t byte = 1; byte != 0; ++header)
        if (file.ReadBlock(&byte, 1) != 0 || header > 200)
        {
            (void)file.Close();
            return 16;
        }
    const long r = header > 1 ? sheet.LoadData(file) : 16;
    (void)file.Close(); // read only
    return r;
}

// A colour map of two stickers side by side on a clear ground, 64 × 32.
void WriteColourMap(const fs::path& file)
{
    QImage map(64, 32, QImage::Format_ARGB32);
    map.fill(Qt::transparent);
    QPainter painter(&map);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 40, 30));
    painter.drawEllipse(QRect(6, 6, 20, 20));
    painter.setBrush(QColor(30, 60, 220));
    painter.drawRect(QRect(38, 8, 18, 16));
    painter.end();
    fs::create_directories(file.parent_path());
    (void)map.save(QString::fromStdString(file.string()), "PNG");
}

TEST(Pigmora, TheStickerImportDialogCutsAPictureIntoASheetThePaneLists)
{
    CPigmoraSession session;
    const auto prepare = [](const fs::path& home) { WriteColourMap(home / "maps" / "boats.png"); };
    ASSERT_TRUE(session.Start({}, false, prepare)) << "Xvfb and xdotool are part of the machine's packages";
    ASSERT_TRUE(fs::is_regular_file(session.Home() / "maps" / "boats.png"));
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));

    // Window > Import Sticker Sheet… opens the dialog over the painting.
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Import Sticker Sheet…"));
    std::map<uint32_t, QRect> places;
    ASSERT_TRUE(WaitUntil([&] { return (places = DialogPlaces(session)).count(kOK) != 0; }))
        << "the import dialog opened";

    // The colour map's button, and the picture's path typed into the file
    // dialog.
    ASSERT_TRUE(ClickAndAnswer(session, places[kFirstMapButton].center(),
                               (session.Home() / "maps" / "boats.png").string()))
        << "the map button brings up the file dialog";
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "stickermap 0 64 32"); })) << "the colour map was read";

    // X typed as 2 into its field.
    const std::string id = std::to_string(window);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id));
    ASSERT_TRUE(session.Run(ClickAt(places[kColumnsField].center())));
    ASSERT_TRUE(session.Run("xdotool sleep 0.2 key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 30 '2'"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "stickergrid 2 1"); })) << "the grid is 2 by 1" << LogTail(session);

    // OK asks where to save; the path typed names the user's sticker
    // folder, which the program made at start-up.
    const fs::path folder = session.Home() / "Documents" / "Pigmora" / "Resources" / "Stickers";
    ASSERT_TRUE(fs::is_directory(folder));
    ASSERT_TRUE(ClickAndAnswer(session, places[kOK].center(), (folder / "Boats").string()))
        << "OK brings up the file dialog";
    std::vector<fs::path> saved;
    ASSERT_TRUE(WaitUntil([&] { return (saved = FilesNamed(folder, "Boats")).size() == 1; }))
        << "the sheet was written in the user's sticker folder" << LogTail(session);
    EXPECT_EQ(saved[0].extension(), ".stk");
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> install(&codecs);
    CStickerSheet sheet;
    long read = -1;
    // The file is put in place whole, but the test may look before the
    // program has renamed it.
    EXPECT_TRUE(WaitUntil([&] { return (read = ReadSheet(saved[0], sheet)) == 0; }))
        << "a valid sheet: " << saved[0] << " " << read << ", " << fs::file_size(saved[0]) << " bytes";
    EXPECT_EQ(sheet.m_ptGrid, gCPoint(2, 1));
    EXPECT_EQ(sheet.StickerCount(), 2);

    // Window > Stickers: the pane shows; the sheet's tile is on its
    // category's page (the tabs down the left, 26 pixels apart).
    const std::string tile = "tile " + saved[0].stem().string();
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    ASSERT_TRUE(session.ClickBarItem(window, "Window"));
    ASSERT_TRUE(session.ClickMenuItem("Stickers"));
    const xcb_window_t pane = NewWindow(session.Connection(), before, kPane);
    ASSERT_NE(pane, XCB_WINDOW_NONE) << "the sticker pane shows";
    const QRect at = Geometry(session.Connection(), pane);
    for (int tab = 1; tab <= 4 && !Logged(session, tile); ++tab)
    {
        if (WaitUntil([&] { return Logged(session, tile); }, 1500, 100))
            break;
        ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(pane)));
        ASSERT_TRUE(session.Run(ClickAt(at.topLeft() + QPoint(50, 24 + 4 + tab * 26 + 13))));
    }
    EXPECT_TRUE(WaitUntil([&] { return Logged(session, tile); }, 3000, 100)) << "the pane lists the new sheet " << saved[0] << LogTail(session);
    (void)session.Terminate(SIGTERM);
}
} // namespace stickerimportxvfb
