/*
 * Saves and restores one sticker variation through a stream as a flat run of bytes. The writer and
 * reader mirror each other call for call, so a field added, dropped or moved in one must change in
 * the other and in the byte count. Both keep the first nonzero result, skip the remaining stream
 * calls and return it.
 */
#pragma once
#include <cstdint>

#include "CStickerInstanceVariationParam.h"
#include "gCStream.h"

// A sticker's variation as undo items hold it: the sheet as a 64-bit
// pointer, then every field in record order, little-endian.
inline constexpr int64_t kStickerParamBytes = 8 + 16 * 4;

[[nodiscard]] inline long WriteStickerParam(gCStream& stream,
                                            const CStickerInstanceVariationParam& p)
{
    // Only the address is saved, not the sheet, so it has meaning only in this process while that
    // sheet lives.
    long r = stream.WriteUint64(uint64_t(reinterpret_cast<uintptr_t>(p.m_pSheet)));
    if (!r)
        r = stream.WriteReal(p.m_ptOrigin.x);
    if (!r)
        r = stream.WriteReal(p.m_ptOrigin.y);
    if (!r)
        r = stream.WriteInt32(p.m_nSticker);
    // Seven reals follow 8 + 3 * 4 = 20 bytes, so the mirror flags start at byte 48.
    for (const float f : {p.m_rScale, p.m_rAngle, p.m_rHueShift, p.m_rLightnessShift,
                          p.m_rSaturationShift, p.m_rOpacity, p.m_rSize})
        if (!r)
            r = stream.WriteReal(f);
    if (!r)
        r = stream.WriteInt32(p.m_fMirrorVert);
    if (!r)
        r = stream.WriteInt32(p.m_fMirrorHoriz);
    if (!r)
        r = stream.WriteUint32(p.m_pxShadowColour.Value());
    if (!r)
        r = stream.WriteReal(p.m_rShadowBlur);
    if (!r)
        r = stream.WriteInt32(p.m_ptShadowOffset.x);
    if (!r)
        r = stream.WriteInt32(p.m_ptShadowOffset.y);
    return r;
}

// A failure partway leaves the fields already read overwritten, so use the result only when zero
// is returned.
[[nodiscard]] inline long ReadStickerParam(gCStream& stream, CStickerInstanceVariationParam& p)
{
    uint64_t sheet = 0;
    long r = stream.ReadUint64(sheet);
    p.m_pSheet = reinterpret_cast<CStickerSheet*>(uintptr_t(sheet));
    if (!r)
        r = stream.ReadReal(p.m_ptOrigin.x);
    if (!r)
        r = stream.ReadReal(p.m_ptOrigin.y);
    if (!r)
        r = stream.ReadInt32(p.m_nSticker);
    for (float* f : {&p.m_rScale, &p.m_rAngle, &p.m_rHueShift, &p.m_rLightnessShift,
                     &p.m_rSaturationShift, &p.m_rOpacity, &p.m_rSize})
        if (!r)
            r = stream.ReadReal(*f);
    if (!r)
        r = stream.ReadInt32(p.m_fMirrorVert);
    if (!r)
        r = stream.ReadInt32(p.m_fMirrorHoriz);
    uint32_t colour = 0;
    if (!r)
        r = stream.ReadUint32(colour);
    // Runs even after a failure; if an earlier read failed, the colour becomes zero.
    p.m_pxShadowColour = colour;
    if (!r)
        r = stream.ReadReal(p.m_rShadowBlur);
    if (!r)
        r = stream.ReadInt32(p.m_ptShadowOffset.x);
    if (!r)
        r = stream.ReadInt32(p.m_ptShadowOffset.y);
    return r;
}
