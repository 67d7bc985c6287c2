/*
 * Checks that a blend mode setting's float value, the mode number it selects and the row shown in
 * the mode lists stay in step. The first test loads the built resources through an application
 * fixture and compares each list row with the string named by the translation table entry at the
 * same index. The other tests need no fixture: they call the static conversions directly, for
 * values inside and outside the table and for stored modes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "AppDouble.h"
#include "CBlendModeSetting.h"
#include "CLayerBlend.h"
#include "CShippedStringsApp.h"
#include "CTempFolder.h"
#include "CTextList.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace blendmodesettingtest
{
// The application with the shipped resource file and string table.
class CShippedResourcesApp : public CShippedStringsApp
{
public:
    CShippedResourcesApp()
    {
        // Zero in m_nLoaded means success so far, so the first failing step skips the later ones
        // and its code stays for the test to report.
        gCFRef resources(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf"));
        if (m_nLoaded == 0)
            m_nLoaded = m_File.Open(&resources, 1);
        if (m_nLoaded == 0)
            m_nLoaded = m_Index.SetupIndex(&m_File);
        SetResources(&m_File, &m_Index);
    }
    // The body runs before m_Index and m_File are destroyed, so the application lets go of both
    // pointers while they are still valid.
    ~CShippedResourcesApp() override { SetResources(nullptr, nullptr); }

    gCFile m_File;
    gCResourceIndex m_Index;
};

std::string ListText(CTextList& list, long index)
{
    return std::string(list.GetTextByIndex(index).Ascii());
}

// The setting's value i must mean the mode the list shows at i: the list
// names the translation table's modes in its order.
TEST(CBlendModeSettingTest, TheShippedModeListNamesTheTableInItsOrder)
{
    CShippedResourcesApp app;
    ASSERT_EQ(app.m_nLoaded, 0);
    for (int32_t id : {CBlendModeSetting::kModeTextList, CBlendModeSetting::kControlTextList})
    {
        SCOPED_TRACE(id);
        CTextList* list = CTextList::CreateFromRes(id, nullptr, nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        // Must stop the test on a mismatch, since the loop below indexes the rows up to
        // kModeCount.
        ASSERT_EQ(list->GetCount(), CBlendModeSetting::kModeCount);
        for (long i = 0; i < CBlendModeSetting::kModeCount; ++i)
        {
            const uint32_t name = CLayerBlend::m_anBlendModeTranslationTable[i].m_nStringId;
            const std::string expected(app.m_Table.GetString(name, 0).Ascii());
            // Two blank texts would compare equal, so a missing name has to fail here.
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(ListText(*list, i), expected) << "position " << i;
        }
        delete list;
    }
    CTextList* control = CTextList::CreateFromRes(CBlendModeSetting::kControlID, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetCount(), 1);
    delete control;
    EXPECT_EQ(std::string(app.m_Table.GetString(CBlendModeSetting::kSettingID, 0).Ascii()), "Blend Mode");
    EXPECT_EQ(std::string(app.m_Table.GetString(3000000101u, 0).Ascii()), "Blend Strength");
}

TEST(CBlendModeSettingTest, EveryPositionSelectsItsModeAndReadsBack)
{
    for (long i = 0; i < CBlendModeSetting::kModeCount; ++i)
    {
        int32_t mode = -1;
        ASSERT_TRUE(CBlendModeSetting::ModeFromValue(float(i), mode));
        EXPECT_EQ(mode, CLayerBlend::m_anBlendModeTranslationTable[i].m_nMode);
        // The round trip also proves that no two positions share a mode.
        EXPECT_EQ(CBlendModeSetting::ValueOfMode(mode), float(i));
    }
}

TEST(CBlendModeSettingTest, ValuesOutsideTheTableLeaveTheModeAndUnknownModesReadAsZero)
{
    // Halves round away from zero: 26.5 becomes 27 and is taken, while 27.5 becomes 28 and -0.5
    // becomes -1, both refused.
    const struct
    {
        float value;
        bool taken;
        int32_t mode;
    } cases[] = {
        {26.5f, true, 27},  {0.49f, true, 0},    {-0.4f, true, 0},      {-0.5f, false, 5},
        {-1.0f, false, 5},  {27.5f, false, 5},   {28.0f, false, 5},     {1e9f, false, 5},
        {NAN, false, 5},    {INFINITY, false, 5}, {-INFINITY, false, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // No accepted case yields 5, so finding it afterwards shows that a refused value wrote
        // nothing.
        int32_t mode = 5;
        EXPECT_EQ(CBlendModeSetting::ModeFromValue(c.value, mode), c.taken);
        EXPECT_EQ(mode, c.mode);
    }
    // Zero is also the first position's value, so callers cannot tell an unknown mode from that
    // one.
    EXPECT_EQ(CBlendModeSetting::ValueOfMode(28), 0.0f);
    EXPECT_EQ(CBlendModeSetting::ValueOfMode(-1), 0.0f);
}

TEST(CBlendModeSettingTest, AStoredModeOutsideTheModesLoadsAsNormal)
{
    const struct
    {
        int32_t stored, loaded;
    } cases[] = {{0, 0}, {13, 13}, {27, 27}, {28, 0}, {-1, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CBlendModeSetting::FromStored(c.stored), c.loaded) << c.stored;
}
} // namespace blendmodesettingtest
