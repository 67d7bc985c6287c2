#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppDouble.h"
#include "CAirBrushNew.h"
#include "CCloneBrush.h"
#include "CInkPen.h"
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
    const std::string error(app.m_Table.GetString(999999999u, 0).Ascii());
    std::unique_ptr<CToolBase> tools[] = {std::make_unique<CAirBrushNew>(), std::make_unique<CInkPen>(),
                                          std::make_unique<CWaterColour>(), std::make_unique<CCloneBrush>()};
    for (auto& tool : tools)
    {
        gCArray<CToolProperty*> list;
        ASSERT_EQ(tool->GetPropertyList(&list), 0);
        ASSERT_GT(list.GetSize(), 5);
        for (long i = 0; i < list.GetSize(); ++i)
        {
            const std::string label(app.m_Table.GetString(list[i]->m_nSettingID, 0).Ascii());
            EXPECT_FALSE(label.empty()) << list[i]->m_nSettingID;
            EXPECT_NE(label, error) << list[i]->m_nSettingID;
            delete list[i];
        }
    }
}
} // namespace
