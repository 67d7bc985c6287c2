// The installed packages pane over the built resources and a private
// receipts folder: the list, the selected package's blocks and lines, the
// highlight's colour, and the uninstall button that changes nothing.
#include "CQK3InstalledPackages.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CQK2Button.h"
#include "CTxWidget.h"
#include "PackageTestSupport.h"
#include "gCFile.h"

namespace packagetest
{
using Pane = CQK3InstalledPackages;

// Each test puts its receipts into the folder first and then calls ShownPane, because the rows are
// expected to be there as soon as that call returns. Clicks go straight to the pane's handler, so
// no mouse events are involved.
class CQK3InstalledPackagesTest : public CPackageFixture
{
protected:
    void TearDown() override
    {
        // The panes were set up with the base fixture's target and parent, so they are destroyed
        // while those still exist.
        m_aPanes.clear();
        CPackageFixture::TearDown();
    }

    // The pane stays owned by m_aPanes and the returned pointer is good until TearDown. The checks
    // are EXPECT because a function that returns a value cannot use ASSERT; a failed setup is
    // recorded and the pane is returned all the same.
    Pane* ShownPane()
    {
        auto pane = std::make_unique<Pane>();
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        EXPECT_EQ(pane->PrepareForShow(0, 0, 0), 0);
        m_aPanes.push_back(std::move(pane));
        return m_aPanes.back().get();
    }

    // A receipt written by the package's own writer into the folder.
    void WriteReceipt(const std::string& file, const char* name, const char* comment,
                      long previewWidth, long previewHeight, std::vector<const char*> lines = {})
    {
        // The fatal checks end only this helper, not the test, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. A previewWidth of 0 writes a receipt without a preview.
        CQK3PackageFile package;
        package.m_csName = G(name);
        package.m_csAuthor = G("Ann Maker");
        package.m_csComment = G(comment);
        for (const char* line : lines)
            ASSERT_EQ(package.m_aReceiptLines.Add(G(line)), 0);
        if (previewWidth > 0)
        {
            // The pixels are left unset, since the tests that use this look at the preview's size
            // and visibility and not at its picture.
            CImage preview{int32_t(previewWidth), int32_t(previewHeight)};
            ASSERT_EQ(package.SetPreview(&preview), 0);
        }
        gCFRef ref = File(Receipts() + file);
        gCFile out;
        ASSERT_EQ(out.Open(&ref, 3), 0);
        ASSERT_EQ(package.WriteReceiptFile(&out), 0);
        // Closing is checked too, so a receipt that was not finished fails here and not later as a
        // puzzling row in the pane.
        ASSERT_EQ(out.Close(), 0);
    }

    static CWidget* Find(Pane* pane, int32_t id)
    {
        return pane->Contents()->FindByID(uint32_t(id));
    }
    static std::string TextOf(CWidget* holder, int32_t id)
    {
        // A null holder, an absent widget and a widget of another class all give "(none)", so a
        // comparison fails with readable text instead of a crash.
        auto* text = holder ? dynamic_cast<CTxWidget*>(holder->FindByID(uint32_t(id))) : nullptr;
        return text ? Utf8(text->String()) : "(none)";
    }
    static std::vector<std::string> RowNames(Pane* pane)
    {
        std::vector<std::string> names;
        for (long k = 0; k < pane->PackageList()->ChildCount(); ++k)
            names.push_back(TextOf(pane->PackageList()->Child(k), Pane::kPackageRowTextID));
        return names;
    }
    // A click on the row's button, as the row reports it.
    static long ClickRow(Pane* pane, long index)
    {
        // The row keeps its button as user object 0. If there is none, the cast gives null and the
        // answer is -1, which no caller expects, so the test fails.
        auto* button =
            dynamic_cast<CQK2Button*>(pane->PackageList()->Child(index)->GetUserObject(0));
        return button ? pane->HandleLocalButtonClick(button, 0) : -1;
    }
    static long Top(CWidget* widget) { return widget->Positioner()->m_rY; }

    std::vector<std::unique_ptr<Pane>> m_aPanes;
};

TEST_F(CQK3InstalledPackagesTest, AnEmptyFolderListsNothingAndHidesTheInformation)
{
    // With no row there is no selection to describe, which is why the active package is null and
    // the information area is hidden.
    Pane* pane = ShownPane();
    EXPECT_EQ(pane->PackageList()->ChildCount(), 0);
    EXPECT_EQ(pane->GetActivePackage(), nullptr);
    EXPECT_EQ(pane->InfoArea()->Visible(), 0);
    ASSERT_NE(pane->GetControl(Pane::kUninstallID), nullptr);
    EXPECT_EQ(pane->GetControl(Pane::kUninstallID)->Active(), 0);
    EXPECT_EQ(pane->m_pRoot->FindByID(uint32_t(Pane::kCancelID))->Visible(), 0);
}

// One row per receipt in the folder's order, named by the package or,
// without a name, by the file; receipts that cannot be read are left out.
TEST_F(CQK3InstalledPackagesTest, ReceiptsAreListedByPackageOrFileName)
{
    // The prefixes a to d fix the folder order. Of the two damaged files, c is left out of the
    // list, while d is listed as "Damaged": its bad preview does not matter until its row is
    // clicked.
    PlaceReceipt("full.receipt", "a-garden.receipt");
    PlaceReceipt("nameless.receipt", "b-nameless.receipt");
    PlaceReceipt("negative-top.pigpack", "c-damaged.receipt");
    PlaceReceipt("bad-preview.receipt", "d-damaged-preview.receipt");
    Pane* pane = ShownPane();
    EXPECT_EQ(RowNames(pane), (std::vector<std::string>{"Garden Things", "b-nameless", "Damaged"}));
    // The rows stack with a pixel between them, the first selected.
    CWidget* first = pane->PackageList()->Child(0);
    CWidget* second = pane->PackageList()->Child(1);
    EXPECT_EQ(Top(second), Top(first) + first->Height() + 1);
    EXPECT_EQ(pane->GetActivePackage(), first);
    EXPECT_EQ(pane->InfoArea()->Visible(), 1);
    EXPECT_EQ(pane->GetControl(Pane::kUninstallID)->Active(), 0)
        << "nothing is removed by this version";

    // Selecting the second row must also clear the first row's mark, which is kept as user data 0;
    // otherwise two rows would look selected.
    ASSERT_EQ(ClickRow(pane, 1), 0);
    EXPECT_EQ(pane->GetActivePackage(), second);
    EXPECT_EQ(first->GetUserData(0), 0u);
    // The row falls back to the file name "b-nameless", but the title block shows the no-name text
    // instead, so the two differ for the same receipt.
    EXPECT_EQ(TextOf(Find(pane, Pane::kTitleBlockID), Pane::kNameID), Text(Pane::kNoNameText));
    EXPECT_EQ(TextOf(Find(pane, Pane::kTitleBlockID), Pane::kAuthorID),
              Utf8(m_Strings.GetString(Pane::kAuthorText, 0)) +
                  Utf8(m_Strings.GetString(Pane::kAuthorText, 1)));
    // A receipt whose preview cannot be read keeps the area as it was.
    EXPECT_EQ(ClickRow(pane, 2), 24);
    // The refused click returned 24 before the selection moved, so the row clicked before it is
    // still the active one.
    EXPECT_EQ(pane->GetActivePackage(), second);
}

// The preview shows only at the widget's exact size; the blocks under it
// move up when it does not, and an empty comment gives its place away.
TEST_F(CQK3InstalledPackagesTest, ThePreviewAndCommentShowOnlyWhenTheyFit)
{
    // The sizes probe the exact fit: 128 x 96 is shown, 129 is one pixel too wide, 95 one pixel
    // too low, and 0 means no preview at all. Cases c and d also have an empty comment, so both
    // optional blocks are gone at once.
    const struct
    {
        const char* file;
        long width, height;
        const char* comment;
        bool preview;
    } cases[] = {
        {"a", 128, 96, "Leaves and stones", true},
        {"b", 129, 96, "Leaves and stones", false},
        {"c", 128, 95, "", false},
        {"d", 0, 0, "", false},
    };
    for (const auto& c : cases)
        ASSERT_NO_FATAL_FAILURE(
            WriteReceipt(c.file, c.file, c.comment, c.width, c.height, {">Sticker Sheets - A"}));
    Pane* pane = ShownPane();
    ASSERT_EQ(pane->PackageList()->ChildCount(), 4);
    for (long k = 0; k < 4; ++k)
    {
        // The files are named a to d and listed in that order, so row k belongs to case k; the
        // name check at the end of the loop confirms it.
        const auto& c = cases[k];
        ASSERT_EQ(ClickRow(pane, k), 0) << c.file;
        CWidget* preview = Find(pane, Pane::kPreviewID);
        CWidget* title = Find(pane, Pane::kTitleBlockID);
        CWidget* comment = Find(pane, Pane::kCommentBlockID);
        // The list is nested two levels inside the block that is moved, so the position has to be
        // read from that ancestor and not from the list itself.
        CWidget* holder = pane->InfoList()->Parent()->Parent();
        EXPECT_EQ(preview->Visible(), c.preview ? 1 : 0) << c.file;
        EXPECT_EQ(Top(title), c.preview ? Top(preview) + preview->Height() : 0) << c.file;
        EXPECT_EQ(comment->Visible(), *c.comment ? 1 : 0) << c.file;
        // From here the blocks stack by plain sums: title top plus title height is where the
        // comment starts, and the comment's height is added for the list only when the comment is
        // shown.
        const long underTitle = Top(title) + title->Height();
        if (*c.comment)
        {
            EXPECT_EQ(Top(comment), underTitle) << c.file;
            EXPECT_EQ(TextOf(comment, Pane::kCommentID), c.comment);
            EXPECT_EQ(Top(holder), underTitle + comment->Height()) << c.file;
        }
        else
            EXPECT_EQ(Top(holder), underTitle)
                << "the list starts right under the title: " << c.file;
        EXPECT_EQ(TextOf(title, Pane::kNameID), c.file);
    }
}

TEST_F(CQK3InstalledPackagesTest, HeadingsAndFileNamesAreListedFileNamesIndented)
{
    PlaceReceipt("full.receipt", "garden");
    Pane* pane = ShownPane();
    CWidget* list = pane->InfoList();
    // Headings and file names each get their own prefix from the string resources, so the expected
    // labels are built from the same strings and hold for whatever text those contain.
    const std::string heading = Utf8(m_Strings.GetString(Pane::kHeadingText, 0));
    const std::string file = Utf8(m_Strings.GetString(Pane::kFileText, 0));
    std::vector<std::string> labels;
    for (long k = 0; k < list->ChildCount(); ++k)
        labels.push_back(TextOf(list->Child(k), Pane::kInfoRowTextID));
    // The line without '|' names no installed file and is left out; paths
    // are never shown.
    EXPECT_EQ(labels,
              (std::vector<std::string>{heading + "Sticker Sheets - Garden", file + "Leaves.stk",
                                        file + "Stones 2.stk", heading + "Paper Grains - Rough"}));
    ASSERT_EQ(list->ChildCount(), 4);
    CWidget* headingText = list->Child(0)->FindByID(uint32_t(Pane::kInfoRowTextID));
    CWidget* fileText = list->Child(1)->FindByID(uint32_t(Pane::kInfoRowTextID));
    // The indent of 10 is taken off the width, so both texts end at the same right edge: (x + 10)
    // + (w - 10) = x + w.
    EXPECT_EQ(fileText->Positioner()->m_rX, headingText->Positioner()->m_rX + 10);
    EXPECT_EQ(fileText->Width(), headingText->Width() - 10);
    // The rows stack without gaps, and the content is as high as they are.
    long bottom = 0;
    // The running sum of heights is where the next row must start, and after the last row it is
    // the height the content must have.
    for (long k = 0; k < list->ChildCount(); ++k)
    {
        EXPECT_EQ(Top(list->Child(k)), bottom);
        bottom += list->Child(k)->Height();
    }
    EXPECT_EQ(list->Height(), bottom);
}

TEST_F(CQK3InstalledPackagesTest, TheHighlightTurnsGreyWhereThePanelColourWouldHideIt)
{
    // Grey replaces the panel colour for pale, nearly colourless and dark panels; vivid ones are
    // used unchanged. 0x8C8073 has channels 140, 128 and 115, only 25 apart. 0x202060 is clearly
    // blue, so it is darkness alone that turns it down.
    const struct
    {
        uint32_t panel, highlight;
    } cases[] = {
        {0xFFFFFFFF, 0xFFD0D0D0}, // white
        {0xFF8C8073, 0xFFD0D0D0}, // saturation 0.1
        {0xFF202060, 0xFFD0D0D0}, // dark
        {0xFFD3FF4C, 0xFFD3FF4C}, // the interface's own green
        {0xFF4C9BFF, 0xFF4C9BFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uint32_t(Pane::SelectionColour(CPixel(c.panel))), c.highlight)
            << std::hex << c.panel;

    // Two receipts are needed: the first row is selected when the pane is shown, and the second
    // shows that unselected rows stay white.
    PlaceReceipt("full.receipt", "a");
    PlaceReceipt("headings.receipt", "b");
    Pane* pane = ShownPane();
    for (const auto& c : cases)
    {
        // No row is clicked between the colours, so the change of style itself has to recolour the
        // row already selected.
        ASSERT_EQ(pane->UpdatePanelStyle(CPixel(c.panel), 0), 0);
        auto* selected = dynamic_cast<CCoWidget*>(pane->PackageList()->Child(0));
        auto* other = dynamic_cast<CCoWidget*>(pane->PackageList()->Child(1));
        ASSERT_TRUE(selected && other);
        EXPECT_EQ(uint32_t(selected->GetClientColour()), c.highlight) << std::hex << c.panel;
        EXPECT_EQ(uint32_t(other->GetClientColour()), 0xFFFFFFFFu);
    }
}

// Nothing is removed, whatever the button is told.
TEST_F(CQK3InstalledPackagesTest, TheUninstallButtonChangesNothing)
{
    // The path is kept so that the file itself can be checked after both routes, the button's
    // click handler and the direct call.
    const std::string receipt = PlaceReceipt("full.receipt", "garden");
    Pane* pane = ShownPane();
    CQK2Control* uninstall = pane->GetControl(Pane::kUninstallID);
    ASSERT_NE(uninstall, nullptr);
    EXPECT_FALSE(Text(Pane::kUninstallTipText).empty());
    EXPECT_EQ(pane->HandleLocalButtonClick(uninstall, 0), 0);
    EXPECT_EQ(pane->UninstallPackage(0), 0);
    EXPECT_TRUE(fs::exists(receipt));
    EXPECT_EQ(RowNames(pane), (std::vector<std::string>{"Garden Things"}));
    EXPECT_EQ(pane->GetActivePackage(), pane->PackageList()->Child(0));
}
} // namespace packagetest
