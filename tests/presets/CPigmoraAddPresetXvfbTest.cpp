// The real program's add preset dialog and icon creator, driven as a
// painter drives them with the oil brush in hand: "Create New Preset…" from
// the tool presets pane's menu opens the dialog; Escape makes nothing; a
// name typed and Return writes the preset into the category chosen and its
// tile shows in the pane; an icon captured from the painting through the
// frame is what the opening showed, shaped by the mask.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <QImage>
#include <QRect>

#include "CLayer.h"
#include "CMemBlock.h"
#include "CPaintCellNav.h"
#include "CQK3ToolPreset.h"
#include "PickerSession.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "SavedPainting.h"
#include "gCFRef.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace addpresetxvfb
{
namespace fs = std::filesystem;
using pickersession::Rest;
using picturechecks::Changed;

// The presets pane's contents lie under its frame strip; its menu button
// and its first tile as we lay them out.
const QPoint kPaneContents(0, 24);
const QPoint kPaneMenuButton(194 + 18, 10 + 12);
const QRect kFirstTile(10, 44, 196, 44);
// The dialog's contents (360 x 180) and, in them, the category popup and
// the icon button.
const QSize kDialogContents(360, 180);
const int kDialogTitle = 25;
const QPoint kDialogPopup(10 + 105, 10 + 12);
const QPoint kDialogNameField(200, 46 + 12);
const QPoint kDialogIconButton(268 + 42, 6 + 45);
// The icon creator's frame and its opening.
const QSize kFrame(134, 124);
const QRect kOpening(14, 44, 64, 64);

fs::path OwnCategory(const fs::path& home)
{
    return home / "Documents/Pigmora/Resources/Tool Presets/Oil Brush/Mine";
}

// An empty category of the painter's own.
void PrepareCategory(const fs::path& home)
{
    fs::create_directories(OwnCategory(home));
}

// A painting of white paper with a red square in its middle.
void SaveRedSquarePainting(const fs::path& file)
{
    constexpr int32_t kWidth = 480, kHeight = 360;
    SaveOneLayerPainting(file, u"red", kWidth, kHeight,
                         [&](CLayer& layer)
                         {
                             CPaintCell paint;
                             paint.m_pxColour = CPixel(0xFFFFFFFFu);
                             const gCRect all(0, 0, kWidth, kHeight);
                             CPaintCellNav(&layer.PaintCellMap(), &all).Fill(paint);
                             paint.m_pxColour = CPixel(0xFFDC1414u);
                             const gCRect square(216, 156, 264, 204);
                             CPaintCellNav(&layer.PaintCellMap(), &square).Fill(paint);
                         });
}

std::set<std::string> OwnFiles(const fs::path& home)
{
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(OwnCategory(home)))
        files.insert(entry.path().filename().string());
    return files;
}

class CAddPresetSession
{
public:
    bool Start()
    {
        if (!m_Session.Start({}, false, PrepareCategory))
            return false;
        return Continue("Untitled");
    }
    bool StartOnRedSquare()
    {
        m_Folder = fs::temp_directory_path() / ("pigmora-red-" + std::to_string(getpid()));
        fs::create_directories(m_Folder);
        const fs::path painting = m_Folder / "red.ptg";
        SaveRedSquarePainting(painting);
        if (::testing::Test::HasFatalFailure() ||
            !m_Session.Start({painting.string()}, false, PrepareCategory))
            return false;
        // A painting brings back the tool it was saved with.
        return Continue("red") && m_Session.ClickBarItem(m_Window, "Tools") &&
               m_Session.ClickMenuItem("Oil Brush");
    }
    ~CAddPresetSession()
    {
        std::error_code error;
        if (!m_Folder.empty())
            fs::remove_all(m_Folder, error);
    }
    bool Continue(const std::string& title)
    {
        m_Window = m_Session.FindWindow(title);
        return m_Window != XCB_WINDOW_NONE && Rest(m_Session, m_Window, 300);
    }
    bool OpenPane()
    {
        if (!m_Session.ClickBarItem(m_Window, "Window") || !m_Session.ClickMenuItem("Tool Presets"))
            return false;
        m_Pane = FindPane(m_Session, m_Window, 300, 400);
        return m_Pane.window != XCB_WINDOW_NONE;
    }
    // "Create New Preset…" from the pane's menu: the dialog's window, or
    // none when none shows.
    xcb_window_t OpenDialog()
    {
        const std::set<xcb_window_t> before = ShownWindows(m_Session.Connection());
        if (!ClickInPane(m_Session, m_Pane, kPaneContents + kPaneMenuButton) ||
            !m_Session.ClickMenuItem("Create New Preset…"))
            return XCB_WINDOW_NONE;
        const xcb_window_t dialog = NewWindow(m_Session.Connection(), before, kDialogContents);
        if (dialog != XCB_WINDOW_NONE)
            (void)Focus(dialog);
        return dialog;
    }
    // The point of the dialog's contents in the screen's pixels: the
    // contents lie centred across the window under its title strip.
    QPoint InDialog(xcb_window_t dialog, QPoint point) const
    {
        const QRect place = Geometry(m_Session.Connection(), dialog);
        return place.topLeft() +
               QPoint((place.width() - kDialogContents.width()) / 2, kDialogTitle) + point;
    }
    bool Click(QPoint at) const
    {
        return m_Session.Run("xdotool mousemove " + std::to_string(at.x()) + " " +
                             std::to_string(at.y()) + " click 1");
    }
    bool Focus(xcb_window_t window) const
    {
        const std::string id = std::to_string(window);
        return m_Session.Run("xdotool windowraise " + id + " windowfocus --sync " + id +
                             " sleep 0.3");
    }
    bool Key(const std::string& key) const { return m_Session.Run("xdotool key " + key); }
    // The category popup set to the painter's own category.
    bool ChooseOwnCategory(xcb_window_t dialog) const
    {
        return Click(InDialog(dialog, kDialogPopup)) && m_Session.ClickMenuItem("Mine");
    }
    // A click into the name field, its text replaced by the name.
    bool TypeName(xcb_window_t dialog, const std::string& name) const
    {
        return Click(InDialog(dialog, kDialogNameField)) && m_Session.Run("xdotool key ctrl+a") &&
               m_Session.Run("xdotool type --delay 40 '" + name + "'");
    }
    bool Gone(xcb_window_t window) const
    {
        return WaitUntil([&] { return !Shown(m_Session.Connection(), window); });
    }

    CPigmoraSession m_Session;
    xcb_window_t m_Window = XCB_WINDOW_NONE;
    SPane m_Pane;
    fs::path m_Folder;
};

TEST(Pigmora, CreateNewPresetWritesTheNamedPresetAndEscapeWritesNothing)
{
    CAddPresetSession s;
    ASSERT_TRUE(s.Start()) << "Xvfb and xdotool are part of the machine's packages";
    ASSERT_TRUE(s.OpenPane()) << "the presets pane shows in a window of its own";
    const fs::path own = OwnCategory(s.m_Session.m_Home);

    // Escape: the dialog goes and nothing is written.
    xcb_window_t dialog = s.OpenDialog();
    ASSERT_NE(dialog, XCB_WINDOW_NONE) << "the oil brush's \"Create New Preset\" opens the dialog";
    ASSERT_TRUE(s.ChooseOwnCategory(dialog));
    ASSERT_TRUE(s.Focus(dialog));
    ASSERT_TRUE(s.TypeName(dialog, "Never"));
    ASSERT_TRUE(s.Key("Escape"));
    ASSERT_TRUE(s.Gone(dialog)) << "Escape closes the dialog";
    EXPECT_TRUE(OwnFiles(s.m_Session.m_Home).empty()) << "Escape creates nothing";

    // A name and Return: the preset in the category chosen, its tile in the
    // pane, which turns to the category.
    const QImage before = PaneShot(s.m_Session, s.m_Pane);
    dialog = s.OpenDialog();
    ASSERT_NE(dialog, XCB_WINDOW_NONE);
    ASSERT_TRUE(s.ChooseOwnCategory(dialog));
    ASSERT_TRUE(s.Focus(dialog));
    ASSERT_TRUE(s.TypeName(dialog, "Quick Dab"));
    ASSERT_TRUE(s.Key("Return"));
    ASSERT_TRUE(
        WaitUntil([&] { return fs::exists(own / "Quick Dab.toolpreset"); }, kXvfbPatienceMs, 100))
        << "the preset is written into the category chosen";
    EXPECT_TRUE(s.Gone(dialog));
    EXPECT_EQ(OwnFiles(s.m_Session.m_Home), std::set<std::string>{"Quick Dab.toolpreset"});
    const QRect tile = kFirstTile.translated(kPaneContents);
    const QImage after =
        PaneShot(s.m_Session, s.m_Pane,
                 [&](const QImage& shot) { return Changed(before, shot, tile) > 50; });
    EXPECT_GT(Changed(before, after, tile), 50) << "the pane shows the new preset's tile";
    EXPECT_EQ(s.m_Session.Terminate(SIGTERM), 0);
}

// The icon the preset file holds, decoded; null without one.
QImage PresetIcon(const fs::path& file)
{
    gCFRef ref(gCString(file.c_str()));
    CMemBlock block;
    if (CQK3ToolPreset::GetPresetIconDataBlock(&block, &ref) || block.m_nCount == 0 ||
        !block.m_pData)
        return {};
    QImage icon;
    (void)icon.loadFromData(block.m_pData, int(block.m_nCount), "PNG");
    return icon.convertToFormat(QImage::Format_ARGB32);
}

TEST(Pigmora, ACapturedPresetIconIsWhatTheFramesOpeningShowedMasked)
{
    CAddPresetSession s;
    ASSERT_TRUE(s.StartOnRedSquare()) << "Xvfb and xdotool are part of the machine's packages";
    // The painting as it shows before any pane covers it.
    const QImage painting = s.m_Session.Settled(s.m_Window);
    ASSERT_FALSE(painting.isNull());
    ASSERT_TRUE(s.OpenPane());
    xcb_window_t dialog = s.OpenDialog();
    ASSERT_NE(dialog, XCB_WINDOW_NONE);
    ASSERT_TRUE(s.ChooseOwnCategory(dialog));

    // The icon's menu: capture from the painting. The frame shows alone
    // over the painting, in its window, its opening over the red square.
    ASSERT_TRUE(s.Click(s.InDialog(dialog, kDialogIconButton)));
    ASSERT_TRUE(s.m_Session.ClickMenuItem("Capture Icon From Painting…"));
    const QImage framed =
        s.m_Session.Settled(s.m_Window, [&](const QImage& shot)
                            { return Changed(painting, shot, shot.rect()) > 2000; });
    ASSERT_FALSE(Shown(s.m_Session.Connection(), dialog))
        << "the dialog hides while the frame shows";
    // Solo mode hides the panes about the window: the frame is what
    // changed over the painting's middle.
    const QRect middle(framed.width() / 2 - 200, framed.height() / 2 - 150, 400, 300);
    QRect frame;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            if (picturechecks::Difference(painting.pixel(x, y), framed.pixel(x, y)) > 40)
                frame |= QRect(x, y, 1, 1);
    ASSERT_EQ(frame.size(), kFrame) << "the frame shows whole";
    const QRect opening = kOpening.translated(frame.topLeft());
    EXPECT_EQ(framed.copy(opening), painting.copy(opening)) << "the opening shows the painting";
    ASSERT_TRUE(s.Focus(s.m_Window));
    ASSERT_TRUE(s.Key("Return"));

    // Back in the dialog: name it and write it.
    ASSERT_TRUE(WaitUntil([&] { return Shown(s.m_Session.Connection(), dialog); }))
        << "the dialog shows again";
    ASSERT_TRUE(s.Focus(dialog));
    ASSERT_TRUE(s.TypeName(dialog, "Red"));
    ASSERT_TRUE(s.Key("Return"));
    const fs::path file = OwnCategory(s.m_Session.m_Home) / "Red.toolpreset";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(file); }, kXvfbPatienceMs, 100));
    EXPECT_EQ(s.m_Session.Terminate(SIGTERM), 0);

    const QImage icon = PresetIcon(file);
    ASSERT_EQ(icon.size(), opening.size()) << "the icon is the opening's size";
    const QImage mask(QString::fromStdString(
        (fs::path(__FILE__).parent_path() / "../../resources/images/preset-icon-mask.png")
            .string()));
    ASSERT_EQ(mask.size(), icon.size());
    const QImage seen = painting.copy(opening);
    int red = 0, differing = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
        {
            const QRgb i = icon.pixel(x, y), v = seen.pixel(x, y);
            EXPECT_EQ(qAlpha(i), qAlpha(mask.pixel(x, y))) << x << "," << y;
            if (qAlpha(i) < 255)
                continue;
            if (std::abs(qRed(i) - qRed(v)) > 2 || std::abs(qGreen(i) - qGreen(v)) > 2 ||
                std::abs(qBlue(i) - qBlue(v)) > 2)
                ++differing;
            if (qRed(i) > 180 && qGreen(i) < 80)
                ++red;
        }
    EXPECT_EQ(differing, 0) << "the icon's opaque pixels are the opening's";
    EXPECT_GT(red, 200) << "the red square lies in the opening";
}
} // namespace addpresetxvfb
