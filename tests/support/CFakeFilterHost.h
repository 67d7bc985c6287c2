#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "CImageBase.h"
#include "CPSFilterImageBuffer.h"
#include "CPluginFilterTargetImageData.h"
#include "CPluginFilterTargetInfo.h"
#include "MessageIds.h"
#include "gCCmdTarget.h"
#include "gCRect.h"

// The filter plug-in host as the document hears it around and during a
// plug-in's run: each request goes to the document's ProcessData with the
// record's address as the value, as the host sends it through the backbone.
// It prepares the layer with the record filled as the host fills it, plays
// the plug-in on the output image's bytes, exchanges pixels while the
// plug-in runs, and finishes with the record updated as the host updates it
// after a run. The document is not owned.
class CFakeFilterHost
{
public:
    explicit CFakeFilterHost(gCCmdTarget& document) : m_Document(document) {}

    // One pixel exchange of the record's buffer (0xFF0010D8): with `set`
    // the buffer's pixels go into the document, else the document's into
    // the buffer. The document's answer.
    long ExchangeImageData(CPluginFilterTargetImageData& data, long set)
    {
        return m_Document.ProcessData(msgFilterImageData, nullptr,
                                      int64_t(reinterpret_cast<intptr_t>(&data)), set);
    }

    // A record as a plug-in's read fills it: the layer (an index outside the
    // stack means the composite), the buffer, the channels, the rectangle.
    static CPluginFilterTargetImageData Request(int64_t layer, CPSFilterImageBuffer& buffer,
                                                int32_t lo, int32_t hi, const gCRect& rect,
                                                int32_t mask = 0, int32_t interpolate = 0)
    {
        CPluginFilterTargetImageData data;
        data.m_nLayer = layer;
        data.m_pBuffer = &buffer;
        data.m_nLoPlane = lo;
        data.m_nHiPlane = hi;
        data.m_fInterpolate = interpolate;
        data.m_Rect = rect;
        data.m_fMask = mask;
        return data;
    }

    // The filter: a pixel's new value from its position and old value, both
    // with red in the lowest byte and alpha in the highest (alpha 0 from a
    // 24-bit image, whose alpha byte is ignored).
    using Filter = std::function<uint32_t(int32_t x, int32_t y, uint32_t pixel)>;

    // The record before the run: the layer, the copy flag 1, the filter
    // case's input handling, the opaque-only flag, autoMask 1, 72 dots per
    // inch. The document's answer.
    long Prepare(long layer, int32_t inputHandling, int32_t opaqueOnly)
    {
        m_Info = CPluginFilterTargetInfo();
        m_Info.m_nLayer = layer;
        m_Info.m_fCopySource = 1;
        m_Info.m_nHandling = inputHandling;
        m_Info.m_fOpaqueOnly = opaqueOnly;
        m_Info.m_fAutoMask = 1;
        m_Info.m_rResolution = 72.0f;
        return m_Document.ProcessData(msgPrepareFilterTarget, &m_Document, Address(), 0);
    }

    // The plug-in writing pixel by pixel into the output image. Nothing
    // without one.
    void Run(const Filter& filter)
    {
        Walk([&](int32_t x, int32_t y, unsigned char* p, int32_t bytes) {
            const uint32_t v = filter(x, y, Read(p, bytes));
            for (int32_t k = 0; k < bytes; ++k)
                p[k] = static_cast<unsigned char>(v >> (8 * k));
        });
    }

    // The plug-in leaving its output plane by plane from the first byte of
    // the image: all of one channel, then the next (3 planes from a 24-bit
    // image, else 4). Sets the record's planar flag.
    void RunPlanar(const Filter& filter)
    {
        std::vector<uint32_t> values;
        int32_t bytes = 0;
        Walk([&](int32_t x, int32_t y, unsigned char* p, int32_t b) {
            bytes = b;
            values.push_back(filter(x, y, Read(p, b)));
        });
        if (values.empty())
            return;
        void* pixels = nullptr;
        if (m_Info.m_pOutputImage->Lock(pixels) || !pixels)
            return;
        auto* out = static_cast<unsigned char*>(pixels);
        for (int32_t k = 0; k < bytes; ++k)
            for (size_t i = 0; i < values.size(); ++i)
                out[size_t(k) * values.size() + i] = static_cast<unsigned char>(values[i] >> (8 * k));
        (void)m_Info.m_pOutputImage->Unlock();
        m_Info.m_fPlanarOutput = 1;
    }

    // After the run: the case's output handling and the filter's autoMask,
    // then the finish request; a failed or cancelled run sends the size 0.
    // The document's answer.
    long Finish(int32_t outputHandling, int32_t autoMask, bool cancelled = false)
    {
        m_Info.m_nHandling = outputHandling;
        m_Info.m_fAutoMask = autoMask;
        if (cancelled)
            m_Info.m_nWidth = m_Info.m_nHeight = 0;
        return m_Document.ProcessData(msgPostFilter, &m_Document, Address(), 1);
    }

    CPluginFilterTargetInfo m_Info;

private:
    int64_t Address() { return int64_t(reinterpret_cast<intptr_t>(&m_Info)); }

    static uint32_t Read(const unsigned char* p, int32_t bytes)
    {
        uint32_t v = 0;
        for (int32_t k = 0; k < bytes; ++k)
            v |= uint32_t(p[k]) << (8 * k);
        return v;
    }

    template <class Visit> void Walk(Visit visit)
    {
        CImageBase* image = m_Info.m_pOutputImage;
        void* pixels = nullptr;
        if (!image || image->Lock(pixels) || !pixels)
            return;
        const int32_t bytes = image->GetBitsPerPixel() / 8;
        const int32_t rowBytes = image->GetLockedRowBytes();
        for (int32_t y = 0; y < image->GetHeight(); ++y)
            for (int32_t x = 0; x < image->GetWidth(); ++x)
                visit(x, y, static_cast<unsigned char*>(pixels) + size_t(y) * size_t(rowBytes) + size_t(x) * bytes,
                      bytes);
        (void)image->Unlock();
    }

    gCCmdTarget& m_Document;
};
