/*
 * Answers the paper panes' requests from plain members that a test sets, and logs what the panes
 * send so that the test can check it afterwards. CPaperFixture hangs a CPaperBackbone on the base
 * fixture's backbone; its ProcessData picks the answer by request id and hands canvas papers being
 * written to Set. Grains given to Set are rebuilt as flat pictures the backbone owns, and reads
 * lend out bare pointers to them. The file helpers build on each other: FileWith puts bytes on
 * disk, PngHeader makes bytes for it, and GreyPngFile has the codec fill a file that FileWith
 * created.
 */
#pragma once
// What the paper panes' tests share: a backbone standing for the painting's
// paper and its layers' papers (each set kept, with whether it carried a
// grain), grains and PNG files made in the test, and the panes built from
// the resources built beside the program.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CImage.h"
#include "CImage8.h"
#include "CNativePath.h"
#include "MessageIds.h"
#include "PodPaneTestSupport.h"
#include "ResourceCompiler.h"
#include "gCImageIO.h"
#include "gCFRef.h"

namespace papertest
{
// Gives a record's address in the form ProcessData takes as its value; the cast there through
// intptr_t is the way back.
inline int64_t Address(const void* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}

// A grey grain of the size, its pixels `grey`.
inline std::unique_ptr<CImage8> Grain(int32_t width, int32_t height, uint8_t grey)
{
    auto grain = std::make_unique<CImage8>(width, height);
    void* pixels = nullptr;
    if (grain->Lock(pixels) == 0 && pixels)
    {
        // Rows are stepped by the locked row bytes, which may exceed the width: with 64 bytes a
        // row, x 3 of row 2 is byte 131. If the lock fails the grain is returned unfilled.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                static_cast<uint8_t*>(pixels)[int64_t(y) * grain->GetLockedRowBytes() + x] = grey;
        (void)grain->Unlock();
    }
    return grain;
}

// Reads one 32-bit pixel; x and y are not checked against the size. A null image or a failed lock
// gives 0, which a test cannot tell from a pixel that is 0.
inline uint32_t PixelAt(CImage* image, int32_t x, int32_t y)
{
    void* pixels = nullptr;
    if (!image || image->Lock(pixels) || !pixels)
        return 0;
    const uint32_t value =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) + int64_t(y) * image->GetLockedRowBytes())[x];
    (void)image->Unlock();
    return value;
}

// The painting's paper and its layers', as the layer stack answers.
class CPaperBackbone : public gCCmdTarget
{
public:
    // One logged set. The grain's presence and grey are noted when the set arrives, because the
    // picture that m_Info points to may be gone when the test looks.
    struct CSet
    {
        int64_t m_nLayer;
        CCanvasInfo m_Info;
        bool m_fGrain;
        uint8_t m_nGrainGrey;
    };
    struct CLayerPaper
    {
        float m_rScale = 0.5f;
        float m_rDepth = 0.5f;
        std::unique_ptr<CImage8> m_pGrain;
    };

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // The value is an address only for some requests. For msgCanvasInfo it is a layer index,
        // or -1 for the painting, so this pointer must not be followed there.
        auto* at = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        case msgCanvasInfo:
        {
            auto* info = static_cast<CCanvasInfo*>(const_cast<void*>(data));
            if (!info)
                return 6;
            if (flag)
                return Set(*info, value);
            if (value == -1)
            {
                // The caller's own coloured paper record is put aside, since the assignment below
                // overwrites the pointer to it; it is then put back and filled.
                CColouredPaperInfo* coloured = info->m_pColouredPaper;
                *info = m_Document;
                info->m_imPaperTexture = m_pDocumentGrain.get();
                info->m_pColouredPaper = coloured;
                if (coloured)
                    *coloured = m_Coloured;
                return 0;
            }
            if (value < 0 || value >= long(m_aLayers.size()))
                return m_nMissingLayerAnswer;
            // Only the scale, depth and grain are written for a layer; the caller's other fields
            // stay as they were.
            const CLayerPaper& layer = m_aLayers[size_t(value)];
            info->m_rPaperTextureScale = layer.m_rScale;
            info->m_rPaperTextureDepth = layer.m_rDepth;
            info->m_imPaperTexture = layer.m_pGrain.get();
            return 0;
        }
        case msgLayerCount:
            // With m_fAnswerCount off the caller's count is left untouched although the answer is
            // still 0, so a test can see what a pane does without a count.
            if (at && !flag && m_fAnswerCount)
                *static_cast<long*>(at) = long(m_aLayers.size());
            return 0;
        case msgSetActiveLayer:
            if (at && !flag)
                *static_cast<long*>(at) = m_nActive;
            return 0;
        // Unlike its neighbours, this request takes the place for its answer from data, not from
        // value.
        case 0xFF00100A: // the current grain
            if (data && !flag)
                *static_cast<CImage8**>(const_cast<void*>(data)) = m_pDocumentGrain.get();
            return 0;
        case msgColouredPaper:
            if (at && !flag)
                *static_cast<CColouredPaperInfo*>(at) = m_Coloured;
            return 0;
        case msgColouredPaperOpacity:
        case msgColouredPaperScale:
            // Opacity and scale are only logged, in order of arrival; m_Coloured does not change,
            // so a later read still gives the test's values.
            if (at && flag)
                m_aColouredSets.push_back({id, *static_cast<float*>(at)});
            return 0;
        case msgColouredPaperImage:
            if (at && flag)
                ++m_nPatternsTaken;
            return 0;
        case msgDefaultPaperColour:
            if (at && !flag)
                *static_cast<CPixel*>(at) = m_pxDefaultColour;
            return 0;
        case msgCanvasPresetChanged:
            ++m_nPresetCleared;
            return 0;
        default:
            return 0;
        }
    }

    // Logs the set, then stores it unless m_nSetAnswer is non-zero. Refused sets, and sets for
    // layers that do not exist, are therefore in m_aSets too.
    long Set(const CCanvasInfo& info, int64_t layer)
    {
        uint8_t grey = 0;
        if (info.m_imPaperTexture)
        {
            void* pixels = nullptr;
            if (info.m_imPaperTexture->Lock(pixels) == 0 && pixels)
            {
                // The first pixel stands for the whole grain, so a patterned grain is stored as
                // one flat grey.
                grey = *static_cast<uint8_t*>(pixels);
                (void)info.m_imPaperTexture->Unlock();
            }
        }
        m_aSets.push_back({layer, info, info.m_imPaperTexture != nullptr, grey});
        if (m_nSetAnswer)
            return m_nSetAnswer;
        // The stack keeps copies of what it is given.
        if (layer == -1)
        {
            m_Document = info;
            m_Document.m_pColouredPaper = nullptr;
            // The painting's own grain coming back is not rebuilt, which keeps pointers already
            // lent out valid. A set without a grain leaves the present one in place.
            if (info.m_imPaperTexture && info.m_imPaperTexture != m_pDocumentGrain.get())
                m_pDocumentGrain = Grain(info.m_imPaperTexture->GetWidth(), info.m_imPaperTexture->GetHeight(), grey);
            m_Document.m_imPaperTexture = nullptr;
        }
        else if (layer >= 0 && layer < long(m_aLayers.size()))
        {
            CLayerPaper& paper = m_aLayers[size_t(layer)];
            paper.m_rScale = info.m_rPaperTextureScale;
            paper.m_rDepth = info.m_rPaperTextureDepth;
            // The new grain is built before the old one is released, so a layer's own grain may be
            // passed back in. Without a grain the layer loses the one it had.
            paper.m_pGrain = info.m_imPaperTexture ? Grain(info.m_imPaperTexture->GetWidth(),
                                                           info.m_imPaperTexture->GetHeight(), grey)
                                                   : nullptr;
        }
        return 0;
    }

    CCanvasInfo m_Document;
    std::unique_ptr<CImage8> m_pDocumentGrain;
    CColouredPaperInfo m_Coloured;
    std::vector<CLayerPaper> m_aLayers;
    long m_nActive = 0;
    bool m_fAnswerCount = true;
    long m_nMissingLayerAnswer = 6;
    long m_nSetAnswer = 0;
    CPixel m_pxDefaultColour{0xFFF0E0D0u};
    std::vector<CSet> m_aSets;
    std::vector<std::pair<uint32_t, float>> m_aColouredSets;
    long m_nPatternsTaken = 0;
    long m_nPresetCleared = 0;
};

// A file in the test's temporary folder holding the bytes; its reference.
inline gCFRef FileWith(const std::string& name, const std::string& bytes)
{
    const std::string path = restest::TempPath(name);
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before the reference is made. An earlier file of that name is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
    gCString text;
    (void)CNativePath::ToString(path.data(), path.size(), text);
    return gCFRef(text);
}

// The bytes of a PNG header that declares the size, without pixels.
inline std::string PngHeader(uint32_t width, uint32_t height)
{
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    // PNG numbers are stored high byte first: 13 becomes 00 00 00 0D.
    auto big = [&](uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(char((v >> shift) & 0xFF));
    };
    big(13);
    // The type begins at byte 12, after the signature's 8 and the length's 4. The CRC starts here
    // because it leaves out the length.
    const size_t chunk = bytes.size();
    bytes += "IHDR";
    big(width);
    big(height);
    // The length is given because the text holds zero bytes, which would otherwise end it early.
    // These 5 bytes and the two sizes make up the 13 declared above.
    bytes += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey
    // The chunk's CRC over its type and data.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t k = chunk; k < bytes.size(); ++k)
    {
        crc ^= uint8_t(bytes[k]);
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit.
        for (int b = 0; b < 8; ++b)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    big(crc ^ 0xFFFFFFFFu);
    // An empty compressed stream and the end, so that a reader finds a
    // whole header.
    auto chunkOf = [&](const char* type, const std::string& data)
    {
        big(uint32_t(data.size()));
        const size_t from = bytes.size();
        bytes += type;
        bytes += data;
        uint32_t sum = 0xFFFFFFFFu;
        for (size_t k = from; k < bytes.size(); ++k)
        {
            sum ^= uint8_t(bytes[k]);
            for (int b = 0; b < 8; ++b)
                sum = (sum >> 1) ^ (0xEDB88320u & (0u - (sum & 1u)));
        }
        big(sum ^ 0xFFFFFFFFu);
    };
    chunkOf("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunkOf("IEND", std::string());
    return bytes;
}

// A real PNG file of the size, all of the grey, written through the codec
// service.
inline gCFRef GreyPngFile(const std::string& name, int32_t width, int32_t height, uint8_t grey)
{
    // The empty file is created first, and the codec then writes to the same reference. A failed
    // write is reported but does not stop the test.
    gCFRef ref = FileWith(name, std::string());
    std::unique_ptr<CImage8> image = Grain(width, height, grey);
    EXPECT_EQ(gCImageIO::WriteImage(ref, *image, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 0);
    return ref;
}

class CPaperFixture : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up only leaves that function; the macro stops this one
        // too, before it uses what the base should have made.
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        backbone.m_pForward = &paper;
        toolUI.SetPanelAnimation(0);
    }

    CPaperBackbone paper;
};
} // namespace papertest
