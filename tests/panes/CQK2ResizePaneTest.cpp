// The canvas resize pane: what OK hands the backbone for the size, the
// resolution and the units the measure holds, where the old painting lands
// as the user drags it or picks a place, the preview of a canvas too wide
// to show, and a size of nothing kept from the backbone.
#include <string>

#include "CImWidget.h"
#include "CProjectInfo.h"
#include "CQK2ResizePane.h"
#include "CQK3PushButton.h"
#include "CQK4XYMeasureFace.h"
#include "CTxWidget.h"
#include "PaneTestSupport.h"
#include "SDocResize.h"
#include "XYMeasureTestSupport.h"
#include "gCStringTable.h"

namespace resizetest
{
using namespace panetest;
using measuretest::CTestMeasure;

// Builds the pane's widgets as resource text. The pane and the tests look widgets up by the
// constants of CQK2ResizePane, so the numbers here have to equal those. The "hier" lines name
// children by their quoted names, among them the "Button 102034" style of name that the lambda
// puts together.
inline std::string PaneDescription()
{
    // The skin is the real one from the resource folder, reached from the test data folder that
    // the build passes in as a macro.
    const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
    auto button = [](int id, int x, int y, bool fromBottom)
    {
        return "widget imwg " + std::to_string(id) + " \"Button " + std::to_string(id) +
               "\"\nint vsbl 1\nint opct 1\nint lbdn 1\nvalues grdf 0 0.0 27 0 0.5 0.5 0 255 1\n"
               "real xsiz 100\nreal ysiz 24\nreal xpos " +
               std::to_string(x) + "\nreal ypos " + std::to_string(y) + "\n" +
               (fromBottom ? "int ypsd 1\nint ygrd 1\n" : "") + "hier txwg \"Push Button Label\"\n";
    };
    return "imag 130001 \"Push Button Skin 24\" \"" + images +
           "push-button-24.png\"\n"
           "widget txwg 130301 \"Push Button Label\"\ncolour colr 0xFF202020\nint actv 0\nreal fpsz 12\n"
           "int xcnt 1\nreal ypos 5\nint vsbl 1\n"
           "widget wdgt 102000 \"Resize\"\nint vsbl 1\nint opct 1\nreal xsiz 420\nreal ysiz 360\n"
           "hier wdgt \"Row\" wdgt \"Area\" wdgt \"Rule\" wdgt \"Holder\"\n"
           "widget wdgt 102009 \"Holder\"\nint vsbl 1\nreal xpos 10\nreal ypos 30\nreal xsiz 400\nreal ysiz 130\n"
           "widget wdgt 102010 \"Rule\"\nint vsbl 1\nreal xpos 10\nreal xsiz 400\nreal ysiz 8\n"
           "widget wdgt 102050 \"Area\"\nint vsbl 1\nreal xsiz 420\nreal ysiz 150\n"
           "hier txwg \"Note\" imwg \"Button 102034\" cowg \"Canvas\"\n"
           "widget cowg 102053 \"Canvas\"\ncolour colr 0xFFFFFFFF\nint vsbl 1\nint rbdn 1\nreal xpos 50\n"
           "real ypos 8\nreal xsiz 200\nreal ysiz 134\nhier imwg \"Painting\"\n"
           "widget imwg 102054 \"Painting\"\nint vsbl 1\nint lbdn 1\nreal xsiz 100\nreal ysiz 75\n"
           "widget txwg 102058 \"Note\"\nstring text \"Too wide\"\nint actv 0\nint vsbl 0\nreal fpsz 12\n"
           "real xpos 50\nreal ypos 60\nreal xsiz 320\nreal ysiz 32\n"
           "widget wdgt 102035 \"Row\"\nint vsbl 1\nint ypsd 1\nint ygrd 1\nreal xsiz 420\nreal ysiz 44\n"
           "hier imwg \"Button 102033\" imwg \"Button 102032\"\n" +
           button(102034, 260, 8, false) + button(102032, 310, 10, false) + button(102033, 200, 10, false);
}

// The backbone keeps the painting's description and records the rest.
class CPaintingBackbone : public CRecordingModule
{
public:
    // The project info request is answered here and does not reach the base class, so it is not
    // among the recorded requests. The other messages are copied first and then passed on, which
    // keeps CountOf working for them.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // The caller passes the address of its own pointer in the integer argument, and the reply
        // is written there. Without a painting the call still answers 0 and the pointer is set to
        // null.
        if (id == msgGetProjectInfo && !flag && value)
        {
            *reinterpret_cast<CProjectInfo**>(intptr_t(value)) = m_fNoPainting ? nullptr : &m_Painting;
            return 0;
        }
        // These three copy the value at once, because the address may point to a local of the
        // sender that is gone after the call.
        if (id == msgResizeDocument && value)
            m_aResizes.push_back(*reinterpret_cast<const SDocResize*>(intptr_t(value)));
        if (id == msgResolution && value)
            m_aResolutions.push_back(*reinterpret_cast<const float*>(intptr_t(value)));
        if (id == msgUnits && value)
            m_aUnits.push_back(*reinterpret_cast<const int32_t*>(intptr_t(value)));
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    // An 800 by 600 painting. The offsets, the thumbnail size and the unchanged size in the tests
    // below are all worked out from these two numbers.
    CProjectInfo m_Painting{800, 600, nullptr};
    bool m_fNoPainting = false;
    std::vector<SDocResize> m_aResizes;
    std::vector<float> m_aResolutions;
    std::vector<int32_t> m_aUnits;
};

class CQK2ResizePaneTest : public CPaneFixture
{
protected:
    std::string Resources() const override { return Description() + PaneDescription(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPaneFixture::SetUp());
        // One text does for all three, since no test compares it.
        for (uint32_t id : {CQK2ResizePane::kOKLabel, CQK2ResizePane::kCancelLabel, CQK2ResizePane::kResizeFailedText})
            ASSERT_EQ(strings.AddEntry(id, gCString(u"Label"), gCString()), 0);
        app.SetStringTable(&strings);
        ui.SetPanelAnimation(0);
        // The pane takes its title from this name and drops the dots at its end, which the last
        // test checks.
        ui.m_aCommandNames[long(CQK2ResizePane::kShowCommand)] = gCString(u"Crop or Expand Canvas..");
        // Both makers are registered globally, beyond this fixture, so TearDown has to take them
        // out again or a later test would meet them.
        CQK3UIManagerFace::RegisterPanelMaker(CQK2ResizePane::kPanelID, []() -> CQK3PaneFace* { return new CQK2ResizePane; });
        CQK4XYMeasureFace::RegisterMaker([]() -> CQK4XYMeasureFace* { return new CTestMeasure; });
    }
    void TearDown() override
    {
        // Removing a panel only takes it out; DeleteRemovedPanels then deletes it. Both happen
        // while the makers, the strings and the base fixture are still in place.
        for (CQK3PaneFace* pane : m_aMade)
            (void)ui.RemovePanel(pane);
        ui.DeleteRemovedPanels();
        CQK3UIManagerFace::ForgetMakers();
        CQK4XYMeasureFace::RegisterMaker(nullptr);
        app.SetStringTable(nullptr);
        CPaneFixture::TearDown();
    }
    // The pane as the command shows it.
    CQK2ResizePane* Shown()
    {
        // Each call makes a new pane, also within a loop, and m_aMade collects them for TearDown.
        // The pane belongs to the UI manager, so a test must not delete it.
        auto* pane = dynamic_cast<CQK2ResizePane*>(ui.CreatePanel(CQK2ResizePane::kPanelID, &ui, parent));
        EXPECT_NE(pane, nullptr);
        if (!pane)
            return nullptr;
        m_aMade.push_back(pane);
        EXPECT_EQ(pane->Show(0, 0, 1, nullptr), 0);
        EXPECT_NE(CTestMeasure::s_pLast, nullptr);
        return pane;
    }
    // The measure made last, which belongs to the pane that Shown returned last. It may be used
    // only after Shown, and after a second call it no longer speaks for the first pane.
    CTestMeasure& Measure() { return *CTestMeasure::s_pLast; }
    void Press(CQK2ResizePane* pane, int32_t id)
    {
        CQK2Control* button = pane->GetControl(id);
        // This assertion leaves only Press. The calling test goes on, with the failure recorded.
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(pane->HandleButton(button), 0);
    }
    // A drag of the painting preview to a pointer far to the right.
    void DragFarRight(CQK2ResizePane* pane)
    {
        CWidget* painting = pane->m_pPaintingPreview;
        gCPoint press(0, 0);
        CWidget* handled = nullptr;
        app.m_fLButtonDown = 1;
        // 100000 is far beyond any room in the preview, so the painting has to be stopped at the
        // right edge of the canvas, which is anchor 1. The y stays at the press, so the drag is
        // sideways only.
        app.m_aScript = {gCPoint(100000, 0), gCPoint(100000, 0)};
        EXPECT_EQ(CQK2ResizePane::PreviewClick(pane, painting, handled, press), 0);
        EXPECT_EQ(handled, painting);
    }

    gCStringTable strings;
    CPaintingBackbone painting;
    // Declared after the module it installs and therefore destroyed before it, so the backbone is
    // never left with a module that is gone.
    CScopedBackboneModule m_Painting{&painting};
    std::vector<CQK3PaneFace*> m_aMade;
};

TEST_F(CQK2ResizePaneTest, WithoutAMeasureMakerOrAPaintingThePaneIsNotMade)
{
    CQK4XYMeasureFace::RegisterMaker(nullptr);
    auto pane = std::make_unique<CQK2ResizePane>();
    EXPECT_EQ(pane->SetupRoot(&ui, parent, 0), 24);
    // The maker is put back so that the second refusal can come only from the missing painting.
    // Both cases answer 24.
    CQK4XYMeasureFace::RegisterMaker([]() -> CQK4XYMeasureFace* { return new CTestMeasure; });
    painting.m_fNoPainting = true;
    auto second = std::make_unique<CQK2ResizePane>();
    EXPECT_EQ(second->SetupRoot(&ui, parent, 0), 24);
}

TEST_F(CQK2ResizePaneTest, TheMeasureStartsFromThePaintingAndTakesTheFocus)
{
    // Set before the pane is made, because the setup reads the painting's values once and hands
    // them to the measure.
    painting.m_Painting.m_rResolution = 150.0f;
    painting.m_Painting.m_nUnits = 2;
    CQK2ResizePane* pane = Shown();
    ASSERT_NE(pane, nullptr);
    const CQK4XYMeasureSetup& setup = Measure().Setup();
    EXPECT_EQ(setup.m_nWidth, 800);
    EXPECT_EQ(setup.m_nHeight, 600);
    EXPECT_EQ(setup.m_nMaxWidth, 1280);
    EXPECT_EQ(setup.m_nMinHeight, 50);
    EXPECT_EQ(setup.m_rResolution, 150.0f);
    EXPECT_EQ(setup.m_nUnits, 2);
    EXPECT_EQ(setup.m_fResolutionEditable, 1);
    EXPECT_EQ(Measure().m_nSizingType, 1);
    EXPECT_EQ(Measure().m_nFocused, 1);
    EXPECT_EQ(Measure().Kind(), CQK2Control::kKindXYMeasure);
    EXPECT_TRUE(pane->Visible());
    EXPECT_TRUE(pane->m_pPaintingPreview->Visible());
    ASSERT_NE(pane->m_pThumbnail, nullptr);
    // The 800 by 600 painting at half its size, with its proportions kept.
    EXPECT_EQ(pane->m_pThumbnail->GetWidth(), 400);
    EXPECT_EQ(pane->m_pThumbnail->GetHeight(), 300);
    EXPECT_EQ(painting.CountOf(msgStretchComposite), 1);
}

// The size is left alone in every case, so no resize may be sent; the resolution and the units go
// out only when they differ from the painting's. The first case leaves all three as they were.
TEST_F(CQK2ResizePaneTest, OKSendsOnlyWhatChanged)
{
    const struct
    {
        const char* name;
        float resolution;
        int32_t units;
        long resolutions;
        long units_sent;
    } cases[] = {{"nothing", 72.0f, 0, 0, 0}, {"resolution", 300.0f, 0, 1, 0}, {"units", 72.0f, 1, 0, 1}};
    for (const auto& c : cases)
    {
        // The backbone lives through all the cases, so its records are emptied for each; otherwise
        // a message from one case would count in the next.
        painting.m_aRequests.clear();
        painting.m_aResolutions.clear();
        painting.m_aUnits.clear();
        CQK2ResizePane* pane = Shown();
        ASSERT_NE(pane, nullptr);
        // Written straight into the measure and not typed, so the pane has to read both when OK is
        // pressed.
        Measure().m_rResolution = c.resolution;
        Measure().m_nUnits = c.units;
        Press(pane, CQK2ResizePane::kOKID);
        EXPECT_FALSE(pane->Visible()) << c.name;
        EXPECT_EQ(painting.CountOf(msgResizeDocument), 0) << c.name;
        EXPECT_EQ(long(painting.m_aResolutions.size()), c.resolutions) << c.name;
        EXPECT_EQ(long(painting.m_aUnits.size()), c.units_sent) << c.name;
        // Only a case that expects a resolution may look at the first entry; in the others the
        // vector is empty.
        if (c.resolutions)
        {
            EXPECT_EQ(painting.m_aResolutions[0], c.resolution);
        }
    }
}

TEST_F(CQK2ResizePaneTest, WhereThePaintingLandsGivesTheOffsets)
{
    enum EPlace
    {
        kDragRight,
        kMenuCentre,
        kAnchorHalf,
        kAnchorEnd,
    };
    // The offset on each axis is the new size less the old, times the anchor. Dragged fully right:
    // (1000 - 800) * 1 = 200. Centred: 200 * 0.5 = 100. Cropped: (500 - 800) * 0.5 = -150. A size
    // out of range is first held to 50 or 32000 for this sum, so 20 by 10 gives -750 and -550, and
    // a width of 40000 gives 15600.
    const struct
    {
        const char* name;
        int32_t width;
        int32_t height;
        EPlace place;
        int32_t x;
        int32_t y;
    } cases[] = {
        {"expanded, dragged fully right", 1000, 600, kDragRight, 200, 0},
        {"expanded, centred from the menu", 1000, 600, kMenuCentre, 100, 0},
        {"cropped, anchored halfway", 500, 600, kAnchorHalf, -150, 0},
        {"below the least size", 20, 10, kAnchorEnd, 50 - 800, 50 - 600},
        {"above the greatest size", 40000, 600, kAnchorHalf, (32000 - 800) / 2, 0},
    };
    for (const auto& c : cases)
    {
        painting.m_aResizes.clear();
        CQK2ResizePane* pane = Shown();
        ASSERT_NE(pane, nullptr);
        // The size comes before the place. A canvas too wide to preview sets the anchor back to
        // one half, which would undo a place chosen earlier, and the drag needs the previews laid
        // out for the new size.
        Measure().Type(c.width, c.height);
        switch (c.place)
        {
        case kDragRight:
            DragFarRight(pane);
            break;
        case kMenuCentre:
            // This entry is the centre. The answer 2 says that the pane has taken the selection.
            EXPECT_EQ(pane->HandleLocalPopupSelection(CQK2ResizePane::kAnchorMenuID, 0xB2D05E4F), 2);
            break;
        case kAnchorHalf:
            pane->m_rAnchorX = pane->m_rAnchorY = 0.5f;
            break;
        case kAnchorEnd:
            pane->m_rAnchorX = pane->m_rAnchorY = 1.0f;
            break;
        }
        Press(pane, CQK2ResizePane::kOKID);
        // Fatal, because the reference below needs an entry. Exactly one message also shows that
        // OK does not send the resize twice.
        ASSERT_EQ(painting.m_aResizes.size(), 1u) << c.name;
        const SDocResize& sent = painting.m_aResizes[0];
        // The size sent is the measure's; only the offsets use the held one.
        EXPECT_EQ(sent.m_nWidth, c.width) << c.name;
        EXPECT_EQ(sent.m_nHeight, c.height) << c.name;
        EXPECT_EQ(sent.m_ptOffset.x, c.x) << c.name;
        EXPECT_EQ(sent.m_ptOffset.y, c.y) << c.name;
        EXPECT_EQ(sent.m_fStretch, 0) << c.name;
        EXPECT_EQ(sent.m_nStretchType, 1) << c.name;
    }
}

TEST_F(CQK2ResizePaneTest, APaintingPreviewAsWideAsTheCanvasGivesAnchorZero)
{
    CQK2ResizePane* pane = Shown();
    ASSERT_NE(pane, nullptr);
    Measure().Type(800, 700);
    // Makes sure of what the test rests on: only the height has grown, so there is no spare width.
    // An anchor worked out as a share of that width would divide by zero, and the pane has to give
    // 0 instead.
    ASSERT_EQ(pane->m_pPaintingPreview->Width(), pane->m_pCanvasPreview->Width());
    DragFarRight(pane);
    EXPECT_EQ(pane->m_rAnchorX, 0.0f);
    EXPECT_EQ(pane->m_pPaintingPreview->ClientRect().left, 0);
}

TEST_F(CQK2ResizePaneTest, ACanvasTooWideToPreviewShowsTheNote)
{
    CQK2ResizePane* pane = Shown();
    ASSERT_NE(pane, nullptr);
    CWidget* note = pane->Root()->FindByID(CQK2ResizePane::kTooWideNoteID);
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->Visible());
    // Moved off the centre first, so that the one half found below must come from the reset.
    pane->m_rAnchorX = 1.0f;
    Measure().Type(5000, 600);
    EXPECT_TRUE(note->Visible());
    EXPECT_FALSE(pane->m_pPaintingPreview->Visible());
    EXPECT_EQ(pane->m_rAnchorX, 0.5f);
    // Even a canvas too wide to show to scale keeps its preview within the platter less the
    // margin.
    EXPECT_LE(pane->m_pCanvasPreview->Width(), pane->Platter()->Width() - CQK2ResizePane::kPreviewMargin);
    // A width that fits again has to undo both changes: the note goes and the painting's preview
    // returns.
    Measure().Type(900, 600);
    EXPECT_FALSE(note->Visible());
    EXPECT_TRUE(pane->m_pPaintingPreview->Visible());
}

TEST_F(CQK2ResizePaneTest, ASizeOfNothingKeepsThePaneOpenAndIsReported)
{
    // One case has a width of zero, the other a negative height, so either side alone is enough to
    // refuse the size.
    for (auto size : {std::pair{0, 600}, std::pair{800, -3}})
    {
        app.m_aErrors.clear();
        CQK2ResizePane* pane = Shown();
        ASSERT_NE(pane, nullptr);
        Measure().Type(size.first, size.second);
        Press(pane, CQK2ResizePane::kOKID);
        CWidget* handled = nullptr;
        // Return takes the same path as OK. The button and the key each report the bad size once,
        // which makes the two errors counted below.
        EXPECT_EQ(CQK2ResizePane::RootKey(pane, pane->Root(), handled, 13), 0);
        EXPECT_TRUE(pane->Visible());
        EXPECT_EQ(app.m_aErrors.size(), 2u);
        EXPECT_EQ(painting.CountOf(msgResizeDocument), 0);
        // Cancel does not look at the size, so the pane can still be closed with a bad one in the
        // measure.
        Press(pane, CQK2ResizePane::kCancelID);
        EXPECT_FALSE(pane->Visible());
    }
}

TEST_F(CQK2ResizePaneTest, KeysAndButtonsCloseWithTheirAnswer)
{
    const struct
    {
        uint32_t key;
        int32_t button;
        long resizes;
    } cases[] = {{13, 0, 1}, {27, 0, 0}, {0, CQK2ResizePane::kCancelID, 0}, {0, CQK2ResizePane::kOKID, 1}};
    for (const auto& c : cases)
    {
        painting.m_aResizes.clear();
        CQK2ResizePane* pane = Shown();
        ASSERT_NE(pane, nullptr);
        // Differs from 800 by 600, so a closing that accepts has a resize to send and one that
        // cancels shows that it sent none.
        Measure().Type(900, 700);
        if (c.key)
        {
            CWidget* handled = nullptr;
            EXPECT_EQ(CQK2ResizePane::RootKey(pane, pane->Root(), handled, c.key), 0);
            EXPECT_EQ(handled, pane->Root());
        }
        else
            Press(pane, c.button);
        EXPECT_FALSE(pane->Visible()) << c.key << " " << c.button;
        EXPECT_EQ(long(painting.m_aResizes.size()), c.resizes) << c.key << " " << c.button;
    }
    CWidget* handled = nullptr;
    CQK2ResizePane* pane = Shown();
    // Any other key leaves the pane open and is no error.
    EXPECT_EQ(CQK2ResizePane::RootKey(pane, pane->Root(), handled, 'a'), 0);
    EXPECT_TRUE(pane->Visible());
}

TEST_F(CQK2ResizePaneTest, TheAnchorButtonOpensTheNinePlaces)
{
    CQK2ResizePane* pane = Shown();
    ASSERT_NE(pane, nullptr);
    auto* title = dynamic_cast<CTxWidget*>(pane->Platter()->FindByID(CQK3Pane::kTitleTextID));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->String(), gCString(u"Crop or Expand Canvas"));
    Press(pane, CQK2ResizePane::kAnchorButtonID);
    // The press only opens the menu, with the pane as its target. The choices below are handed to
    // the pane directly, as the menu would do it.
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, CQK2ResizePane::kAnchorMenuID);
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, pane);
    // Larger than the painting both ways, so each axis has spare room for the preview to move in.
    Measure().Type(1000, 800);
    const long spareW = pane->m_pCanvasPreview->Width() - pane->m_pPaintingPreview->Width();
    const long spareH = pane->m_pCanvasPreview->Height() - pane->m_pPaintingPreview->Height();
    // This entry is the bottom right place: both anchors become 1, and the preview moves by the
    // whole of the spare room on each axis.
    EXPECT_EQ(pane->HandleLocalPopupSelection(CQK2ResizePane::kAnchorMenuID, 0xB2D05E53), 2);
    EXPECT_EQ(pane->m_rAnchorX, 1.0f);
    EXPECT_EQ(pane->m_rAnchorY, 1.0f);
    EXPECT_EQ(pane->m_pPaintingPreview->ClientRect().left, spareW);
    EXPECT_EQ(pane->m_pPaintingPreview->ClientRect().top, spareH);
    EXPECT_EQ(pane->HandleLocalPopupSelection(CQK2ResizePane::kAnchorMenuID, 0xB2D05E4B), 2);
    EXPECT_EQ(pane->m_rAnchorX, 0.0f);
    EXPECT_EQ(pane->m_pPaintingPreview->ClientRect().left, 0);
    // The same entry under another menu's number is not the pane's to handle, so the answer is 0
    // and not 2.
    EXPECT_EQ(pane->HandleLocalPopupSelection(4, 0xB2D05E4B), 0);
}
} // namespace resizetest
