// The real program's installed packages pane, opened from Help >
// Installed Packages… with two receipts in the private receipts folder: both
// packages are listed, the first one's name and author show at once, and a
// click on the second row shows that package's name and author instead.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <QColor>
#include <QImage>
#include <QRect>

#include "CQK3PackageFile.h"
#include "PickerSession.h"
#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "gCFRef.h"
#include "gCFile.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace installedpackagesxvfb
{
namespace fs = std::filesystem;
using pickersession::Rest;
using picturechecks::Changed;

// The layout we author, in the pane's window: the contents under the
// 24-pixel frame strip; the list at (10, 10), its rows 27 high with a pixel
// between; the information area at (190, 10), which starts with the title
// block when there is no preview: the name at (8, 8), the author at (8, 30).
const QPoint kContents(0, 24);
QPoint Row(int index)
{
    return kContents + QPoint(10 + 70, 10 + 28 * index + 13);
}
const QRect kName = QRect(190 + 8, 10 + 8, 240, 20).translated(kContents);
const QRect kAuthor = QRect(190 + 8, 10 + 30, 240, 16).translated(kContents);

// Pixels dark enough to be text on the white area.
int Inked(const QImage& shot, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += QColor(shot.pixel(x, y)).lightness() < 140;
    return n;
}

// Two receipts as an install leaves them: one from the package's own writer,
// one from the fixtures built byte by byte.
void PlaceReceipts(const fs::path& home)
{
    const fs::path folder = home / "Documents/Pigmora/Resources/Receipts";
    fs::create_directories(folder);
    fs::copy_file(fs::path(PIGMORA_TEST_DATA) / "presets/full.receipt", folder / "a-garden");
    CQK3PackageFile package;
    package.m_aID.fill(0x42);
    package.m_csName = gCString(u"Autumn Set");
    package.m_csAuthor = gCString(u"Bo Painter");
    ASSERT_EQ(package.m_aReceiptLines.Add(gCString(u">Swatches - Autumn")), 0);
    gCFRef ref(gCString((folder / "b-autumn").c_str()));
    gCFile out;
    ASSERT_EQ(out.Open(&ref, 3), 0);
    ASSERT_EQ(package.WriteReceiptFile(&out), 0);
    ASSERT_EQ(out.Close(), 0);
}

TEST(Pigmora, TheInstalledPackagesPaneListsReceiptsAndShowsTheChosenPackage)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({}, false, PlaceReceipts))
        << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(Rest(session, window, 300));

    ASSERT_TRUE(session.ClickBarItem(window, "Help"));
    ASSERT_TRUE(session.ClickMenuItem("Installed Packages…"));
    const SPane pane = FindPane(session, window, 250, 600);
    ASSERT_NE(pane.window, XCB_WINDOW_NONE) << "the pane shows in a window of its own";

    // Two rows, the first selected (tinted) and its package shown.
    const QImage first =
        PaneShot(session, pane, [&](const QImage& shot) { return Inked(shot, kAuthor) > 20; });
    ASSERT_GE(first.width(), 450);
    const QRect firstRow(kContents + QPoint(12, 12), QSize(140, 24));
    const QRect secondRow = firstRow.translated(0, 28);
    EXPECT_GT(Inked(first, firstRow), 20) << "the first package's name in its row";
    EXPECT_GT(Inked(first, secondRow), 20) << "the second package's name in its row";
    EXPECT_NE(first.pixel(firstRow.right() - 2, firstRow.top() + 2),
              first.pixel(secondRow.right() - 2, secondRow.top() + 2))
        << "the selected row is highlighted";
    EXPECT_GT(Inked(first, kName), 30) << "the name shows";
    EXPECT_GT(Inked(first, kAuthor), 20) << "the author shows";

    // A click on the second row shows its name and author instead.
    ASSERT_TRUE(ClickInPane(session, pane, Row(1)));
    const QImage second = PaneShot(
        session, pane, [&](const QImage& shot) { return Changed(first, shot, kAuthor) > 20; });
    EXPECT_GT(Changed(first, second, kName), 30) << "another name";
    EXPECT_GT(Changed(first, second, kAuthor), 20) << "another author";
    EXPECT_GT(Inked(second, kName), 30);
    EXPECT_GT(Inked(second, kAuthor), 20);

    // And back: the first package's lines again, pixel for pixel.
    ASSERT_TRUE(ClickInPane(session, pane, Row(0)));
    const QImage again = PaneShot(
        session, pane, [&](const QImage& shot) { return Changed(second, shot, kAuthor) > 20; });
    EXPECT_LE(Changed(first, again, kName), 4);
    EXPECT_LE(Changed(first, again, kAuthor), 4);
    EXPECT_EQ(session.Terminate(SIGTERM), 0);
}
} // namespace installedpackagesxvfb
