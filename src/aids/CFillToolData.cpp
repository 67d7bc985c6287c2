// The fill tool's own settings record, which follows the settings all tools
// share in a tool's data: twelve fixed items, then the current gradient and
// the current texture as tagged blocks when the tool has used them. Older
// records end after the fifth or the eighth item.
#include <algorithm>
#include <cmath>

#include "CBlendModeSetting.h"
#include "CFillTool.h"
#include "CGradientManagerFace.h"
#include "CTextureFillManager.h"
#include "CVTLBackbone.h"
#include "HeadToolMaths.h"
#include "gCStream.h"

using namespace HeadTool;

namespace
{
CVTLBackbone* Backbone()
{
    // Null both when there is no current backbone and when it is of another type, so the two
    // helpers below test it before use.
    return dynamic_cast<CVTLBackbone*>(CVTLBackboneFace::Current());
}

CGradientManagerFace* Gradients()
{
    CVTLBackbone* backbone = Backbone();
    return backbone ? backbone->GradientManager() : nullptr;
}

CTextureFillManager* Textures()
{
    CVTLBackbone* backbone = Backbone();
    // Lent: the backbone keeps ownership of the manager.
    return backbone ? dynamic_cast<CTextureFillManager*>(backbone->m_mgrTextureFill.get()) : nullptr;
}

// Reads the record's items in order while they lie inside it; the first
// stream error stops it.
class CItemReader
{
public:
    // The end is a position in the stream, not a length.
    CItemReader(gCStream& stream, int64_t end) : m_Stream(stream), m_nEnd(end) {}

    // Each item takes four bytes, so one to three leftover bytes do not count as an item. After an
    // error this stays false and the later reads leave the stream alone.
    bool More() { return !m_nResult && m_Stream.GetFilePos() + 4 <= m_nEnd; }
    // Past the record's end the argument comes back unchanged. Callers pass the field's present
    // value, so an item that an older record lacks keeps its setting.
    int32_t Int(int32_t value)
    {
        if (More())
            m_nResult = m_Stream.ReadInt32(value);
        return value;
    }
    int32_t Flag(int32_t value) { return Int(value) ? 1 : 0; }
    float Real(float value)
    {
        if (More())
            m_nResult = m_Stream.ReadReal(value);
        return value;
    }
    [[nodiscard]] long Result() const { return m_nResult; }

private:
    gCStream& m_Stream;
    int64_t m_nEnd;
    long m_nResult = 0;
};
} // namespace

// LoadLocalToolData reads by position alone, so the order and number of these items must match it.
long CFillTool::SaveLocalToolData(gCStream& stream)
{
    CLocalBlockWriter w(stream);
    w.Real(m_rTolerance);
    w.Flag(m_fSoftEdge ? 1 : 0);
    w.Flag(m_fCurrentLayerOnly ? 1 : 0);
    w.Flag(m_nBlendMode);
    w.Real(m_arMergeParams[0]);
    w.Flag(m_nFillType);
    w.Flag(m_nGradientShape);
    w.Flag(m_fReverseGradient ? 1 : 0);
    w.Flag(m_fUseTextureScale ? 1 : 0);
    w.Real(m_rTextureScale);
    w.Flag(m_fFlipHorizontal ? 1 : 0);
    w.Flag(m_fFlipVertical ? 1 : 0);
    // Checked once for all twelve items, before a block can follow them.
    if (long r = w.Result())
        return r;
    // Without a manager the block is simply left out, and the record is still complete for the
    // loader.
    if (m_fGradientUsed)
        if (CGradientManagerFace* gradients = Gradients())
            if (long r = gradients->SaveCurrentGradient(stream))
                return r;
    if (m_fTextureUsed)
        if (CTextureFillManager* textures = Textures())
            if (long r = textures->SaveCurrentTexture(stream))
                return r;
    return 0;
}

long CFillTool::LoadLocalToolData(gCStream& stream, long length)
{
    if (length < 0)
        return 16;
    // Five items make 20 bytes, eight make 32 and twelve make 48. A length of 20 therefore returns
    // at the first More test below, with the fill type and everything after it untouched.
    const int64_t end = stream.GetFilePos() + length;
    CItemReader read(stream, end);
    m_rTolerance = Clamp01(read.Real(m_rTolerance));
    m_fSoftEdge = read.Flag(m_fSoftEdge);
    m_fCurrentLayerOnly = read.Flag(m_fCurrentLayerOnly);
    m_nBlendMode = CBlendModeSetting::FromStored(read.Int(m_nBlendMode));
    m_arMergeParams[0] = Clamp01(read.Real(m_arMergeParams[0]));
    // False after a stream error as well as at the end of an older record. Result tells them
    // apart: the error, or 0.
    if (!read.More())
        return read.Result();

    // Held to the known types, so a stored 7 becomes 2, the texture fill. The marks below make the
    // next save include the matching block even if this record has none.
    m_nFillType = std::clamp(read.Int(m_nFillType), int32_t(kFillFlood), int32_t(kFillTexture));
    if (m_nFillType == kFillTexture)
        m_fTextureUsed = 1;
    else if (m_nFillType == kFillGradient)
        m_fGradientUsed = 1;
    m_nGradientShape = std::clamp(read.Int(m_nGradientShape), 0, int32_t(kShapeCount - 1));
    m_fReverseGradient = read.Flag(m_fReverseGradient);
    if (!read.More())
        return read.Result();

    m_fUseTextureScale = read.Flag(m_fUseTextureScale);
    const float scale = read.Real(m_rTextureScale);
    // Not a number fails the comparison and becomes 0, whereas std::clamp would let it through.
    m_rTextureScale = scale > 0.0f ? std::min(scale, 1.0f) : 0.0f;
    m_fFlipHorizontal = read.Flag(m_fFlipHorizontal);
    m_fFlipVertical = read.Flag(m_fFlipVertical);
    if (long r = read.Result())
        return r;
    if (stream.GetFilePos() >= end)
        return 0;
    return LoadTaggedBlocks(stream, end);
}

long CFillTool::LoadTaggedBlocks(gCStream& stream, int64_t end)
{
    // Tested before the first block, so that a cut-off stream does not replace the current
    // gradient or texture.
    if (stream.Length() < end)
        return 16;
    // Four bytes of tag and eight of size. The size counts only the data after them.
    constexpr int64_t kHeaderBytes = 12;
    while (stream.GetFilePos() + kHeaderBytes <= end)
    {
        uint32_t tag = 0;
        int64_t size = 0;
        if (long r = stream.ReadUint32(tag))
            return r;
        if (long r = stream.ReadInt64(size))
            return r;
        // The size is compared with the room left instead of being added to the start, which could
        // overflow. With start 112 and end 200, 88 passes and 89 gives 16.
        const int64_t start = stream.GetFilePos();
        // A size that leaves the record would send the reader into whatever
        // follows it.
        if (size < 0 || size > end - start)
            return 16;
        // A tag that is neither of the two keeps this 0, so its block is passed over.
        long r = 0;
        if (tag == tagTexture)
        {
            if (CTextureFillManager* textures = Textures())
                r = textures->LoadCurrentTexture(stream, size);
            // Marked even without a manager to load the block.
            m_fTextureUsed = 1;
        }
        else if (tag == tagGradient)
        {
            if (CGradientManagerFace* gradients = Gradients())
                r = gradients->LoadCurrentGradient(stream, size);
            m_fGradientUsed = 1;
        }
        if (r)
            return r;
        // Goes by the stated size, whatever the loader consumed, so the next header is read from
        // the right place.
        if (long moved = stream.SetFilePos(start + size))
            return moved;
    }
    // Skips a remainder too short for a header, leaving the stream where the next reader expects
    // it.
    return stream.SetFilePos(end);
}
