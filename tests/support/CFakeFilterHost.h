#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "CImageBase.h"
#include "CPluginFilterTargetInfo.h"
#include "MessageIds.h"
#include "gCCmdTarget.h"

// The filter plug-in host as the layer manager meets it: it sends the
// prepare request with the record filled as the host fills it, plays the
// plug-in on the output image's bytes, and sends the finish request with the
// record updated as the host updates it after a run. The receiver is the
// layer manager (or whatever passes requests on to it).
class CFakeFilterHost
{
public:
    // The filter: a pixel's new value from its position and old value, both
    // with red in the lowest byte and alpha in the highest (alpha 0 from a
    // 24-bit image, whose alpha byte is ignored).
    using Filter = std::function<uint32_t(int32_t x, int32_t y, uint32_t pixel)>;

    explicit CFakeFilterHost(gCCmdTarget& receiver) : m_Receiver(receiver) {}

    // The record before the run: the layer, the copy flag 1, the filter
    // case's input handling, the opaque-only flag, autoMask 1, 72 dots per
    // inch. The receiver's answer.
    long Prepare(long layer, int32_t inputHandling, int32_t opaqueOnly)
    {
        m_Info = CPluginFilterTargetInfo();
        m_Info.m_nLayer = layer;
        m_Info.m_fCopySource = 1;
        m_Info.m_nHandling = inputHandling;
        m_Info.m_fOpaqueOnly = opaqueOnly;
        m_Info.m_fAutoMask = 1;
        m_Info.m_rResolution = 72.0f;
        return m_Receiver.ProcessData(msgPrepareFilterTarget, &m_Receiver, Address(), 0);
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
    // The receiver's answer.
    long Finish(int32_t outputHandling, int32_t autoMask, bool cancelled = false)
    {
        m_Info.m_nHandling = outputHandling;
        m_Info.m_fAutoMask = autoMask;
        if (cancelled)
            m_Info.m_nWidth = m_Info.m_nHeight = 0;
        return m_Receiver.ProcessData(msgPostFilter, &m_Receiver, Address(), 1);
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

    gCCmdTarget& m_Receiver;
};
