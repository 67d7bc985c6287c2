#pragma once
// What the toolbox's tests share: the painting's layers as the toolbox and
// its layer objects ask after them.
#include <memory>
#include <vector>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLayerBase.h"
#include "CPreviewUpdate.h"
#include "CRecordingModule.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "gCString.h"

namespace toolboxtest
{
// The painting's layers as the toolbox asks after them: by index, by unique
// id (both ways), which is active, and their thumbnails.
class CLayerBackbone : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        Record(id, data, value, flag);
        auto* prop = reinterpret_cast<SLayerProp*>(value);
        switch (id)
        {
        case msgLayerByUID:
            if (prop)
            {
                CLayerBase* found = nullptr;
                for (size_t k = 0; k < m_aLayers.size(); ++k)
                    if (prop->m_nUID ? uint32_t(m_aLayers[k]->m_nLayerUID) == prop->m_nUID
                                     : long(k) == prop->m_nLayer)
                        found = m_aLayers[k].get();
                prop->SetPointerValue(found);
            }
            return 0;
        case msgLayerIndexByUID:
            if (prop)
            {
                prop->m_nValue = -1;
                for (size_t k = 0; k < m_aLayers.size(); ++k)
                    if (uint32_t(m_aLayers[k]->m_nLayerUID) == prop->m_nUID)
                        prop->m_nValue = int64_t(k);
            }
            return 0;
        case msgLayerUIDAtIndex:
            if (prop)
                prop->m_nUID = prop->m_nLayer >= 0 && size_t(prop->m_nLayer) < m_aLayers.size()
                                   ? uint32_t(m_aLayers[size_t(prop->m_nLayer)]->m_nLayerUID)
                                   : 0;
            return 0;
        case msgLayerPreview:
            // The layer manager draws the layer's thumbnail: here the
            // layer's colour, opaque, over the whole preview.
            if (auto* update = reinterpret_cast<CPreviewUpdate*>(value))
            {
                m_aPreviewed.push_back(update->m_nLayerIndex);
                auto* preview = dynamic_cast<CImWidget*>(update->m_pImWidget);
                CImage* picture = preview ? preview->Image() : nullptr;
                if (picture && update->m_nLayerIndex >= 0 && size_t(update->m_nLayerIndex) < m_aLayers.size())
                {
                    CImNav nav(picture);
                    for (int32_t y = 0; y < nav.m_nHeight; ++y)
                        for (int32_t x = 0; x < nav.m_nWidth; ++x)
                            nav.Row(y)[x] = CPixel(LayerColour(update->m_nLayerIndex));
                }
            }
            return 0;
        case msgSetActiveLayer:
            if (auto* index = reinterpret_cast<long*>(value))
            {
                if (flag)
                    m_aActivated.push_back(*index);
                else
                    *index = m_nActive;
            }
            return 0;
        default:
            return 0;
        }
    }

    CLayerBase& AddLayer(const char16_t* name)
    {
        m_aLayers.push_back(std::make_unique<CLayerBase>());
        m_aLayers.back()->SetLayerName(gCString(name));
        return *m_aLayers.back();
    }

    // The colour a layer's thumbnail is drawn in.
    static uint32_t LayerColour(long index) { return 0xFF000000u | uint32_t(0x102030 * (index + 1)); }

    std::vector<std::unique_ptr<CLayerBase>> m_aLayers;
    long m_nActive = 0;
    std::vector<long> m_aActivated;
    // The indexes of the layers whose thumbnails were asked for.
    std::vector<int32_t> m_aPreviewed;
};

} // namespace toolboxtest
