// A script recorded in the real program as a person records one: "Record
// Script" from the File menu's Scripting submenu and OK; a colour picked in
// the colour pod; "Transform Layer" from the Layer menu, applied by taking
// another tool; a turn of the mouse wheel over the painting; then Stop in
// the record control pane, Save in the saver and a name in the file dialog.
// The saved script holds the colour, the layer's transform and the view's
// zoom as command lines, in that order.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PickerSession.h"
#include "PigmoraSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace scriptrecordxvfb
{
using namespace pickersession;

constexpr uint32_t kRecordScriptCommand = 0xB2DFA149;
constexpr uint32_t kTransformLayerCommand = 0xB2DFA059;
// The record control pane's content and its stop button's middle.
const QSize kControls(260, 124);
const QPoint kStopButton(134 + 58, 34 + 12);

bool Ran(CPigmoraSession& session, uint32_t command)
{
    return WaitUntil(
        [&]
        {
            const std::vector<uint32_t> commands = session.Commands();
            return std::find(commands.begin(), commands.end(), command) != commands.end();
        });
}

// The script file's text, ASCII only, its lines apart.
std::vector<std::string> ScriptLines(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t k = 2; k + 1 < bytes.size(); k += 2)
    {
        const char16_t unit = char16_t(uint8_t(bytes[k]) | uint8_t(bytes[k + 1]) << 8);
        text += unit < 0x80 ? char(unit) : '?';
    }
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The first file under the folder whose name starts so; empty when none.
std::filesystem::path FindFile(const std::filesystem::path& folder, const std::string& start)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && it->path().filename().string().rfind(start, 0) == 0)
            return it->path();
    return {};
}

// The index of the first line holding the part after the line `from`; -1
// when none does.
long LineWith(const std::vector<std::string>& lines, const std::string& part, long from = -1)
{
    for (long k = from + 1; k < long(lines.size()); ++k)
        if (lines[size_t(k)].find(part) != std::string::npos)
            return k;
    return -1;
}

TEST(PigmoraScriptRecordXvfbTest, ColourTransformAndZoomAreRecordedInTheirOrder)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}));
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    xcb_connection_t* c = session.Connection();
    const std::string id = std::to_string(window);
    ASSERT_TRUE(Rest(session, window, 600));
    const QPoint origin = PickerOrigin(session.Size(window));
    const QImage blank =
        session.Settled(window, [&](const QImage& shot) { return ArcShowsTheHueRing(shot, origin); });
    ASSERT_TRUE(ArcShowsTheHueRing(blank, origin)) << "the picker shows in the corner";
    // Something on the layer for the transform to frame, painted before the
    // recording starts.
    ASSERT_TRUE(Stroke(session, window, 400, 250));
    ASSERT_TRUE(Rest(session, window, 600));

    // Record Script and its dialog's OK.
    std::set<xcb_window_t> shown = ShownWindows(c);
    ASSERT_TRUE(session.ClickBarItem(window, "File") && session.ClickMenuItem("Scripting"));
    ASSERT_TRUE(session.ClickMenuItem("Record Script"));
    ASSERT_TRUE(Ran(session, kRecordScriptCommand)) << "Record Script ran";
    const xcb_window_t dialog = NewWindow(c, shown, QSize(300, 100));
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "the recording dialog shows";
    shown = ShownWindows(c);
    const std::string dialogID = std::to_string(dialog);
    ASSERT_TRUE(session.Run("xdotool windowraise " + dialogID + " windowfocus --sync " + dialogID +
                            " sleep 0.3 key Return"));
    const xcb_window_t controls = NewWindow(c, shown, kControls);
    ASSERT_NE(controls, XCB_WINDOW_NONE) << "the record control pane shows";
    ASSERT_TRUE(Rest(session, window, 600));

    // A colour picked in the pod.
    ASSERT_TRUE(Drag(session, window,
                     {Quarter(origin, 150, 0.3), Quarter(origin, 150, 0.45), Quarter(origin, 150, 0.6),
                      Quarter(origin, 170, 0.6), Quarter(origin, 185, 0.6)}));
    ASSERT_TRUE(Rest(session, window, 600));

    // The layer transformed from the menu; taking the pencil applies it.
    ASSERT_TRUE(session.ClickBarItem(window, "Layer") && session.ClickMenuItem("Transform Layer"));
    ASSERT_TRUE(Ran(session, kTransformLayerCommand)) << "Transform Layer ran";
    ASSERT_TRUE(Rest(session, window, 600));
    // The framed stroke dragged 40 right and 30 down.
    ASSERT_TRUE(session.Run("xdotool sleep 0.5"));
    ASSERT_TRUE(Drag(session, window, {{520, 282}, {530, 290}, {540, 297}, {550, 305}, {560, 312}}));
    ASSERT_TRUE(Rest(session, window, 600));
    ASSERT_TRUE(session.ClickBarItem(window, "Tools") && session.ClickMenuItem("Pencil"));
    ASSERT_TRUE(Rest(session, window, 600));

    // One turn of the wheel with Ctrl over the painting zooms the view.
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 500, 300) +
                            " sleep 0.2 keydown ctrl click 4 keyup ctrl sleep 0.5"));
    ASSERT_TRUE(Rest(session, window, 600));

    // Stop, the saver's Save, and a name in the file dialog.
    shown = ShownWindows(c);
    const QRect pane = Geometry(c, controls);
    const QPoint stop = pane.topLeft() + QPoint(pane.width() - kControls.width(), pane.height() - kControls.height()) +
                        kStopButton;
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(controls) + " mousemove " +
                            std::to_string(stop.x()) + " " + std::to_string(stop.y()) + " sleep 0.3 click 1"));
    const xcb_window_t saver = NewWindow(c, shown, QSize(280, 150));
    ASSERT_NE(saver, XCB_WINDOW_NONE) << "Stop opened the saver";
    shown = ShownWindows(c);
    const std::string saverID = std::to_string(saver);
    ASSERT_TRUE(session.Run("xdotool windowraise " + saverID + " windowfocus --sync " + saverID +
                            " sleep 0.3 key Return"));
    const xcb_window_t files = NewWindow(c, shown, QSize(440, 200));
    ASSERT_NE(files, XCB_WINDOW_NONE) << "Save asked where to save the script";
    const std::string filesID = std::to_string(files);
    const std::filesystem::path saved = session.Home() / "recorded-by-test";
    ASSERT_TRUE(session.Run("xdotool windowraise " + filesID + " windowfocus --sync " + filesID +
                            " sleep 0.3 key ctrl+a"));
    ASSERT_TRUE(session.Run("xdotool type --delay 15 '" + saved.string() + "'"));
    ASSERT_TRUE(session.Run("xdotool key Return"));
    std::filesystem::path script;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            script = FindFile(session.Home(), "recorded-by-test");
            return !script.empty() && LineWith(ScriptLines(script), "CommandID: CanvasXForm") >= 0;
        }))
        << "the script was saved with its lines";

    const std::vector<std::string> lines = ScriptLines(script);
    // The command lines, for the failure messages.
    std::string commands;
    for (const std::string& line : lines)
        if (line.find("CommandID: ") != std::string::npos)
            commands += "\n" + line.substr(0, 160);
    SCOPED_TRACE(commands);
    const long colour = LineWith(lines, "CommandID: SetForeColour\tParamType: Pixel\tValue: { 0x0");
    ASSERT_GE(colour, 0) << "the colour picked";
    EXPECT_EQ(lines[size_t(colour)].find("0x0FF000000"), std::string::npos) << "not black: the colour picked";
    const long transform = LineWith(lines, "CommandID: LayerXForm\tMode: 0 (Normal)\tIdx: ", colour);
    ASSERT_GE(transform, 0) << "the layer's transform after the colour";
    // Moved as dragged, neither scaled nor mirrored (the turn may be -0).
    const std::string& moved = lines[size_t(transform)];
    EXPECT_NE(moved.find("\tScale: (1, 1)\tRot: "), std::string::npos) << "not scaled";
    EXPECT_NE(moved.find("\tOff: (40, 30)\tMirH: NO\tMirV: NO\tRas: NO"), std::string::npos) << "moved as dragged";
    const long zoom = LineWith(lines, "CommandID: CanvasXForm\tScale: ", transform);
    ASSERT_GE(zoom, 0) << "the zoom after the transform";
    EXPECT_EQ(lines[size_t(zoom)].find("\tScale: 1\t"), std::string::npos) << "the view zoomed";
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace scriptrecordxvfb
