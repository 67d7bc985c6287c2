// A table loaded from a resource written by the resource compiler: its
// colour and the cutout, gradient and shadow effects its chunks carry.
#include <memory>
#include <string>

#include "CTableWidget.h"
#include "CWidgetEffectCutout.h"
#include "CWidgetEffectGradient.h"
#include "CWidgetEffectShadow.h"
#include "TextWidgetTestSupport.h"

namespace
{
// Load puts a test's chunk lines behind a fixed visible widget header, compiles them and creates
// the table by name, so a test states only what it is about. A failed load shows as a null
// pointer, with its reason in Alerts().
class CTableResources : public CTextResFixture
{
protected:
    // Chunks are appended as they are, so each must be a whole line with its newline. The name in
    // the header must match the one looked up.
    std::unique_ptr<CTableWidget> Load(const std::string& chunks)
    {
        Compiled("widget tbwg 1 \"Table\"\nint vsbl 1\n" + chunks);
        return std::unique_ptr<CTableWidget>(CTableWidget::CreateFromRes(gCString(u"Table"), nullptr, nullptr));
    }
};
} // namespace

TEST_F(CTableResources, TheColourAndTheEffectsComeFromTheirChunks)
{
    // The first number of each effect line is its slot: shad 2 is found by EffectUnder(2), grdf 3
    // by EffectBetween(3).
    auto table = Load("colour colr 0xFF112233\n"
                      "values shad 2 0x10102030 4.5 3 -5 180 5 0\n"
                      "values grdf 3 0.25 6 1 0.25 0.75 0 128 7\n"
                      "values ctot 0 0x00FF0000 2.0 2 3 100 0\n");
    ASSERT_NE(table, nullptr) << ::testing::PrintToString(Alerts());
    EXPECT_EQ(table->GetClientColour().Value(), 0xFF112233u);
    // The cast gives null for an empty slot and for another kind of effect alike.
    EXPECT_NE(dynamic_cast<CWidgetEffectShadow*>(table->EffectUnder(2)), nullptr);
    EXPECT_NE(dynamic_cast<CWidgetEffectGradient*>(table->EffectBetween(3)), nullptr);
    EXPECT_NE(dynamic_cast<CWidgetEffectCutout*>(table->EffectUnder(0)), nullptr);
    EXPECT_EQ(table->Visible(), 1);
    EXPECT_EQ(table->GetColumnCount(), 1);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CTableResources, AnEffectThatCannotBeBuiltIsReportedAndTheTableNotMade)
{
    // Both chunks stop early: shad has three values here against eight in the test above, ctot two
    // against seven.
    const struct
    {
        const char* line;
        const char16_t* report;
    } cases[] = {
        {"values shad 0 0xFF000000 4.0\n", u"Widget shadow effect failed."},
        {"values ctot 0 0xFF000000\n", u"Widget cutout effect failed."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        alerts.Clear();
        EXPECT_EQ(Load(c.line), nullptr);
        bool reported = false;
        for (const std::u16string& a : Alerts())
            reported = reported || a == Report(24, c.report);
        EXPECT_TRUE(reported) << ::testing::PrintToString(Alerts());
    }
}
