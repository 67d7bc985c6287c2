// The spray variation panel, built from the shipped resources over a real
// sticker spray that the backbone double makes the current tool: pip
// pictures, drags, bulk edits and their announcements, menus and the
// overlay's labels.
#include <gtest/gtest.h>

#include <memory>

#include "CFakeBackbone.h"
#include "CFakeMenuManager.h"
#include "CFakeUIManager.h"
#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CImNavBase.h"
#include "CImage.h"
#include "CImWidget.h"
#include "CImage8.h"
#include "CQK3SprayVariantPanel.h"
#include "CStickerGun.h"
#include "CWidgetEffectTexture.h"
#include "CWidgetConstructor.h"
#include "MessageIds.h"
#include "StickerTestSupport.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCResourceIndex.h"

using namespace stickertest;

// Named, so that its helpers never meet another test file's in a unity build.
namespace sprayvarianttest
{
using P = CQK3SprayVariantPanel;

int64_t SprayTestAddress(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// The backbone's side: the spray is the current tool; its grid messages
// go to it, and a set that it does not claim comes back to the panel as
// the real backbone passes it on to the interface.
class CSprayDesk : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        switch (id)
        {
        case msgCurrentToolType:
            *reinterpret_cast<int32_t*>(intptr_t(value)) = m_pTool ? int32_t(CToolBase::kStickerSpray) : 0;
            return 0;
        case msgCurrentTool:
            *reinterpret_cast<CToolBase**>(intptr_t(value)) = m_pTool;
            return 0;
        case msgToolSettingsChanged:
            ++m_nAnnounced;
            return 0;
        case P::msgVariantAmount:
        {
            if (!m_pTool)
                return 0;
            if (flag)
                m_aWrites.push_back(*reinterpret_cast<const P::SVariantAmount*>(intptr_t(value)));
            const long r = m_pTool->ProcessData(id, data, value, flag);
            if (flag && m_pPanel)
                (void)m_pPanel->ProcessData(id, data, value, flag);
            return r;
        }
        default:
            return 0;
        }
    }
    CStickerGun* m_pTool = nullptr;
    P* m_pPanel = nullptr;
    std::vector<P::SVariantAmount> m_aWrites;
    long m_nAnnounced = 0;
};

class SprayVariantPanelTest : public CStickerTestBase
{
protected:
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        gCFRef ref(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf"));
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        ASSERT_EQ(m_Index.SetupIndex(&m_File), 0);
        m_App.SetResources(&m_File, &m_Index);
        ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        m_Gun.ResetTool(2); // an empty grid
        m_Desk.m_pTool = &m_Gun;
        m_Backbone.m_pForward = &m_Desk;
        m_UI.m_pMenuManager = &m_Menus;
        m_App.m_pUIManager = &m_UI;
        (void)m_Parent.SetVisibility(1, 0);
        (void)m_Parent.SetSize(1000, 800, 0);
        m_pPanel = std::make_unique<P>();
        ASSERT_EQ(m_pPanel->SetupRoot(&m_UI, &m_Parent, 0), 0);
        m_Desk.m_pPanel = m_pPanel.get();
        ASSERT_EQ(m_pPanel->Rows(), 10);
        ASSERT_EQ(m_pPanel->Columns(), 16);
    }
    void TearDown() override
    {
        m_pPanel.reset();
        m_App.m_pUIManager = nullptr;
        m_App.SetResources(nullptr, nullptr);
        (void)m_File.Close();
        CStickerTestBase::TearDown();
    }
    static uint32_t PixelAt(CImage* image, int32_t x, int32_t y)
    {
        CImNavBase nav(image, nullptr);
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes)[x];
    }
    static uint8_t MaskAt(int32_t x, int32_t y)
    {
        CImNavBase nav(P::CPipControl::m_imPip, nullptr);
        return static_cast<uint8_t*>(nav.m_pPixels)[ptrdiff_t(y) * nav.m_nRowBytes + x];
    }
    // A colour as a pip shows it where the mask is v.
    static uint32_t Masked(uint32_t colour, uint32_t v)
    {
        return (v << 24) | ((((colour >> 16) & 0xFFu) * v / 256u) << 16) | ((((colour >> 8) & 0xFFu) * v / 256u) << 8) |
               ((colour & 0xFFu) * v / 256u);
    }
    CImage* PipPicture(long row, long column)
    {
        auto* widget = dynamic_cast<CImWidget*>(m_pPanel->Pip(row, column)->AmountWidget());
        return widget ? widget->Image() : nullptr;
    }
    // The label menu of a row, chosen from.
    void RowMenu(long row, uint32_t item)
    {
        CQK2Button* label = m_pPanel->RowLabelButton(row);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(m_pPanel->ProcessData(msgControlClicked, label, 0, 1), 2);
        ASSERT_FALSE(m_Menus.m_aPopups.empty());
        EXPECT_EQ(m_Menus.m_aPopups.back().m_Info.m_nMenuID, P::kLabelMenu);
        EXPECT_EQ(m_pPanel->HandlePopupSelection(P::kLabelMenu, long(item)), 2);
    }

    CHeadlessFontService m_Fonts;
    CScopedService<CFontService> m_InstallFonts{&m_Fonts};
    gCFile m_File;
    gCResourceIndex m_Index;
    CFakeMenuManager m_Menus;
    CFakeUIManager m_UI;
    CScopedUIModule m_InstallUI{&m_UI};
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    CSprayDesk m_Desk;
    CStickerGun m_Gun;
    CWidget m_Parent;
    std::unique_ptr<P> m_pPanel;
};
} // namespace sprayvarianttest
using namespace sprayvarianttest;

TEST_F(SprayVariantPanelTest, APipShowsItsAmountAsAClockwisePieThroughTheMask)
{
    ASSERT_NE(P::CPipControl::m_imPip, nullptr);
    CImage* picture = PipPicture(3, 4);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), P::CPipControl::m_imPip->GetWidth());
    const uint32_t green = 0xFFD3FF4Eu, dull = 0xFF7F992Fu, red = 0xFFFF8888u;
    // Points well inside each quarter of a 16 x 16 pip: top right, bottom
    // right, bottom left, top left.
    const struct
    {
        int32_t x, y;
    } quarter[] = {{11, 4}, {11, 11}, {4, 11}, {4, 4}};
    const struct
    {
        float amount;
        bool shown;
        uint32_t expected[4];
    } cases[] = {
        {0.004f, false, {}},
        {-0.0049f, false, {}},
        {0.25f, true, {green, dull, dull, dull}},
        {0.75f, true, {green, green, green, dull}},
        {1.0f, true, {green, green, green, green}},
        {-3.0f, true, {red, red, red, red}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.amount);
        m_Gun.SetVariantTestAmount(c.amount, 3, 4);
        ASSERT_EQ(m_pPanel->SetControls(&m_Gun, 0), 0);
        EXPECT_EQ(m_pPanel->Pip(3, 4)->AmountWidget()->Visible(), c.shown ? 1 : 0);
        if (!c.shown)
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const uint32_t v = MaskAt(quarter[k].x, quarter[k].y);
            ASSERT_EQ(v, 255u);
            EXPECT_EQ(PixelAt(picture, quarter[k].x, quarter[k].y), Masked(c.expected[k], v)) << k;
        }
    }
    // Outside the mask nothing shows, whatever the amount.
    EXPECT_EQ(MaskAt(0, 0), 0u);
    EXPECT_EQ(PixelAt(picture, 0, 0), 0u);
    // The quarter's edges: just clockwise of 12 o'clock is filled, just
    // anticlockwise is not; just above 3 o'clock is filled, just below not.
    m_Gun.SetVariantTestAmount(0.25f, 3, 4);
    ASSERT_EQ(m_pPanel->SetControls(&m_Gun, 0), 0);
    EXPECT_EQ(PixelAt(picture, 9, 2), Masked(green, MaskAt(9, 2)));
    EXPECT_EQ(PixelAt(picture, 6, 2), Masked(dull, MaskAt(6, 2)));
    EXPECT_EQ(PixelAt(picture, 13, 6), Masked(green, MaskAt(13, 6)));
    EXPECT_EQ(PixelAt(picture, 13, 9), Masked(dull, MaskAt(13, 9)));
}

TEST_F(SprayVariantPanelTest, ADragUpChangesTheAmountAHundredthAPixelUpToOne)
{
    m_Gun.SetVariantTestAmount(0.3f, 2, 7);
    P::CPipControl* pip = m_pPanel->Pip(2, 7);
    ASSERT_NE(pip, nullptr);
    // Pressed and moved 3 pixels at most, then let go: nothing changes.
    m_App.m_ptCursor = gCPoint(50, 100);
    m_App.m_fLButtonDown = 1;
    m_App.m_aPointerScript = {{{53, 97}, 1}, {{50, 103}, 1}, {{50, 103}, 0}};
    EXPECT_EQ(m_pPanel->ProcessData(msgControlPressed, pip, 0, 1), 0);
    EXPECT_TRUE(m_Desk.m_aWrites.empty());
    EXPECT_FLOAT_EQ(m_Gun.GetVariantTestAmount(2, 7), 0.3f);

    // 50 pixels up: past the threshold the whole way counts.
    m_App.m_ptCursor = gCPoint(50, 100);
    m_App.m_fLButtonDown = 1;
    m_App.m_aPointerScript = {{{50, 98}, 1}, {{50, 95}, 1}, {{51, 70}, 1}, {{51, 50}, 1}, {{51, 50}, 0}};
    EXPECT_EQ(pip->DragProc(gCPoint(50, 100)), 0);
    EXPECT_NEAR(m_Gun.GetVariantTestAmount(2, 7), 0.8f, 1e-5f);
    ASSERT_FALSE(m_Desk.m_aWrites.empty());
    EXPECT_EQ(m_Desk.m_aWrites.back().m_nRow, 2);
    EXPECT_EQ(m_Desk.m_aWrites.back().m_nColumn, 7);
    // The amounts came back to the pip: most of it is green now.
    CImage* picture = PipPicture(2, 7);
    EXPECT_EQ(PixelAt(picture, 4, 11), Masked(0xFFD3FF4Eu, 255));
    EXPECT_EQ(PixelAt(picture, 4, 4), Masked(0xFF7F992Fu, 255));

    // Further up stops at 1; then down below 0 turns it negative.
    m_App.m_ptCursor = gCPoint(50, 100);
    m_App.m_fLButtonDown = 1;
    m_App.m_aPointerScript = {{{50, 60}, 1}, {{50, 0}, 1}, {{50, 0}, 0}};
    EXPECT_EQ(pip->DragProc(gCPoint(50, 100)), 0);
    EXPECT_FLOAT_EQ(m_Gun.GetVariantTestAmount(2, 7), 1.0f);
    m_App.m_ptCursor = gCPoint(50, 100);
    m_App.m_fLButtonDown = 1;
    m_App.m_aPointerScript = {{{50, 250}, 1}, {{50, 250}, 0}};
    EXPECT_EQ(pip->DragProc(gCPoint(50, 100)), 0);
    EXPECT_NEAR(m_Gun.GetVariantTestAmount(2, 7), -0.5f, 1e-5f);
    EXPECT_EQ(PixelAt(picture, 11, 11), Masked(0xFFFF8888u, 255));
}

TEST_F(SprayVariantPanelTest, ABulkEditWritesOnlyChangedCellsAndAnnouncesOnceWhenAnyChanged)
{
    const long row = 4;
    const struct
    {
        const char* what;
        std::vector<std::pair<long, float>> cells; // column, amount
        uint32_t item;
        size_t writes;
        long announced;
    } cases[] = {
        // The row's last cell stays 0: the change is still announced once.
        {"clear, last unchanged", {{1, 0.5f}, {3, -0.2f}}, P::kItemClearAll, 2, 1},
        {"clear, last changed", {{0, 0.1f}, {15, 0.4f}}, P::kItemClearAll, 2, 1},
        {"clear, nothing to clear", {}, P::kItemClearAll, 0, 0},
        {"invert skips zeros", {{2, 0.5f}, {9, -1.0f}}, P::kItemInvertAll, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Gun.ResetTool(2);
        for (const auto& [column, amount] : c.cells)
            m_Gun.SetVariantTestAmount(amount, row, column);
        m_Gun.SetVariantTestAmount(0.7f, row + 1, 15); // another row, untouched
        m_Desk.m_aWrites.clear();
        m_Desk.m_nAnnounced = 0;
        RowMenu(row, c.item);
        EXPECT_EQ(m_Desk.m_aWrites.size(), c.writes);
        EXPECT_EQ(m_Desk.m_nAnnounced, c.announced);
        long notifying = 0;
        for (const auto& w : m_Desk.m_aWrites)
        {
            EXPECT_EQ(w.m_nRow, row);
            notifying += w.m_fNotify;
        }
        EXPECT_EQ(notifying, c.writes ? 1 : 0);
        for (const auto& [column, amount] : c.cells)
            EXPECT_FLOAT_EQ(m_Gun.GetVariantTestAmount(row, column), c.item == P::kItemClearAll ? 0.0f : -amount);
        EXPECT_FLOAT_EQ(m_Gun.GetVariantTestAmount(row + 1, 15), 0.7f);
    }

    // A column's menu carries the column's id and no row.
    CQK2Button* column = m_pPanel->ColumnLabelButton(5);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(m_pPanel->ProcessData(msgControlClicked, column, 0, 1), 2);
    ASSERT_NE(m_Menus.GetCustomData(P::kColumnKey), nullptr);
    EXPECT_EQ(m_Menus.GetCustomData(P::kColumnKey)->m_nValue, 6);
    EXPECT_EQ(m_Menus.GetCustomData(P::kRowKey)->m_nValue, -1);
    EXPECT_EQ(m_pPanel->GetListIndexForID(P::kInputList, 6), 5);
    EXPECT_EQ(m_pPanel->GetListIndexForID(P::kParameterList, 17), -1);
    EXPECT_EQ(m_pPanel->GetListIndexForID(P::kOptionsMenu, 1), -1);
}

TEST_F(SprayVariantPanelTest, InvertAndClearAreDisabledOnAnEmptyPipAndInvertAllSkipsZeros)
{
    m_Gun.SetVariantTestAmount(0.6f, 1, 1);
    m_Gun.SetVariantTestAmount(-0.25f, 9, 15);
    for (const auto& [row, column, disabled] :
         {std::tuple{0L, 0L, true}, std::tuple{1L, 1L, false}, std::tuple{9L, 15L, false}})
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(m_pPanel->ProcessData(msgControlRightClicked, m_pPanel->Pip(row, column), 0, 1), 2);
        ASSERT_FALSE(m_Menus.m_aPopups.empty());
        const CQK3MenuInfo& info = m_Menus.m_aPopups.back().m_Info;
        EXPECT_EQ(info.m_nMenuID, P::kPipMenu);
        EXPECT_EQ(info.m_aDisabled.size(), disabled ? 2u : 0u);
        EXPECT_EQ(m_Menus.GetCustomData(P::kRowKey)->m_nValue, row + 1);
        EXPECT_EQ(m_Menus.GetCustomData(P::kColumnKey)->m_nValue, column + 1);
    }
    // The last pip's menu: invert that cell alone.
    m_Desk.m_aWrites.clear();
    EXPECT_EQ(m_pPanel->HandlePopupSelection(P::kPipMenu, long(P::kItemInvertCell)), 2);
    ASSERT_EQ(m_Desk.m_aWrites.size(), 1u);
    EXPECT_FLOAT_EQ(m_Gun.GetVariantTestAmount(9, 15), 0.25f);

    // Invert all: only the two cells that hold an amount are written.
    m_Desk.m_aWrites.clear();
    EXPECT_EQ(m_pPanel->HandlePopupSelection(P::kOptionsMenu, long(P::kItemInvertAll)), 2);
    EXPECT_EQ(m_Desk.m_aWrites.size(), 2u);
    EXPECT_FLOAT_EQ(m_Gun.GetVariantTestAmount(1, 1), -0.6f);
    EXPECT_FLOAT_EQ(m_Gun.GetVariantTestAmount(9, 15), -0.25f);
    EXPECT_FLOAT_EQ(m_Gun.GetVariantTestAmount(0, 0), 0.0f);

    // The prompt for one cell starts at its amount in percent; the answer
    // goes to that cell.
    EXPECT_EQ(m_pPanel->ProcessData(msgControlRightClicked, m_pPanel->Pip(1, 1), 0, 1), 2);
    EXPECT_EQ(m_pPanel->HandlePopupSelection(P::kPipMenu, long(P::kItemPromptCell)), 2);
    EXPECT_EQ(m_pPanel->PromptRowID(), 2);
    EXPECT_EQ(m_pPanel->PromptColumnID(), 2);
    ASSERT_FALSE(m_UI.m_aCommands.empty());
    EXPECT_EQ(m_UI.m_aCommands.back().m_nId, P::kCmdShowStringPrompt);
    gCString answer(u"45");
    EXPECT_EQ(m_pPanel->ProcessData(msgPromptAccepted, nullptr, SprayTestAddress(&answer), 1), 2);
    EXPECT_FLOAT_EQ(m_Gun.GetVariantTestAmount(1, 1), 0.45f);
    EXPECT_FLOAT_EQ(m_Gun.GetVariantTestAmount(9, 15), -0.25f);
}

TEST_F(SprayVariantPanelTest, TheOverlayNamesTheCellAndMovesItsLabelsAwayFromTheNearerEdge)
{
    m_Gun.SetVariantTestAmount(-0.35f, 7, 2);
    m_Gun.SetVariantTestAmount(0.125f, 0, 15);
    ASSERT_NE(m_pPanel->Overlay(), nullptr);
    const long half = m_pPanel->Overlay()->Width() / 2;
    const struct
    {
        long row, column;
        long left;
        const char16_t *base, *test, *value;
    } cases[] = {
        {7, 2, 0, u"Opacity", u"Count", u"-35%"},      // near the left edge: labels to the right
        {0, 15, 1, u"Sheet Row", u"Barrel", u"13%"},  // near the right edge: labels to the left
        {3, 8, 1, u"Angle", u"Tilt", u"0%"},         // the middle keeps the side it had
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(m_pPanel->BoostOverlay(c.row, c.column), 0);
        EXPECT_EQ(m_pPanel->LabelsLeft(), c.left);
        EXPECT_EQ(m_pPanel->OverlayText(P::kBaseLabelID), gCString(c.base));
        EXPECT_EQ(m_pPanel->OverlayText(P::kTestLabelID), gCString(c.test));
        EXPECT_EQ(m_pPanel->OverlayText(P::kValueLabelID), gCString(c.value));
        for (uint32_t id : {P::kBaseLabelID, P::kTestLabelID, P::kValueLabelID})
        {
            CWidget* label = nullptr;
            for (long i = 0; i < m_pPanel->Overlay()->ChildCount(); ++i)
                if (uint32_t(m_pPanel->Overlay()->Child(i)->GetResourceID()) == id)
                    label = m_pPanel->Overlay()->Child(i);
            ASSERT_NE(label, nullptr);
            const gCRect at = label->ClientRect();
            if (c.left)
                EXPECT_LE(at.right, half);
            else
                EXPECT_GE(at.left, half);
        }
        EXPECT_EQ(m_pPanel->Overlay()->Visible(), 1);
        EXPECT_EQ(m_pPanel->Overlay()->Opacity(), 255u);
    }
    EXPECT_EQ(P::Percent(-0.125f), -13);
    EXPECT_EQ(P::Percent(0.125f), 13);
}

TEST_F(SprayVariantPanelTest, WithoutTheSprayThePipsAreEmptyAndTheNoteShows)
{
    m_Gun.SetVariantTestAmount(0.5f, 0, 0);
    ASSERT_EQ(m_pPanel->SetControls(&m_Gun, 0), 0);
    EXPECT_EQ(m_pPanel->Pip(0, 0)->AmountWidget()->Visible(), 1);
    CWidget* note = m_pPanel->ControlRoot()->FindByID(uint32_t(P::kNoteID));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Visible(), 0);
    // Another tool becomes current.
    m_Desk.m_pTool = nullptr;
    EXPECT_EQ(m_pPanel->ProcessData(msgSelectTool, nullptr, 4900, 1), 0);
    EXPECT_EQ(m_pPanel->Pip(0, 0)->AmountWidget()->Visible(), 0);
    EXPECT_EQ(m_pPanel->Pip(0, 0)->Active(), 0);
    EXPECT_EQ(note->Visible(), 1);
    EXPECT_EQ(m_pPanel->GridFrame()->Visible(), 0);
    // The spray again.
    m_Desk.m_pTool = &m_Gun;
    EXPECT_EQ(m_pPanel->ProcessData(msgSelectTool, nullptr, CToolBase::kStickerSpray, 1), 0);
    EXPECT_EQ(m_pPanel->Pip(0, 0)->AmountWidget()->Visible(), 1);
    EXPECT_EQ(note->Visible(), 0);
    // The close box runs the panel's toggle command.
    m_UI.m_aCommands.clear();
    ASSERT_NE(m_pPanel->FrameButton(), nullptr);
    EXPECT_EQ(m_pPanel->Platter()->FindByID(uint32_t(P::kCloseBoxID)), m_pPanel->FrameButton()->Root());
    EXPECT_EQ(m_pPanel->ProcessData(msgControlClicked, m_pPanel->FrameButton(), 0, 1), 2);
    ASSERT_EQ(m_UI.m_aCommands.size(), 1u);
    EXPECT_EQ(m_UI.m_aCommands[0].m_nId, P::kCmdToggle);
}

TEST(SprayVariantRingTest, TheRingIsOpaqueBetweenItsRadiiAndFadesOverAPixel)
{
    CImage8 ring(21, 21);
    ASSERT_TRUE(ring.HasPixels());
    ring.Zero();
    // c = 20: outer radius 0.8 × 10 − 1 = 7, inner 0.5 × 10 − 1 = 4.
    ASSERT_EQ(P::AlphaCircle(&ring, 0.8f, 0.5f), 0);
    CImNavBase nav(&ring, nullptr);
    auto at = [&](int x, int y) { return static_cast<uint8_t*>(nav.m_pPixels)[ptrdiff_t(y) * nav.m_nRowBytes + x]; };
    EXPECT_EQ(at(10, 10), 0);       // the centre
    EXPECT_EQ(at(10 + 5, 10), 255); // between the radii
    EXPECT_EQ(at(10, 10 - 6), 255);
    EXPECT_EQ(at(10 + 8, 10), 0);  // exactly 1 beyond the outer radius: 255 − 255
    EXPECT_EQ(at(10 + 3, 10), 0);  // 1 inside the inner radius
    EXPECT_EQ(at(0, 0), 0);
}

// Every pip's amount carries the round gloss over it, as the program's other
// round buttons do; the gloss is an effect, so the amount's own picture
// (checked pixel by pixel above) stays the bare pie.
TEST_F(SprayVariantPanelTest, EveryPipCarriesTheRoundGlossOverItsAmount)
{
    for (const auto& [row, column] : {std::pair{0L, 0L}, std::pair{4L, 9L}, std::pair{9L, 15L}})
    {
        CWidget* amount = m_pPanel->Pip(row, column)->AmountWidget();
        ASSERT_NE(amount, nullptr);
        CWidgetEffectBase* gloss = amount->EffectOver(0);
        ASSERT_NE(gloss, nullptr) << row << " " << column;
        EXPECT_EQ(gloss->TypeID(), CWidgetEffectTexture::kTypeID);
    }
}

// Each pip sits in a hollow: an empty pip shows it alone, shadowed at its
// upper left and lit at its lower right, so that the cell can still be
// seen and taken hold of; a pie covers its floor and leaves its shadowed
// rim round the pie's edge. Checked on the pixels the cell draws over a
// grey ground.
TEST_F(SprayVariantPanelTest, APipSitsInAHollowThatAnEmptyPipShowsAlone)
{
    constexpr uint32_t kDentID = 122019;
    constexpr int kGround = 0x80;
    CWidget* cell = m_pPanel->Pip(3, 4)->Root();
    ASSERT_NE(cell, nullptr);
    CWidget* dent = cell->FindByID(kDentID);
    ASSERT_NE(dent, nullptr);
    EXPECT_EQ(dent->Width(), cell->Width());
    const auto drawn = [&](float amount)
    {
        m_Gun.SetVariantTestAmount(amount, 3, 4);
        EXPECT_EQ(m_pPanel->SetControls(&m_Gun, 0), 0);
        const gCRect place = cell->ClientRect();
        auto image = std::make_unique<CImage>(int32_t(place.right - place.left), int32_t(place.bottom - place.top));
        image->SetOrigin(-place.left, -place.top); // the cell's corner at the image's
        CImNavBase nav(image.get(), nullptr);
        for (int32_t y = 0; y < image->GetHeight(); ++y)
            for (int32_t x = 0; x < image->GetWidth(); ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes)[x] =
                    0xFF000000u | uint32_t(kGround) * 0x010101u;
        EXPECT_EQ(cell->CompositeArea(place, cell, image.get()), 0);
        return image;
    };
    const auto grey = [](uint32_t c) { return int(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3; };

    const std::unique_ptr<CImage> empty = drawn(0.0f);
    EXPECT_EQ(m_pPanel->Pip(3, 4)->AmountWidget()->Visible(), 0);
    EXPECT_EQ(dent->Visible(), 1);
    EXPECT_EQ(PixelAt(empty.get(), 0, 0), 0xFF808080u) << "nothing outside the hollow";
    const int shadow = grey(PixelAt(empty.get(), 2, 4)), lip = grey(PixelAt(empty.get(), 13, 12)),
              floor = grey(PixelAt(empty.get(), 8, 8));
    EXPECT_LT(shadow, kGround - 15) << "the rim's shadow at the upper left";
    EXPECT_GT(lip, kGround + 15) << "the lit lip at the lower right";
    EXPECT_LT(floor, kGround);
    EXPECT_GT(floor, shadow) << "the floor is shallower than the shadowed rim";
    // The hollow is the same on the right and at the bottom as it is on the
    // left and at the top, turned: it is round.
    EXPECT_EQ(PixelAt(empty.get(), 4, 2), PixelAt(empty.get(), 2, 4));

    const std::unique_ptr<CImage> full = drawn(1.0f);
    const uint32_t middle = PixelAt(full.get(), 8, 8);
    EXPECT_GT((middle >> 8) & 0xFF, (middle >> 16) & 0xFF) << "the green pie covers the floor";
    EXPECT_GT((middle >> 8) & 0xFF, middle & 0xFF);
    // Just outside the pie's mask the shadowed rim still shows.
    ASSERT_EQ(MaskAt(0, 7), 0u);
    EXPECT_LT(grey(PixelAt(full.get(), 0, 7)), kGround - 8);
    EXPECT_EQ(PixelAt(full.get(), 0, 7), PixelAt(empty.get(), 0, 7));
}
