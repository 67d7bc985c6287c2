// The effect kinds built from their chunk payloads, written by the resource
// compiler's multi-value line.
#include <gtest/gtest.h>

#include <memory>

#include "CCoWidget.h"
#include "CWidgetEffectBorder.h"
#include "CWidgetEffectConstructor.h"
#include "CWidgetEffectCutout.h"
#include "CWidgetEffectGlow.h"
#include "CWidgetEffectGradient.h"
#include "CWidgetEffectShadow.h"
#include "CWidgetEffectTexture.h"
#include "ValuesChunkLine.h"
#include "WidgetResourceSupport.h"
#include "gCMemFile.h"

namespace
{
// Tests reach the effect constructor two ways. Load compiles a whole widget and creates it from
// the resource, so the alerts and the failure of the widget itself show too. Payload hands the
// constructor the bytes of one line alone, with or without a widget to add the effect to.
class CEffectPayloads : public CWidgetResFixture
{
protected:
    std::unique_ptr<CCoWidget> Load(const std::string& chunks)
    {
        // The chunks follow the widget's own lines, so each effect line belongs to Host. The opct
        // value is there to be read back as the opaque threshold.
        Compiled("widget cowg 1 \"Host\"\nint opct 3\n" + chunks);
        return std::unique_ptr<CCoWidget>(CCoWidget::CreateFromRes(gCString(u"Host"), nullptr, nullptr));
    }
    // The payload of one "values" line, as the compiler writes it, in a
    // memory stream at its start (after the tag).
    static std::unique_ptr<gCMemFile> Payload(const std::string& values)
    {
        const std::string line = "values " + values;
        std::vector<std::string> fields;
        for (size_t at = 0; at < line.size();)
        {
            // After the last space find gives npos, which min holds to the line's length. The last
            // field is then taken whole and at steps past the end, which stops the loop.
            const size_t end = std::min(line.find(' ', at), line.size());
            fields.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        Bytes chunk;
        std::string error;
        EXPECT_TRUE(rescomp::AppendValuesLine(fields, chunk, error)) << error;
        auto stream = std::make_unique<gCMemFile>();
        // ConstructEffect takes the tag as an argument of its own, so the 8 bytes ahead of the
        // payload are left out.
        EXPECT_EQ(stream->WriteBlock(chunk.data() + 8, int64_t(chunk.size() - 8)), 0);
        // Writing leaves the position at the end, where the constructor would find nothing to
        // read.
        EXPECT_EQ(stream->Rewind(), 0);
        return stream;
    }
};
} // namespace

TEST_F(CEffectPayloads, ShadowAndGlowFields)
{
    // The first value is the slot and the last selects the list: 0 puts the shadow under at 2, 1
    // puts the glow over at 1. The value before the last is the clip mode.
    auto host = Load("values shad 2 0x10102030 4.5 3 -5 180 5 0\n"
                     "values glow 1 0xFF00FF00 2.0 0 0 90 2 1\n");
    ASSERT_NE(host, nullptr) << ::testing::PrintToString(Alerts());
    auto* shadow = dynamic_cast<CWidgetEffectShadow*>(host->EffectUnder(2));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->TypeID(), CWidgetEffectShadow::kTypeID);
    // Of 0x10102030 the alpha 0x10 is dropped and the effect's own 0xFF kept.
    EXPECT_EQ(shadow->Colour().Value(), 0xFF102030u) << "red, green and blue; the alpha stays";
    EXPECT_EQ(shadow->Radius(), 4.5f);
    EXPECT_EQ(shadow->Offset(), gCPoint(3, -5));
    EXPECT_EQ(shadow->Opacity(), 180);
    EXPECT_EQ(shadow->ClipToWidget(), 0) << "clip mode 5 sets neither flag";
    EXPECT_EQ(shadow->Knockout(), 0);
    auto* glow = dynamic_cast<CWidgetEffectGlow*>(host->EffectOver(1));
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->Knockout(), 1) << "clip mode 2 knocks out";
    EXPECT_EQ(glow->ClipToWidget(), 0);
    EXPECT_EQ(glow->Opacity(), 90);
    EXPECT_EQ(host->OpaqueThreshold(), 3u);
}

TEST_F(CEffectPayloads, BorderDashPatternGoesOnlyToActiveEdges)
{
    // Active flags top 0, left 2, right 1, bottom 1; style 2.
    auto host = Load("values brde 1 0x11111111 0x22222222 0x33333333 0x44444444 0 2 1 1 2 1.5 200 1\n");
    ASSERT_NE(host, nullptr) << ::testing::PrintToString(Alerts());
    auto* border = dynamic_cast<CWidgetEffectBorder*>(host->EffectOver(1));
    ASSERT_NE(border, nullptr);
    using B = CWidgetEffectBorder;
    EXPECT_EQ(border->EdgeStyle(B::kRight), 0xCCCCCCCCu);
    EXPECT_EQ(border->EdgeStyle(B::kBottom), 0xCCCCCCCCu);
    EXPECT_EQ(border->EdgeStyle(B::kTop), 0xFFFFFFFFu);
    // Left has flag 2, which is not zero and still gets no dash pattern: only the edges flagged 1
    // take it.
    EXPECT_EQ(border->EdgeStyle(B::kLeft), 0xFFFFFFFFu);
    // Unlike a shadow's colour, an edge's keeps the alpha it was given.
    EXPECT_EQ(border->EdgeColour(B::kTop).Value(), 0x11111111u);
    EXPECT_EQ(border->EdgeColour(B::kLeft).Value(), 0x22222222u);
    EXPECT_EQ(border->EdgeColour(B::kRight).Value(), 0x33333333u);
    EXPECT_EQ(border->EdgeColour(B::kBottom).Value(), 0x44444444u);
    EXPECT_EQ(border->BorderThickness(), 1.5f);
    EXPECT_EQ(border->Opacity(), 200);
}

TEST_F(CEffectPayloads, GradientWithoutPointsKeepsBlackToWhiteAndOtherListsGoBetween)
{
    // The 0 after the centre is the point count, so opacity 128 and the selector follow it
    // directly.
    auto host = Load("values grdf 3 0.25 6 1 0.25 0.75 0 128 7\n"
                     "values ctot 0 0x00FF0000 2.0 2 3 100 0\n");
    ASSERT_NE(host, nullptr) << ::testing::PrintToString(Alerts());
    auto* gradient = dynamic_cast<CWidgetEffectGradient*>(host->EffectBetween(3));
    ASSERT_NE(gradient, nullptr) << "list selector 7 puts it between";
    EXPECT_EQ(gradient->Angle(), 0.25f);
    EXPECT_EQ(gradient->BlendMode(), 6);
    EXPECT_EQ(gradient->Type(), 1);
    EXPECT_EQ(gradient->CentreX(), 0.25f);
    EXPECT_EQ(gradient->CentreY(), 0.75f);
    EXPECT_EQ(gradient->Opacity(), 128);
    CGradient& g = gradient->Gradient();
    // The last index is one less than the number of points: 1 means the two default ends.
    ASSERT_EQ(g.GetLastIndex(), 1);
    EXPECT_EQ(g.m_aPoints[0].m_pxColour.Value(), 0xFF000000u);
    EXPECT_EQ(g.m_aPoints[1].m_pxColour.Value(), 0xFFFFFFFFu);
    auto* cutout = dynamic_cast<CWidgetEffectCutout*>(host->EffectUnder(0));
    ASSERT_NE(cutout, nullptr);
    EXPECT_EQ(cutout->Colour().Value(), 0xFFFF0000u);
    EXPECT_EQ(cutout->Radius(), 2.0f);
    EXPECT_EQ(cutout->Offset(), gCPoint(2, 3));

    // Points at 0 and 1 replace both ends; one between is inserted.
    auto stream = Payload("grdf 0 0.0 0 0 0.5 0.5 3 0xFF0000FF 0.0 0xFFFF0000 1.0 0x80808080 0.5 255 0");
    // Without a widget nothing takes the effect over, so the test has to own it.
    std::unique_ptr<CWidgetEffectBase> made(CWidgetEffectConstructor::ConstructEffect(rescomp::Tag("grdf"), nullptr, stream.get()));
    auto* points = dynamic_cast<CWidgetEffectGradient*>(made.get());
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->Gradient().GetLastIndex(), 2);
    EXPECT_EQ(points->Gradient().m_aPoints[0].m_pxColour.Value(), 0xFF0000FFu);
    EXPECT_EQ(points->Gradient().m_aPoints[1].m_pxColour.Value(), 0x80808080u);
    EXPECT_EQ(points->Gradient().m_aPoints[2].m_pxColour.Value(), 0xFFFF0000u);
}

TEST_F(CEffectPayloads, APayloadCutShortReportsItsFieldAndAddsNothing)
{
    // The payload ends after the radius, so the x offset is the first field that can't be read.
    // One bad effect fails the whole widget, not just itself.
    EXPECT_EQ(Load("values shad 0 0xFF000000 4.0\n"), nullptr);
    const std::vector<std::u16string> cut = Alerts();
    // The alerts run from the innermost cause outwards: the field first, then the effect.
    ASSERT_EQ(cut.size(), 3u) << ::testing::PrintToString(cut);
    EXPECT_NE(cut[0].find(u"\nShadow XOff."), std::u16string::npos);
    EXPECT_EQ(cut[1], Report(24, u"Widget shadow effect failed."));

    // The failed load leaves no widget to look into, so the same payload is built again against
    // one whose slot can be checked.
    CCoWidget widget;
    auto stream = Payload("shad 0 0xFF000000 4.0");
    EXPECT_EQ(CWidgetEffectConstructor::ConstructEffect(rescomp::Tag("shad"), &widget, stream.get()), nullptr);
    EXPECT_EQ(widget.EffectUnder(0), nullptr);
}

TEST_F(CEffectPayloads, ASlotIndexBeyondThreeFailsWith6)
{
    // The payload is complete, so only slot 4 can be at fault; slot 3 is used by the gradient
    // above.
    EXPECT_EQ(Load("values shad 4 0xFF000000 4.0 1 1 100 0 0\n"), nullptr);
    const std::vector<std::u16string> alerts = Alerts();
    ASSERT_FALSE(alerts.empty());
    // The first alert is the cause; those of the callers come after it.
    EXPECT_EQ(alerts[0], Report(6, u"Shadow layer."));
}

TEST_F(CEffectPayloads, GradientPointCountBeyondThePayloadIsRefused)
{
    // One count promises far more points than the two values left could hold, the other is
    // negative. Both must be refused as a count, not run into the end of the stream.
    for (const char* line : {"grdf 0 0.0 0 0 0.5 0.5 1000000 255 0", "grdf 0 0.0 0 0 0.5 0.5 -1 255 0"})
    {
        auto stream = Payload(line);
        EXPECT_EQ(CWidgetEffectConstructor::ConstructEffect(rescomp::Tag("grdf"), nullptr, stream.get()), nullptr)
            << line;
    }
    // Called directly, the constructor adds no alert after the refusal, so the newest one names
    // the count.
    EXPECT_EQ(Alerts().back(), Report(16, u"Gradient Effect Num Points."));
}

TEST_F(CEffectPayloads, TextureHasNoPayloadAndGoesUnderAtZero)
{
    CCoWidget widget;
    gCMemFile empty;
    // The widget keeps the effect it is given, so the plain pointer is not deleted here.
    CWidgetEffectBase* texture = CWidgetEffectConstructor::ConstructEffect(rescomp::Tag("txtr"), &widget, &empty);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(widget.EffectUnder(0), texture);
    EXPECT_EQ(texture->TypeID(), CWidgetEffectTexture::kTypeID);
    // With nothing read from the stream, this is the blend mode the effect starts with.
    EXPECT_EQ(static_cast<CWidgetEffectTexture*>(texture)->BlendMode(), 5);
}
