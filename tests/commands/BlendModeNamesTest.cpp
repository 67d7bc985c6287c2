// The names the blend-mode menus and the tools' blend lists show, as the
// built resources ship them: a painter picks a mode by its name, and the
// tools find a mode from a list entry by comparing names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "CQK3MenuManager.h"
#include "CTextList.h"
#include "CommandTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

namespace blendmodenames
{
using commandtest::Text;
using commandtest::Utf8;
constexpr int32_t kToolBlendList = 50144;
constexpr int32_t kToolBlendMenu = 50145;
constexpr int kModes = 28;

std::unique_ptr<gCStringTable> BuiltStrings()
{
    gCFRef ref(Text(std::string(PIGMORA_BUILT_RESOURCES) + "/system.gsf"));
    gCFile file;
    if (file.Open(&ref, 1))
        return nullptr;
    std::unique_ptr<gCStringTable> table(gCStringTable::CreateFromRes(&file, 0));
    (void)file.Close();
    return table;
}

// The 28 modes' names, from the first mode's id on.
std::vector<std::string> ModeNames(const gCStringTable& strings)
{
    std::vector<std::string> names;
    for (int n = 0; n < kModes; ++n)
        names.push_back(Utf8(strings.GetString(CQK3MenuManager::kFirstBlendItem + uint32_t(n), 0)));
    return names;
}

TEST(BlendModeNamesTest, EveryModeHasANameOfItsOwn)
{
    const std::unique_ptr<gCStringTable> strings = BuiltStrings();
    ASSERT_TRUE(strings);
    std::map<std::string, int> seen;
    const std::vector<std::string> names = ModeNames(*strings);
    for (int n = 0; n < kModes; ++n)
    {
        SCOPED_TRACE("mode id offset " + std::to_string(n));
        EXPECT_FALSE(names[size_t(n)].empty() || names[size_t(n)].starts_with("%%"));
        const auto [where, added] = seen.emplace(names[size_t(n)], n);
        EXPECT_TRUE(added) << "\"" << names[size_t(n)] << "\" also names offset " << where->second;
        EXPECT_EQ(names[size_t(n)].find("imported"), std::string::npos) << names[size_t(n)];
    }
}

// Each tool list names every mode once, by the mode's own name: an entry
// that names none would choose nothing, and two alike would show twice.
TEST(BlendModeNamesTest, TheToolListsNameEveryModeOnceByItsName)
{
    const std::unique_ptr<gCStringTable> strings = BuiltStrings();
    ASSERT_TRUE(strings);
    const std::vector<std::string> names = ModeNames(*strings);
    gCFRef ref(Text(std::string(PIGMORA_BUILT_RESOURCES) + "/system.grf"));
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    gCResourceIndex index;
    ASSERT_EQ(index.SetupIndex(&file), 0);
    for (const int32_t id : {kToolBlendList, kToolBlendMenu})
    {
        SCOPED_TRACE("list " + std::to_string(id));
        std::unique_ptr<CTextList> list(CTextList::CreateFromRes(id, &file, &index, nullptr));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->GetCount(), kModes);
        std::map<std::string, int> seen;
        for (long k = 0; k < list->GetCount(); ++k)
        {
            const std::string entry = Utf8(list->GetTextByIndex(k));
            EXPECT_TRUE(seen.emplace(entry, int(k)).second) << "\"" << entry << "\" listed twice";
            EXPECT_NE(std::find(names.begin(), names.end(), entry), names.end()) << "\"" << entry << "\" names no mode";
        }
    }
    (void)file.Close();
}
} // namespace blendmodenames
