// The real program's files, driven as a painter drives them: the File menu
// and Qt's own file dialog, the save prompt and the new-painting pane on the
// way to a new painting, and a file dropped onto the window from another
// program.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QRect>

#include "CImageCodecService.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CPaintingWorld.h"
#include "CQK3ProjectIO.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "SavedPainting.h"
#include "QtTestSupport.h"
#include "XdndSource.h"
#include "gCFTypeList.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace filesxvfb
{
using picturechecks::Changed;
using picturechecks::Channel;
using picturechecks::Difference;

// The largest difference of a channel over the area, placed as above.
int MostChanged(const QImage& before, const QImage& after, const QRect& area, QPoint shift = {})
{
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            most = std::max(most, Difference(before.pixel(x, y), after.pixel(x + shift.x(), y + shift.y())));
    return most;
}

// The mean difference of a channel over the area, placed as above.
double MeanChange(const QImage& before, const QImage& after, const QRect& area, QPoint shift = {})
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
        {
            const QRgb a = before.pixel(x, y), b = after.pixel(x + shift.x(), y + shift.y());
            sum += std::abs(Channel(a, 16) - Channel(b, 16)) + std::abs(Channel(a, 8) - Channel(b, 8)) +
                   std::abs(Channel(a, 0) - Channel(b, 0));
        }
    return area.isEmpty() ? 0.0 : sum / (3.0 * area.width() * area.height());
}

// Where the test paints: inside the painting, away from every pod and from
// the middle, where the panes show.
const QRect kStrokeArea(100, 180, 300, 180);

void Stroke(CPigmoraSession& session, xcb_window_t window, int x, int y)
{
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, x, y) + " mousedown 1"));
    for (int step = 1; step <= 16; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, x + 15 * step, y + 4 * step) + " sleep 0.01"));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
}

// The pointer beside the painting, where no brush outline shows on it.
void Rest(CPigmoraSession& session, xcb_window_t window)
{
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
}

// A stroke painted on the blank painting: its pictures before and after.
void PaintStroke(CPigmoraSession& session, xcb_window_t window, QImage& blank, QImage& painted)
{
    Rest(session, window);
    blank = session.Settled(window);
    ASSERT_NO_FATAL_FAILURE(Stroke(session, window, 130, 210));
    Rest(session, window);
    painted = session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, kStrokeArea) > 500; });
    ASSERT_GT(Changed(blank, painted, kStrokeArea), 500) << "the drag painted";
}

// Runs the File menu's item and waits for the window it brings up, given
// the keyboard as a window manager gives a new dialog; none when it does
// not show.
xcb_window_t FileCommand(CPigmoraSession& session, xcb_window_t window, const std::string& item, QSize least)
{
    const std::set<xcb_window_t> before = ShownWindows(session.Connection());
    if (!session.ClickBarItem(window, "File") || !session.ClickMenuItem(item))
        return XCB_WINDOW_NONE;
    const xcb_window_t shown = NewWindow(session.Connection(), before, least);
    if (shown != XCB_WINDOW_NONE)
    {
        const std::string id = std::to_string(shown);
        (void)session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3");
    }
    return shown;
}

// Qt's file dialog is wider than any pane the File menu brings up (the
// widest, the new painting's, is 420 pixels).
const QSize kFileDialog(441, 200);

// Types the name into Qt's file dialog, whose name field has the keyboard
// (what it proposed is replaced), and takes it with Return: true once the
// dialog has gone.
bool AnswerFileDialog(CPigmoraSession& session, xcb_window_t dialog, const std::string& name)
{
    const std::string id = std::to_string(dialog);
    if (!session.Run("xdotool windowfocus --sync " + id + " key ctrl+a") ||
        !session.Run("xdotool type --delay 15 '" + name + "'") || !session.Run("xdotool key Return"))
        return false;
    return WaitUntil([&] { return !Shown(session.Connection(), dialog); });
}

// The painting's title as the window shows it, once it holds the text.
bool TitleHolds(CPigmoraSession& session, xcb_window_t window, const std::string& text)
{
    return WaitUntil([&] { return WindowName(session.Connection(), window).find(text) != std::string::npos; });
}

// Whether the file begins as a painting file does: the header line, its
// line end and the current product line.
bool IsPaintingFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string header = CQK3ProjectIO::kHeaderLine;
    std::string start(header.size() + 2 + 9, '\0');
    if (!in.read(start.data(), std::streamsize(start.size())))
        return false;
    return start.compare(0, header.size(), header) == 0 && start.compare(header.size() + 2, 9, "Pigmora 2") == 0;
}

// Writes a painting of the size, white paint with a blue block, as the
// program writes one.
void WriteBlockPainting(const std::filesystem::path& file, const char16_t* name, QSize size = {400, 300},
                        QRect block = {150, 100, 100, 100})
{
    SaveOneLayerPainting(file, name, size.width(), size.height(),
                         [&](CLayer& layer)
                         {
                             CPaintCell white, blue;
                             white.m_pxColour = CPixel(0xFFFFFFFFu);
                             blue.m_pxColour = CPixel(0xFF1030C0u);
                             white.m_nHeight = blue.m_nHeight = 200;
                             const gCRect all(0, 0, size.width(), size.height()),
                                 middle(block.left(), block.top(), block.right() + 1, block.bottom() + 1);
                             CPaintCellNav(&layer.PaintCellMap(), &all).Fill(white);
                             CPaintCellNav(&layer.PaintCellMap(), &middle).Fill(blue);
                         });
}

// Bluish pixels of the picture, the colour picker's corner (whose hue ring
// holds every blue) left out.
long Blueish(const QImage& shot)
{
    long n = 0;
    const QRect picker(shot.width() - 320, shot.height() - 320, 320, 320);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
        {
            if (picker.contains(x, y))
                continue;
            const QRgb c = shot.pixel(x, y);
            n += Channel(c, 0) > 120 && Channel(c, 16) < 90 && Channel(c, 8) < 110;
        }
    return n;
}

// A point of the window's content on the screen.
QPoint OnScreen(CPigmoraSession& session, xcb_window_t window, QPoint at)
{
    return Geometry(session.Connection(), window).topLeft() + session.Content(window).topLeft() + at;
}

TEST(Pigmora, APaintingFileDroppedByXdndFromAnotherProgramOpens)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-xdnd-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::unique_ptr<void, std::function<void(void*)>> removal(reinterpret_cast<void*>(1), [&](void*)
                                                              { std::filesystem::remove_all(folder); });
    const std::filesystem::path file = folder / "Lagoon.ptg";
    ASSERT_NO_FATAL_FAILURE(WriteBlockPainting(file, u"Lagoon"));

    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    Rest(session, window);
    const QImage blank = session.Settled(window);
    ASSERT_LT(Blueish(blank), 1000) << "a few bluish pixels of the pods, no more";

    CXdndSource source(session.Display());
    const QRect content = session.Content(window);
    const QPoint middle = OnScreen(session, window, QPoint(content.width() / 2, content.height() / 2));
    const CXdndSource::SDrop drop = source.Drop(middle.x(), middle.y(), {file});
    EXPECT_EQ(drop.target, window) << "the painting's window takes drops";
    EXPECT_TRUE(drop.accepted) << drop.trace;
    EXPECT_TRUE(drop.asked) << drop.trace;
    EXPECT_TRUE(drop.taken) << drop.trace;

    EXPECT_TRUE(TitleHolds(session, window, "Lagoon")) << "the title names the dropped painting";
    const QImage shot = session.Settled(window, [](const QImage& now) { return Blueish(now) > 5000; });
    EXPECT_GT(Blueish(shot), 5000) << "its blue block shows";
    EXPECT_EQ(session.Close(window), 0);
}

// The save prompt or the new-painting pane: the tallest pane window, given
// the keyboard; none when none shows in time.
xcb_window_t PaneWindow(CPigmoraSession& session, xcb_window_t window)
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

TEST(Pigmora, FilesSavedOpenedExportedAndDroppedFromTheMenusKeepThePaintingAsItShows)
{
    // The painting dropped at the end, from another program's folder: as
    // large as the first painting, its block away from the middle.
    const std::filesystem::path elsewhere =
        std::filesystem::temp_directory_path() / ("pigmora-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(elsewhere);
    std::unique_ptr<void, std::function<void(void*)>> removal(reinterpret_cast<void*>(1), [&](void*)
                                                              { std::filesystem::remove_all(elsewhere); });
    const std::filesystem::path lagoon = elsewhere / "Lagoon.ptg";
    ASSERT_NO_FATAL_FAILURE(WriteBlockPainting(lagoon, u"Lagoon", {1280, 810}, {150, 200, 200, 100}));

    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    const std::filesystem::path paintings = session.Home() / "paintings", pictures = session.Home() / "pictures";
    std::filesystem::create_directories(paintings);
    std::filesystem::create_directories(pictures);
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    QImage blank, painted;
    ASSERT_NO_FATAL_FAILURE(PaintStroke(session, window, blank, painted));

    // Save As, a whole path typed.
    const std::filesystem::path harbour = paintings / "Harbour.ptg";
    xcb_window_t dialog = FileCommand(session, window, "Save As…", kFileDialog);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "Save As shows the file dialog";
    ASSERT_TRUE(AnswerFileDialog(session, dialog, harbour.string()));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(harbour); })) << "the painting is written";
    EXPECT_TRUE(IsPaintingFile(harbour));
    EXPECT_TRUE(TitleHolds(session, window, "Harbour")) << "the title names the file";
    const auto saved = std::filesystem::last_write_time(harbour);

    // A new painting: unsaved paint asks first; don't save, and the pane of
    // the new painting's size is taken with its OK button.
    ASSERT_NO_FATAL_FAILURE(Stroke(session, window, 130, 270));
    Rest(session, window);
    ASSERT_TRUE(session.ClickBarItem(window, "File"));
    ASSERT_TRUE(session.ClickMenuItem("New Painting…"));
    const xcb_window_t prompt = PaneWindow(session, window);
    ASSERT_NE(prompt, XCB_WINDOW_NONE) << "the save prompt asks";
    ASSERT_TRUE(session.Run("xdotool key n"));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, prompt); })) << "don't save answered it";
    const xcb_window_t pane = PaneWindow(session, window);
    ASSERT_NE(pane, XCB_WINDOW_NONE) << "the new painting's pane shows";
    // OK lies at the pane's bottom right, where its resource puts it.
    const QRect place = Geometry(c, pane);
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(place.x() + 362) + " " +
                            std::to_string(place.y() + 451) + " click 1"));
    // The pane holds the window modal until its fade has ended and its
    // window gone: a menu command before that is refused.
    ASSERT_TRUE(WaitUntil([&] { return !Shown(c, pane); })) << "OK closed the new painting's pane";
    Rest(session, window);
    const QImage fresh =
        session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, kStrokeArea) < 50; });
    EXPECT_LT(Changed(blank, fresh, kStrokeArea), 50) << "a blank painting";
    EXPECT_TRUE(TitleHolds(session, window, "Untitled"));
    EXPECT_EQ(std::filesystem::last_write_time(harbour), saved) << "don't save wrote nothing over the file";

    // Open the saved file: the stroke shows again as it showed when saved.
    // Live and reloaded, the renderer draws the same pixels (measured: not
    // one differs); a step of rounding is allowed.
    dialog = FileCommand(session, window, "Open…", kFileDialog);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "Open shows the file dialog";
    ASSERT_TRUE(AnswerFileDialog(session, dialog, harbour.string()));
    EXPECT_TRUE(TitleHolds(session, window, "Harbour"));
    Rest(session, window);
    const QImage reopened =
        session.Settled(window, [&](const QImage& shot) { return Changed(painted, shot, kStrokeArea) < 50; });
    EXPECT_LE(MostChanged(painted, reopened, kStrokeArea), 2) << "the stroke as it was saved";

    // Export: a bare name takes the extension of the type the dialog
    // starts on (JPEG), and the picture is the painting as the canvas
    // shows it at 100 %, centred in the content. Where the canvas and the
    // painting's own pixels agree exactly (measured on a lossless export:
    // not one differs), the lossy coding alone moves a channel by 3.3 on
    // average; a missing or displaced stroke moves it by more than 15.
    dialog = FileCommand(session, window, "Export Image…", kFileDialog);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "Export shows the file dialog";
    ASSERT_TRUE(AnswerFileDialog(session, dialog, (pictures / "Harbour").string()));
    std::filesystem::path picture;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            for (const auto& entry : std::filesystem::directory_iterator(pictures))
                if (entry.path().stem() == "Harbour" && !entry.path().extension().empty())
                    picture = entry.path();
            return !picture.empty() && !QImage(QString::fromStdString(picture.string())).isNull();
        }))
        << "the picture is written, named with its type's extension";
    const QImage exported(QString::fromStdString(picture.string()));
    const QPoint corner((painted.width() - exported.width()) / 2, (painted.height() - exported.height()) / 2);
    ASSERT_TRUE(QRect(corner, exported.size()).contains(kStrokeArea));
    EXPECT_LT(MeanChange(painted, exported, kStrokeArea, -corner), 6.0) << "the picture is the canvas's";

    // A second Save As starts where the first saved: a bare name lands there,
    // with the painting's extension.
    dialog = FileCommand(session, window, "Save As…", kFileDialog);
    ASSERT_NE(dialog, XCB_WINDOW_NONE);
    ASSERT_TRUE(AnswerFileDialog(session, dialog, "Second"));
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(paintings / "Second.ptg"); }))
        << "the bare name saved in the folder used last time";
    EXPECT_TRUE(TitleHolds(session, window, "Second"));

    // A painting file dropped on the window opens.
    CXdndSource source(session.Display());
    const QRect content = session.Content(window);
    const QPoint middle = OnScreen(session, window, QPoint(content.width() / 2, content.height() / 2));
    const CXdndSource::SDrop drop = source.Drop(middle.x(), middle.y(), {lagoon});
    EXPECT_TRUE(drop.taken) << drop.trace;
    EXPECT_TRUE(TitleHolds(session, window, "Lagoon"));
    const QImage dropped = session.Settled(window, [](const QImage& now) { return Blueish(now) > 15000; });
    EXPECT_GT(Blueish(dropped), 15000) << "its block shows";
    EXPECT_EQ(session.Close(window), 0);
}
// The first bytes of a file, as many as it has up to the count.
std::string Leading(const std::filesystem::path& file, size_t count)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), std::streamsize(count));
    bytes.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// What a file's signature says it is: "PNG", "TIFF", "JPEG" or "".
std::string Signature(const std::filesystem::path& file)
{
    const std::string head = Leading(file, 8);
    if (head == std::string("\x89PNG\r\n\x1a\n", 8))
        return "PNG";
    if (head.compare(0, 4, std::string("II*\0", 4)) == 0 || head.compare(0, 4, std::string("MM\0*", 4)) == 0)
        return "TIFF";
    if (head.compare(0, 3, "\xFF\xD8\xFF") == 0)
        return "JPEG";
    return "";
}

// The files of the folder, by name.
std::set<std::string> Names(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(Pigmora, ExportedPicturesAreWrittenInTheTypeTheirNameSaysAndALayerKeepsItsTransparency)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const std::filesystem::path pictures = session.Home() / "exported";
    std::filesystem::create_directories(pictures);
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);

    QImage blank, painted;
    ASSERT_NO_FATAL_FAILURE(PaintStroke(session, window, blank, painted));

    // The dialog starts on JPEG; the extension typed decides the type.
    const struct
    {
        const char* name;
        const char* type;
    } exports[] = {{"out.png", "PNG"}, {"out.tif", "TIFF"}, {"out.jpg", "JPEG"}};
    for (const auto& e : exports)
    {
        SCOPED_TRACE(e.name);
        const std::filesystem::path file = pictures / e.name;
        const xcb_window_t dialog = FileCommand(session, window, "Export Image…", kFileDialog);
        ASSERT_NE(dialog, XCB_WINDOW_NONE) << "Export shows the file dialog";
        ASSERT_TRUE(AnswerFileDialog(session, dialog, file.string()));
        EXPECT_TRUE(WaitUntil([&] { return Signature(file) == e.type; }))
            << "written as " << e.type << ", not as " << Signature(file);
    }
    EXPECT_EQ(Names(pictures), (std::set<std::string>{"out.jpg", "out.png", "out.tif"}))
        << "each name kept as typed";
    const QImage png(QString::fromStdString((pictures / "out.png").string()));
    const QImage tiff(QString::fromStdString((pictures / "out.tif").string()));
    ASSERT_FALSE(png.isNull());
    ASSERT_FALSE(tiff.isNull());
    EXPECT_EQ(png.size(), tiff.size()) << "one painting, two types";

    // The layer's export starts on PNG: a bare name becomes a PNG file, and
    // where nothing was painted the layer is transparent, alpha 0.
    const std::filesystem::path layerFile = pictures / "Layer.png";
    const xcb_window_t dialog = FileCommand(session, window, "Export Layer…", kFileDialog);
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "Export Layer shows the file dialog";
    ASSERT_TRUE(AnswerFileDialog(session, dialog, (pictures / "Layer").string()));
    ASSERT_TRUE(WaitUntil([&] { return Signature(layerFile) == "PNG"; })) << "written as PNG";
    const QImage layer = QImage(QString::fromStdString(layerFile.string())).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(layer.isNull());
    EXPECT_TRUE(layer.hasAlphaChannel());
    // The stroke, placed as the canvas shows the painting, centred.
    const QPoint corner((painted.width() - layer.width()) / 2, (painted.height() - layer.height()) / 2);
    const QRect stroke = kStrokeArea.translated(-corner).intersected(layer.rect());
    ASSERT_FALSE(stroke.isEmpty());
    long painted255 = 0, clear = 0, elsewhere = 0, elsewhereClear = 0;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
        {
            const int alpha = qAlpha(layer.pixel(x, y));
            if (stroke.contains(x, y))
            {
                painted255 += alpha == 255;
                clear += alpha == 0;
            }
            else
            {
                ++elsewhere;
                elsewhereClear += alpha == 0;
            }
        }
    EXPECT_GT(painted255, 500) << "the stroke is opaque";
    EXPECT_GT(clear, 0) << "beside the stroke, inside its box, nothing was painted";
    EXPECT_EQ(elsewhereClear, elsewhere) << "every pixel away from the stroke is transparent";
    // Exports leave the painting unsaved.
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);
}

// The titles of the alerts the program has shown so far, as its log tells.
std::vector<std::string> AlertTitles(const CPigmoraSession& session)
{
    std::vector<std::string> titles;
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.rfind("alert ", 0) == 0)
            titles.push_back(line.substr(6, line.find(": ", 6) - 6));
    return titles;
}

// The windows shown now that were not shown before.
std::set<xcb_window_t> Added(xcb_connection_t* c, const std::set<xcb_window_t>& before)
{
    std::set<xcb_window_t> added;
    for (xcb_window_t window : ShownWindows(c))
        if (!before.count(window))
            added.insert(window);
    return added;
}

TEST(Pigmora, AnImportOrOpenThatFailsLeavesThePaintingAsItWasWithNoProgressOnScreen)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-failed-open-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::unique_ptr<void, std::function<void(void*)>> removal(reinterpret_cast<void*>(1), [&](void*)
                                                              { std::filesystem::remove_all(folder); });
    const std::filesystem::path lagoon = folder / "Lagoon.ptg";
    ASSERT_NO_FATAL_FAILURE(WriteBlockPainting(lagoon, u"Lagoon"));
    const std::string data = std::string(PIGMORA_TEST_DATA) + "/formats/";

    CPigmoraSession session;
    ASSERT_TRUE(session.Start({lagoon.string()})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    const xcb_window_t window = session.FindWindow("Lagoon");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    Rest(session, window);
    const QImage before = session.Settled(window, [](const QImage& now) { return Blueish(now) > 5000; });
    ASSERT_GT(Blueish(before), 5000) << "the painting's blue block shows";
    const std::string title = WindowName(c, window);
    // The painting, 400 x 300, lies in the middle of the content.
    const QRect painting((before.width() - 400) / 2, (before.height() - 300) / 2, 400, 300);

    const struct
    {
        const char* item;
        const char* file;
    } cases[] = {
        {"Import Image…", "empty.png"},
        {"Import Image…", "truncated.psd"},
        {"Open…", "not-a-painting.ptg"},
        {"Import Image…", "not-a-painting.ptg"},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(std::string(k.item) + " " + k.file);
        const std::set<xcb_window_t> shown = ShownWindows(c);
        const size_t told = AlertTitles(session).size();
        const xcb_window_t dialog = FileCommand(session, window, k.item, kFileDialog);
        ASSERT_NE(dialog, XCB_WINDOW_NONE) << "the item shows the file dialog";
        ASSERT_TRUE(AnswerFileDialog(session, dialog, data + k.file));

        // The failure is told in an alert, and the alert is the only window
        // that came up: no progress or busy pane stands beside it.
        ASSERT_TRUE(WaitUntil([&] { return AlertTitles(session).size() > told; })) << "the failure is told";
        const std::string alertTitle = AlertTitles(session).back();
        xcb_window_t alert = XCB_WINDOW_NONE;
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                for (xcb_window_t added : Added(c, shown))
                    if (WindowName(c, added).find(alertTitle) != std::string::npos)
                        alert = added;
                return alert != XCB_WINDOW_NONE;
            }))
            << "the alert titled \"" << alertTitle << "\" shows";
        EXPECT_EQ(Added(c, shown), std::set<xcb_window_t>{alert}) << "only the alert shows";

        // Closed, it leaves no window behind.
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                SendCloseRequest(c, alert);
                return Added(c, shown).empty();
            }))
            << "the alert and every pane of the failed work have gone";
        EXPECT_EQ(WindowName(c, window), title) << "the painting keeps its name";
        Rest(session, window);
        const QImage after =
            session.Settled(window, [&](const QImage& now) { return Changed(before, now, painting) == 0; });
        EXPECT_EQ(Changed(before, after, painting), 0) << "the painting shows as it did";
    }
    EXPECT_EQ(session.Close(window), 0) << "the painting was not changed: no save prompt";
}
} // namespace filesxvfb
