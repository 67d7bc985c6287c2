#pragma once
#include <string>
#include <vector>

#include "CLayerBase.h"
#include "CLayerNavs.h"
#include "CUndoRecorderStub.h"
#include "SDocResize.h"

// The undo manager as tests of the layer code and the canvas need it: every
// record asked for, in order, with the numbers that make the record (for a
// stroke record its type and value; for an event its index and layer type;
// for a sticker item its layer and instance index, its new index for a
// change of stacking order). One call, named in
// m_sFailOn, answers m_nFailCode instead of 0 and records nothing. Scratch
// file names come from the stub.
class CRecordingUndoRecorder : public CUndoRecorderStub
{
public:
    struct CRecord
    {
        std::string m_sName;
        long m_nFirst = 0;
        long m_nSecond = 0;
        bool operator==(const CRecord&) const = default;
    };

    void StartProtect(long type, long value, long) override
    {
        if (Note("StartProtect", type, value) == 0)
            m_nLastRecordType = type;
    }
    long ProtectSymmetryChange() override { return Note("ProtectSymmetryChange", 0, 0); }
    // The type of the last record started.
    long LastRecordType() const override { return m_nLastRecordType; }
    long m_nLastRecordType = -1;
    long ProtectArea(const gCRect& rect, CLayerNavs* navs) override
    {
        const long r = Note("ProtectArea", 0, 0);
        if (r == 0)
        {
            m_aProtected.push_back(rect);
            m_aProtectedNavs.push_back(navs ? *navs : CLayerNavs());
        }
        return r;
    }
    long EndProtect() override { return Note("EndProtect", 0, 0); }
    long ProtectStickerDeleted(long layer, long index, const CStickerInstanceVariationParam*) override
    {
        return Note("ProtectStickerDeleted", layer, index);
    }
    long ProtectStickerAdded(long layer, long index, const CStickerInstanceVariationParam*) override
    {
        return Note("ProtectStickerAdded", layer, index);
    }
    long ProtectStickerChanged(long layer, long index, const CStickerInstanceVariationParam*) override
    {
        return Note("ProtectStickerChanged", layer, index);
    }
    long ProtectStickerZOrderChanged(long layer, long, long newIndex, const CStickerInstanceVariationParam*) override
    {
        return Note("ProtectStickerZOrderChanged", layer, newIndex);
    }
    long ProtectAreaSafe(const gCRect&, CLayerNavs*) override { return Note("ProtectAreaSafe", 0, 0); }
    long LayerAdded(long index, long type) override { return Note("LayerAdded", index, type); }
    long LayerAutoAdded(long index, long type) override { return Note("LayerAutoAdded", index, type); }
    long ProtectLayer(long index, CLayerBase* layer, gCProgress*) override
    {
        return Note("ProtectLayer", index, layer ? layer->LayerType() : -2);
    }
    long ProtectDeletedGroup(long first, long second, const gCArray<CLayerBase*>&, gCProgress*) override
    {
        return Note("ProtectDeletedGroup", first, second);
    }
    long ProtectLayerNextOpIndeterminate(long index, long type) override
    {
        return Note("ProtectLayerNextOpIndeterminate", index, type);
    }
    long ProtectLayerData(long index, const gCArray<CLayerBase*>&) override
    {
        return Note("ProtectLayerData", index, 0);
    }
    // The layer count and the new width; the direction.
    long ProtectResizedDocument(const gCArray<CLayerBase*>& layers, const SDocResize& resize, gCProgress*) override
    {
        return Note("ProtectResizedDocument", layers.GetSize(), resize.m_nWidth);
    }
    long ProtectRotatedDocument(long direction) override { return Note("ProtectRotatedDocument", direction, 0); }
    void RollBackUndo() override { (void)Note("RollBackUndo", 0, 0); }

    // The records as one line each, for failure messages.
    std::string Describe() const
    {
        std::string text;
        for (const CRecord& r : m_aRecords)
            text += r.m_sName + "(" + std::to_string(r.m_nFirst) + ", " + std::to_string(r.m_nSecond) + ") ";
        return text;
    }

    std::vector<CRecord> m_aRecords;
    // The rectangles ProtectArea was given, in order.
    std::vector<gCRect> m_aProtected;
    // The cursors each of them was saved through.
    std::vector<CLayerNavs> m_aProtectedNavs;
    std::string m_sFailOn;
    long m_nFailCode = 16;

private:
    long Note(const char* name, long first, long second)
    {
        if (m_sFailOn == name)
            return m_nFailCode;
        m_aRecords.push_back({name, first, second});
        return 0;
    }
};
