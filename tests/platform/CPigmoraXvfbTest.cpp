#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QApplication>
#include <QImage>
#include <QRect>

#include <cstdio>
#include <filesystem>
#include <vector>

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
#include "XCursorProbe.h"
#include "gCFTypeList.h"

// The program itself, started as a user starts it, on an X server of its
// own: it shows its window with the first painting and ends when the window
// is asked to close.
namespace
{
TEST(Pigmora, StartsShowsItsWindowAndEndsWhenItIsClosed)
{
    ASSERT_TRUE(OnPath("Xvfb")) << "Xvfb is part of the machine's packages";
    CXvfb server("1440x900x24");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";

    // Where the program tells where its content lies below the menu bar.
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("pigmora-start-" + std::to_string(getpid()) + ".log");
    std::filesystem::remove(log);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0)
    {
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        setenv("PIGMORA_TEST_LOG", log.c_str(), 1);
        execl(PIGMORA_EXECUTABLE, PIGMORA_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    auto ended = [&] { return waitpid(program, &status, WNOHANG) == program; };
    // Whatever happens, the program does not outlive the test.
    std::unique_ptr<void, std::function<void(void*)>> reaper(reinterpret_cast<void*>(1),
                                                              [&](void*)
                                                              {
                                                                  if (status == -1 && !ended())
                                                                  {
                                                                      kill(program, SIGKILL);
                                                                      waitpid(program, &status, 0);
                                                                  }
                                                              });

    const XcbConnection connection = ConnectToX(server.Display());
    xcb_connection_t* c = connection.get();
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ASSERT_NE(screen, nullptr);

    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return (window = FindWindow(c, screen->root, "Untitled")) != XCB_WINDOW_NONE || ended();
        }))
        << "no window titled Untitled, the first painting's name";
    ASSERT_NE(window, XCB_WINDOW_NONE) << "the program ended early, status " << status;

    // It is measured once the content lies below the menu bar.
    QRect frame;
    std::optional<QRect> content;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
            if (!geometry)
                return false;
            frame = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            free(geometry);
            return (content = LoggedContent(log)) && content->y() > 0 && content->bottom() == frame.height() - 1;
        }))
        << "the program did not tell where its content lies";
    // Ready for a stroke is told once, after the interface was built, when
    // the window has drawn itself: what the start-up bench times.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const std::vector<std::string> lines = TestLogLines(log);
            return std::find(lines.begin(), lines.end(), "ready") != lines.end();
        }))
        << "the program never told it was ready for a stroke";
    {
        const std::vector<std::string> lines = TestLogLines(log);
        const auto built = std::find(lines.begin(), lines.end(), "interface ready");
        EXPECT_LT(built, std::find(lines.begin(), lines.end(), "ready")) << "ready before the interface was whole";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "ready"), 1);
        // The window shows at its size with the menu bar: it never grows
        // by the bar after it showed, which drew it whole once more.
        std::vector<std::string> contents;
        std::copy_if(lines.begin(), built, std::back_inserter(contents),
                     [](const std::string& line) { return line.rfind("content ", 0) == 0; });
        ASSERT_EQ(contents.size(), 1u) << TestLogTail(log);
        EXPECT_EQ(contents.front(), "content 0 " + std::to_string(content->y()) + " " +
                                        std::to_string(content->width()) + " " + std::to_string(content->height()));
    }
    std::filesystem::remove(log);
    // The content on the screen.
    const int x = frame.x() + content->x(), y = frame.y() + content->y(), width = content->width(),
              height = content->height();
    // Nine tenths of a screen no larger than 1280 x 1024.
    EXPECT_EQ(frame.width(), 1296);
    EXPECT_EQ(width, 1296);
    EXPECT_EQ(height, 810);
    EXPECT_EQ(frame.x(), (1440 - 1296) / 2) << "centred";

    // The screen shows the window's own pixels: the painting, 1280 wide,
    // lies centred between two strips of the backdrop's grey, where the
    // bare screen is a pattern.
    constexpr uint32_t kBackground = 0x535353;
    auto allBackground = [&]
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(x), int16_t(y), uint16_t(width),
                             uint16_t(height), ~0u),
            nullptr);
        if (!image)
            return false;
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        bool all = xcb_get_image_data_length(image) >= width * height * 4;
        // The panels beside the strip cast a faint shadow on it: the same
        // grey, a trace darker.
        auto backdropGrey = [](uint32_t pixel)
        {
            const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            return r == g && g == b && r <= (kBackground & 0xFF) && r + 4 >= (kBackground & 0xFF);
        };
        for (int py = 0; all && py < height; py += 37)
            for (int px = 0; all && px < 3; ++px) // the painting's shadow falls on the rest
                all = backdropGrey(pixels[py * width + px]);
        // The paper is light.
        all = all && (pixels[(height / 2) * width + width / 2] & 0xFF) > 0xC0;
        free(image);
        return all;
    };
    EXPECT_TRUE(WaitUntil(allBackground)) << "the screenshot does not show the window";
    xcb_get_image_reply_t* corner = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, 8, 8, ~0u), nullptr);
    ASSERT_NE(corner, nullptr);
    bool cornerBackground = true;
    for (int k = 0; k < 64; ++k)
        cornerBackground = cornerBackground &&
                           (reinterpret_cast<const uint32_t*>(xcb_get_image_data(corner))[k] & 0xFFFFFF) == kBackground;
    free(corner);
    EXPECT_FALSE(cornerBackground) << "beside the window the screen shows something else";

    SendCloseRequest(c, window);
    ASSERT_TRUE(WaitUntil(ended)) << "still running after the close request";
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
} // namespace

namespace
{
// The preferences of a start with the tool picker and the menu bar closed.
std::vector<unsigned char> CornerPanelsClosed();
void WritePreferences(const std::filesystem::path& home, const std::vector<unsigned char>& bytes);

using picturechecks::Channel;
using picturechecks::Tinted;

// Differs in any channel by more than a trace of noise.
bool Differs(QRgb a, QRgb b)
{
    return picturechecks::Difference(a, b) > 6;
}

// The pixels that changed, but for those inside `ignored`.
QRect ChangedArea(const QImage& before, const QImage& after, const QRect& ignored = QRect())
{
    QRect area;
    for (int y = 0; y < before.height() && y < after.height(); ++y)
        for (int x = 0; x < before.width() && x < after.width(); ++x)
            if (!ignored.contains(x, y) && Differs(before.pixel(x, y), after.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
    return area;
}

// Where the pointer is off the windows, and nothing of the program's is
// drawn for it once the program has taken that in.
constexpr const char* kOffTheWindows = "xdotool mousemove 1430 890";

// The pointer off the windows from where it rests at the start, over the
// canvas in the screen's middle: the outline the program shows round it
// there is waited for first, so that the arrow told next is the leaving's,
// and then until it went, so that a picture taken next shows no cursor.
bool OffTheWindows(CPigmoraSession& session)
{
    const auto arrow = [](int id) { return id == -1; };
    return session.WaitForCursor(0, [&](int id) { return !arrow(id); }) && session.Run(kOffTheWindows) &&
           session.WaitForCursor(0, arrow);
}
} // namespace

// Whether the program has caught up with the pointer after its start (below).
bool CaughtUp(CPigmoraSession& session, xcb_window_t window);

TEST(Pigmora, ADragPaintsTheStartColourAlongItsPathAndUndoGivesTheBlankPaintingBack)
{
    CPigmoraSession session;
    // The painting alone: the corner panels, whose buttons light with the
    // history, are closed.
    const auto closed = [](const std::filesystem::path& home) { WritePreferences(home, CornerPanelsClosed()); };
    ASSERT_TRUE(session.Start({}, false, closed)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "no window titled by the first painting's name";
    EXPECT_EQ(session.Size(window), QSize(1296, 810));
    const std::string id = std::to_string(window);

    // The blank painting: light paper 1280 wide, centred, with the pointer
    // off the canvas, where no brush outline shows.
    ASSERT_TRUE(CaughtUp(session, window)) << "no outline came round the pointer and went when it left";
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage before = session.Settled(window, [](const QImage& shot)
                                          { return Channel(shot.pixel(648, 405), 8) > 0xC0; });
    ASSERT_EQ(before.size(), QSize(1296, 810));
    EXPECT_GT(Channel(before.pixel(10, 405), 8), 0xC0) << "the painting reaches 8 pixels from the edge";
    EXPECT_LT(Channel(before.pixel(2, 405), 8), 0x80) << "the backdrop's grey beside the painting";

    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 300, 300) + " mousedown 1"));
    for (int step = 1; step <= 20; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 300 + 15 * step, 300 + 5 * step)));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    const QImage after = session.Settled(window, [&](const QImage& shot) { return shot != before; });
    // The layers pod at the right edge shows the layer it stands for, so
    // the stroke shows there too, in small.
    const QRect layersPod(1156, 634, 130, 40);
    EXPECT_FALSE(ChangedArea(before, after).intersected(layersPod).isEmpty()) << "the layers pod missed the stroke";
    const QRect changed = ChangedArea(before, after, layersPod);
    ASSERT_FALSE(changed.isEmpty()) << "the drag left no paint";
    // Paint along the path and nowhere else: within the brush's reach of it.
    EXPECT_TRUE(QRect(QPoint(300 - 40, 300 - 40), QPoint(600 + 40, 400 + 40)).contains(changed))
        << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
    // Away from both ends, where the stroke tapers and the smoothing lags,
    // most of the path's neighbourhood holds the start colour (198, 255, 0)
    // as the paper's light shows it; the bristles leave a few light streaks.
    auto paintLike = [](QRgb c)
    { return Channel(c, 16) > 150 && Channel(c, 16) < 245 && Channel(c, 8) > 200 && Channel(c, 0) < 100; };
    for (int k = 5; k <= 15; k += 2)
    {
        SCOPED_TRACE(k);
        int painted = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                painted += paintLike(after.pixel(300 + 15 * k + dx, 300 + 5 * k + dy));
        EXPECT_GT(painted, 81 * 6 / 10);
    }

    // The brush's outline shows wherever the pointer rests on the canvas:
    // off the canvas, the picture is the painting's alone.
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage undone = session.Settled(window, [&](const QImage& shot) { return shot == before; });
    EXPECT_TRUE(undone == before) << "undo did not give the first picture back";
}

// A drag sent whole in one command, quicker than any hand: the press, the
// moves round two corners and the release reach a program that may well
// be busy, and the stroke still follows the path instead of running
// straight from the press to the release.
TEST(Pigmora, ADragSentInOneCommandPaintsAlongItsWholePath)
{
    CPigmoraSession session;
    const auto closed = [](const std::filesystem::path& home) { WritePreferences(home, CornerPanelsClosed()); };
    ASSERT_TRUE(session.Start({}, false, closed)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "no window titled by the first painting's name";
    ASSERT_TRUE(CaughtUp(session, window)) << "no outline came round the pointer and went when it left";
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage before = session.Settled(window, [](const QImage& shot)
                                          { return Channel(shot.pixel(648, 405), 8) > 0xC0; });
    // Moves 5 ms apart: the X server merges moves sent back to back into
    // their last before any client sees them.
    const QPoint corners[] = {{300, 250}, {700, 250}, {700, 550}, {450, 550}};
    const QPoint origin = Geometry(session.Connection(), window).topLeft() + session.Content(window).topLeft();
    std::string drag = "xdotool mousemove " + std::to_string(origin.x() + corners[0].x()) + " " +
                       std::to_string(origin.y() + corners[0].y()) + " mousedown 1";
    for (int leg = 0; leg < 3; ++leg)
        for (int step = 1; step <= 5; ++step)
        {
            const QPoint at = origin + corners[leg] + (corners[leg + 1] - corners[leg]) * step / 5;
            drag += " sleep 0.005 mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y());
        }
    ASSERT_TRUE(session.Run(drag + " mouseup 1 mousemove 1430 890"));
    auto paintLike = [](QRgb c)
    { return Channel(c, 16) > 150 && Channel(c, 16) < 245 && Channel(c, 8) > 200 && Channel(c, 0) < 100; };
    auto paintedAround = [&](const QImage& shot, QPoint at)
    {
        int painted = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                painted += paintLike(shot.pixel(at.x() + dx, at.y() + dy));
        return painted;
    };
    // Along each leg, away from the press, the tapering release and the
    // corners (a machine too busy to keep the moves 5 ms apart makes them
    // a hand's, which are averaged and round the corners off); the middle
    // of the shortcut a straight run would take stays bare.
    const QPoint along[] = {{400, 250}, {550, 250}, {700, 400}, {600, 550}};
    // A busy program may rest longer than a settled picture's interval in
    // the middle of the moves: the stroke has been laid once its last leg
    // shows.
    const QImage after = session.Settled(
        window, [&](const QImage& shot) { return shot != before && paintedAround(shot, along[3]) > 81 * 6 / 10; });
    for (const QPoint& at : along)
        EXPECT_GT(paintedAround(after, at), 81 * 6 / 10) << "no paint at " << at.x() << "," << at.y();
    EXPECT_EQ(paintedAround(after, QPoint(375, 400)), 0) << "the drag ran straight from the press to the release";
}

TEST(Pigmora, APaintingNamedAtTheStartShowsWithItsNameInTheTitle)
{
    CPigmoraSession session;
    // The painting: 400 x 300, a blue block in the middle of white paint.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-painting-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "Harbour.ptg";
    {
        int argc = 1;
        QApplication application(argc, g_argv);
        CQtImageCodecService codecs;
        CScopedService<CImageCodecService> installCodecs(&codecs);
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        CPaintingDoubles painting;
        ASSERT_EQ(painting.MakeDocument(400, 300), 0);
        auto* layer = dynamic_cast<CLayer*>(painting.m_Layers.Layer(painting.m_Layers.m_aLayers.GetSize() - 1));
        ASSERT_NE(layer, nullptr);
        CPaintCell white, blue;
        white.m_pxColour = CPixel(0xFFFFFFFFu);
        blue.m_pxColour = CPixel(0xFF1030C0u);
        white.m_nHeight = blue.m_nHeight = 200;
        const gCRect all(0, 0, 400, 300), middle(150, 100, 250, 200);
        CPaintCellNav(&layer->PaintCellMap(), &all).Fill(white);
        CPaintCellNav(&layer->PaintCellMap(), &middle).Fill(blue);
        CProjectInfo request;
        request.m_csName = gCString(u"Harbour");
        request.m_refFile = gCFRef(gCString(file.c_str()));
        ASSERT_EQ(CQK3ProjectIO::SaveProject(&request), 0);
        gCFTypeList::ClearOSImageTypeList();
    }
    ASSERT_TRUE(session.Start({file.string()}))
        << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Harbour");
    std::filesystem::remove_all(folder);
    ASSERT_NE(window, XCB_WINDOW_NONE) << "no window titled by the painting's name";
    auto countBlueish = [](const QImage& shot)
    {
        long blueish = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
            {
                const QRgb c = shot.pixel(x, y);
                blueish += Channel(c, 0) > 120 && Channel(c, 16) < 90 && Channel(c, 8) < 110;
            }
        return blueish;
    };
    // The block, scaled to the window, covers thousands of pixels.
    const QImage shot =
        session.Settled(window, [&](const QImage& now) { return countBlueish(now) > 5000; });
    EXPECT_GT(countBlueish(shot), 5000);
}

namespace
{
// Walks the records of a preferences file: true when every one lies whole
// within it, as the shut-down writer must leave it.
bool WholeRecords(const std::filesystem::path& file, size_t& records)
{
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return false;
    std::vector<unsigned char> bytes;
    for (int c; (c = std::fgetc(in)) != EOF;)
        bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(in);
    records = 0;
    for (size_t at = 0; at < bytes.size(); ++records)
    {
        int64_t length = 0;
        if (bytes.size() - at < 12)
            return false;
        std::memcpy(&length, bytes.data() + at + 4, 8);
        if (length < 0 || uint64_t(length) > bytes.size() - at - 12)
            return false;
        at += 12 + size_t(length);
    }
    return true;
}

// A record {int32 id, int64 length, payload} with a length of its own.
void Record(std::vector<unsigned char>& out, uint32_t id, int64_t length, std::vector<unsigned char> payload)
{
    const auto* i = reinterpret_cast<const unsigned char*>(&id);
    const auto* n = reinterpret_cast<const unsigned char*>(&length);
    out.insert(out.end(), i, i + 4);
    out.insert(out.end(), n, n + 8);
    out.insert(out.end(), payload.begin(), payload.end());
}
} // namespace

// The first start makes the preferences from the shipped defaults; the user
// resizes the window and closes it; the next start brings it back at that
// size.
TEST(Pigmora, TheWindowComesBackAtTheSizeTheUserLeftIt)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    EXPECT_TRUE(std::filesystem::exists(session.PreferencesFile())) << "seeded at the first start";
    ASSERT_TRUE(session.ResizeContent(window, QSize(1000, 700)));
    ASSERT_TRUE(WaitUntil([&] { return session.Size(window) == QSize(1000, 700); }));
    // The program takes the new size in before it is asked to close.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(session.Close(window), 0);
    size_t records = 0;
    EXPECT_TRUE(WholeRecords(session.PreferencesFile(), records));

    ASSERT_TRUE(session.Start({}, true));
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    EXPECT_EQ(session.Size(window), QSize(1000, 700));
    EXPECT_EQ(session.Close(window), 0);
}

// Damaged preferences neither hang nor break the start: the window comes
// with the default settings, and the shut-down leaves a whole file.
TEST(Pigmora, DamagedPreferencesStartWithDefaultsAndAreWrittenWhole)
{
    constexpr uint32_t kCursorStyle = 0xFF003F82, kWindowSize = 0xFF003F86;
    const std::vector<unsigned char> size500{0xF4, 0x01, 0, 0, 0x90, 0x01, 0, 0}; // 500 × 400
    struct
    {
        std::vector<unsigned char> file;
        const char* what;
    } cases[2];
    Record(cases[0].file, kCursorStyle, 4, {2, 0, 0, 0});
    Record(cases[0].file, 0xFF003F85, -40, {1, 2, 3, 4});
    Record(cases[0].file, kWindowSize, 8, size500);
    cases[0].what = "a record of negative length";
    Record(cases[1].file, kCursorStyle, 4, {2, 0, 0, 0});
    Record(cases[1].file, kWindowSize, 8, {0xF4, 0x01, 0});
    cases[1].what = "a record cut short";
    for (const auto& c : cases)
    {
        CPigmoraSession session;
        const auto prepare = [&](const std::filesystem::path& home)
        {
            const std::filesystem::path prefs = home / "config" / "Pigmora" / "Pigmora4.prs";
            std::filesystem::create_directories(prefs.parent_path());
            std::FILE* out = std::fopen(prefs.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            std::fwrite(c.file.data(), 1, c.file.size(), out);
            std::fclose(out);
        };
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(session.Start({}, false, prepare)) << c.what;
        const xcb_window_t window = session.FindWindow("Untitled");
        ASSERT_NE(window, XCB_WINDOW_NONE) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.what;
        EXPECT_EQ(session.Size(window), QSize(1296, 810)) << c.what << ": the default size";
        ASSERT_EQ(session.Close(window), 0) << c.what;
        size_t records = 0;
        EXPECT_TRUE(WholeRecords(session.PreferencesFile(), records)) << c.what;
        EXPECT_GE(records, 2u) << c.what << ": the window's records and the cursor style kept";
    }
}

// --- The pointer over the canvas ---

namespace
{
// The part of the window's picture around a point, taken straight from the
// server: small, so that it can be asked for many times a frame.
QImage CaptureAround(xcb_connection_t* c, xcb_window_t window, QPoint centre, int half)
{
    const int16_t x = int16_t(centre.x() - half), y = int16_t(centre.y() - half);
    const uint16_t side = uint16_t(2 * half + 1);
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, side, side, ~0u), nullptr);
    if (!image)
        return {};
    QImage shot;
    if (xcb_get_image_data_length(image) == int(side) * int(side) * 4)
    {
        shot = QImage(side, side, QImage::Format_RGB32);
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        for (int row = 0; row < side; ++row)
            for (int col = 0; col < side; ++col)
                shot.setPixel(col, row, 0xFF000000u | pixels[row * side + col]);
    }
    free(image);
    return shot;
}

// What the pointer shows over the canvas at a window point, as the change
// from the picture with the pointer off the canvas: the box of the changed
// pixels, and whether the pixel under the pointer is among them.
struct SPointerMark
{
    QRect box;
    bool centreChanged = false;
};

SPointerMark MarkAt(const QImage& off, const QImage& on, QPoint pointer)
{
    SPointerMark mark;
    mark.box = ChangedArea(off, on);
    mark.centreChanged = Differs(off.pixel(pointer), on.pixel(pointer));
    return mark;
}

// A preferences file holding one record: the cursor style.
void CursorStylePrefs(const std::filesystem::path& home, int32_t style)
{
    std::vector<unsigned char> file;
    const auto* s = reinterpret_cast<const unsigned char*>(&style);
    Record(file, 0xFF003F82, 4, std::vector<unsigned char>(s, s + 4));
    const std::filesystem::path prefs = home / "config" / "Pigmora" / "Pigmora4.prs";
    std::filesystem::create_directories(prefs.parent_path());
    std::FILE* out = std::fopen(prefs.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
}
} // namespace

// A program still busy starting keeps showing the outline where the pointer
// was when it last looked (the screen's middle), however still its picture
// stays. An outline seen to come round a point and go when the pointer
// leaves tells that it has caught up; a first look taken before the paper
// was drawn is taken again.
bool CaughtUp(CPigmoraSession& session, xcb_window_t window)
{
    xcb_connection_t* c = session.Connection();
    constexpr int kHalf = 100;
    const QPoint at = session.Content(window).topLeft() + QPoint(200, 600);
    const auto around = [&] { return CaptureAround(c, window, at, kHalf); };
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (!session.Run("xdotool mousemove 1430 890"))
            return false;
        QImage bare = around(), now;
        (void)WaitUntil(
            [&]
            {
                now = around();
                const bool still = now == bare;
                bare = now;
                return still;
            },
            3000, 100);
        if (!session.Run("xdotool " + session.MoveTo(window, 200, 600)))
            return false;
        const bool ring = WaitUntil(
            [&]
            {
                const QRect box = ChangedArea(bare, around());
                return !box.isEmpty() && std::abs(box.center().x() - kHalf) <= 2 &&
                       std::abs(box.center().y() - kHalf) <= 2 && std::abs(box.width() - box.height()) <= 4;
            },
            3000, 20);
        if (ring && session.Run("xdotool mousemove 1430 890") && WaitUntil([&] { return around() == bare; }, 3000, 20))
            return true;
    }
    return false;
}

// With the default style the pointer over the canvas is the brush's outline:
// a ring round the pointer, open in the middle, that follows the pointer.
TEST(Pigmora, ThePointerOverTheCanvasShowsTheBrushOutlineAndItFollows)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(CaughtUp(session, window)) << "no outline came round the pointer and went when it left";
    const QPoint origin = session.Content(window).topLeft();
    // The pictures compared are taken while no pane (the busy light, shown
    // centred on the painting while it loads) lies over where the rings go.
    const QRect rings =
        QRect(Geometry(session.Connection(), window).topLeft() + origin + QPoint(390, 290), QSize(290, 250));
    const auto clear = [&] { return !PaneWindowOver(session.Connection(), rings, window); };
    const QImage off = session.Settled(window, [&](const QImage& shot)
                                       { return Channel(shot.pixel(648, 405), 8) > 0xC0 && clear(); });
    const QPoint first(500, 400);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 500, 400)));
    const QImage on = session.Settled(window, [&](const QImage& shot) { return shot != off && clear(); });
    const SPointerMark mark = MarkAt(off, on, first);
    ASSERT_FALSE(mark.box.isEmpty()) << "nothing shows under the pointer";
    EXPECT_FALSE(mark.centreChanged) << "a ring, not a disc";
    EXPECT_NEAR(mark.box.center().x(), first.x(), 2);
    EXPECT_NEAR(mark.box.center().y(), first.y(), 2);
    EXPECT_NEAR(mark.box.width(), mark.box.height(), 4) << "the oil brush's round footprint";
    EXPECT_GT(mark.box.width(), 20);
    EXPECT_LT(mark.box.width(), 200);

    // A move of 60 pixels: the ring is there within a 60 Hz frame of the
    // move (xdotool's own start is not counted), centred on the pointer. A
    // machine busy with other work can hold the program off the processor
    // for longer than a frame at any one move, but not at each of several:
    // the quickest of them is the program's own lag.
    const QPoint second(560, 430);
    const int half = mark.box.width() / 2 + 4;
    // Asked of the server straight, in the window's pixels: the content lies
    // below the menu bar.
    const QImage paperThere = CaptureAround(session.Connection(), window, origin + second, half);
    const std::string moveThere = "xdotool " + session.MoveTo(window, 560, 430);
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double quickest = 1e9;
    for (int attempt = 0; attempt < 5 && quickest >= 16.7; ++attempt)
    {
        if (attempt > 0)
        {
            ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, first.x(), first.y())));
            ASSERT_TRUE(WaitUntil([&] { return CaptureAround(session.Connection(), window, origin + second, half) == paperThere; },
                                  2000, 1))
                << "the ring leaves the second place when the pointer does";
        }
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(session.Run(moveThere));
        const auto moved = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                const QImage there = CaptureAround(session.Connection(), window, origin + second, half);
                return !there.isNull() && there != paperThere;
            },
            2000, 1));
        const auto shown = std::chrono::steady_clock::now();
        std::printf("the outline followed %.1f ms after xdotool returned (%.1f ms after it was run)\n",
                    ms(shown - moved), ms(shown - started));
        quickest = std::min(quickest, ms(shown - moved));
    }
    const QImage later = session.Settled(window);
    const SPointerMark next = MarkAt(off, later, second);
    EXPECT_NEAR(next.box.center().x(), second.x(), 2);
    EXPECT_NEAR(next.box.center().y(), second.y(), 2);
    EXPECT_LT(quickest, 16.7) << "the outline lags the pointer by more than a 60 Hz frame at every move";

    // Over the canvas the system pointer is blank; over a pod (the
    // references pod at the right, 130 × 30) the arrow comes back and the
    // ring leaves the canvas.
    const long overCanvas = xcursorprobe::VisiblePointerPixels(session.Connection());
    if (overCanvas < 0)
        GTEST_SKIP() << "the X server tells no pointer picture";
    EXPECT_EQ(overCanvas, 0) << "the system pointer shows over the outline";
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 1221, 737)));
    EXPECT_TRUE(WaitUntil([&] { return xcursorprobe::VisiblePointerPixels(session.Connection()) > 0; }, 2000, 5))
        << "over a pod the system pointer stays blank";
    EXPECT_TRUE(WaitUntil([&] { return CaptureAround(session.Connection(), window, origin + second, half) == paperThere; },
                          2000, 5))
        << "the ring stays on the canvas";
    EXPECT_EQ(session.Close(window), 0);
}

// The precise style (as the command sets it and the preferences keep it):
// the cross-hair shows instead of the outline, and still after a restart.
TEST(Pigmora, ThePreciseStyleShowsTheCrossHairAndKeepsItAcrossARestart)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}, false, [](const std::filesystem::path& home) { CursorStylePrefs(home, 0); }))
        << "Xvfb and xdotool are part of the machine's packages";
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        if (run == 1)
        {
            ASSERT_TRUE(session.Start({}, true));
        }
        const xcb_window_t window = session.FindWindow("Untitled");
        ASSERT_NE(window, XCB_WINDOW_NONE);
        ASSERT_TRUE(CaughtUp(session, window)) << "no cross-hair came round the pointer and went when it left";
        ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
        const QImage off = session.Settled(window, [](const QImage& shot)
                                           { return Channel(shot.pixel(648, 405), 8) > 0xC0; });
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 500, 400)));
        const QImage on = session.Settled(window, [&](const QImage& shot) { return shot != off; });
        const SPointerMark mark = MarkAt(off, on, QPoint(500, 400));
        ASSERT_FALSE(mark.box.isEmpty()) << "no cross-hair";
        // The cross-hair is 15 pixels across, open at the centre.
        EXPECT_LE(mark.box.width(), 16);
        EXPECT_LE(mark.box.height(), 16);
        EXPECT_NEAR(mark.box.center().x(), 500, 1);
        EXPECT_NEAR(mark.box.center().y(), 400, 1);
        EXPECT_FALSE(mark.centreChanged);
        ASSERT_EQ(session.Close(window), 0);
    }
}

// --- The pods along the window's edges ---
namespace
{
// The pods as they stand in the 1296 × 810 window at the first start: their
// top edges (the skin's grey rim) in window pixels.
struct SPodPlace
{
    const char* name;
    int left;
    int top;
    int width;
};
constexpr SPodPlace kPodPlaces[] = {
    {"tool", 10, 766, 130},          {"tool settings", 10, 722, 130}, {"stencils", 10, 678, 130},
    {"stickers", 10, 634, 130},      {"tool presets", 150, 770, 120}, {"colour", 1156, 766, 130},
    {"references", 1156, 722, 130},  {"tracing", 1156, 678, 130},     {"layers", 1156, 634, 130},
    {"swatches", 1026, 770, 120},    {"menu", 10, 10, 90},
};

// The pod's rim shows along the middle of its top edge: grey, where the
// paper around is light.
bool RimShows(const QImage& shot, int left, int top, int width)
{
    int grey = 0;
    for (int x = left + width / 2 - 10; x <= left + width / 2 + 10; ++x)
        grey += Channel(shot.pixel(x, top), 8) < 0xB8;
    return grey >= 18;
}

// The height of the paint in a column across the changed rows.
int PaintHeight(const QImage& before, const QImage& after, int x, int fromY, int toY)
{
    int first = -1, last = -1;
    for (int y = fromY; y <= toY; ++y)
        if (Differs(before.pixel(x, y), after.pixel(x, y)))
        {
            if (first < 0)
                first = y;
            last = y;
        }
    return first < 0 ? 0 : last - first + 1;
}

void Drag(CPigmoraSession& session, xcb_window_t window, int x0, int y, int x1, int steps)
{
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, x0, y) + " mousedown 1"));
    for (int step = 1; step <= steps; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, x0 + (x1 - x0) * step / steps, y)));
}

// The panel states' list with the tool picker and the menu bar closed in
// the main window, so that the tool pod and the menu pod stand in their
// corners (the first start opens both panels there).
std::vector<unsigned char> CornerPanelsClosed()
{
    auto int32 = [](std::vector<unsigned char>& out, int32_t v)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(&v);
        out.insert(out.end(), b, b + 4);
    };
    std::vector<unsigned char> list;
    for (int32_t id : {int32_t(0xFF003E87), int32_t(0xFF003E8B), int32_t(0xFF003E85)})
    {
        std::vector<unsigned char> state;
        const float one = 1.0f, none = 0.0f;
        int32_t bits[9] = {id, 0, 0, 0, 0, 0, 1, 0, 1};
        std::memcpy(&bits[1], &one, 4);
        std::memcpy(&bits[2], &none, 4);
        for (int32_t tag = 0; tag < 9; ++tag)
        {
            std::vector<unsigned char> value;
            int32(value, bits[tag]);
            Record(state, uint32_t(tag), 4, value);
        }
        Record(list, 0xFF003E81u, int64_t(state.size()), state);
    }
    std::vector<unsigned char> out;
    Record(out, 0xFF003E99u, int64_t(list.size()), list);
    return out;
}

void WritePreferences(const std::filesystem::path& home, const std::vector<unsigned char>& bytes)
{
    const std::filesystem::path prefs = home / "config" / "Pigmora" / "Pigmora4.prs";
    std::filesystem::create_directories(prefs.parent_path());
    std::FILE* out = std::fopen(prefs.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

} // namespace

TEST(Pigmora, ThePodsStandAtTheEdgesAndTheToolPodDragMakesTheNextStrokeWider)
{
    CPigmoraSession session;
    const auto closed = [](const std::filesystem::path& home) { WritePreferences(home, CornerPanelsClosed()); };
    ASSERT_TRUE(session.Start({}, false, closed)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(OffTheWindows(session));
    const QImage first = session.Settled(window, [](const QImage& shot)
                                         { return RimShows(shot, 10, 766, 130) && RimShows(shot, 10, 10, 90); });
    for (const SPodPlace& pod : kPodPlaces)
        EXPECT_TRUE(RimShows(first, pod.left, pod.top, pod.width)) << pod.name;
    // No message came up: the strokes below reach the canvas, which a modal
    // message would stop.

    // A stroke at the oil brush's first size, then the tool pod dragged 200
    // pixels right, then the same stroke lower down. The first is seen with
    // the pointer gone, so that the outline at its end or the starting one
    // is never read as paint.
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, 400, 300, 700, 15));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_TRUE(session.LeaveAfterDrag(kOffTheWindows)) << "the outline went with the pointer";
    const QImage one = session.Settled(window, [&](const QImage& shot) { return shot != first; });
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, 70, 783, 270, 20));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, 400, 480, 700, 15));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    // The stroke began with the outline up, the pod's drag having shown
    // the brush's new size: the leave is awaited all the same.
    ASSERT_TRUE(session.LeaveAfterDrag(kOffTheWindows)) << "the outline went with the pointer";
    const QImage two = session.Settled(window, [&](const QImage& shot)
                                       { return PaintHeight(one, shot, 600, 380, 620) > 0 && PaintHeight(one, shot, 680, 380, 620) > 0; });
    const int before = PaintHeight(first, one, 600, 200, 400);
    const int after = PaintHeight(one, two, 600, 380, 620);
    EXPECT_GT(before, 0);
    EXPECT_GT(after, before * 3 / 2) << "before " << before << ", after " << after;
    EXPECT_TRUE(RimShows(two, 10, 766, 130)) << "the drag left the tool pod where it was";
    EXPECT_EQ(PaintHeight(one, two, 200, 740, 805), 0) << "the drag on the pod painted nothing";
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);
}

TEST(Pigmora, AStrokeAcrossAPodHidesItUntilTheStrokeEnds)
{
    CPigmoraSession session;
    const auto closed = [](const std::filesystem::path& home) { WritePreferences(home, CornerPanelsClosed()); };
    ASSERT_TRUE(session.Start({}, false, closed)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const QImage first =
        session.Settled(window, [](const QImage& shot) { return RimShows(shot, 1156, 722, 130); });
    ASSERT_TRUE(RimShows(first, 1156, 722, 130));
    // Across the references pod's middle, left to right, still held.
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, 1000, 739, 1290, 15));
    const QImage during = session.Settled(window);
    EXPECT_FALSE(RimShows(during, 1156, 722, 130)) << "the pod made way for the stroke";
    EXPECT_TRUE(RimShows(during, 1156, 766, 130)) << "the colour pod below was not crossed";
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    const QImage after =
        session.Settled(window, [](const QImage& shot) { return RimShows(shot, 1156, 722, 130); });
    EXPECT_TRUE(RimShows(after, 1156, 722, 130)) << "back once the stroke ended";
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);
}

TEST(Pigmora, APodHiddenInThePreferencesStartsHiddenWithoutAGapAndStaysSo)
{
    // The hidden pods' block naming the stencils pod: {0xFF003F94, 16,
    // {0, 4, 109020}}.
    std::vector<unsigned char> block;
    Record(block, 0xFF003F94u, 16, {0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0xDC, 0xA9, 0x01, 0x00});
    CPigmoraSession session;
    const auto prepare = [&](const std::filesystem::path& home)
    {
        std::vector<unsigned char> prefs = CornerPanelsClosed();
        prefs.insert(prefs.end(), block.begin(), block.end());
        WritePreferences(home, prefs);
    };
    ASSERT_TRUE(session.Start({}, false, prepare)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const QImage shot = session.Settled(window, [](const QImage& s) { return RimShows(s, 10, 678, 130); });
    EXPECT_TRUE(RimShows(shot, 10, 722, 130)) << "tool settings where they were";
    EXPECT_TRUE(RimShows(shot, 10, 678, 130)) << "the stickers pod in the stencils pod's place";
    EXPECT_FALSE(RimShows(shot, 10, 634, 130)) << "and nothing above it";
    ASSERT_EQ(session.Close(window), 0);

    std::FILE* in = std::fopen(session.PreferencesFile().c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<unsigned char> written;
    for (int c; (c = std::fgetc(in)) != EOF;)
        written.push_back(static_cast<unsigned char>(c));
    std::fclose(in);
    EXPECT_NE(std::search(written.begin(), written.end(), block.begin(), block.end()), written.end())
        << "the block is written back as it was read";
}

namespace
{
// The first start's corner panels in the 1296 × 810 window: the tool picker
// (its oil brush and watercolour buttons and its preview) in the bottom-left
// corner, the menu bar (its undo button) in the top-left.
constexpr QPoint kOilButton(43, 681);
constexpr QPoint kWatercolourButton(77, 681);
constexpr QPoint kPreviewCentre(247, 718);
constexpr QPoint kUndoButton(153, 23);

void Click(CPigmoraSession& session, xcb_window_t window, QPoint at)
{
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, at.x(), at.y()) + " click 1"));
}

// The mean colour of what changed between the two pictures in the rows.
QColor MeanChange(const QImage& before, const QImage& after, int fromY, int toY)
{
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = fromY; y <= toY; ++y)
        for (int x = 420; x <= 680; ++x)
            if (Differs(before.pixel(x, y), after.pixel(x, y)))
            {
                const QColor c(after.pixel(x, y));
                r += c.red(), g += c.green(), b += c.blue(), ++n;
            }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}
} // namespace

TEST(Pigmora, TheToolPickerPicksTheWatercolourAndTheMenuBarsUndoTakesTheStrokeBack)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const QRect oilButton(kOilButton.x() - 12, kOilButton.y() - 12, 24, 24);
    ASSERT_TRUE(OffTheWindows(session));
    const QImage first = session.Settled(window, [&](const QImage& shot) { return Tinted(shot, oilButton) > 50; });
    EXPECT_GT(Tinted(first, oilButton), 50) << "the oil brush is lit in the picker at the bottom left";
    EXPECT_GT(Tinted(first, QRect(12, 10, 300, 26)), 2000) << "the menu bar stands at the top left";
    EXPECT_FALSE(RimShows(first, 10, 766, 130)) << "the picker stands in the tool pod's place";

    // The strokes are seen with the pointer gone: the outline at a stroke's
    // end is no paint of its colour.
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, 400, 300, 700, 15));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_TRUE(session.LeaveAfterDrag(kOffTheWindows)) << "the outline went with the pointer";
    const QImage oil = session.Settled(window, [&](const QImage& shot) { return shot != first; });

    ASSERT_NO_FATAL_FAILURE(Click(session, window, kWatercolourButton));
    const QRect waterButton(kWatercolourButton.x() - 12, kWatercolourButton.y() - 12, 24, 24);
    // A busy program can light the new button a while before it puts out
    // the old one.
    const QImage picked = session.Settled(
        window, [&](const QImage& shot) { return Tinted(shot, waterButton) > 50 && Tinted(shot, oilButton) < 20; });
    EXPECT_GT(Tinted(picked, waterButton), 50) << "the watercolour button is lit";
    EXPECT_LT(Tinted(picked, oilButton), 20) << "and the oil brush no longer";

    ASSERT_NO_FATAL_FAILURE(Drag(session, window, 400, 500, 700, 15));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_TRUE(session.LeaveAfterDrag(kOffTheWindows)) << "the outline went with the pointer";
    const QImage water = session.Settled(window, [&](const QImage& shot) { return shot != picked; });
    const QColor oilPaint = MeanChange(first, oil, 240, 360);
    const QColor waterPaint = MeanChange(picked, water, 440, 560);
    ASSERT_TRUE(oilPaint.isValid() && waterPaint.isValid());
    EXPECT_GT(std::abs(oilPaint.lightness() - waterPaint.lightness()) +
                  std::abs(oilPaint.saturation() - waterPaint.saturation()),
              12)
        << "a watercolour wash is not an oil stroke";

    ASSERT_NO_FATAL_FAILURE(Click(session, window, kUndoButton));
    const QImage undone = session.Settled(window, [&](const QImage& shot) { return PaintHeight(picked, shot, 550, 440, 560) == 0; });
    EXPECT_EQ(PaintHeight(picked, undone, 550, 440, 560), 0) << "the undo button took the wash back";
    EXPECT_GT(PaintHeight(first, undone, 550, 240, 360), 0) << "and left the oil stroke";
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);
}

namespace
{
// The menu bar's zoom display (its text) and a stretch of the painting clear
// of the corner panels.
constexpr QPoint kZoomDisplay(82, 23);
const QRect kZoomText(54, 10, 56, 26);
const QRect kOpenCanvas(330, 60, 700, 600);

int ChangedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += Differs(a.pixel(x, y), b.pixel(x, y));
    return n;
}

// The thickest the paint stands in the columns of the area.
int ThickestPaint(const QImage& before, const QImage& after, const QRect& area)
{
    int thickest = 0;
    for (int x = area.left(); x <= area.right(); x += 5)
        thickest = std::max(thickest, PaintHeight(before, after, x, area.top(), area.bottom()));
    return thickest;
}

void TypeZoom(CPigmoraSession& session, xcb_window_t window, const std::string& percent)
{
    ASSERT_NO_FATAL_FAILURE(Click(session, window, kZoomDisplay));
    ASSERT_TRUE(session.Run("xdotool type --delay 40 " + percent));
    ASSERT_TRUE(session.Run("xdotool key Return"));
}
} // namespace

TEST(Pigmora, AZoomTypedInTheMenuBarShowsItsPercentAndThePaintingAtThatScale)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const std::string id = std::to_string(window);
    const QRect oilButton(kOilButton.x() - 12, kOilButton.y() - 12, 24, 24);
    // The pointer rests off the windows, or in the content's corner off the
    // painting, whenever the painting is compared, so that the brush outline
    // is in no compared part of the pictures.
    ASSERT_TRUE(OffTheWindows(session));
    const QImage first = session.Settled(window, [&](const QImage& shot) { return Tinted(shot, oilButton) > 50; });
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, 500, 380, 800, 15));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_TRUE(session.LeaveAfterDrag(kOffTheWindows)) << "the outline went with the pointer";
    const QImage one = session.Settled(window, [&](const QImage& shot) { return PaintHeight(first, shot, 650, 280, 480) > 0; });
    const int thickness = ThickestPaint(first, one, QRect(560, 280, 180, 200));
    ASSERT_GT(thickness, 0);

    ASSERT_NO_FATAL_FAILURE(TypeZoom(session, window, "250"));
    const QImage zoomed = session.Settled(
        window, [&](const QImage& shot)
        { return ChangedPixels(one, shot, kZoomText) > 20 && ChangedPixels(one, shot, kOpenCanvas) > 5000; });
    EXPECT_GT(ChangedPixels(one, zoomed, kZoomText), 20) << "the display shows the typed zoom";
    EXPECT_GT(ChangedPixels(one, zoomed, kOpenCanvas), 5000) << "the painting is shown larger";

    // The same view without the stroke measures the stroke at this scale.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage zoomedBlank =
        session.Settled(window, [&](const QImage& shot) { return ChangedPixels(zoomed, shot, kOpenCanvas) > 500; });
    const int zoomedThickness = ThickestPaint(zoomedBlank, zoomed, QRect(0, 40, 1296, 700));
    EXPECT_GE(zoomedThickness * 10, thickness * 20) << thickness << " at 100 %, " << zoomedThickness << " at 250 %";
    EXPECT_LE(zoomedThickness * 10, thickness * 30) << thickness << " at 100 %, " << zoomedThickness << " at 250 %";

    // Back to 100: the display and the painting as they were at the start.
    ASSERT_NO_FATAL_FAILURE(TypeZoom(session, window, "100"));
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 5, 5)));
    const QImage back = session.Settled(
        window, [&](const QImage& shot)
        { return ChangedPixels(first, shot, kZoomText) == 0 && ChangedPixels(first, shot, kOpenCanvas) < 50; });
    EXPECT_EQ(ChangedPixels(first, back, kZoomText), 0) << "100% again";
    EXPECT_LT(ChangedPixels(first, back, kOpenCanvas), 50) << "the blank painting at its own scale";
    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);
}

TEST(Pigmora, DraggingTheToolPickersPreviewRightWidensTheNextStrokeAndThePickerComesBackWhereItWas)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const QRect oilButton(kOilButton.x() - 12, kOilButton.y() - 12, 24, 24);
    ASSERT_TRUE(OffTheWindows(session));
    const QImage first = session.Settled(window, [&](const QImage& shot) { return Tinted(shot, oilButton) > 50; });
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, 400, 300, 700, 15));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    // The outline at the stroke's end reaches the column waited on: the
    // stroke is seen with the pointer gone.
    ASSERT_TRUE(session.LeaveAfterDrag(kOffTheWindows)) << "the outline went with the pointer";
    // Waiting on the stroke itself, to its end, not on any change: a busy
    // machine can hold a frame still mid-drag.
    const QImage one = session.Settled(window, [&](const QImage& shot)
                                       { return PaintHeight(first, shot, 600, 200, 400) > 0 && PaintHeight(first, shot, 680, 200, 400) > 0; });
    // 100 pixels right: half the size again (50 % to 98 %, held at 100).
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, kPreviewCentre.x(), kPreviewCentre.y(), kPreviewCentre.x() + 100, 25));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, 400, 480, 700, 15));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    ASSERT_TRUE(session.LeaveAfterDrag(kOffTheWindows)) << "the outline went with the pointer";
    const QImage two = session.Settled(window, [&](const QImage& shot)
                                       { return PaintHeight(one, shot, 600, 380, 620) > 0 && PaintHeight(one, shot, 680, 380, 620) > 0; });
    const int before = PaintHeight(first, one, 600, 200, 400);
    const int after = PaintHeight(one, two, 600, 380, 620);
    EXPECT_GT(before, 0);
    EXPECT_GT(after, before * 5 / 4) << "before " << before << ", after " << after;
    ASSERT_EQ(session.CloseAnswering(window, "n"), 0);

    // The next start: the picker is open in its corner again.
    ASSERT_TRUE(session.Start({}, true)) << "the same home";
    window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const QImage again = session.Settled(window, [&](const QImage& shot) { return Tinted(shot, oilButton) > 50; });
    EXPECT_GT(Tinted(again, oilButton), 50) << "the picker where it was left";
    EXPECT_FALSE(RimShows(again, 10, 766, 130));
    EXPECT_EQ(session.Close(window), 0);
}

TEST(Pigmora, TwoImagesGivenAtTheStartOpenTheDropDialogAndEscapeLeavesTheBlankPainting)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-drop-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (const char* name : {"a.png", "b.png"})
    {
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(0xFFC02020u);
        const std::filesystem::path path = folder / name;
        ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
        files.push_back(path.string());
    }
    CPigmoraSession session;
    ASSERT_TRUE(session.Start(files)) << "Xvfb and xdotool are part of the machine's packages";
    // The images stay until the test ends: the program reads them once its
    // interface is up, after its window shows.
    std::unique_ptr<void, std::function<void(void*)>> images(reinterpret_cast<void*>(1), [&](void*)
                                                             { std::filesystem::remove_all(folder); });
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "the blank painting comes first";
    xcb_connection_t* c = session.Connection();
    // The dialog's window is far taller than the strips of the long
    // operations' panes.
    constexpr int kTallerThanAStrip = 120;
    constexpr int kNarrowerThanTheSplash = 440;
    xcb_window_t dialog = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = TallestPaneWindow(c, kTallerThanAStrip, kNarrowerThanTheSplash, window)) != XCB_WINDOW_NONE; }))
        << "no drop dialog";
    // The dialog grows to hold its question once it is up: its place is
    // read once it has settled.
    // The content's place on the screen: below the menu bar.
    const QRect content = session.Content(window);
    const QRect main(Geometry(c, window).topLeft() + content.topLeft(), content.size());
    QRect asked;
    (void)WaitUntil(
        [&]
        {
            asked = Geometry(c, dialog);
            return std::abs(asked.center().y() - main.center().y()) <= 2 &&
                   std::abs(asked.center().x() - main.center().x()) <= 2;
        },
        5000);
    EXPECT_LE(std::abs(asked.center().x() - main.center().x()), 2) << "centred across the window's content";
    EXPECT_LE(std::abs(asked.center().y() - main.center().y()), 2) << "centred down the window's content";

    // With no window manager here nothing gives the dialog the keyboard: it
    // is raised and given it, as a window manager gives a new dialog.
    const std::string id = std::to_string(dialog);
    ASSERT_TRUE(session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3"));
    ASSERT_TRUE(session.Run("xdotool key Escape"));
    EXPECT_TRUE(WaitUntil([&] { return TallestPaneWindow(c, kTallerThanAStrip, kNarrowerThanTheSplash, window) == XCB_WINDOW_NONE; }))
        << "Escape closes the dialog";
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    EXPECT_EQ(FindWindow(c, root, "Untitled", true), window) << "the blank painting stays";
    EXPECT_EQ(FindWindow(c, root, "a.png", true), XCB_WINDOW_NONE) << "no painting opened from the images";
    // The painting's middle still shows bare paper.
    const QImage shot = session.Settled(window);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(Channel(shot.pixel(shot.width() / 2, shot.height() / 2), 16), 0xC0);
    EXPECT_EQ(session.Close(window), 0);
}

namespace
{
// A painting of one paint layer, width × height, every cell a grey of its
// own, so that nothing in the file packs small and reading it takes a
// while; written by the program's own saver. Grey, so that nothing in it
// looks like the progress bar's tint.
void SaveNoisyPainting(const std::filesystem::path& file, const char16_t* name, int32_t width, int32_t height)
{
    SaveOneLayerPainting(file, name, width, height,
                         [&](CLayer& layer)
                         {
                             const gCRect all(0, 0, width, height);
                             // Let go before the saver spills the layer's tiles.
                             CPaintCellNav nav(&layer.PaintCellMap(), &all);
                             uint32_t seed = 0x9E3779B9u;
                             for (int32_t y = 0; y < height; ++y)
                             {
                                 nav.StartAt(0, y);
                                 for (int32_t x = 0; x < width; ++x)
                                 {
                                     seed = seed * 1664525u + 1013904223u;
                                     CPaintCell* cell = nav.GetNext(0);
                                     ASSERT_NE(cell, nullptr);
                                     cell->m_pxColour = CPixel(0xFF000000u | ((seed >> 24) * 0x010101u));
                                     cell->m_nHeight = uint16_t(seed & 0x3FF);
                                 }
                             }
                         });
}

// The lit part of the progress bar across the screen's area: the longest
// run of the panel colour's yellow-green in any row; 0 where none shows.
int LitBar(const QImage& area)
{
    int longest = 0;
    for (int y = 0; y < area.height(); ++y)
    {
        int run = 0;
        for (int x = 0; x < area.width(); ++x)
        {
            const QRgb c = area.pixel(x, y);
            const bool lit = Channel(c, 8) > 200 && Channel(c, 16) > 120 && Channel(c, 0) < 110;
            run = lit ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// What the screen shows over the area.
QImage ScreenArea(xcb_connection_t* c, const QRect& area)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr);
    if (!image)
        return {};
    QImage shot;
    if (xcb_get_image_data_length(image) == area.width() * area.height() * 4)
        shot = QImage(xcb_get_image_data(image), area.width(), area.height(), QImage::Format_RGB32).copy();
    free(image);
    return shot;
}

// The places of the shown top-level windows of the program's small panes:
// neither the painting's window nor the splash screen.
std::vector<QRect> PaneStrips(xcb_connection_t* c)
{
    std::vector<QRect> strips;
    for (const xcb_window_t window : ViewableTopWindows(c))
    {
        const QRect place = Geometry(c, window);
        if (place.width() >= 220 && place.width() < 440 && place.height() < 120)
            strips.push_back(place);
    }
    return strips;
}
} // namespace

TEST(Pigmora, APaintingThatTakesAWhileToOpenShowsItsProgressBarGrowingAndThenGoes)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-large-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::unique_ptr<void, std::function<void(void*)>> cleanup(reinterpret_cast<void*>(1), [&](void*)
                                                              { std::filesystem::remove_all(folder); });
    const std::filesystem::path file = folder / "Large.ptg";
    ASSERT_NO_FATAL_FAILURE(SaveNoisyPainting(file, u"Large", 5000, 4000));
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({file.string()})) << "Xvfb and xdotool are part of the machine's packages";
    xcb_connection_t* c = session.Connection();
    // What the screen shows where the panes' strips lie, from the start
    // until a lit bar has come and gone. The painting names the window once
    // its size is read, before its layers are.
    std::vector<int> lit;
    int unlit = 0;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            int shown = 0;
            for (const QRect& strip : PaneStrips(c))
                shown = std::max(shown, LitBar(ScreenArea(c, strip)));
            if (shown > 0 && (lit.empty() || lit.back() != shown))
                lit.push_back(shown);
            // A few looks in a row, so that a bar caught as it is redrawn
            // does not count as gone.
            unlit = shown > 0 ? 0 : unlit + 1;
            return !lit.empty() && unlit >= 5;
        },
        kXvfbPatienceMs * 4, 10))
        << "no progress bar showed on the screen, or it stayed";
    // How far the bar got each time the screen was looked at depends on how
    // busy the machine is; each step it took, the program tells.
    EXPECT_TRUE(std::is_sorted(lit.begin(), lit.end())) << "the bar went back";
    std::vector<int> steps;
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.rfind("progress ", 0) == 0)
            steps.push_back(std::stoi(line.substr(9)));
    EXPECT_GE(std::set<int>(steps.begin(), steps.end()).size(), 3u) << "the bar did not grow";
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end())) << "the bar went back";
    // The painting's greys fill the window's middle.
    const xcb_window_t window = session.FindWindow("Large");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "no window titled by the painting's name";
    auto greys = [](const QImage& now)
    {
        std::set<int> seen;
        for (int x = 0; x < 64 && now.width() > 128; ++x)
            seen.insert(Channel(now.pixel(now.width() / 2 + x, now.height() / 2), 8));
        return seen.size();
    };
    EXPECT_GT(greys(session.Settled(window, [&](const QImage& now) { return greys(now) > 8; })), 8u)
        << "the painting does not show";
    EXPECT_EQ(session.Close(window), 0);
}

// The backbone's heartbeat drives the program's own script manager: the
// manager the program made tells the log it started and took a heartbeat,
// stays idle while a stroke is painted, shows no alert, and ends idle.
TEST(Pigmora, TheScriptManagerTakesTheHeartbeatIdleWhileAStrokeIsPaintedAndEndsIdle)
{
    CPigmoraSession session;
    const auto closed = [](const std::filesystem::path& home) { WritePreferences(home, CornerPanelsClosed()); };
    ASSERT_TRUE(session.Start({}, false, closed)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE) << "no window titled by the first painting's name";
    const auto logged = [&](const std::string& text)
    {
        const std::vector<std::string> lines = TestLogLines(session.Log());
        return std::count(lines.begin(), lines.end(), text);
    };
    ASSERT_TRUE(WaitUntil([&] { return logged("script heartbeat 0") == 1; })) << "the heartbeat reached no script manager";
    EXPECT_EQ(logged("script start 0"), 1) << "the manager made no temporary folder";

    ASSERT_TRUE(CaughtUp(session, window)) << "no outline came round the pointer and went when it left";
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage before = session.Settled(window);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 300, 300) + " mousedown 1"));
    for (int step = 1; step <= 20; ++step)
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 300 + 15 * step, 300 + 5 * step)));
    ASSERT_TRUE(session.Run("xdotool mouseup 1"));
    // The outline left at the stroke's end would count as paint.
    ASSERT_TRUE(session.LeaveAfterDrag(kOffTheWindows)) << "the outline went with the pointer";
    const QImage after = session.Settled(window, [&](const QImage& shot) { return shot != before; });
    EXPECT_FALSE(ChangedArea(before, after).isEmpty()) << "the drag left no paint";

    // No script alert came up over the painting.
    xcb_connection_t* c = session.Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (const char* title : {"ScriptError", "Script Error", "Message"})
        EXPECT_EQ(::FindWindow(c, root, title), xcb_window_t(XCB_WINDOW_NONE)) << title;

    EXPECT_EQ(session.CloseAnswering(window, "n"), 0);
    const std::vector<std::string> lines = TestLogLines(session.Log());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line)
                            { return line.rfind("script state", 0) == 0; }),
              0)
        << "the state changed";
    EXPECT_EQ(logged("script end 0"), 1) << "the manager did not end with the program";
}
