#pragma once
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "CFrisketWidgetFace.h"
#include "CRecordingModule.h"
#include "MessageIds.h"
#include "gCStream.h"

// A stencil as tests need one: its id, one placement value and the bytes of
// its source image. Its block is the real one's frame (tag, 64-bit length,
// tagged items) with two items: the placement, and the image only when asked
// for. Block() gives the bytes SaveData writes, so a test can compare a
// record against them; m_nSaveError makes SaveData fail after the block's
// header.
class CFakeFrisketWidget : public CFrisketWidgetFace
{
public:
    static constexpr uint32_t kPlacementTag = 0xFF003801u;
    static constexpr uint32_t kImageTag = 0xFF00380Du;

    explicit CFakeFrisketWidget(uint32_t id, float placement = 1.0f, std::vector<uint8_t> image = {})
        : m_nID(id), m_rPlacement(placement), m_aImage(std::move(image))
    {
    }

    long SaveData(gCStream& stream, long withImage) override
    {
        ++m_nSaved;
        m_nLastWithImage = withImage;
        const std::vector<uint8_t> block = Block(withImage);
        if (m_nSaveError)
        {
            if (long r = stream.WriteBlock(block.data(), 12))
                return r;
            return m_nSaveError;
        }
        return stream.WriteBlock(block.data(), int64_t(block.size()));
    }

    long LoadData(gCStream& stream, int64_t length) override
    {
        ++m_nLoaded;
        const int64_t end = stream.GetFilePos() + length;
        uint32_t tag = 0;
        int64_t size = 0;
        if (long r = stream.ReadUint32(tag))
            return r;
        if (long r = stream.ReadInt64(size))
            return r;
        if (tag != kBlockTag)
            return 16;
        while (stream.GetFilePos() + 12 <= end)
        {
            if (long r = stream.ReadUint32(tag))
                return r;
            if (long r = stream.ReadInt64(size))
                return r;
            if (size < 0 || size > end - stream.GetFilePos())
                return 16;
            if (tag == kPlacementTag && size == 4)
            {
                if (long r = stream.ReadReal(m_rPlacement))
                    return r;
            }
            else if (tag == kImageTag)
            {
                m_aImage.assign(size_t(size), 0);
                if (size > 0)
                {
                    if (long r = stream.ReadBlock(m_aImage.data(), size))
                        return r;
                }
            }
            else if (long r = stream.SetFilePos(stream.GetFilePos() + size))
                return r;
        }
        return stream.SetFilePos(end);
    }

    uint32_t UniqueID() const override { return m_nID; }

    // Visibility, the remembered flag and the redraw calls, kept as given
    // and counted.
    long IsVisible() const override { return m_fVisible; }
    void SetVisibility(long visible) override { m_fVisible = visible; }
    long RememberedVisibility() const override { return m_fRemembered; }
    void SetRememberedVisibility(long remembered) override { m_fRemembered = remembered; }
    long RebuildContents(long) override
    {
        ++m_nRebuilt;
        return 0;
    }
    void BoostPin() override { ++m_nPinBoosts; }
    void HidePin() override { ++m_nPinHides; }
    void SetUniqueID(uint32_t id) override { m_nID = id; }
    // Counted; the test's manager keeps the widget.
    long DeleteMe(long) override
    {
        ++m_nDeleted;
        return 0;
    }
    int m_nDeleted = 0;
    long m_fVisible = 1;
    long m_fRemembered = 0;
    int m_nRebuilt = 0;
    int m_nPinBoosts = 0;
    int m_nPinHides = 0;

    // The block as SaveData writes it, all little-endian.
    std::vector<uint8_t> Block(long withImage) const
    {
        std::vector<uint8_t> items;
        Put(items, kPlacementTag, 4);
        Put(items, int64_t(4), 8);
        Put(items, std::bit_cast<uint32_t>(m_rPlacement), 4);
        if (withImage && !m_aImage.empty())
        {
            Put(items, kImageTag, 4);
            Put(items, int64_t(m_aImage.size()), 8);
            items.insert(items.end(), m_aImage.begin(), m_aImage.end());
        }
        std::vector<uint8_t> block;
        Put(block, kBlockTag, 4);
        Put(block, int64_t(items.size()), 8);
        block.insert(block.end(), items.begin(), items.end());
        return block;
    }

    uint32_t m_nID;
    float m_rPlacement;
    std::vector<uint8_t> m_aImage;
    long m_nSaveError = 0;
    int m_nSaved = 0;
    int m_nLoaded = 0;
    long m_nLastWithImage = -1;

private:
    template <class T> static void Put(std::vector<uint8_t>& out, T value, int bytes)
    {
        for (int k = 0; k < bytes; ++k)
            out.push_back(uint8_t(uint64_t(value) >> (8 * k)));
    }
};

// The stencil manager as the interface answers for it: the number of
// stencils (msgFrisketCount), the stencil at an index (msgFrisketAtIndex)
// and the stencil with an id (msgFrisketById)
// from m_aFriskets, where a null entry is an index it names no stencil for.
// Every other request is recorded and answered as the recording module
// does, so it serves as the whole UI module of a test.
class CFakeFrisketManager : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (flag == 0 && id == msgFrisketCount && value)
        {
            Record(id, data, value, flag);
            *reinterpret_cast<int32_t*>(value) = int32_t(m_aFriskets.size());
            return 0;
        }
        if (flag == 0 && id == msgFrisketAtIndex && value)
        {
            Record(id, data, value, flag);
            auto* request = reinterpret_cast<SFrisketAtIndex*>(value);
            const bool inside = request->m_nIndex >= 0 && size_t(request->m_nIndex) < m_aFriskets.size();
            request->m_pWidget = inside ? m_aFriskets[size_t(request->m_nIndex)] : nullptr;
            return 0;
        }
        if (flag == 0 && id == msgFrisketById && value)
        {
            Record(id, data, value, flag);
            auto* request = reinterpret_cast<SFrisketById*>(value);
            request->m_pWidget = nullptr;
            for (CFrisketWidgetFace* each : m_aFriskets)
                if (each && each->UniqueID() == request->m_nID)
                    request->m_pWidget = each;
            return 0;
        }
        if (flag == 1 && id == msgLoadFrisket && data)
        {
            // A new stencil read from the block body at the stream, appended.
            Record(id, data, value, flag);
            auto& stream = *const_cast<gCStream*>(static_cast<const gCStream*>(data));
            auto made = std::make_unique<CFakeFrisketWidget>(0);
            float placement = 0;
            if (value >= 16 && stream.SetFilePos(stream.GetFilePos() + 12) == 0 && stream.ReadReal(placement) == 0)
                made->m_rPlacement = placement;
            m_aFriskets.push_back(made.get());
            m_aMade.push_back(std::move(made));
            return 0;
        }
        return CRecordingModule::ProcessData(id, data, value, flag);
    }

    std::vector<std::unique_ptr<CFakeFrisketWidget>> m_aMade;
    std::vector<CFrisketWidgetFace*> m_aFriskets;
};
