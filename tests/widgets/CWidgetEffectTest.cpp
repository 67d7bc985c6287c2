/*
 * Checks how a widget effect holds its opacity and exclusion region, asks its widget's parent to
 * repaint, and comes into being from a tagged payload. The first tests build effects directly,
 * alone or on a widget whose recording parent notes invalidated rectangles and redraws. The
 * fixture tests register a payload kind, write its five fields to a memory stream and let the
 * constructor registry read them and add the effect to a widget's list. Failure tests compare the
 * count of living effects before and after, along with the reported alerts. Static state in the
 * effect class is shared by the tests, so the fixture resets it around each one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "CCoWidget.h"
#include "CPayloadEffect.h"
#include "CWidgetEffectConstructor.h"
#include "WidgetResourceSupport.h"
#include "WidgetTestSupport.h"
#include "gCMemFile.h"

namespace
{
// A payload of the test kind: slot, colour, radius, opacity, list selector.
Bytes Payload(int32_t slot, uint32_t colour, float radius, int32_t opacity, int32_t list)
{
    // The order here is the order in which the fields are read back. Each one takes four bytes, 20
    // in all, and the cut-short test relies on that when it divides a cut position by 4 to find
    // the field.
    Bytes bytes;
    rescomp::AppendInt32(bytes, slot);
    rescomp::AppendInt32(bytes, int32_t(colour));
    rescomp::AppendInt32(bytes, std::bit_cast<int32_t>(radius));
    rescomp::AppendInt32(bytes, opacity);
    rescomp::AppendInt32(bytes, list);
    return bytes;
}

// A memory stream holding the bytes, at their start.
std::unique_ptr<gCMemFile> Stream(const Bytes& bytes)
{
    auto stream = std::make_unique<gCMemFile>();
    // These are EXPECT checks because gtest's ASSERT macros return without a value and so cannot
    // be used in a function that returns one.
    EXPECT_EQ(stream->WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    EXPECT_EQ(stream->Rewind(), 0);
    return stream;
}

// A colour widget in a recording parent.
struct COwned
{
    COwned()
    {
        EXPECT_EQ(parent.AddChild(widget, 0), 0);
        (void)widget->SetVisibility(1, 0);
        (void)widget->SetPosition(10, 10, 0);
        (void)widget->SetSize(20, 20, 0);
        // Adding, showing, placing and sizing the widget may all leave records in the parent.
        // Dropping them means a test sees just what its own calls caused. The widget now covers
        // (10, 10, 30, 30).
        parent.Forget();
    }
    CRecordingParent parent;
    CCoWidget* widget = new CCoWidget;
};

// Each test starts with the payload kind registered and no failure pending, and ends with the kind
// unregistered, so registrations do not pile up from test to test.
class CWidgetEffect : public CWidgetResFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so its services are there while the
        // kind is registered and unregistered.
        CWidgetResFixture::SetUp();
        CPayloadEffect::s_nNextChangeResult = 0;
        ASSERT_EQ(CPayloadEffect::Register(kTag), 0);
    }
    void TearDown() override
    {
        // Effects made by later tests of this program must not inherit a failure.
        CPayloadEffect::s_nNextChangeResult = 0;
        CWidgetEffectConstructor::Unregister(kTag);
        CWidgetResFixture::TearDown();
    }
    CWidgetEffectBase* Construct(CWidget* widget, const Bytes& bytes)
    {
        // The stream is destroyed when this function returns, so an effect has to take what it
        // needs from it during the ConstructEffect call.
        auto stream = Stream(bytes);
        return CWidgetEffectConstructor::ConstructEffect(kTag, widget, stream.get());
    }
    static constexpr uint32_t kTag = CPayloadEffect::kType;
};
} // namespace

TEST(CWidgetEffectBase, OpacityIsHeldTo0To255AndAnOwnerRepaintsTheEffect)
{
    CPayloadEffect alone;
    // Values below, at, inside and beyond the range. Both setters must hold them alike: -5 becomes
    // 0 and 300 becomes 255, with success returned in each case.
    const struct
    {
        long given;
        int32_t kept;
    } cases[] = {{-5, 0}, {0, 0}, {128, 128}, {255, 255}, {300, 255}, {0x7FFFFFFF, 255}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(alone.Opacity(c.given, 1), 0);
        EXPECT_EQ(alone.Opacity(), c.kept) << c.given;
        EXPECT_EQ(alone.SetOpacity(c.given, 0), 0);
        EXPECT_EQ(alone.Opacity(), c.kept) << c.given;
    }

    COwned owned;
    auto* effect = new CPayloadEffect;
    ASSERT_EQ(owned.widget->AddEffectU(effect, 0, 0), 0);
    owned.parent.Forget();
    EXPECT_EQ(effect->Opacity(64, 1), 0);
    // The total area, the widget's rectangle and the effect's margin of 2.
    EXPECT_EQ(owned.parent.m_aInvalidated, (std::vector<gCRect>{{8, 8, 32, 32}}));
    EXPECT_EQ(owned.parent.m_nRedraws, 1);
}

TEST(CWidgetEffectBase, ResetExclusionWithoutAnOwnerOnlyEmptiesTheRegion)
{
    CPayloadEffect alone;
    EXPECT_EQ(alone.AddExclusion(gCRect(0, 0, 5, 5), 1), 0);
    EXPECT_EQ(alone.AddExclusion(gCRect(3, 3, 8, 8), 0), 0);
    // The comparison is by covered area, not by rectangle list, so it does not matter how the
    // region splits the overlap of the two squares.
    EXPECT_EQ(Coverage(alone.Exclusion(), 10, 10), Coverage(std::vector<gCRect>{{0, 0, 5, 5}, {3, 3, 8, 8}}, 10, 10));
    // Taking away (0, 0, 4, 4) leaves an L of each square. The first keeps its right column (4, 0,
    // 5, 5) and bottom row (0, 4, 4, 5); the second keeps (4, 3, 8, 8) and (3, 4, 4, 8).
    EXPECT_EQ(alone.RemoveExclusion(gCRect(0, 0, 4, 4), 1), 0);
    EXPECT_EQ(Coverage(alone.Exclusion(), 10, 10),
              Coverage(std::vector<gCRect>{{4, 0, 5, 5}, {4, 3, 8, 8}, {0, 4, 4, 5}, {3, 4, 4, 8}}, 10, 10));
    EXPECT_EQ(alone.ResetExclusion(1), 0);
    EXPECT_TRUE(alone.Exclusion().IsEmpty());
}

TEST(CWidgetEffectBase, AnExclusionRepaintsThePartOfTheTotalAreaItCovers)
{
    COwned owned;
    auto* effect = new CPayloadEffect;
    ASSERT_EQ(owned.widget->AddEffectU(effect, 0, 0), 0);
    owned.parent.Forget();
    // Local (-10, -10, 5, 5) meets the total area (-2, -2, 22, 22) in
    // (-2, -2, 5, 5), which is (8, 8, 15, 15) in the parent.
    EXPECT_EQ(effect->AddExclusion(gCRect(-10, -10, 5, 5), 0), 0);
    EXPECT_EQ(owned.parent.m_aInvalidated, (std::vector<gCRect>{{8, 8, 15, 15}}));
    // The last argument was 0, so the area is marked as invalid but no redraw is asked for.
    EXPECT_EQ(owned.parent.m_nRedraws, 0);
    owned.parent.Forget();
    // Outside the total area: nothing to repaint, but the redraw still runs.
    EXPECT_EQ(effect->AddExclusion(gCRect(40, 40, 50, 50), 1), 0);
    EXPECT_TRUE(owned.parent.m_aInvalidated.empty());
    EXPECT_EQ(owned.parent.m_nRedraws, 1);
    owned.parent.Forget();
    // Removal is clipped in the same way: (0, 0, 30, 30) meets the total area in (0, 0, 22, 22),
    // which is (10, 10, 32, 32) in the parent.
    EXPECT_EQ(effect->RemoveExclusion(gCRect(0, 0, 30, 30), 1), 0);
    EXPECT_EQ(owned.parent.m_aInvalidated, (std::vector<gCRect>{{10, 10, 32, 32}}));
    EXPECT_EQ(owned.parent.m_nRedraws, 1);
    owned.parent.Forget();
    // A reset repaints the whole total area, although after the removal the region covers just a
    // part of it.
    EXPECT_EQ(effect->ResetExclusion(0), 0);
    EXPECT_EQ(owned.parent.m_aInvalidated, (std::vector<gCRect>{{8, 8, 32, 32}}));
    EXPECT_TRUE(effect->Exclusion().IsEmpty());
}

TEST(CWidgetEffectBase, NoDrawingWhereTheAreaMissesTheRectangleOrExclusionsCoverIt)
{
    CTestWidget root(0xFF000000, {0, 0, 40, 40});
    CImage image(40, 40);
    auto* widget = new CTestWidget(0xFFFF0000, {10, 10, 20, 20});
    ASSERT_EQ(root.AddChild(widget, 0), 0);
    auto* effect = new CPayloadEffect;
    ASSERT_EQ(widget->AddEffectO(effect, 3, 0), 0);
    // The area is (8, 8, 22, 22) in the root.
    ASSERT_EQ(root.CompositeArea(gCRect(25, 0, 40, 40), &root, &image), 0);
    EXPECT_TRUE(effect->m_aRendered.empty());
    // In the root this exclusion is (8, 8, 14, 14), exactly where the next composited rectangle
    // meets the effect's area.
    ASSERT_EQ(effect->AddExclusion(gCRect(-2, -2, 4, 4), 0), 0);
    ASSERT_EQ(root.CompositeArea(gCRect(0, 0, 14, 14), &root, &image), 0);
    EXPECT_TRUE(effect->m_aRendered.empty()) << "the exclusion covers all of the area there";
    // One more column is composited. The area there is (8, 8, 15, 14), and the exclusion leaves
    // (14, 8, 15, 14), which is (4, -2, 5, 4) in the widget's coordinates.
    ASSERT_EQ(root.CompositeArea(gCRect(0, 0, 15, 14), &root, &image), 0);
    EXPECT_EQ(effect->m_aRendered, (std::vector<gCRect>{{4, -2, 5, 4}}));
}

TEST_F(CWidgetEffect, APayloadPutsTheEffectInItsListAndSlot)
{
    // Selector 0 means under and 1 means over; other values, tried here with 7 and -1, fall to
    // between. The member pointer picks the accessor for the list in which the effect should turn
    // up.
    const struct
    {
        int32_t list;
        int32_t slot;
        CWidgetEffectBase* (CWidget::*at)(long) const;
        uint32_t priority;
    } cases[] = {
        {0, 2, &CWidget::EffectUnder, 0},
        {1, 0, &CWidget::EffectOver, 2},
        {7, 3, &CWidget::EffectBetween, 1},
        {-1, 1, &CWidget::EffectBetween, 1},
    };
    for (const auto& c : cases)
    {
        COwned owned;
        CWidgetEffectBase* made = Construct(owned.widget, Payload(c.slot, 0x80102030, 2.5f, 300, c.list));
        ASSERT_NE(made, nullptr) << c.list;
        EXPECT_EQ((owned.widget->*c.at)(c.slot), made) << c.list;
        EXPECT_EQ(made->Priority(), c.priority);
        EXPECT_EQ(made->Widget(), owned.widget);
        // The cast is valid because the kind registered under kTag makes CPayloadEffect objects.
        auto* effect = static_cast<CPayloadEffect*>(made);
        EXPECT_EQ(effect->m_nColour, 0x80102030u);
        EXPECT_EQ(effect->m_rRadius, 2.5f);
        EXPECT_EQ(effect->Opacity(), 255) << "held to 255";
        EXPECT_EQ(owned.widget->TotalRect(), gCRect(8, 8, 32, 32));
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CWidgetEffect, WithoutAStreamOrAWidgetTheEffectKeepsItsDefaultsOrStaysTheCallers)
{
    CCoWidget widget;
    // With no stream there is nothing to read, so the effect goes into slot 0 of the under list
    // with its opacity at 255.
    CWidgetEffectBase* made = CWidgetEffectConstructor::ConstructEffect(kTag, &widget, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(widget.EffectUnder(0), made);
    EXPECT_EQ(made->Opacity(), 255);
    // With no widget to add it to, the effect belongs to the caller, hence the unique_ptr. The
    // opacity of 40 shows that the payload was still read.
    std::unique_ptr<CWidgetEffectBase> loose(Construct(nullptr, Payload(1, 0, 0.0f, 40, 1)));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->Widget(), nullptr);
    EXPECT_EQ(loose->Opacity(), 40);
}

TEST_F(CWidgetEffect, APayloadCutShortReportsTheFieldAndLeavesTheWidgetsEffects)
{
    const Bytes whole = Payload(1, 0xFF00FF00, 1.0f, 128, 0);
    const char16_t* fields[] = {u"Test layer.", u"Test colour.", u"Test Radius.", u"Test Opacity.", u"Test Overlay."};
    // Each length from 0 to 19 bytes is tried. With 7 bytes, for example, the slot is whole and
    // the colour lacks one byte, so the report names fields[7 / 4], the colour.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        alerts.Clear();
        COwned owned;
        // This effect sits in slot 1, the one the payload names, so a replacement made before the
        // read had succeeded would show.
        auto* kept = new CPayloadEffect;
        ASSERT_EQ(owned.widget->AddEffectU(kept, 1, 0), 0);
        const int living = CPayloadEffect::s_nLiving;
        EXPECT_EQ(Construct(owned.widget, Bytes(whole.begin(), whole.begin() + long(cut))), nullptr) << cut;
        EXPECT_EQ(owned.widget->EffectUnder(1), kept) << cut;
        EXPECT_EQ(CPayloadEffect::s_nLiving, living) << "nothing left behind at " << cut;
        EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(16, fields[cut / 4])})) << cut;
    }
}

TEST_F(CWidgetEffect, ASlotIndexOutsideTheFourSlotsIsRefused)
{
    // The neighbours of the valid range 0 to 3 and the largest value. The payload is complete, so
    // the report carries 6 where a cut payload gives 16, with the same field text.
    for (int32_t slot : {-1, 4, 0x7FFFFFFF})
    {
        alerts.Clear();
        COwned owned;
        const int living = CPayloadEffect::s_nLiving;
        EXPECT_EQ(Construct(owned.widget, Payload(slot, 0, 0.0f, 255, 0)), nullptr) << slot;
        EXPECT_EQ(CPayloadEffect::s_nLiving, living);
        EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(6, u"Test layer.")})) << slot;
    }
}

TEST_F(CWidgetEffect, AFailedAddEmptiesTheSlotBeforeTheEffectGoes)
{
    COwned owned;
    // Makes the effect's change during the add answer 5. That number comes back in the report.
    CPayloadEffect::s_nNextChangeResult = 5;
    const int living = CPayloadEffect::s_nLiving;
    EXPECT_EQ(Construct(owned.widget, Payload(2, 0, 0.0f, 255, 1)), nullptr);
    // The effect is destroyed after the failure, so a slot still holding it would leave the widget
    // with a dangling pointer.
    EXPECT_EQ(owned.widget->EffectOver(2), nullptr);
    EXPECT_EQ(CPayloadEffect::s_nLiving, living);
    EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(5, u"Shadow add to parent failed.")}));
}

TEST_F(CWidgetEffect, AnUnknownTagOrAKindThatCannotBeMadeIsReported)
{
    CCoWidget widget;
    EXPECT_EQ(CWidgetEffectConstructor::ConstructEffect(Tag("zzzz"), &widget, nullptr), nullptr);
    // This kind is registered properly, but its maker returns null, which takes construction past
    // the tag lookup and lets it fail at the next step.
    ASSERT_EQ(CWidgetEffectConstructor::Register(
                  Tag("none"), []() -> CWidgetEffectBase* { return nullptr; }, &CPayloadEffect::Read,
                  u"Widget shadow effect."),
              0);
    EXPECT_EQ(CWidgetEffectConstructor::ConstructEffect(Tag("none"), &widget, nullptr), nullptr);
    CWidgetEffectConstructor::Unregister(Tag("none"));
    // Both failures carry 24, and the text tells them apart: a general one for the unknown tag,
    // and the one given at registration for the kind that could not be made.
    EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(24, u"Unrecognised type in widget constructor."),
                                                     Report(24, u"Widget shadow effect.")}));
    for (long k = 0; k < 4; ++k)
        EXPECT_EQ(widget.EffectUnder(k), nullptr);
}
