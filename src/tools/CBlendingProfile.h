#pragma once
#include <cstdint>

#include "CPixel.h"

class CPaintCell;

// The one place where the painting tools mix two colours. With the
// real-blending switch off the second colour is laid over the first by its
// alpha; with it on the mix behaves like pigment: hues in the same or
// neighbouring sixths of the colour circle are interpolated in HLS, while
// hues further apart take their mix from a table of nine pair mixes (blue
// and yellow give green, red and green brown), so that they never pass
// through grey.
//
// CToolBase::m_BlendProfile is the one instance. Every operation is const,
// allocates nothing and keeps nothing between calls, so stroke workers call
// it per cell without a lock; the interface thread changes the table and the
// switch only between strokes.
class CBlendingProfile
{
public:
    // The mixes of the nine pairs of hue sectors that are not neighbours,
    // in this order: red + green, green + blue, blue + red, cyan + magenta,
    // magenta + yellow, yellow + cyan, red + cyan, green + magenta,
    // blue + yellow. Alpha is not used.
    struct CBlendingProfileTable
    {
        CPixel m_aColours[9];
    };

    // What one hue sector c mixes into, as reals 0..1: entries 0, 1 and 2
    // its mixes with sectors c + 2, c + 3 and c + 4, entry 3 its pure colour.
    struct CBlendComponentLUT
    {
        float m_aEntries[4][3] = {};
        constexpr void Set(CPixel pure, CPixel twoOn, CPixel threeOn, CPixel fourOn)
        {
            const CPixel from[4] = {twoOn, threeOn, fourOn, pure};
            for (int e = 0; e < 4; ++e)
            {
                m_aEntries[e][0] = float(from[e].R()) / 255.0f;
                m_aEntries[e][1] = float(from[e].G()) / 255.0f;
                m_aEntries[e][2] = float(from[e].B()) / 255.0f;
            }
        }
    };

    static constexpr CBlendingProfileTable kDefaultTable = {{
        0xFF807010u, 0xFF00F0A0u, 0xFFB010A0u, 0xFF2020C0u, 0xFFC02020u,
        0xFF00F000u, 0xFF606060u, 0xFF608050u, 0xFF00F020u,
    }};

    // The switch off and the default table; constant-initialised, so the
    // shared instance is ready before any code runs.
    constexpr CBlendingProfile() { SetProfile(kDefaultTable); }

    constexpr void SetProfile(const CBlendingProfileTable& table)
    {
        // Per sector (red, yellow, green, cyan, blue, magenta): its pure
        // colour and the table entries of its mixes two, three and four
        // sectors on.
        constexpr uint32_t kPure[6] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u,
                                       0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu};
        constexpr int kMixes[6][3] = {{0, 6, 2}, {5, 8, 4}, {1, 7, 0}, {3, 6, 5}, {2, 8, 1}, {4, 7, 3}};
        m_ProfileTable = table;
        for (int s = 0; s < 6; ++s)
            m_aSectorLUT[s].Set(kPure[s], table.m_aColours[kMixes[s][0]], table.m_aColours[kMixes[s][1]],
                                table.m_aColours[kMixes[s][2]]);
    }

    // b laid onto a.
    CPixel Blend(CPixel a, CPixel b) const;
    // From a (t = 0) toward b (t = 1).
    CPixel LerpPixel(CPixel a, CPixel b, float t) const;
    // p with its gloss and metallicity (0..255) laid onto the cell; the
    // height and the wet flag never change.
    void Blend(CPaintCell& cell, CPixel p, long gloss, long metallicity) const;
    // The cell moved toward the other by t; the wet flag is copied only at
    // t = 1.
    void LerpAB(CPaintCell& cell, const CPaintCell& other, float t) const;
    // As LerpAB for paint with body: thin paint over thick (or the reverse)
    // moves its colour by the heights' proportion.
    void PaintLerpAB(CPaintCell& cell, const CPaintCell& other, float t) const;
    // The wash laid over what lies under it, then moved toward the target by t.
    CPixel WaterBlend(CPixel under, CPixel wash, CPixel target, float t) const;

    CBlendingProfileTable m_ProfileTable{};
    CBlendComponentLUT m_aSectorLUT[6]{};
    // 0 off, anything else on.
    int32_t m_fRealBlending = 0;

    // A colour in hue, lightness and saturation, each 0..1.
    struct SHLS
    {
        float h = 0.0f, l = 0.0f, s = 0.0f;
    };

private:
    // What the two cases of real blending share: the colours, their HLS,
    // the resulting alpha, a's share k of the mix, the mixed chroma,
    // lightness and saturation, and the hue sectors.
    struct SRealMix
    {
        CPixel a, b;
        SHLS ca, cb;
        uint32_t alpha = 0;
        float k = 0.0f, cm = 0.0f, lm = 0.0f, sm = 0.0f;
        int sa = 0, sb = 0;
    };

    CPixel RealBlend(CPixel a, CPixel b) const;
    CPixel MixCloseHues(const SRealMix& m) const;
    CPixel MixDistantHues(const SRealMix& m) const;
};

static_assert(sizeof(CBlendingProfile::CBlendingProfileTable) == 36,
              "the profile table travels as nine 32-bit colours");
