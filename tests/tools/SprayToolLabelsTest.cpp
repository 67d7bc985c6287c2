/*
 * Checks the tools' setting ids against the string table the application ships. Each test loads
 * the table through the application double, asks tools for their property lists and looks up the
 * text of each listed id. The first test wants some real text for every setting; the second wants
 * exact words, and certain ids absent from the knife's list.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "AppDouble.h"
#include "CAirBrushNew.h"
#include "CCloneBrush.h"
#include "CInkPen.h"
#include "CPaletteKnifeNew.h"
#include "CShippedStringsApp.h"
#include "CTempFolder.h"
#include "CToolProperty.h"
#include "CWaterColour.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCStringTable.h"

namespace
{
// Every setting the settings pane shows is labelled by its id's text.
TEST(SprayToolLabelsTest, TheShippedStringTableLabelsEverySettingOfTheSprayTools)
{
    CShippedStringsApp app;
    ASSERT_EQ(app.m_nLoaded, 0);
    // The text returned for an id taken to have no entry; a label equal to it below counts as
    // missing.
    const std::string error(app.m_Table.GetString(999999999u, 0).Ascii());
    std::unique_ptr<CToolBase> tools[] = {std::make_unique<CAirBrushNew>(), std::make_unique<CInkPen>(),
                                          std::make_unique<CWaterColour>(), std::make_unique<CCloneBrush>()};
    for (auto& tool : tools)
    {
        gCArray<CToolProperty*> list;
        ASSERT_EQ(tool->GetPropertyList(&list), 0);
        // Without a least size, an empty list would skip the loop and pass unchecked.
        ASSERT_GT(list.GetSize(), 5);
        for (long i = 0; i < list.GetSize(); ++i)
        {
            const std::string label(app.m_Table.GetString(list[i]->m_nSettingID, 0).Ascii());
            EXPECT_FALSE(label.empty()) << list[i]->m_nSettingID;
            EXPECT_NE(label, error) << list[i]->m_nSettingID;
            // The list holds plain pointers that the caller frees, so this comes after the last
            // use of the id.
            delete list[i];
        }
    }
}

// The airbrush's spatter and the palette knife's particle fall-off are two
// settings, each shown under its own label.
TEST(SprayToolLabelsTest, TheKnifesParticleFallOffAndTheAirbrushsSpatterHaveLabelsOfTheirOwn)
{
    CShippedStringsApp app;
    ASSERT_EQ(app.m_nLoaded, 0);
    // EXPECT is used inside because ASSERT returns without a value, which a lambda returning a map
    // can't do.
    auto labels = [&](CToolBase& tool)
    {
        gCArray<CToolProperty*> list;
        EXPECT_EQ(tool.GetPropertyList(&list), 0);
        std::map<uint32_t, std::string> out;
        for (long i = 0; i < list.GetSize(); ++i)
        {
            out[list[i]->m_nSettingID] = app.m_Table.GetString(list[i]->m_nSettingID, 0).Ascii();
            delete list[i];
        }
        return out;
    };
    CAirBrushNew airbrush;
    const auto spray = labels(airbrush);
    // Stops here if the id is absent, as at() would throw on the next line.
    ASSERT_TRUE(spray.count(CAirBrushNew::kSettingSpatter));
    EXPECT_EQ(spray.at(CAirBrushNew::kSettingSpatter), "Spatter");

    CPaletteKnifeNew knife;
    knife.InitializeTool();
    // The mode is set before listing, because the fall-off is looked for in this mode's list.
    ASSERT_EQ(knife.SetToolProperty(CPaletteKnifeNew::kSettingMode, float(CSmudgeNew::kBlendMixMaster)), 0);
    const auto blade = labels(knife);
    ASSERT_TRUE(blade.count(CSmudgeNew::kSettingParticleFalloff));
    EXPECT_EQ(blade.at(CSmudgeNew::kSettingParticleFalloff), "Particle Fall-off");
    EXPECT_FALSE(blade.count(CAirBrushNew::kSettingSpatter)) << "the knife shows no spatter";
    // The sticker spray's variations button keeps its label too.
    constexpr uint32_t kSprayVariationsButton = 0xB2D05E62u;
    EXPECT_FALSE(blade.count(kSprayVariationsButton)) << "the knife shows no variations button";
    // Compared as a wide string, since the ellipsis U+2026 lies outside ASCII.
    EXPECT_TRUE(app.m_Table.GetString(kSprayVariationsButton, 0) == gCString(u"Variations\u2026"));
}
} // namespace
