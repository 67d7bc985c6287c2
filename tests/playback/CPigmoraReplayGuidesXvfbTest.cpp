// The real program plays a script that brings a reference picture of its
// own, selects a square and paints a stroke across it: the reference panel
// shows, the paint stays inside the square, and one undo after playback
// takes the stroke back.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QRect>

#include "PigmoraSession.h"
#include "QtTestSupport.h"
#include "XdndSource.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace replayguidesxvfb
{
namespace fs = std::filesystem;

// The reference picture the script carries.
const QSize kPicture(400, 300);

std::vector<unsigned char> PictureBytes()
{
    QImage picture(kPicture, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 255, y & 255, 120));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return std::vector<unsigned char>(png.begin(), png.end());
}

// The script, UTF-16 with CR LF as the recorder writes it: the reference
// picture from its inline block, a square selected from (412, 284) to
// (612, 484), then after a pause a stroke from x 112 to 912 along y 384.
void WriteScript(const fs::path& path)
{
    std::vector<std::u16string> lines;
    for (const char* line : {"<Version>", "    Pigmora Version:  ", "    Pigmora Build: ", "    Script Version: 1",
                             "</Version>", "<Header>", "    Painting Width: 1024", "    Painting Height: 768",
                             "    Script Name: \"Guides\"", "    Script Feature Flags: 0x000000001", "</Header>",
                             "<Events>",
                             "Wait: 0.100s\tEvType: Command\tCommandID: LoadReferenceImage\tIdx: 0\tReference Image: {"})
        lines.emplace_back(line, line + std::char_traits<char>::length(line));
    const std::vector<unsigned char> bytes = PictureBytes();
    for (size_t at = 0; at < bytes.size(); at += 200)
    {
        std::u16string data = u"\t\t\t\t";
        for (size_t k = at; k < std::min(bytes.size(), at + 200); ++k)
            data += char16_t(0x2500 + bytes[k]);
        lines.push_back(data);
    }
    lines.push_back(u"    }    // End of reference image binary data.");
    lines.push_back(u"Wait: 0.100s\tEvType: Command\tCommandID: SelectionQuad\tMode: 0\tPtA: (412, 284)\t"
                    u"PtB: (612, 284)\tPtC: (612, 484)\tPtD: (412, 484)");
    lines.push_back(u"<StrokeEvent>");
    lines.push_back(u"\t<StrokeHeader>");
    const auto point = [](int k)
    {
        const std::string text = "Loc: (" + std::to_string(112 + 20 * k) + ", 384)\tPr: 1\tTi: 1\tRo: 0\tFw: 1\tBt: 0";
        return std::u16string(text.begin(), text.end());
    };
    lines.push_back(u"\t\t<EventPt>\tWait: 3.000s\t" + point(0) + u"\tRv: NO\tIv: NO\t</EventPt>");
    lines.push_back(u"\t\t<Recorded>\tYes\t</Recorded>");
    lines.push_back(u"\t\t<RandSeed>\t0x000000001, 0x000000002\t</RandSeed>");
    lines.push_back(u"\t</StrokeHeader>");
    for (int k = 1; k <= 40; ++k)
        lines.push_back(u"\tWait: 0.010s\t" + point(k) + u"\tRv: NO\tIv: NO");
    lines.push_back(u"</StrokeEvent>");
    lines.push_back(u"</Events>");
    std::ofstream out(path, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (const std::u16string& line : lines)
        for (char16_t unit : line + u"\r\n")
        {
            out.put(char(unit & 0xFF));
            out.put(char(unit >> 8));
        }
}

long Logged(CPigmoraSession& session, const std::string& line)
{
    const std::vector<std::string> lines = TestLogLines(session.Log());
    return long(std::count(lines.begin(), lines.end(), line));
}

std::vector<std::string> Alerts(CPigmoraSession& session)
{
    std::vector<std::string> alerts;
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.rfind("alert ", 0) == 0)
            alerts.push_back(line);
    return alerts;
}

std::string Trace(CPigmoraSession& session)
{
    std::string text;
    const std::vector<std::string> lines = TestLogLines(session.Log());
    for (size_t k = lines.size() > 60 ? lines.size() - 60 : 0; k < lines.size(); ++k)
        text += lines[k].substr(0, 160) + "\n";
    return text;
}

QPoint OnScreen(CPigmoraSession& session, xcb_window_t window, QPoint at)
{
    return Geometry(session.Connection(), window).topLeft() + session.Content(window).topLeft() + at;
}

bool Drop(CPigmoraSession& session, xcb_window_t window, const fs::path& file)
{
    CXdndSource source(session.Display());
    const QRect content = session.Content(window);
    const QPoint middle = OnScreen(session, window, QPoint(content.width() / 2, content.height() / 2));
    const CXdndSource::SDrop drop = source.Drop(middle.x(), middle.y(), {file.string()});
    EXPECT_TRUE(drop.taken) << drop.trace;
    return drop.taken;
}

// The painting's middle band at the default view, clear of the panes:
// the stroke runs through it from end to end.
const QRect kBand(150, 100, 850, 380);

// The box of the pixels in the band of the current colour (198, 255, 0) as
// the paper's light shows it, and how many there are.
QRect PaintBox(const QImage& shot, long* count = nullptr)
{
    QRect box;
    long n = 0;
    for (int y = kBand.top(); y <= kBand.bottom() && y < shot.height(); ++y)
        for (int x = kBand.left(); x <= kBand.right() && x < shot.width(); ++x)
        {
            const QRgb p = shot.pixel(x, y);
            if (qGreen(p) > 200 && qBlue(p) < 110 && qRed(p) > 140 && qRed(p) < 240)
            {
                box |= QRect(x, y, 1, 1);
                ++n;
            }
        }
    if (count)
        *count = n;
    return box;
}

TEST(Pigmora, APlayedScriptShowsItsReferencePictureAndPaintsOnlyInsideItsSelection)
{
    CPigmoraSession session;
    fs::path script;
    const auto prepare = [&](const fs::path& home)
    {
        script = home / "Guides.pigscript";
        WriteScript(script);
    };
    ASSERT_TRUE(session.Start({}, false, prepare)) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script heartbeat 0") >= 1; })) << "no script manager runs";
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage blank = session.Settled(window);

    // Started on a new painting: the player shows, and its play button
    // (Return) makes the painting and plays.
    const std::set<xcb_window_t> beforePlayer = ShownWindows(session.Connection());
    ASSERT_TRUE(Drop(session, window, script));
    xcb_window_t player = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil([&] { return (player = NewWindow(session.Connection(), beforePlayer, QSize(280, 150))) !=
                                       XCB_WINDOW_NONE; }))
        << "the player shows" << Trace(session);
    const std::set<xcb_window_t> shownBefore = ShownWindows(session.Connection());
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(player) + " windowfocus --sync " +
                            std::to_string(player) + " sleep 0.3 key Return"));
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 3") >= 1; })) << "the script plays" << Trace(session);
    const xcb_window_t panel = NewWindow(session.Connection(), shownBefore, QSize(320, 240));
    ASSERT_NE(panel, XCB_WINDOW_NONE) << "the reference panel shows" << Trace(session);
    // The panel stays apart from the painting's window: moved off it, so
    // that the shots of the window show the painting alone.
    ASSERT_TRUE(session.Run("xdotool windowmove " + std::to_string(panel) + " 1500 700"));

    // Loaded, then ended.
    ASSERT_TRUE(WaitUntil([&] { return Logged(session, "script state 5") >= 2; }, 30000)) << "the script ends"
                                                                                          << Trace(session);
    EXPECT_TRUE(Alerts(session).empty()) << Alerts(session).front();
    ASSERT_TRUE(session.Run("xdotool mousemove 1430 890"));
    const QImage painted = session.Settled(window);
    long before = 0, paint = 0;
    EXPECT_TRUE(PaintBox(blank, &before).isEmpty()) << before;
    const QRect box = PaintBox(painted, &paint);
    // The stroke is 800 pixels long at the default view; the square it
    // crosses 200 wide. Nothing shows on either side of the square.
    EXPECT_GE(box.width(), 180) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_LE(box.width(), 210) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_GT(paint, 180 * 10) << "the stroke shows inside the square";

    // One undo after playback takes the stroke back.
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+z"));
    long left = 0;
    const QImage undone = session.Settled(window, [&](const QImage& now) { return PaintBox(now).isEmpty(); });
    EXPECT_TRUE(PaintBox(undone, &left).isEmpty()) << left << " pixels of paint stay";
    (void)session.Terminate(SIGTERM);
}
} // namespace replayguidesxvfb
