#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "CBlendingProfile.h"
#include "CFakeBackbone.h"
#include "PayloadAddress.h"
#include "CFakePaintSymmetryManager.h"
#include "CFakeScriptManager.h"
#include "CRecordingModule.h"
#include "CTestTool.h"
#include "CToolBase.h"
#include "CToolProperty.h"
#include "gCMemFile.h"

// Puts back what tools share between them, however a test ends: the
// colour-mixing profile and the symmetry copy count and turn.
class CSharedProfileGuard
{
public:
    CSharedProfileGuard()
        : m_Profile(CToolBase::m_BlendProfile), m_nCount(CToolBase::m_nMultiToolCount),
          m_nTurn(CToolBase::m_nMultiToolDabSeqIndex)
    {
    }
    ~CSharedProfileGuard()
    {
        CToolBase::m_BlendProfile = m_Profile;
        CToolBase::m_nMultiToolCount = m_nCount;
        CToolBase::m_nMultiToolDabSeqIndex = m_nTurn;
    }
    CSharedProfileGuard(const CSharedProfileGuard&) = delete;
    CSharedProfileGuard& operator=(const CSharedProfileGuard&) = delete;

private:
    CBlendingProfile m_Profile;
    int32_t m_nCount;
    int32_t m_nTurn;
};

// The bytes of a memory file.
inline std::vector<uint8_t> Bytes(gCMemFile& file)
{
    std::vector<uint8_t> out(size_t(file.Length()));
    const int64_t at = file.GetFilePos();
    EXPECT_EQ(file.SetFilePos(0), 0);
    if (!out.empty())
    {
        EXPECT_EQ(file.ReadBlock(out.data(), int64_t(out.size())), 0);
    }
    EXPECT_EQ(file.SetFilePos(at), 0);
    return out;
}

// A memory file holding the bytes, positioned at their start.
inline void Fill(gCMemFile& file, const std::vector<uint8_t>& bytes)
{
    ASSERT_EQ(file.SetLength(0), 0);
    if (!bytes.empty())
    {
        ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
    ASSERT_EQ(file.SetFilePos(0), 0);
}

// The settings a tool lists for its panel, as (setting, kind) pairs in the
// tool's order; the list it hands out is freed.
using SettingList = std::vector<std::pair<uint32_t, int32_t>>;
inline SettingList ListedSettings(CToolBase& tool)
{
    gCArray<CToolProperty*> list;
    EXPECT_EQ(tool.GetPropertyList(&list), 0);
    SettingList out;
    for (long i = 0; i < list.GetSize(); ++i)
    {
        out.emplace_back(list[i]->m_nSettingID, list[i]->m_nKind);
        delete list[i];
    }
    return out;
}

// A tool (initialised as the factory leaves it) among a recording backbone
// and interface, with a script manager and a symmetry manager the test can
// set, and the shared tool state put back afterwards.
class CToolTest : public ::testing::Test
{
protected:
    CToolTest()
    {
        backbone.m_pScript = &script;
        backbone.m_pSymmetry = &symmetry;
        tool.InitializeTool();
    }

    // The tool as the k-th of `count` symmetry copies.
    void MakeCopy(int32_t index, int32_t count)
    {
        tool.m_nCopyIndex = index;
        CToolBase::m_nMultiToolCount = count;
    }

    CSharedProfileGuard guard;
    CFakeBackbone backbone;
    CScopedBackboneModule scopedBackbone{&backbone};
    CRecordingModule ui;
    CScopedUIModule scopedUI{&ui};
    CFakeScriptManager script;
    CFakePaintSymmetryManager symmetry;
    CTestTool tool;
};
