/*
 * Checks the arithmetic of CPaintCell's blends, lerps and gamma blend in four ways. Fixed cells
 * with worked results pin the edge cases, and random cells are run through both the method and a
 * plain restatement of its formula. A sweep over pairs of partial alphas looks for wrapped bytes,
 * and a last test passes the cell to its own methods. The restatements call CPixel and SafeBlerp
 * for much of the colour, so there they check which pixel routine is used and with what weight,
 * not the routine itself. The random tests also count how often each branch was reached, so a
 * match cannot come from cells that missed it.
 */
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "CPaintCell.h"
#include "DocumentTestSupport.h"
#include "gCMaths.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcelltest
{
using namespace DocumentTest;

// One table serves every caller. It is built on the first call, inside a lambda because SetGamma
// has to run before the table can become const.
const CPixel::CGammaTable& Gamma()
{
    static const CPixel::CGammaTable table = []
    {
        CPixel::CGammaTable t;
        t.SetGamma(1.7);
        return t;
    }();
    return table;
}

// --- The formulas restated on their own, one step at a time ---

int64_t FloorDiv(int64_t n, int64_t d)
{
    // Division in C++ truncates toward zero, so a negative inexact quotient is one too high: −7 /
    // 2 gives −3 and is lowered to −4. The sign test looks at n alone, so d must be positive.
    int64_t q = n / d;
    if (n % d != 0 && n < 0)
        --q;
    return q;
}

// p toward q by s / 65536, floored toward minus infinity.
uint32_t F(uint32_t p, uint32_t q, uint32_t s)
{
    // The differences are taken in 64 bits and signed, because q may lie below p. With p = 200, q
    // = 0 and s = 32896 the step is −100.39, floored to −101, which gives 99.
    return uint32_t(int64_t(p) + FloorDiv((int64_t(q) - int64_t(p)) * int64_t(s), 65536));
}

// p toward q by w / 256, rounded.
uint32_t S(uint32_t p, uint32_t q, uint32_t w)
{
    // The two directions are split so that the unsigned difference cannot wrap and a fall is as
    // long as the matching rise: by 129, 0 toward 200 gives 101 and 200 toward 0 gives 99. Adding
    // 127 rather than 128 sends an exact half down, so a difference of 1 at weight 128 does not
    // move.
    if (p > q)
        return p - (((p - q) * w + 127) >> 8);
    return p + (((q - p) * w + 127) >> 8);
}

// The weights of one blend on a scale of 0 to 65535: sa for the source, da for the cell, hd for
// what the source leaves of the cell, and out for the alpha of both together, which is the divisor
// of the weighted means.
struct SWeights
{
    uint32_t sa, da, hd, out;
};

// Both shifts drop fractions, yet sa + hd never exceeds out, so a mean of two bytes divided by out
// stays within a byte. Alphas 128 and 128 give sa = da = 32896, hd = 16383 and out = 49280,
// against a sum of 49279. The divisor is never zero either: with both alphas 0, out is 1.
SWeights Weights(uint32_t sourceAlpha, uint32_t ownAlpha)
{
    SWeights w;
    // Multiplying by 257 maps 255 to exactly 65535, which lets the callers test for full cover
    // with an equality.
    w.sa = sourceAlpha * 257;
    w.da = ownAlpha * 257;
    // The largest product, 65535 × 65535, still fits in 32 unsigned bits.
    w.hd = (w.da * (65535 - w.sa)) >> 16;
    w.out = 65535 - (((65535 - w.sa) * (65535 - w.da)) >> 16);
    return w;
}

// The cell's height and wet flag (bit 0 of the shine byte) survive unless the source replaces the
// cell whole, which happens when the source is opaque or the cell is transparent. Shine is
// therefore mixed on its upper seven bits and the flag put back afterwards.
CPaintCell ReferenceBlend(CPaintCell c, const CPaintCell& s)
{
    const SWeights w = Weights(s.m_pxColour.A(), c.m_pxColour.A());
    const uint32_t wet = c.m_nShine & 1;
    // This has to come before the test for a transparent cell: a transparent source over a
    // transparent cell must leave the cell as it was, not copy the source.
    if (w.sa == 0)
        return c;
    if (w.sa == 65535)
        return s;
    if (w.da == 65535)
    {
        c.m_pxColour = CPixel::Blend(c.m_pxColour, s.m_pxColour);
        c.m_nShine = uint8_t((F(c.m_nShine & 0xFE, s.m_nShine & 0xFE, w.sa) & 0xFE) | wet);
        c.m_nMetal = uint8_t(F(c.m_nMetal, s.m_nMetal, w.sa) & 0xFF);
        return c;
    }
    if (w.da == 0)
        return s;
    c.m_pxColour.AlphaBlend255(s.m_pxColour.A(), s.m_pxColour);
    // The result is masked again because the quotient can be odd, and an odd value would set the
    // wet flag.
    c.m_nShine = uint8_t(((((c.m_nShine & 0xFEu) * w.hd + (s.m_nShine & 0xFEu) * w.sa) / w.out) & 0xFE) | wet);
    c.m_nMetal = uint8_t(((s.m_nMetal * w.sa + c.m_nMetal * w.hd) / w.out) & 0xFF);
    return c;
}

// d in 256ths, after the weight's own early exits.
CPaintCell ReferenceLerpBy(CPaintCell c, const CPaintCell& t, uint32_t d)
{
    // A transparent side lends no colour: the visible side's channels are kept as they are and
    // only its alpha is scaled, so alpha 200 fading out by 64 becomes (200 × 192) >> 8 = 150. If
    // both sides are transparent the colour stays put.
    const uint32_t a = c.m_pxColour.A(), ta = t.m_pxColour.A();
    if (a == 0 && ta != 0)
        c.m_pxColour = CPixel((ta * d) >> 8, t.m_pxColour.R(), t.m_pxColour.G(), t.m_pxColour.B());
    else if (a != 0 && ta == 0)
        c.m_pxColour = CPixel((a * (256 - d)) >> 8, c.m_pxColour.R(), c.m_pxColour.G(), c.m_pxColour.B());
    else if (a != 0 && ta != 0)
        c.m_pxColour = CPixel::LerpPixel256(c.m_pxColour, t.m_pxColour, d);
    // Height, shine and metal move whatever the alphas are, even between two transparent cells.
    // The wet flag stays the cell's own.
    c.m_nHeight = uint16_t(S(c.m_nHeight, t.m_nHeight, d));
    c.m_nShine = uint8_t((S(c.m_nShine & 0xFE, t.m_nShine & 0xFE, d) & 0xFE) | (c.m_nShine & 1));
    c.m_nMetal = uint8_t(S(c.m_nMetal, t.m_nMetal, d));
    return c;
}

// Weights 1 to 254 become 1 to 255 in 256ths, so the scaled weight never reaches either end. Only
// the exit at 255 takes over the target's wet flag.
CPaintCell ReferenceLerp255(const CPaintCell& c, const CPaintCell& t, uint32_t w)
{
    if (w == 0)
        return c;
    if (w == 255)
        return t;
    return ReferenceLerpBy(c, t, (w * 256 + 127) / 255);
}

// The weight is already in 256ths, so 255 is still a partial step here and keeps the cell's wet
// flag, where ReferenceLerp255 would copy the target.
CPaintCell ReferenceLerp256(const CPaintCell& c, const CPaintCell& t, uint32_t w)
{
    if (w == 0)
        return c;
    if (w == 256)
        return t;
    return ReferenceLerpBy(c, t, w);
}

// Mixes along x within the top and the bottom pair, then along y between the two results, rounding
// after each step. The order matters, since rounding in the other order can give a different last
// digit. fx and fy run from 0 to 255.
CPaintCell ReferenceBlerp(const CPaintCell& c00, const CPaintCell& c10, const CPaintCell& c01, const CPaintCell& c11,
                          int32_t fx, int32_t fy)
{
    CPaintCell r;
    r.m_pxColour =
        CPixel(SafeBlerp(c00.m_pxColour, c10.m_pxColour, c01.m_pxColour, c11.m_pxColour, uint32_t(fx), uint32_t(fy)));
    // Heights floor at each step, unlike shine and metal, which round through S. The signed 64-bit
    // difference lets a falling edge go negative before it is floored.
    const int64_t top = c00.m_nHeight + FloorDiv((int64_t(c10.m_nHeight) - c00.m_nHeight) * fx, 256);
    const int64_t bottom = c01.m_nHeight + FloorDiv((int64_t(c11.m_nHeight) - c01.m_nHeight) * fx, 256);
    r.m_nHeight = uint16_t((top + FloorDiv((bottom - top) * fy, 256)) & 0xFFFF);
    auto both = [fx, fy](uint32_t v00, uint32_t v10, uint32_t v01, uint32_t v11)
    { return S(S(v00, v10, uint32_t(fx)), S(v01, v11, uint32_t(fx)), uint32_t(fy)); };
    const uint32_t shine = both(c00.m_nShine & 0xFE, c10.m_nShine & 0xFE, c01.m_nShine & 0xFE, c11.m_nShine & 0xFE);
    // Wetness is a weighted vote, not a mix of bit 0. Its weights are out of 255 rather than 256,
    // so at 255/255 the whole vote of 65025 belongs to c11, although the height there still stops
    // short of c11's.
    const int64_t vote = int64_t(255 - fy) * ((c00.IsWet() ? 255 - fx : 0) + (c10.IsWet() ? fx : 0)) +
                         int64_t(fy) * ((c01.IsWet() ? 255 - fx : 0) + (c11.IsWet() ? fx : 0));
    r.m_nShine = uint8_t((shine & 0xFE) | (vote > 32768 ? 1 : 0));
    r.m_nMetal = uint8_t(both(c00.m_nMetal, c10.m_nMetal, c01.m_nMetal, c11.m_nMetal));
    return r;
}

// Shine and metal here are in the ranges callers pass (0 to 255).
CPaintCell ReferenceGammaAlphaBlend(CPaintCell c, CPixel s, uint32_t v, uint32_t m, const CPixel::CGammaTable& g)
{
    const SWeights w = Weights(s.A(), c.m_pxColour.A());
    const uint32_t wet = c.m_nShine & 1;
    if (w.sa == 0)
        return c;
    // A transparent cell is treated like full cover, so its hidden colour, shine and metal are not
    // mixed in.
    if (w.sa == 65535 || w.da == 0)
    {
        c.m_pxColour = s;
        c.m_nShine = uint8_t((v & 0xFE) | wet);
        c.m_nMetal = uint8_t(m & 0xFF);
        return c;
    }
    if (w.da == 65535)
    {
        c.m_pxColour.GammaBlend(s, g);
        c.m_nShine = uint8_t((F(c.m_nShine & 0xFE, v & 0xFE, w.sa) & 0xFE) | wet);
        c.m_nMetal = uint8_t(F(c.m_nMetal, m, w.sa) & 0xFF);
        return c;
    }
    // Both channel values are averaged in linear light and the mean is looked up to get back to a
    // byte. Because sa + hd is at most out, the index never exceeds the larger of the two linear
    // values.
    auto channel = [&](uint32_t own, uint32_t laid)
    { return uint32_t(g.m_aFromLinear[(g.m_aToLinear[own] * w.hd + g.m_aToLinear[laid] * w.sa) / w.out]); };
    c.m_pxColour = CPixel(w.out >> 8, channel(c.m_pxColour.R(), s.R()), channel(c.m_pxColour.G(), s.G()),
                          channel(c.m_pxColour.B(), s.B()));
    c.m_nShine = uint8_t(((((c.m_nShine & 0xFEu) * w.hd + (v & 0xFE) * w.sa) / w.out) & 0xFE) | wet);
    c.m_nMetal = uint8_t(((m * w.sa + c.m_nMetal * w.hd) / w.out) & 0xFF);
    return c;
}

// Cells of every kind: about one in eight transparent, one in eight opaque,
// the rest of any alpha; heights over the whole range so that steps fall as
// often as they rise.
class CCellSource
{
public:
    // The colour bits are random even when the alpha is 0, so a blend that lets a transparent
    // cell's hidden colour leak through is noticed.
    CPaintCell Next()
    {
        const uint32_t kind = m_random() % 8;
        const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : Byte();
        return Cell(alpha << 24 | (m_random() & 0xFFFFFF), uint16_t(m_random()), uint8_t(Byte()), uint8_t(Byte()));
    }
    uint32_t Byte() { return m_random() & 0xFF; }
    // 0 to top, with both ends far more often than chance gives them.
    uint32_t Weight(uint32_t top)
    {
        // The ends take one draw and the other weights two, whatever top is, so sources used with
        // different tops stay in step and deliver the same cells.
        const uint32_t kind = m_random() % 8;
        return kind == 0 ? 0 : kind == 1 ? top : m_random() % (top + 1);
    }

private:
    // The fixed seed makes a failing case number come up again on the next run. A new source
    // starts the sequence over.
    std::mt19937 m_random{20240611};
};

// The rarest pairing counted below, two transparent cells, turns up about once in 64, so 4000
// cases give some 60 of them, well clear of the required 20.
constexpr int kRandomCells = 4000;

TEST(CPaintCell, EdgeCases)
{
    // The four corners differ in height, shine and metal, so a result taken from the wrong corner
    // shows up.
    const CPaintCell c00 = Cell(0xFF336699, 1000, 0x51, 10), c10 = Cell(0xFF996633, 2000, 0x20, 200),
                     c01 = Cell(0xFF000000, 3000, 0xFE, 255), c11 = Cell(0xFFFFFFFF, 65535, 0x80, 0);
    // These three differ in height alone, which keeps the other fields still while the height's
    // rounding is tested.
    const CPaintCell flat = Cell(0xFF336699, 1000, 0x40, 10), raised = Cell(0xFF336699, 2000, 0x40, 10),
                     deep = Cell(0xFF336699, 3000, 0x40, 10);
    // These two differ only in bit 0 of the shine, so the expected cell is one or the other,
    // depending on the vote.
    const CPaintCell dry = Cell(0xFF808080, 500, 0x80, 30), wet = Cell(0xFF808080, 500, 0x81, 30);

    struct SCase
    {
        const char* name;
        CPaintCell before;
        // A std::function rather than a plain pointer, because the Blerp cases capture the corner
        // cells declared above.
        std::function<void(CPaintCell&)> apply;
        CPaintCell expected;
    };
    // Odd-looking shine values come from evening and then restoring the wet flag. In the falling
    // blend, 200 drops to 99 and is evened to 98; in the gamma case on a wet cell, 150 gains bit 0
    // and becomes 151, while on a dry cell 151 loses it and becomes 150.
    const SCase cases[] = {
        {"Blend of a transparent source with a second word changes nothing", Cell(0x80102030, 1000, 0x41, 50),
         [](CPaintCell& c) { c.Blend(Cell(0x00FFFFFF, 5000, 0xFF, 255)); }, Cell(0x80102030, 1000, 0x41, 50)},
        {"Blend of an opaque source copies its height and wet flag", Cell(0xFF000000, 1000, 0x00, 0),
         [](CPaintCell& c) { c.Blend(Cell(0xFF123456, 4321, 0x65, 77)); }, Cell(0xFF123456, 4321, 0x65, 77)},
        // sa = 32896: metal 0 + floor(200 × 32896 / 65536) = 100, the shine
        // bits likewise with the wet flag kept; colour 0 + ((200 × 129 + 127) >> 8).
        {"Blend of half a source over an opaque cell moves metal 0 to 100", Cell(0xFF000000, 1234, 0x01, 0),
         [](CPaintCell& c) { c.Blend(Cell(0x80C8C8C8, 9999, 0xC8, 200)); }, Cell(0xFF656565, 1234, 101, 100)},
        // 200 + floor(−100.39) = 99, where truncation would give 100.
        {"Blend over an opaque cell floors a falling metal toward minus infinity", Cell(0xFF000000, 1234, 0xC8, 200),
         [](CPaintCell& c) { c.Blend(Cell(0x80000000, 9, 0x00, 0)); }, Cell(0xFF000000, 1234, 98, 99)},
        {"Blend onto a transparent cell copies all eight bytes", Cell(0x00FFFFFF, 500, 0x33, 9),
         [](CPaintCell& c) { c.Blend(Cell(0x40123456, 7, 0x10, 200)); }, Cell(0x40123456, 7, 0x10, 200)},
        // Weight 128 is 129 in 256ths: alpha (255 × 129) >> 8 = 128, height
        // (1000 × 129 + 127) >> 8 = 504, shine bits 64, metal 101.
        {"Lerp255 by 128 from a transparent cell toward opaque red gives alpha 128", Cell(0, 0, 0, 0),
         [](CPaintCell& c) { c.Lerp255(Cell(0xFFFF0000, 1000, 0x81, 200), 128); }, Cell(0x80FF0000, 504, 64, 101)},
        {"Lerp255 by 255 copies the target exactly", Cell(0x80102030, 1000, 0x41, 50),
         [](CPaintCell& c) { c.Lerp255(Cell(0x00ABCDEF, 65535, 0xFF, 255), 255); }, Cell(0x00ABCDEF, 65535, 0xFF, 255)},
        // A weight past the top would step beyond the target and wrap
        // bytes (300 is 302 in 256ths): it lands on the target instead.
        {"Lerp255 by more than 255 copies the target", Cell(0xFF000000, 0, 0x00, 0),
         [](CPaintCell& c) { c.Lerp255(Cell(0xFFFFFFFF, 65535, 0xFE, 255), 300); }, Cell(0xFFFFFFFF, 65535, 0xFE, 255)},
        {"Lerp256 by more than 256 copies the target", Cell(0xFF000000, 0, 0x00, 0),
         [](CPaintCell& c) { c.Lerp256(Cell(0xFFFFFFFF, 65535, 0xFE, 255), 257); }, Cell(0xFFFFFFFF, 65535, 0xFE, 255)},
        {"Lerp256 by 255 toward a dry cell stays wet", Cell(0xFF000000, 0, 0x01, 0),
         [](CPaintCell& c) { c.Lerp256(Cell(0xFF000000, 0, 0x00, 0), 255); }, Cell(0xFF000000, 0, 0x01, 0)},
        // Shine bits (254 × 255 + 127) >> 8 = 253, evened to 252.
        {"Lerp256 by 255 toward a wet cell stays dry", Cell(0xFF000000, 0, 0x00, 0),
         [](CPaintCell& c) { c.Lerp256(Cell(0xFF000000, 0, 0xFF, 0), 255); }, Cell(0xFF000000, 0, 252, 0)},
        {"Lerp256 by 256 copies the wet flag with the rest", Cell(0xFF000000, 0, 0x00, 0),
         [](CPaintCell& c) { c.Lerp256(Cell(0x12345678, 9, 0xFF, 7), 256); }, Cell(0x12345678, 9, 0xFF, 7)},
        {"Blerp at fx = fy = 0 gives c00", Cell(0, 0, 0, 0),
         [&](CPaintCell& c) { c.Blerp(c00, c10, c01, c11, 0, 0); }, c00},
        // 1000 + floor(1000 × 255 / 256) = 1996.
        {"Blerp at fx = 255 stops short of c10's height", Cell(0, 0, 0, 0),
         [&](CPaintCell& c) { c.Blerp(flat, raised, flat, raised, 255, 0); }, Cell(0xFF336699, 1996, 0x40, 10)},
        // 2000 + floor(−996.09) = 1003.
        {"Blerp at fx = 255 floors a falling height toward minus infinity", Cell(0, 0, 0, 0),
         [&](CPaintCell& c) { c.Blerp(raised, flat, raised, flat, 255, 0); }, Cell(0xFF336699, 1003, 0x40, 10)},
        // 3000 + floor(−1992.19) = 1007.
        {"Blerp at fy = 255 floors a falling height toward minus infinity", Cell(0, 0, 0, 0),
         [&](CPaintCell& c) { c.Blerp(deep, deep, flat, flat, 0, 255); }, Cell(0xFF336699, 1007, 0x40, 10)},
        // Vote 128 × 128 = 16384 of 65025.
        {"Blerp with only c11 wet is dry at 128/128", Cell(0, 0, 0, 0),
         [&](CPaintCell& c) { c.Blerp(dry, dry, dry, wet, 128, 128); }, dry},
        {"Blerp with only c11 wet is wet at 255/255", Cell(0, 0, 0, 0),
         [&](CPaintCell& c) { c.Blerp(dry, dry, dry, wet, 255, 255); }, wet},
        {"Blerp with only c00 wet is wet at 0/0", Cell(0, 0, 0, 0),
         [&](CPaintCell& c) { c.Blerp(wet, dry, dry, dry, 0, 0); }, wet},
        // 131 × 164 + 124 × 91 = 32768: a tie is not a majority.
        {"Blerp with c00 and c11 wet is dry at a vote of exactly 32768", Cell(0, 0, 0, 0),
         [&](CPaintCell& c) { c.Blerp(wet, dry, dry, wet, 91, 124); }, dry},
        {"GammaAlphaBlend of an opaque colour onto a wet cell keeps wet flag and height",
         Cell(0x80102030, 4000, 0x51, 10),
         [](CPaintCell& c) { c.GammaAlphaBlend(CPixel(0xFF405060), 150, 77, Gamma()); },
         Cell(0xFF405060, 4000, 151, 77)},
        {"GammaAlphaBlend of an opaque colour clears the shine's bit 0", Cell(0xFF102030, 4000, 0x50, 10),
         [](CPaintCell& c) { c.GammaAlphaBlend(CPixel(0xFF405060), 151, 77, Gamma()); },
         Cell(0xFF405060, 4000, 150, 77)},
        {"GammaAlphaBlend of a transparent colour changes nothing", Cell(0x80102030, 4000, 0x51, 10),
         [](CPaintCell& c) { c.GammaAlphaBlend(CPixel(0x00405060), 200, 200, Gamma()); },
         Cell(0x80102030, 4000, 0x51, 10)},
        // 333 is 77 in a byte: floor(77 × 32896 / 65536) = 38, as a full
        // cover would lay 77; mixing 333 itself would give 167.
        {"GammaAlphaBlend takes a metal beyond a byte to its low 8 bits before mixing",
         Cell(0xFF000000, 4000, 0x00, 0),
         [](CPaintCell& c) { c.GammaAlphaBlend(CPixel(0x80000000), 0, 333, Gamma()); },
         Cell(0xFF000000, 4000, 0, 38)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPaintCell cell = c.before;
        c.apply(cell);
        // Comparing the descriptions makes a mismatch print both cells.
        EXPECT_EQ(Describe(cell), Describe(c.expected));
    }
}

TEST(CPaintCell, BlendFollowsItsFormulasOnRandomCells)
{
    CCellSource source;
    // One counter for each way through the formula, plus one for falling metal, where flooring and
    // truncating part ways.
    int transparent = 0, opaque = 0, overOpaque = 0, fallingOverOpaque = 0, ontoClear = 0, partial = 0;
    for (int i = 0; i < kRandomCells; ++i)
    {
        const CPaintCell own = source.Next(), laid = source.Next();
        const uint32_t sa = laid.m_pxColour.A(), da = own.m_pxColour.A();
        transparent += sa == 0;
        opaque += sa == 255;
        overOpaque += sa != 0 && sa != 255 && da == 255;
        fallingOverOpaque += sa != 0 && sa != 255 && da == 255 && laid.m_nMetal < own.m_nMetal;
        ontoClear += sa != 0 && sa != 255 && da == 0;
        partial += sa != 0 && sa != 255 && da != 0 && da != 255;

        // The method works on a copy, since the untouched cell is still needed for the reference
        // and the failure message.
        CPaintCell cell = own;
        cell.Blend(laid);
        const CPaintCell expected = ReferenceBlend(own, laid);
        ASSERT_EQ(Describe(cell), Describe(expected)) << "case " << i << ": " << Describe(laid) << " over "
                                                      << Describe(own);
    }
    // Guards the test itself: if the source stopped producing some kind of cell, its branch would
    // go unchecked while every comparison still passed.
    for (int count : {transparent, opaque, overOpaque, fallingOverOpaque, ontoClear, partial})
        EXPECT_GT(count, 20);
}

TEST(CPaintCell, LerpsFollowTheirFormulasOnRandomCells)
{
    struct SLerp
    {
        const char* name;
        uint32_t top;
        // The method and its reference take the target and weight in the same order, so one loop
        // can drive both pairs.
        void (CPaintCell::*apply)(const CPaintCell&, uint32_t);
        CPaintCell (*reference)(const CPaintCell&, const CPaintCell&, uint32_t);
    };
    const SLerp lerps[] = {
        {"Lerp255", 255, &CPaintCell::Lerp255, &ReferenceLerp255},
        {"Lerp256", 256, &CPaintCell::Lerp256, &ReferenceLerp256},
    };
    for (const SLerp& lerp : lerps)
    {
        SCOPED_TRACE(lerp.name);
        // Made anew for each lerp, so both face the same cells and a failure in only one of them
        // points to the weight handling.
        CCellSource source;
        int bothClear = 0, ownClear = 0, targetClear = 0, falling = 0;
        for (int i = 0; i < kRandomCells; ++i)
        {
            const CPaintCell own = source.Next(), target = source.Next();
            const uint32_t weight = source.Weight(lerp.top);
            bothClear += own.m_pxColour.A() == 0 && target.m_pxColour.A() == 0;
            ownClear += own.m_pxColour.A() == 0 && target.m_pxColour.A() != 0;
            targetClear += own.m_pxColour.A() != 0 && target.m_pxColour.A() == 0;
            falling += target.m_nHeight < own.m_nHeight;

            CPaintCell cell = own;
            (cell.*lerp.apply)(target, weight);
            ASSERT_EQ(Describe(cell), Describe(lerp.reference(own, target, weight)))
                << "case " << i << ": " << Describe(own) << " toward " << Describe(target) << " by " << weight;
            // At the top weight the target is copied with its wet flag, so the cell's own flag is
            // required to survive only below it.
            if (weight < lerp.top)
            {
                ASSERT_EQ(cell.IsWet(), own.IsWet()) << "case " << i << " by " << weight;
            }
        }
        for (int count : {bothClear, ownClear, targetClear, falling})
            EXPECT_GT(count, 20);
    }
}

TEST(CPaintCell, BlerpFollowsItsFormulasOnRandomCells)
{
    CCellSource source;
    for (int i = 0; i < kRandomCells; ++i)
    {
        const CPaintCell c00 = source.Next(), c10 = source.Next(), c01 = source.Next(), c11 = source.Next();
        // Weights of 0 and 255 come up often, so the edges and corners of the square are tested as
        // well as its inside.
        const int32_t fx = int32_t(source.Weight(255)), fy = int32_t(source.Weight(255));
        CPaintCell cell;
        cell.Blerp(c00, c10, c01, c11, fx, fy);
        ASSERT_EQ(Describe(cell), Describe(ReferenceBlerp(c00, c10, c01, c11, fx, fy)))
            << "case " << i << " at " << fx << "/" << fy;
    }
}

TEST(CPaintCell, GammaAlphaBlendFollowsItsFormulasOnRandomCells)
{
    CCellSource source;
    int opaque = 0, ontoClear = 0, overOpaque = 0, partial = 0;
    for (int i = 0; i < kRandomCells; ++i)
    {
        const CPaintCell own = source.Next();
        const CPixel laid = source.Next().m_pxColour;
        // Kept within a byte because the reference does not reduce larger values before mixing.
        // The edge case with metal 333 covers those.
        const uint32_t shine = source.Byte(), metal = source.Byte();
        const uint32_t sa = laid.A(), da = own.m_pxColour.A();
        opaque += sa == 255;
        ontoClear += sa != 0 && da == 0;
        overOpaque += sa != 0 && sa != 255 && da == 255;
        partial += sa != 0 && sa != 255 && da != 0 && da != 255;

        CPaintCell cell = own;
        cell.GammaAlphaBlend(laid, int32_t(shine), int32_t(metal), Gamma());
        ASSERT_EQ(Describe(cell), Describe(ReferenceGammaAlphaBlend(own, laid, shine, metal, Gamma())))
            << "case " << i << ": " << std::hex << laid.Value() << std::dec << " shine " << shine << " metal "
            << metal << " over " << Describe(own);
        // Restates two promises without going through the reference, so a mistake shared by the
        // method and its restatement would still be caught here.
        ASSERT_EQ(cell.m_nHeight, own.m_nHeight) << "case " << i;
        ASSERT_EQ(cell.IsWet(), own.IsWet()) << "case " << i;
    }
    for (int count : {opaque, ontoClear, overOpaque, partial})
        EXPECT_GT(count, 20);
}

// Full paint mixed into full paint at every pair of partial alphas: a weight
// or quotient one too large would carry a byte over and wrap it to nearly
// nothing (and read past the end of the from-linear table).
TEST(CPaintCell, FullValuesNeverWrapAtAnyPairOfAlphas)
{
    struct SMix
    {
        const char* name;
        // A plain function pointer is enough, as neither mix captures anything.
        void (*apply)(CPaintCell& cell, uint32_t alpha);
    };
    const SMix mixes[] = {
        {"Blend", [](CPaintCell& c, uint32_t a) { c.Blend(Cell(a << 24 | 0xFFFFFF, 0, 0xFE, 255)); }},
        {"GammaAlphaBlend", [](CPaintCell& c, uint32_t a)
         { c.GammaAlphaBlend(CPixel(a << 24 | 0xFFFFFF), 0xFE, 255, Gamma()); }},
    };
    for (const SMix& mix : mixes)
    {
        SCOPED_TRACE(mix.name);
        // Alphas 0 and 255 are left out because they take the copying or opaque branches; 1 to 254
        // on both sides always reach the division by the combined alpha.
        for (uint32_t da = 1; da < 255; ++da)
            for (uint32_t sa = 1; sa < 255; ++sa)
            {
                CPaintCell cell = Cell(da << 24 | 0xFFFFFF, 0, 0xFE, 255);
                mix.apply(cell, sa);
                const CPixel c = cell.m_pxColour;
                // Truncation may cost one step: at alphas 128 and 128, 255 × 49279 / 49280 falls
                // to 254. Shine starts at 254, falls to 253 and is then evened, hence its lower
                // limit of 252. A wrapped byte would land far below these.
                ASSERT_TRUE(c.R() >= 254 && c.G() >= 254 && c.B() >= 254 && cell.m_nMetal >= 254 &&
                            cell.m_nShine >= 252)
                    << sa << " over " << da << ": " << Describe(cell);
            }
    }
}

// Resampling and mixing in place hand the cell itself in as an argument.
TEST(CPaintCell, TheCellItselfMayBeAnArgument)
{
    CCellSource source;
    for (int i = 0; i < kRandomCells; ++i)
    {
        const CPaintCell a = source.Next(), b = source.Next(), c = source.Next(), d = source.Next();
        const int32_t fx = int32_t(source.Weight(255)), fy = int32_t(source.Weight(255));

        // The expected result is written to a cell that is none of the four corners. A Blerp that
        // stored one field and then read a corner again would differ once that corner is the cell
        // itself.
        CPaintCell apart, inPlace = a;
        apart.Blerp(a, b, c, d, fx, fy);
        inPlace.Blerp(inPlace, b, c, d, fx, fy);
        ASSERT_EQ(Describe(inPlace), Describe(apart)) << "Blerp from c00, case " << i;
        // The first call has overwritten the cell, so it is reloaded with d before standing in for
        // the last corner, which would be the one most exposed to early writes.
        inPlace = d;
        inPlace.Blerp(a, b, c, inPlace, fx, fy);
        ASSERT_EQ(Describe(inPlace), Describe(apart)) << "Blerp from c11, case " << i;

        CPaintCell blended = a;
        // The temporary copy keeps source and cell apart. The expected value is a real blend
        // rather than a itself, since mixing equal cells can still lose a step: metal 255 at alpha
        // 128 comes out as 254.
        blended.Blend(CPaintCell(a));
        inPlace = a;
        inPlace.Blend(inPlace);
        ASSERT_EQ(Describe(inPlace), Describe(blended)) << "Blend, case " << i;
    }
}
} // namespace paintcelltest
