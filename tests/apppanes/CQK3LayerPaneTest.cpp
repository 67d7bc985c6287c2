/*
 * Runs the layer pane against a real layer stack and checks the rows it lays out. Most tests go
 * the same way: Build sets up a painting and its layers, any Name or Close comes next, and Open
 * gives the pane, which is then asked for rows by stack index or sent messages through
 * ProcessData. Stack indices count from the bottom while rows run from the top, so the highest
 * index has the smallest Top. A test that needs a second painting calls Reset first and fetches
 * its pointers anew. The last test needs no stack: it makes the panel from the registered maker.
 */
#include <gtest/gtest.h>

#include "AppPanesLibrary.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLayer.h"
#include "LayerPaneTestSupport.h"

// The layer pane's list: rows built from a real layer stack, their sizes
// from the painting's size, their places, closed groups, messages for
// layers without a row, and panning.
namespace
{
using namespace layerpanetest;

class LayerPaneTest : public CLayerPaneFixture
{
};

// With no rows the content keeps a height of 1, the same single pixel that lies above the first
// row of a filled list.
TEST_F(LayerPaneTest, AnEmptyStackLeavesAContentOfOnePixel)
{
    Build(800, 600, {});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->m_pContent, nullptr);
    EXPECT_EQ(pane->m_pContent->ChildCount(), 0);
    EXPECT_EQ(pane->m_pContent->Height(), 1);
}

TEST_F(LayerPaneTest, ThePaintingsShapeSizesTheThumbnailsAndRows)
{
    // One painting size and the results expected for it. The fit keeps the shape: 4000 x 100 at 95
    // wide gives 95 * 100 / 4000 = 2.375, so 2 high. A named row is 14 higher than a plain one in
    // both cases.
    struct SCase
    {
        long m_nWidth, m_nHeight;
        long m_nThumbWidth, m_nThumbHeight;
        long m_nRow, m_nNamedRow;
    };
    const SCase cases[] = {
        {800, 600, 80, 60, 80, 94},
        // A thumbnail only 2 high still gets a row tall enough for the
        // controls.
        {4000, 100, 95, 2, 66, 80},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_nWidth << " x " << c.m_nHeight);
        Reset();
        Build(c.m_nWidth, c.m_nHeight, {P, P});
        // Only the upper layer is named, so each painting checks both row heights at once.
        Name(1, u"Sky");
        CQK3LayerPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->m_nThumbWidth, c.m_nThumbWidth);
        EXPECT_EQ(pane->m_nThumbHeight, c.m_nThumbHeight);
        // The stack was told the size, for every layer.
        EXPECT_EQ(CLayerBase::m_szDefaultThumbnailSize, gCPoint(int32_t(c.m_nThumbWidth), int32_t(c.m_nThumbHeight)));
        CWidget* named = pane->GetBaseWidgetForLayerIndex(1);
        CWidget* plain = pane->GetBaseWidgetForLayerIndex(0);
        ASSERT_NE(named, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(Height(named), c.m_nNamedRow);
        EXPECT_EQ(Height(plain), c.m_nRow);
        // The top layer first, one pixel below the top and one apart.
        EXPECT_EQ(Top(named), 1);
        // For 800 x 600 the plain row starts at 1 + 94 + 1 = 96 and the content ends with it at 96
        // + 80 = 176, with no pixel added after the last row.
        EXPECT_EQ(Top(plain), 1 + c.m_nNamedRow + 1);
        EXPECT_EQ(long(pane->m_pContent->Height()), 1 + c.m_nNamedRow + 1 + c.m_nRow);
        // The thumbnail is the fitted size, centred in its row.
        CWidget* thumb = plain->FindByID(CQK3LayerPane::kThumbnailID);
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->Width(), c.m_nThumbWidth);
        EXPECT_EQ(thumb->Height(), c.m_nThumbHeight);
        // Both halves are whole-number divisions: 40 - 30 = 10 for the first painting, 33 - 1 = 32
        // for the second.
        EXPECT_EQ(Top(thumb), c.m_nRow / 2 - c.m_nThumbHeight / 2);
    }
}

TEST_F(LayerPaneTest, NamingARowMakesItTallerAndMovesTheRowsBelow)
{
    Build(800, 600, {P, P, P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* middle = pane->GetBaseWidgetForLayerIndex(1);
    CWidget* bottom = pane->GetBaseWidgetForLayerIndex(0);
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(bottom, nullptr);
    // Three plain rows put the bottom one at 1 + 80 + 1 + 80 + 1 = 163; naming the middle row
    // should move it to 177.
    const long before = Top(bottom);

    gCString name(u"Shadows");
    SLayerProp record;
    record.m_nLayer = 1;
    // The record holds the string's address, so the string has to live until ProcessData has
    // returned.
    record.SetPointerValue(&name);
    EXPECT_EQ(pane->ProcessData(msgLayerName, nullptr, At(&record), 1), 0);
    EXPECT_EQ(Height(middle), 94);
    EXPECT_EQ(Top(bottom), before + 14);

    // An empty name counts as no name: the row drops back to its plain height and the rows below
    // move up again.
    gCString none;
    record.SetPointerValue(&none);
    EXPECT_EQ(pane->ProcessData(msgLayerName, nullptr, At(&record), 1), 0);
    EXPECT_EQ(Height(middle), 80);
    EXPECT_EQ(Top(bottom), before);
}

TEST_F(LayerPaneTest, AClosedGroupsLayersTakeNoSpaceUntilItOpens)
{
    // Bottom first: the group's end, two layers in it, its header, and a
    // layer above the group.
    Build(800, 600, {M, P, P, H, P});
    // The group is closed before the pane opens, so this covers rows that start out hidden, not
    // rows hidden by a message.
    Close(3);
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* top = pane->GetBaseWidgetForLayerIndex(4);
    CWidget* header = pane->GetBaseWidgetForLayerIndex(3);
    CWidget* upper = pane->GetBaseWidgetForLayerIndex(2);
    CWidget* lower = pane->GetBaseWidgetForLayerIndex(1);
    CWidget* end = pane->GetBaseWidgetForLayerIndex(0);
    ASSERT_TRUE(top && header && upper && lower && end);
    EXPECT_EQ(header->GetResourceID(), uint32_t(CQK3LayerPane::kGroupRowID));
    EXPECT_EQ(end->GetResourceID(), uint32_t(CQK3LayerPane::kGroupEndRowID));
    // The stack counts the end marker as inside its group.
    EXPECT_FALSE(upper->Visible());
    EXPECT_FALSE(lower->Visible());
    EXPECT_FALSE(end->Visible());
    EXPECT_EQ(Top(header), Top(top) + Height(top) + 1);
    const long closedHeight = pane->m_pContent->Height();
    // The closed list ends one pixel below the header, whereas the open list further down ends
    // exactly with its last row. The three hidden rows add nothing of their own.
    EXPECT_EQ(closedHeight, Top(header) + Height(header) + 1);

    // The stack opens the group; its echo re-places the rows below it.
    SLayerProp open;
    open.m_nLayer = 3;
    open.m_nValue = 1;
    // The same record goes to the stack first and to the pane second, so the group is already open
    // in the stack when the pane hears of it.
    ASSERT_EQ(m_pLayers->ProcessData(msgLayerGroupOpen, nullptr, At(&open), 1), 0);
    EXPECT_EQ(pane->ProcessData(msgLayerGroupOpen, nullptr, At(&open), 1), 0);
    EXPECT_TRUE(upper->Visible());
    EXPECT_TRUE(lower->Visible());
    EXPECT_TRUE(end->Visible());
    EXPECT_EQ(Top(upper), Top(header) + Height(header) + 1);
    EXPECT_EQ(Top(lower), Top(upper) + Height(upper) + 1);
    EXPECT_EQ(Top(end), Top(lower) + Height(lower) + 1);
    EXPECT_EQ(long(pane->m_pContent->Height()), Top(end) + Height(end));
}

TEST_F(LayerPaneTest, MessagesForAnIndexWithoutARowChangeNothing)
{
    Build(800, 600, {M, P, H});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    const long height = pane->m_pContent->Height();
    const long rows = pane->m_pContent->ChildCount();
    gCString name(u"Far away");
    // 7 lies beyond the stack; 2 is a group header, which has no
    // indicators.
    for (int32_t index : {7, 2})
    {
        SCOPED_TRACE(index);
        SLayerProp record;
        record.m_nLayer = index;
        // Half opacity differs from the 100% that the layer row shows, so a value landing on the
        // wrong row would be seen in the tip check at the end.
        record.SetRealValue(0.5f);
        EXPECT_EQ(pane->ProcessData(msgLayerOpacity, nullptr, At(&record), 1), 0);
        EXPECT_EQ(pane->ProcessData(msgLayerVisibility, nullptr, At(&record), 1), 0);
        EXPECT_EQ(pane->ProcessData(msgLayerLockAll, nullptr, At(&record), 1), 0);
        EXPECT_EQ(pane->ProcessData(msgLayerBlendMode, nullptr, At(&record), 1), 0);
        // These two messages carry the index itself as their value, not the address of a record.
        EXPECT_EQ(pane->ProcessData(msgLayerContentsChanged, nullptr, index, 1), 0);
        EXPECT_EQ(pane->ProcessData(msgRedrawLayerThumb, nullptr, index, 1), 0);
        EXPECT_EQ(pane->GetControlForLayer(CQK3LayerPane::kOpacityHolderID, index), nullptr);
    }
    SLayerProp named;
    named.m_nLayer = 7;
    named.SetPointerValue(&name);
    EXPECT_EQ(pane->ProcessData(msgLayerName, nullptr, At(&named), 1), 0);
    EXPECT_EQ(long(pane->m_pContent->Height()), height);
    EXPECT_EQ(pane->m_pContent->ChildCount(), rows);
    // The layer row's own opacity indicator was left alone.
    CQK2Button* opacity = pane->GetControlForLayer(CQK3LayerPane::kOpacityHolderID, 1);
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->m_csTip.Find(gCString(u"100%")) >= 0, true);
}

TEST_F(LayerPaneTest, TheRightButtonPansOnlyAListTallerThanItsViewport)
{
    Build(800, 600, {P, P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CWidget* content = pane->m_pContent;
    // Two plain rows come to 162 pixels. The case only means something while that is less than the
    // viewport's height.
    ASSERT_LT(long(content->Height()), long(pane->m_pViewport->Height()));
    CWidget* handled = nullptr;
    gCPoint at(50, 50);
    app.m_ptCursor = gCPoint(50, 300);
    app.m_fRButtonDown = 1;
    app.m_aScript = {gCPoint(50, 280), gCPoint(50, 250)};
    EXPECT_EQ(CQK3LayerPane::ScrollPaneRClick(pane, content, handled, at), 0);
    EXPECT_EQ(Top(content), 0);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);

    // Eight rows do not fit: the list follows the pointer, up to its end.
    Reset();
    Build(800, 600, {P, P, P, P, P, P, P, P});
    pane = Open();
    ASSERT_NE(pane, nullptr);
    content = pane->m_pContent;
    // The furthest the list may move up, negative here: at this Top the content's lower edge meets
    // the viewport's.
    const long lowest = long(pane->m_pViewport->Height()) - long(content->Height());
    // Leaves room for the 50 pixel drag below, so that its result is not cut short by the end of
    // the list.
    ASSERT_LT(lowest, -60);
    app.m_ptCursor = gCPoint(50, 300);
    app.m_fRButtonDown = 1;
    app.m_aScript = {gCPoint(50, 280), gCPoint(50, 250)};
    EXPECT_EQ(CQK3LayerPane::ScrollPaneRClick(pane, content, handled, at), 0);
    // The pointer went from 300 to 250, so the list moved by the whole distance from the press,
    // not just by the last step.
    EXPECT_EQ(Top(content), -50);
    // Past the end the list stops there, and comes back at once.
    app.m_ptCursor = gCPoint(50, 300);
    app.m_fRButtonDown = 1;
    app.m_aScript = {gCPoint(50, -2000)};
    EXPECT_EQ(CQK3LayerPane::ScrollPaneRClick(pane, content, handled, at), 0);
    EXPECT_EQ(Top(content), lowest);
    app.m_ptCursor = gCPoint(50, 300);
    app.m_fRButtonDown = 1;
    app.m_aScript = {gCPoint(50, -2000), gCPoint(50, 320)};
    EXPECT_EQ(CQK3LayerPane::ScrollPaneRClick(pane, content, handled, at), 0);
    // The place is reckoned from where the drag began, not summed up step by step: 320 is 20 below
    // the press at 300, hence lowest + 20. Adding each move to the stopped position would have
    // carried the list far further down.
    EXPECT_EQ(Top(content), lowest + 20);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}
} // namespace

namespace
{
using namespace layerpanetest;

class LayerThumbnailTest : public CLayerPaneFixture
{
};

TEST_F(LayerThumbnailTest, StoredThumbnailsReachEveryLayerRowAboveTheGroups)
{
    // Bottom first: a group of one layer, then two layers above it: three
    // layer rows, the top two at stack indices 3 and 4.
    Build(800, 600, {M, P, H, P, P});
    CQK3LayerPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    const CPixel red(0xFFE01010u);
    // The stack indices of the three layer rows; 0 and 2 are the group's end and header. Counting
    // layer rows instead would give 0 to 2 and miss the two above the group.
    for (long index : {1L, 3L, 4L})
    {
        auto* layer = dynamic_cast<CLayer*>(m_pLayers->Layer(index));
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(layer->Thumbnail().HasPixels());
        // Paints the layer's stored thumbnail directly, so red in a row can only have come from
        // there.
        CImNav(&layer->Thumbnail()).Fill(red);
    }
    // An index of -1 stands for all layers, so one call must refresh all three rows.
    ASSERT_EQ(pane->RedrawLayerThumb(-1, 0), 0);
    for (long index : {1L, 3L, 4L})
    {
        SCOPED_TRACE(index);
        auto* thumb = dynamic_cast<CImWidget*>(pane->GetBaseWidgetForLayerIndex(index)->FindByID(
            CQK3LayerPane::kThumbnailID));
        ASSERT_TRUE(thumb && thumb->Image());
        CImNav nav(thumb->Image());
        EXPECT_EQ(nav.Row(thumb->Image()->GetHeight() / 2)[thumb->Image()->GetWidth() / 2].Value(), red.Value());
    }
}

TEST(AppPanesLibraryTest, TheLayerPanelIsMadeByItsID)
{
    RegisterAppPanesLibrary();
    CQK3UIManagerFace::PaneMaker maker = CQK3UIManagerFace::PanelMaker(CQK3LayerPane::kPanelID);
    ASSERT_NE(maker, nullptr);
    // The maker hands over a new pane that the caller owns.
    std::unique_ptr<CQK3PaneFace> pane(maker());
    auto* layers = dynamic_cast<CQK3LayerPane*>(pane.get());
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->m_nPersistencyID, int32_t(CQK3LayerPane::kPanelStateID));
    EXPECT_EQ(layers->m_fResizable, 1);
    EXPECT_EQ(layers->m_nMinContentsHeight, 200);
    // The makers are kept outside the pane, so they are cleared here to keep the registration from
    // reaching later tests.
    CQK3UIManagerFace::ForgetMakers();
}
} // namespace
