#pragma once
// What the layer pane's tests share: a real layer stack behind a backbone
// that also hands out the painting's description, and the pane built from
// the resources built beside the program and shown, with its rows.
#include <bit>
#include <map>
#include <memory>
#include <vector>

#include "CFakeCanvas.h"
#include "CFakeStickerLayer.h"
#include "CFakeTextLayer.h"
#include "CLayerBase.h"
#include "CLayerGroupProperties.h"
#include "CLayerManager.h"
#include "CProjectInfo.h"
#include "CQK2Button.h"
#include "CQK3LayerPane.h"
#include "MessageIds.h"
#include "PodPaneTestSupport.h"
#include "SLayerProp.h"

namespace layerpanetest
{
constexpr long P = CLayerBase::kLayerPaint;
constexpr long H = CLayerBase::kLayerGroupOpen;
constexpr long M = CLayerBase::kLayerGroupEnd;
constexpr long T = CLayerBase::kLayerText;
constexpr long S = CLayerBase::kLayerSticker;

inline int64_t At(const void* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}

// The backbone's answers: the description of the open painting, and every
// layer request to the stack.
class CLayerBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgGetProjectInfo)
        {
            if (!flag && value)
                *reinterpret_cast<CProjectInfo**>(intptr_t(value)) = m_pInfo;
            return 0;
        }
        if (const auto answer = m_aValues.find(id); answer != m_aValues.end() && !flag && value)
        {
            reinterpret_cast<SLayerProp*>(intptr_t(value))->m_nValue = answer->second;
            return 0;
        }
        return m_pLayers ? m_pLayers->ProcessData(id, data, value, flag) : 0;
    }
    // What a get of the id answers in the record's value, whatever layer
    // it names, in place of the stack.
    void Answer(uint32_t id, float real) { m_aValues[id] = int64_t(std::bit_cast<uint32_t>(real)); }
    void Answer(uint32_t id, int64_t word) { m_aValues[id] = word; }
    std::map<uint32_t, int64_t> m_aValues;
    CProjectInfo* m_pInfo = nullptr;
    CLayerManager* m_pLayers = nullptr;
};

class CLayerPaneFixture : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        Reset();
        m_Stack.m_pInfo = &m_Info;
        backbone.m_pForward = &m_Stack;
    }
    // No pane, and an empty stack.
    void Reset()
    {
        m_aOwned.clear();
        ui.DeleteRemovedPanels();
        toolUI.DeleteRemovedPanels();
        m_pLayers = std::make_unique<CLayerManager>();
        m_pLayers->m_pCanvas = &m_Canvas;
        m_Stack.m_pLayers = m_pLayers.get();
    }
    // A painting of the size holding layers of the types, bottom first.
    void Build(long width, long height, const std::vector<long>& types)
    {
        m_Info.m_nWidth = m_Canvas.m_nWidth = int32_t(width);
        m_Info.m_nHeight = m_Canvas.m_nHeight = int32_t(height);
        for (long type : types)
            ASSERT_EQ(m_pLayers->AddLayerNoUndo(m_pLayers->m_aLayers.GetSize(), type), 0);
        m_pLayers->RebuildLayerGroupInfo();
    }
    void Name(long index, const char16_t* name) { m_pLayers->Layer(index)->SetLayerName(gCString(name)); }
    void Close(long group)
    {
        m_pLayers->Layer(group)->SetLayerType(CLayerBase::kLayerGroupClosed);
        m_pLayers->RebuildLayerGroupInfo();
    }
    // The pane, shown so that its rows are built.
    CQK3LayerPane* Open()
    {
        CQK3LayerPane* pane = MakePane<CQK3LayerPane>();
        if (pane)
        {
            EXPECT_EQ(pane->Show(0, 0, 0, nullptr), 0);
        }
        return pane;
    }
    static long Top(CWidget* row) { return row ? long(row->ClientRect().top) : -1000; }
    static long Height(CWidget* row) { return row ? long(row->Height()) : -1; }

    CScopedFakeStickerMaker m_Stickers;
    CScopedFakeTextMaker m_Texts;
    CFakeCanvas m_Canvas;
    std::unique_ptr<CLayerManager> m_pLayers;
    CProjectInfo m_Info;
    CLayerBackbone m_Stack;
};
} // namespace layerpanetest
