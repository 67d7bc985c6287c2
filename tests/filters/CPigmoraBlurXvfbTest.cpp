// The blur dialog of the real program, driven as a painter drives it: a
// hard-edged stroke, Layer > Effects > Blur…, the radius slider dragged, and
// after a pause the painting shows the blurred edge; OK keeps it and Ctrl+Z
// brings back the sharp stroke exactly. Opened again where it was left,
// Escape leaves the painting as it was. The painting saved after all that
// is, byte for byte, the one saved before the dialog first opened.
#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QRect>

#include "../platform/PickerSession.h"
#include "../platform/PictureChecks.h"
#include "../platform/PigmoraSession.h"
#include "../stickers/StickerPainting.h"
#include "QtTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace blurxvfb
{
using picturechecks::Changed;
using pickersession::Rest;

constexpr uint32_t kShowBlurCommand = 0xB2DFA0A8;
// The stroke, in the window's content, and the area its edges may blur
// over.
constexpr int kStrokeY = 300;
const QRect kStrokeArea(160, kStrokeY - 90, 520, 180);
// In the dialog's window: the radius slider's grip at the start radius of
// 4 on a track of 0 to 100, and the OK button.
const QPoint kGrip(100, 208);
const QPoint kOK(205, 255);

// The painting's middle, clear of the view bar, the pods and the picker.
const QRect kCanvasArea(0, 100, 980, 400);

// Whether the two captures are alike, pixel for pixel, over the area.
bool Same(const QImage& a, const QImage& b, const QRect& area)
{
    return a.copy(area) == b.copy(area);
}

// A straight horizontal stroke of the brush.
bool PaintStroke(CPigmoraSession& session, xcb_window_t window)
{
    if (!session.Run("xdotool " + session.MoveTo(window, 200, kStrokeY) + " mousedown 1"))
        return false;
    for (int step = 1; step <= 24; ++step)
        if (!session.Run("xdotool " + session.MoveTo(window, 200 + 18 * step, kStrokeY) + " sleep 0.01"))
            return false;
    return session.Run("xdotool sleep 0.05 mouseup 1");
}

// Qt's file dialog: at least this large.
const QSize kFileDialog(441, 200);

std::vector<char> FileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The paths the program's file dialogs were accepted with, in order.
std::vector<std::string> ChosenPaths(CPigmoraSession& session)
{
    std::vector<std::string> chosen;
    for (const std::string& line : TestLogLines(session.Log()))
        if (line.rfind("chosen ", 0) == 0)
            chosen.push_back(line.substr(7));
    return chosen;
}

// File > Save As… to the path, typed whole into the dialog's name field;
// true once the file is written and has stopped growing. A busy machine's
// typing can reach the dialog mangled (its completer pops up over the field
// as folders are typed); the program then says it could not write the name
// the dialog took, and the name is typed again.
bool SaveAs(CPigmoraSession& session, xcb_window_t window, const std::filesystem::path& file)
{
    bool taken = false;
    std::string tried;
    for (int attempt = 0; attempt < 3 && !taken; ++attempt)
    {
        const size_t chosenBefore = ChosenPaths(session).size();
        const std::set<xcb_window_t> before = ShownWindows(session.Connection());
        if (!session.ClickBarItem(window, "File") || !session.ClickMenuItem("Save As…"))
        {
            ADD_FAILURE() << "File > Save As… is not in the menu bar";
            return false;
        }
        const xcb_window_t dialog = NewWindow(session.Connection(), before, kFileDialog);
        if (dialog == XCB_WINDOW_NONE)
        {
            ADD_FAILURE() << "the file dialog does not show";
            return false;
        }
        const std::string id = std::to_string(dialog);
        if (!session.Run("xdotool windowraise " + id + " windowfocus --sync " + id + " sleep 0.3 key ctrl+a") ||
            !session.Run("xdotool type --delay 15 '" + file.string() + "'"))
        {
            ADD_FAILURE() << "the file dialog takes no name";
            return false;
        }
        // A Return that reaches the completer's list, still open over the
        // field, only takes the name listed: the dialog wants another.
        bool closed = false;
        for (int press = 0; press < 4 && !closed; ++press)
        {
            if (Shown(session.Connection(), dialog))
                (void)session.Run("xdotool key Return"); // gone meanwhile: nothing to press
            closed = WaitUntil([&] { return !Shown(session.Connection(), dialog); }, press < 3 ? 5000 : 30000);
        }
        if (!closed)
        {
            ADD_FAILURE() << "the file dialog stays open";
            return false;
        }
        if (!WaitUntil([&] { return ChosenPaths(session).size() > chosenBefore; }))
        {
            ADD_FAILURE() << "the file dialog was closed without a name";
            return false;
        }
        tried = ChosenPaths(session).back();
        taken = std::filesystem::path(tried) == file;
        if (!taken)
        {
            // The program's message that the mangled name was not written,
            // in a window of its own, closed before the name is typed again;
            // a name it could write needs none.
            const auto alerted = [&]
            {
                const std::vector<std::string> lines = TestLogLines(session.Log());
                const auto chosen = std::find(lines.rbegin(), lines.rend(), "chosen " + tried);
                return std::any_of(lines.rbegin(), chosen,
                                   [](const std::string& line) { return line.rfind("alert ", 0) == 0; });
            };
            xcb_window_t alert = XCB_WINDOW_NONE;
            if (!WaitUntil([&] { return alerted() && (alert = NewWindow(session.Connection(), before, QSize(100, 50))) !=
                                                         XCB_WINDOW_NONE; },
                           5000))
                continue;
            const std::string alertId = std::to_string(alert);
            (void)session.Run("xdotool windowfocus --sync " + alertId + " sleep 0.2 key Return");
            if (!WaitUntil([&] { return !Shown(session.Connection(), alert); }))
            {
                ADD_FAILURE() << "the message that " << tried << " was not written stays";
                return false;
            }
        }
    }
    if (!taken)
    {
        ADD_FAILURE() << "the dialog took " << tried << " for " << file;
        return false;
    }
    if (!WaitUntil([&] { return std::filesystem::exists(file); }))
    {
        ADD_FAILURE() << "nothing is written to " << file << TestLogTail(session.Log());
        return false;
    }
    // Written once two looks a moment apart find the same bytes.
    std::vector<char> last;
    return WaitUntil([&] {
        std::vector<char> now = FileBytes(file);
        const bool steady = !now.empty() && now == last;
        last = std::move(now);
        (void)session.Run("xdotool sleep 0.2");
        return steady;
    });
}

long ShowCommands(CPigmoraSession& session)
{
    const std::vector<uint32_t> commands = session.Commands();
    return long(std::count(commands.begin(), commands.end(), kShowBlurCommand));
}

// Layer > Effects > Blur…, and the dialog's window once it shows.
SPane OpenBlur(CPigmoraSession& session, xcb_window_t window)
{
    SPane pane;
    const long before = ShowCommands(session);
    if (!session.ClickBarItem(window, "Layer"))
    {
        ADD_FAILURE() << "the Layer menu does not open";
        return pane;
    }
    if (!session.ClickMenuItem("Effects") || !session.ClickMenuItem("Blur…"))
    {
        ADD_FAILURE() << "Effects > Blur… is not in the Layer menu";
        return pane;
    }
    if (!WaitUntil([&] { return ShowCommands(session) > before; }))
    {
        ADD_FAILURE() << "the show command did not run";
        return pane;
    }
    return FindPane(session, window, 200, 400);
}

// A painting of 400 x 240 whose one layer is a sticker layer: a red sticker
// on the left, a green one on the right, each 80 wide, apart.
const std::vector<stickerpainting::SSticker> kStickers = {{0xFFE02020u, 110, 120, 0.25f},
                                                          {0xFF20C020u, 290, 120, 0.75f}};

void SaveStickerPainting(const std::filesystem::path& file)
{
    stickerpainting::Save(file, kStickers, 0x5B, stickerpainting::ELayerPlace::kInsteadOfFirst);
}

// The pixels of the canvas where the channel stands well above the other
// two: a colour, not a grey.
long ColourCount(const QImage& shot, int channel)
{
    long n = 0;
    const QRect canvas = stickerpainting::Canvas(shot);
    for (int y = canvas.top(); y <= canvas.bottom(); ++y)
        for (int x = canvas.left(); x <= canvas.right(); ++x)
            n += stickerpainting::Stands(shot.pixel(x, y), channel);
    return n;
}

// The rasterise question's id as the log writes it (0xB2D05FE6).
constexpr const char* kRasteriseQuestion = "-1294966810";
constexpr int kFirstButton = 124801;
} // namespace blurxvfb

using namespace blurxvfb;

// A layer of stickers is made a paint layer when the painter agrees; the
// blur then previews on the painting, and after OK the stickers' edges are
// soft and their colours kept: red stays red and green green.
TEST(Pigmora, ABlurOnAStickerLayerKeepsItsColours)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-blur-stickers-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path painting = folder / "stickers.ptg";
    SaveStickerPainting(painting);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    CPigmoraSession session;
    ASSERT_TRUE(session.Start({painting.string()})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("stickers");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.WaitForMenuBar(window));
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage before = session.Settled(window);
    const long red = ColourCount(before, 0), green = ColourCount(before, 1);
    ASSERT_GT(red, 4000) << "the red sticker shows";
    ASSERT_GT(green, 4000) << "the green sticker shows";

    // The question whether the layer may become a paint layer, answered yes.
    const size_t asked = LogSize(session);
    const long shown = ShowCommands(session);
    ASSERT_TRUE(session.ClickBarItem(window, "Layer"));
    ASSERT_TRUE(session.ClickMenuItem("Effects") && session.ClickMenuItem("Blur…"));
    std::map<int, QRect> buttons = QuestionButtons(session, kRasteriseQuestion, asked);
    ASSERT_TRUE(buttons.count(kFirstButton)) << "the sticker layer is offered for conversion";
    ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(buttons[kFirstButton].center().x()) + " " +
                            std::to_string(buttons[kFirstButton].center().y()) + " sleep 0.1 click 1"));
    ASSERT_TRUE(WaitUntil([&] { return ShowCommands(session) > shown + 1; })) << "the dialog is asked for again";
    const SPane pane = FindPane(session, window, 200, 400);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the blur dialog shows after the conversion";

    // The preview at the start radius.
    const QRect uncovered = UncoveredPart(session, window, pane, stickerpainting::Canvas(before));
    const QImage previewed =
        session.Settled(window, [&](const QImage& shot) { return Changed(before, shot, uncovered) > 200; });
    EXPECT_GT(Changed(before, previewed, uncovered), 200) << "the painting previews the blur";

    const QPoint ok = pane.place.topLeft() + kOK;
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(pane.window) + " mousemove " +
                            std::to_string(ok.x()) + " " + std::to_string(ok.y()) + " click 1"));
    ASSERT_TRUE(WaitUntil([&] { return TallestPaneWindow(session.Connection(), 200, 400, window) == XCB_WINDOW_NONE; }))
        << "OK closes the dialog";
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage blurred = session.Settled(window);
    const QRect canvas = stickerpainting::Canvas(before);
    EXPECT_GT(Changed(before, blurred, canvas), 500) << "the stickers' edges are blurred";
    // A blur of radius 4 takes a few pixels off each edge of an 80-pixel
    // square's colour; a grey smear takes all of it.
    EXPECT_GT(ColourCount(blurred, 0), red * 3 / 4) << "red stays red";
    EXPECT_GT(ColourCount(blurred, 1), green * 3 / 4) << "green stays green";
    for (int k = 0; k < 2; ++k)
    {
        const QRgb middle =
            blurred.pixel(canvas.left() + int(kStickers[k].x), canvas.top() + int(kStickers[k].y));
        const QRgb was =
            before.pixel(canvas.left() + int(kStickers[k].x), canvas.top() + int(kStickers[k].y));
        EXPECT_LE(picturechecks::Difference(middle, was), 12) << "the middle of sticker " << k << " keeps its colour";
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST(Pigmora, TheBlurDialogPreviewsOKKeepsItUndoRestoresAndEscapeChangesNothing)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const std::string id = std::to_string(window);
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage blank = session.Settled(window);
    ASSERT_TRUE(PaintStroke(session, window));
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage sharp =
        session.Settled(window, [&](const QImage& shot) { return Changed(blank, shot, kStrokeArea) > 500; });
    ASSERT_GT(Changed(blank, sharp, kStrokeArea), 500) << "the stroke paints";

    // The painting as saved before the dialog opens; the same name in
    // another folder at the end, so that the two files may match whole.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pigmora-blur-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "before");
    std::filesystem::create_directories(folder / "after");
    ASSERT_TRUE(SaveAs(session, window, folder / "before" / "Stroke.ptg")) << "the painting saves";
    const std::vector<char> savedBefore = FileBytes(folder / "before" / "Stroke.ptg");
    ASSERT_FALSE(savedBefore.empty());
    ASSERT_TRUE(Rest(session, window, 600));

    // The dialog opens on the painting's layer and previews the start
    // radius; the slider dragged to a wider one, and after a pause the
    // painting shows the blurred edge.
    const SPane pane = OpenBlur(session, window);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the blur dialog shows in a window of its own";
    const QPoint grip = pane.place.topLeft() + kGrip;
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(pane.window) + " mousemove " +
                            std::to_string(grip.x()) + " " + std::to_string(grip.y()) + " mousedown 1"));
    for (int dx = 5; dx <= 30; dx += 5)
        ASSERT_TRUE(session.Run("xdotool mousemove " + std::to_string(grip.x() + dx) + " " +
                                std::to_string(grip.y()) + " sleep 0.02"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup 1"));
    // Only the part of the stroke the dialog leaves uncovered counts: the
    // capture shows nothing of the painting under another window.
    const QRect uncovered = UncoveredPart(session, window, pane, kStrokeArea);
    ASSERT_GT(uncovered.width(), 120) << "the dialog leaves the stroke's start in sight";
    const QImage previewed =
        session.Settled(window, [&](const QImage& shot) { return Changed(sharp, shot, uncovered) > 2000; });
    EXPECT_GT(Changed(sharp, previewed, uncovered), 2000) << "the painting previews the blur";

    // OK keeps the blur; Ctrl+Z brings the sharp stroke back exactly.
    const QPoint ok = pane.place.topLeft() + kOK;
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(pane.window) + " mousemove " +
                            std::to_string(ok.x()) + " " + std::to_string(ok.y()) + " click 1"));
    ASSERT_TRUE(Rest(session, window, 600));
    ASSERT_TRUE(WaitUntil([&] { return TallestPaneWindow(session.Connection(), 200, 400, window) == XCB_WINDOW_NONE; }))
        << "OK closes the dialog";
    const QImage kept = session.Settled(window);
    EXPECT_GT(Changed(sharp, kept, kStrokeArea), 2000) << "OK keeps the blur";
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    const QImage undone =
        session.Settled(window, [&](const QImage& shot) { return Changed(sharp, shot, kStrokeArea) == 0; });
    EXPECT_EQ(Changed(sharp, undone, kStrokeArea), 0) << "undo restores the sharp stroke";
    EXPECT_TRUE(Same(undone, sharp, kCanvasArea)) << "the painting is as it was before the blur";

    // Opened again, the dialog stands where it was left; Escape closes it
    // and leaves the painting as it was.
    const SPane again = OpenBlur(session, window);
    ASSERT_NE(again.window, XCB_WINDOW_NONE);
    EXPECT_EQ(again.place.topLeft(), pane.place.topLeft());
    (void)session.Settled(window, [&](const QImage& shot) { return Changed(sharp, shot, kStrokeArea) > 100; });
    ASSERT_TRUE(session.Run("xdotool windowraise " + std::to_string(again.window) + " windowfocus --sync " +
                            std::to_string(again.window) + " key Escape"));
    ASSERT_TRUE(WaitUntil([&] { return TallestPaneWindow(session.Connection(), 200, 400, window) == XCB_WINDOW_NONE; }))
        << "Escape closes the dialog";
    ASSERT_TRUE(Rest(session, window, 600));
    const QImage escaped =
        session.Settled(window, [&](const QImage& shot) { return Changed(sharp, shot, kStrokeArea) == 0; });
    EXPECT_EQ(Changed(sharp, escaped, kStrokeArea), 0) << "Escape leaves the painting as it was";
    EXPECT_TRUE(Same(escaped, sharp, kCanvasArea));

    // Neither the preview, nor the blur kept and undone, nor the preview
    // cancelled left a trace in the painting's data.
    ASSERT_TRUE(SaveAs(session, window, folder / "after" / "Stroke.ptg")) << "the painting saves again";
    EXPECT_TRUE(FileBytes(folder / "after" / "Stroke.ptg") == savedBefore)
        << "the painting saved now differs from the one saved before the blur";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

