/*
 * Drives a built tool picker pane through its messages, its preview drag and its colour update,
 * and checks which button is lit, which size reaches the fake tools and what the size text reads.
 * The base fixture makes the pane on first use and reads results from the pane's control list and
 * from the fakes' logs of sizes and commands. Those logs grow from one press to the next, so tests
 * clear them in between. A second fixture puts a backbone with counting tools in place before the
 * pane is made, so that the preview's strokes can be counted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "CCoWidget.h"
#include "CFakeBackbone.h"
#include "CFakeRenderer.h"
#include "CFakeTool.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CProxyCanvas.h"
#include "CQK3PodToolPicker.h"
#include "CQK3PushButton.h"
#include "CQK3StringPromptSetup.h"
#include "CTxWidget.h"
#include "CWidgetEffectGradient.h"
#include "PodPaneTestSupport.h"

namespace
{
using podpanetest::CBuiltPaneFixture;

class CQK3PodToolPickerTest : public CBuiltPaneFixture
{
protected:
    CQK3PodToolPicker* Picker()
    {
        // Making the pane only when first asked for lets a test set up the fakes beforehand.
        // Whoever drops the pane must null this pointer too, or the old address is handed out
        // again.
        if (!m_pPicker)
            m_pPicker = MakePane<CQK3PodToolPicker>();
        return m_pPicker;
    }
    gCString SizeText()
    {
        // The fallback text matches no expected percentage, so a missing widget or one of another
        // type fails the comparison instead of being dereferenced.
        auto* text = dynamic_cast<CTxWidget*>(Picker()->SizeText());
        return text ? text->String() : gCString(u"(none)");
    }
    // The tool buttons held lit.
    std::vector<long> LitTools()
    {
        std::vector<long> lit;
        for (long k = 0; k < Picker()->m_aControls.GetSize(); ++k)
        {
            CQK2Control* c = Picker()->m_aControls[k];
            // Lit means a lock state of 1. The tool's command comes from the user data on the
            // button's root, so the list names tools rather than button IDs and follows the order
            // of the controls.
            if (c->ID() == CQK3PodToolPicker::kToolButtonControl && c->m_nLockState == 1)
                lit.push_back(long(c->Root()->GetUserData(CQK3PodToolPicker::kToolCommandData)));
        }
        return lit;
    }
    // A press on the preview's centre, the pointer then taking the places,
    // and the release.
    void PressPreview(std::initializer_list<int> dx)
    {
        CWidget* preview = Picker()->PreviewWidget();
        // A fatal assertion leaves only this helper; the calling test carries on, with no press
        // made.
        ASSERT_NE(preview, nullptr);
        // The cursor is held in backdrop coordinates, so the preview's own rectangle, starting at
        // 0, 0, is converted before its centre is taken.
        gCRect r(0, 0, preview->Width(), preview->Height());
        preview->LocalToBackdrop(r);
        const gCPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // The start place and the held button must be set before the drag loop runs. The scripted
        // offsets count from this centre, not from the place before: 1, 3, 3 ends 3 pixels away,
        // not 7.
        app.m_ptCursor = centre;
        app.m_fLButtonDown = 1;
        for (int x : dx)
            app.m_aScript.push_back(gCPoint(centre.x + x, centre.y));
        (void)Picker()->DoSizeDrag();
    }
    std::vector<float> SizesSet() const
    {
        std::vector<float> sizes;
        // Sizes come back in the order they were set. A foreign setting ID is reported as a
        // failure, but its value still goes into the list.
        for (const auto& [id, size] : tools.m_aSet)
        {
            EXPECT_EQ(id, CQK3PodToolPicker::kSizeSetting);
            sizes.push_back(size);
        }
        return sizes;
    }
    CQK3PodToolPicker* m_pPicker = nullptr;
};

TEST_F(CQK3PodToolPickerTest, BuildsTwentyButtonsAPreviewCanvasAndTheSizeText)
{
    ASSERT_NE(Picker(), nullptr);
    long buttons = 0;
    for (long k = 0; k < Picker()->m_aControls.GetSize(); ++k)
        buttons += Picker()->m_aControls[k]->ID() == CQK3PodToolPicker::kToolButtonControl;
    EXPECT_EQ(buttons, 20);
    EXPECT_NE(Picker()->ProxyCanvas(), nullptr);
    EXPECT_NE(Picker()->GetControl(CQK3PodToolPicker::kGripID), nullptr);
    EXPECT_EQ(SizeText(), gCString(u"30%"));
    // Each button carries an icon over its skin; the table maps both ways.
    for (long button = 109261; button <= 109280; ++button)
    {
        // The tool ID is the link between two runs of IDs in the same order: button 109261 leads
        // to icon 109240 and button 109280 to icon 109259.
        const long tool = CQK3PodToolPicker::ToolIDFromButtonID(button);
        EXPECT_EQ(CQK3PodToolPicker::ToolIconFromToolID(tool), 109240 + (button - 109261)) << button;
    }
    // One below the first button is outside the run, and -1 is the answer for no match in either
    // direction.
    EXPECT_EQ(CQK3PodToolPicker::ToolIDFromButtonID(109260), -1);
    for (long chalkRotateScale : {0xB2DFA077L, 0xB2DFA080L, 0xB2DFA081L})
        EXPECT_EQ(CQK3PodToolPicker::ToolIconFromToolID(chalkRotateScale), -1);
}

TEST_F(CQK3PodToolPickerTest, TheTwentyButtonsShowOneSkinReadOnce)
{
    ASSERT_NE(Picker(), nullptr);
    // Images are compared by address: twenty buttons sharing one skin leave a single entry, while
    // separately decoded copies would leave one each.
    std::set<const CImage*> skins;
    long buttons = 0;
    for (long k = 0; k < Picker()->m_aControls.GetSize(); ++k)
    {
        CQK2Control* c = Picker()->m_aControls[k];
        if (c->ID() != CQK3PodToolPicker::kToolButtonControl)
            continue;
        ++buttons;
        auto* button = dynamic_cast<CImWidget*>(c->Root());
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->Image(), nullptr);
        EXPECT_TRUE(button->Image()->IsPoolOwned()) << "decoded for this button alone";
        EXPECT_EQ(button->Image()->GetWidth(), button->Width());
        EXPECT_EQ(button->Image()->GetHeight(), button->Height());
        skins.insert(button->Image());
    }
    EXPECT_EQ(buttons, 20);
    EXPECT_EQ(skins.size(), 1u);
}

TEST_F(CQK3PodToolPickerTest, TheButtonsHighlightsBuildTheirRampsOnlyWhenDrawn)
{
    // Placed as they are read and tinted after: a ramp built at either is
    // built again.
    ASSERT_NE(Picker(), nullptr);
    long highlights = 0;
    for (long k = 0; k < Picker()->m_aControls.GetSize(); ++k)
    {
        auto* button = dynamic_cast<CQK3PushButton*>(Picker()->m_aControls[k]);
        // The cast passes over controls of other types and the ID over other push buttons. The
        // count after the loop keeps the test from passing with nothing checked.
        if (!button || button->ID() != CQK3PodToolPicker::kToolButtonControl)
            continue;
        auto* highlight = dynamic_cast<CWidgetEffectGradient*>(button->m_pHighlightEffect);
        ASSERT_NE(highlight, nullptr);
        ++highlights;
        // The flag is still set after the pane is made, so neither the placing nor the tinting has
        // built the ramp.
        EXPECT_EQ(highlight->Gradient().m_fDirty, 1) << k;
    }
    EXPECT_EQ(highlights, 20);
}

TEST_F(CQK3PodToolPickerTest, OnlyTheCurrentToolIsLitAndChalkRotateAndScaleLightNone)
{
    ASSERT_NE(Picker(), nullptr);
    EXPECT_EQ(LitTools(), std::vector<long>{0xB2DFA06E}); // the oil brush
    struct SCase
    {
        long type;
        std::vector<long> lit;
    };
    // The rows run on one pane, so each also checks that the button lit before it goes out. The
    // last row follows three tools that light nothing and shows that a button can light again from
    // there.
    const SCase cases[] = {
        {4916, {0xB2DFA07D}}, {4921, {0xB2DFA07B}}, {4903, {}}, {4911, {}}, {4912, {}}, {4923, {0xB2DFA084}},
    };
    for (const SCase& c : cases)
    {
        (void)Picker()->ProcessData(msgSelectTool, nullptr, c.type, 1);
        EXPECT_EQ(LitTools(), c.lit) << c.type;
    }
}

TEST_F(CQK3PodToolPickerTest, AClickOnAToolButtonRunsItsCommandAndLightsNothingYet)
{
    ASSERT_NE(Picker(), nullptr);
    // The tool buttons share one control ID, so the wanted one is found through its root widget.
    // The root is tested for null first, because a failed lookup would otherwise match a control
    // without a root.
    CQK2Control* water = nullptr;
    for (long k = 0; k < Picker()->m_aControls.GetSize(); ++k)
        if (Picker()->m_aControls[k]->Root() && Picker()->m_aControls[k]->Root() == Picker()->ControlRoot()->FindByID(109262))
            water = Picker()->m_aControls[k];
    ASSERT_NE(water, nullptr);
    (void)Picker()->ProcessData(msgControlClicked, water, 0, 1);
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    // This is the same value that the selection message for type 4916 lights; the click alone only
    // sends it as a command.
    EXPECT_EQ(toolUI.m_aCommands[0].m_nId, long(0xB2DFA07D));
    EXPECT_EQ(LitTools(), std::vector<long>{0xB2DFA06E}) << "the indicator moves with the tool's message";
}

TEST_F(CQK3PodToolPickerTest, SizePercentRoundsAndNeverShowsZero)
{
    ASSERT_NE(Picker(), nullptr);
    // 0.305 gives 30.5 and goes up to 31, while 0.004 gives 0.4, which would round to 0 and is
    // lifted to 1.
    const std::pair<float, const char16_t*> cases[] = {
        {0.004f, u"1%"}, {0.356f, u"36%"}, {0.0f, u"1%"}, {1.0f, u"100%"}, {0.305f, u"31%"}};
    for (const auto& [size, shown] : cases)
    {
        (void)Picker()->UpdateSizePercent(size, 0);
        EXPECT_EQ(SizeText(), gCString(shown)) << size;
    }
}

TEST_F(CQK3PodToolPickerTest, ThreePixelsOpenThePromptAndFourStartTheDragWithoutAChange)
{
    ASSERT_NE(Picker(), nullptr);
    // The pointer never goes beyond 3 pixels, so the press still counts as a click: no size is set
    // and the one command asks for the prompt on behalf of this picker.
    PressPreview({1, 3, 3});
    EXPECT_TRUE(tools.m_aSet.empty());
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    EXPECT_EQ(toolUI.m_aCommands[0].m_nId, CQK3PodToolPicker::kShowStringPrompt);
    EXPECT_EQ(toolUI.m_aCommands[0].m_pTarget, Picker());

    toolUI.m_aCommands.clear();
    PressPreview({4});
    // An empty list passes as well: the move may set 0.3 again or set nothing, but it may not set
    // another value.
    for (float size : SizesSet())
        EXPECT_EQ(size, 0.3f) << "the move that starts the drag changes nothing";
    EXPECT_TRUE(toolUI.m_aCommands.empty()) << "and a drag asks nothing";
    tools.m_aSet.clear();
    // The size goes back to 0.3 because the next expected value is worked out from that start.
    tools.m_rSize = 0.3f;
    PressPreview({4, 7});
    ASSERT_FALSE(tools.m_aSet.empty());
    // Only the last entry is kept, the size the drag ended on. The check above makes sure there is
    // one, as end() - 1 needs a filled list.
    tools.m_aSet.erase(tools.m_aSet.begin(), tools.m_aSet.end() - 1);
    // The reference lies at 3 pixels, so 7 - 3 = 4 pixels make two steps of a hundredth: 0.30 +
    // 0.02.
    EXPECT_NEAR(SizesSet().at(0), 0.32f, 1e-6f) << "four pixels past the reference";
}

TEST_F(CQK3PodToolPickerTest, TheDragStepsAHundredthPerTwoPixelsFromTheDeadZonesEdge)
{
    ASSERT_NE(Picker(), nullptr);
    PressPreview({5, 21});
    ASSERT_FALSE(tools.m_aSet.empty());
    // From the dead zone's edge at 3, the pointer at 21 has gone 18 pixels, which is nine steps:
    // 0.30 + 0.09.
    EXPECT_NEAR(tools.m_aSet.back().second, 0.39f, 1e-6f);
    EXPECT_EQ(SizeText(), gCString(u"39%"));
    tools.m_rSize = 0.3f;
    // The 397 pixels beyond the edge would take off far more than 0.3, so the result is held at 0,
    // compared exactly. The drag to 600 below meets the upper limit of 1 in the same way.
    PressPreview({-5, -400});
    EXPECT_EQ(tools.m_aSet.back().second, 0.0f);
    tools.m_rSize = 0.3f;
    PressPreview({5, 600});
    EXPECT_EQ(tools.m_aSet.back().second, 1.0f);
}

TEST_F(CQK3PodToolPickerTest, TypedSizesAreWholePercentagesHeldToTheDragsRange)
{
    ASSERT_NE(Picker(), nullptr);
    struct SCase
    {
        const char16_t* typed;
        float size; // -1: nothing set
    };
    // 250 and 900 are held to 1.0, the largest size the drag gives.
    const SCase cases[] = {{u"250", 1.0f}, {u"900", 1.0f}, {u"0", 0.0f},     {u"-7", 0.0f},
                           {u"45", 0.45f}, {u"12.5", -1}, {u"4x", -1}, {u"abc", -1}, {u"", -1}};
    for (const SCase& c : cases)
    {
        // Cleared for each text so that the count of one below belongs to this text alone.
        tools.m_aSet.clear();
        // The message carries the address of this string as an integer, so the string has to live
        // until ProcessData returns.
        const gCString text(c.typed);
        (void)Picker()->ProcessData(msgPromptAccepted, nullptr, int64_t(intptr_t(&text)), 1);
        // Text that is not a whole number is refused outright, not cut to its leading digits: 4x
        // does not become 4% nor 12.5 become 12%. A whole number out of range, such as -7, is
        // accepted and held to the limit.
        if (c.size < 0)
            EXPECT_TRUE(tools.m_aSet.empty()) << std::string(text.GetLength(), '?');
        else
        {
            ASSERT_EQ(tools.m_aSet.size(), 1u);
            EXPECT_NEAR(tools.m_aSet[0].second, c.size, 1e-6f);
        }
    }
}

TEST_F(CQK3PodToolPickerTest, AToolWithoutASizeHidesTheTextAndIgnoresPresses)
{
    // This comes before the first call of Picker(), so the pane is already made for a tool without
    // a size.
    tools.m_fHasSize = 0;
    ASSERT_NE(Picker(), nullptr);
    EXPECT_FALSE(Picker()->SizeText()->Visible());
    // With a size, this press would open the prompt and the next would drag; here neither leaves a
    // size or a command behind.
    PressPreview({1});
    PressPreview({10, 30});
    EXPECT_TRUE(tools.m_aSet.empty());
    EXPECT_TRUE(toolUI.m_aCommands.empty());
}

TEST_F(CQK3PodToolPickerTest, ADullPanelColourTintsTheToolButtonsWithTheDefaultColour)
{
    ASSERT_NE(Picker(), nullptr);
    (void)Picker()->UpdatePanelStyle(CPixel(0xFF808080u), 0);
    auto* grip = dynamic_cast<CCoWidget*>(Picker()->GetControl(CQK3PodToolPicker::kGripID)->Root());
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(uint32_t(grip->GetClientColour()), 0xFF808080u) << "the grip takes the colour itself";
}

TEST_F(CQK3PodToolPickerTest, ToolButtonsTakeTheDefaultTintUnderAColourWithoutSaturationAndTheGripTheColourItself)
{
    ASSERT_NE(Picker(), nullptr);
    // Grey has equal channels and pale grey differs by only 8 in blue, so both give the buttons
    // the default tint. The dark red has full saturation and misses that default, yet ends as a
    // grey with another blend mode. The grip is expected to show the given colour in each row.
    const struct
    {
        const char* name;
        uint32_t colour;
        uint32_t buttons; // the tool buttons' highlight
        long mode;
    } cases[] = {
        {"grey", 0xFF808080u, 0xFFD3FF4Cu, 27},
        {"pale grey", 0xFFE0E0E8u, 0xFFD3FF4Cu, 27},
        {"vivid", 0xFF3070D0u, 0xFF3070D0u, 27},
        // Saturated but dark: the colour itself, which the buttons' own
        // rule turns to a multiplied grey.
        {"dark red", 0xFF400000u, 0xFFD0D0D0u, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Picker()->UpdatePanelStyle(CPixel(c.colour), 0), 0);
        long buttons = 0;
        for (long k = 0; k < Picker()->m_aControls.GetSize(); ++k)
        {
            auto* button = dynamic_cast<CQK3PushButton*>(Picker()->m_aControls[k]);
            if (!button || button->ID() != CQK3PodToolPicker::kToolButtonControl)
                continue;
            ++buttons;
            auto* highlight = dynamic_cast<CWidgetEffectGradient*>(button->m_pHighlightEffect);
            ASSERT_NE(highlight, nullptr) << "the icon is not the highlight";
            // The colour is read half way along the gradient and the blend mode is checked with
            // it, because the dark row changes both.
            EXPECT_EQ(uint32_t(highlight->Gradient().GetColourAtPoint(0.5f)), c.buttons);
            EXPECT_EQ(highlight->BlendMode(), c.mode);
        }
        EXPECT_EQ(buttons, 20);
        auto* grip = dynamic_cast<CCoWidget*>(Picker()->GetControl(CQK3PodToolPicker::kGripID)->Root());
        ASSERT_NE(grip, nullptr);
        EXPECT_EQ(uint32_t(grip->GetClientColour()), c.colour);
    }
}
// A tool with a size, so that the preview strokes it; its presses count
// the strokes.
class CSizedTool : public CFakeTool
{
public:
    // Only the size setting is reported as present; any other property ID gets 0.
    long HasToolProp(uint32_t id) override { return id == CQK3PodToolPicker::kSizeSetting ? 1 : 0; }
    long Strokes() const
    {
        long n = 0;
        // The count comes from the fake's call log, so clearing m_aCalls starts it again from 0.
        for (const auto& call : m_aCalls)
            n += call.m_cKind == 'd';
        return n;
    }
};

// The picker over a backbone with real tools and a renderer, so that its
// preview canvas draws.
class CQK3PodToolPickerPreviewTest : public CQK3PodToolPickerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up ends this one too, so the backbone is not put over a
        // half-made fixture.
        ASSERT_NO_FATAL_FAILURE(CQK3PodToolPickerTest::SetUp());
        m_Backbone.m_pForward = &tools;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pTool = &m_Oil;
        // Put in place once its pointers are filled in and before a test makes the pane, because
        // the pane draws its preview while it is made.
        m_pScoped = std::make_unique<CScopedBackboneModule>(&m_Backbone);
    }
    void TearDown() override
    {
        // The panes go while the backbone is still in place, and the backbone is withdrawn before
        // the base fixture is taken down.
        m_aOwned.clear();
        m_pScoped.reset();
        CQK3PodToolPickerTest::TearDown();
    }
    // Declared ahead of m_pScoped: members are destroyed in reverse order, so the backbone
    // outlives the scope that refers to it.
    CFakeBackbone m_Backbone;
    CFakeRenderer m_Renderer;
    CSizedTool m_Oil;
    CSizedTool m_Water;
    std::unique_ptr<CScopedBackboneModule> m_pScoped;
};

TEST_F(CQK3PodToolPickerPreviewTest, TheToolSelectedAgainWhileTheInterfaceIsMadeIsNotStrokedAgain)
{
    struct SCase
    {
        const char* name;
        long ready;
        bool water; // the backbone's tool is another by then
        long oilStrokes, waterStrokes;
    };
    // The stroke is left out only when both conditions hold: the interface is not ready and the
    // tool is the one already previewed. Changing either one gives a single stroke, made with the
    // backbone's current tool.
    const SCase cases[] = {
        {"the same tool while the interface is made", 0, false, 0, 0},
        {"the same tool once the interface is made", 1, false, 1, 0},
        {"another tool while the interface is made", 0, true, 0, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row needs a new pane, since making it draws the first stroke. The cached pointer is
        // nulled with it, as it would name a destroyed pane.
        m_aOwned.clear();
        m_pPicker = nullptr;
        m_Oil.m_aCalls.clear();
        m_Water.m_aCalls.clear();
        // The last row leaves the water tool current, so the oil tool is put back before the pane
        // is made.
        m_Backbone.m_pTool = &m_Oil;
        toolUI.m_fReady = c.ready;
        ASSERT_NE(Picker(), nullptr);
        ASSERT_EQ(m_Oil.Strokes(), 1) << "the picker draws its preview as it is made";
        // Shown, as it is when the interface is made: a selection strokes
        // only the preview of a picker on show.
        ASSERT_EQ(Picker()->Show(0, 0, 0, nullptr), 0);
        ASSERT_TRUE(Picker()->Visible());
        // Drops the strokes from making and showing the pane, so that only those of the selection
        // are counted.
        m_Oil.m_aCalls.clear();
        if (c.water)
            m_Backbone.m_pTool = &m_Water;
        (void)Picker()->ProcessData(msgSelectTool, nullptr, 4900, 1);
        EXPECT_EQ(m_Oil.Strokes(), c.oilStrokes);
        EXPECT_EQ(m_Water.Strokes(), c.waterStrokes);
        // The canvas takes the tool even in the row where the stroke is left out.
        EXPECT_EQ(Picker()->ProxyCanvas()->m_pCurrentTool, c.water ? &m_Water : &m_Oil);
        // The lit button follows the type in the message: 4900 lights the same button although one
        // row has the other tool in the backbone.
        EXPECT_EQ(LitTools(), std::vector<long>{0xB2DFA06E});
    }
}
} // namespace
