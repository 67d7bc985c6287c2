// A copy of the renderer's band walk, shading and glint step as they were
// before their loops were specialised, kept so that tests can hold the
// renderer to the very same bytes. One band renders every row; the clone
// brush is left out.
#include "ReferenceRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CCloneSource.h"
#include "CGlintReach.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBlend.h"
#include "CPaintCellNav.h"
#include "CToolBaseFace.h"
#include "CTransitCoverageWeight.h"
#include "CVTLBackboneFace.h"
#include "PaintGamma.h"
#include "RendererGroups.h"
#include "RendererPaper.h"
#include "RendererSupport.h"

namespace ReferenceLoops
{
using RendererSupport::Round;
using RendererSupport::Spill;
using RendererSupport::Weight256;

namespace
{
// Subtracts the y and z products, so a flat normal of (0, 0, -1) gives l.z: a light whose z is
// positive falls on flat paint.
inline float Dot(const C3RPoint& l, const C3RPoint& n)
{
    return l.x * n.x - l.y * n.y - l.z * n.z;
}

// The environment's value where the normal points, times 256 (0 to 65280),
// interpolated between four texels.
uint32_t EnvironmentValue(const C3RPoint& normal, CImNav8& env)
{
    // Maps a normal component from -1..1 to a 16.16 fixed-point texel position from 0 to w - 1. In
    // a map 256 texels wide, x = 0 gives 127 in the high half and 0x8000 in the low half, midway
    // between texels 127 and 128.
    const int32_t w = env.m_nWidth, h = env.m_nHeight;
    const auto u = uint32_t(Round((normal.x + 1.0f) * 32768.0f * float(w - 1)));
    const auto v = uint32_t(Round((normal.y + 1.0f) * 32768.0f * float(h - 1)));
    // Stopping at w - 2 and h - 2 keeps the second texel and the second row of each pair inside
    // the map, which must therefore be at least two texels wide and two high.
    const int32_t c = int32_t(std::min<uint32_t>(u >> 16, uint32_t(w - 2)));
    const int32_t r = int32_t(std::min<uint32_t>(v >> 16, uint32_t(h - 2)));
    const int32_t fu = int32_t(u & 0xFFFF), fv = int32_t(v & 0xFFFF);
    const unsigned char* row0 = env.Row(r);
    const unsigned char* row1 = env.Row(r + 1);
    // The mix along the row keeps 16 fraction bits: texels 100 and 200 with fu = 0x8000 give 150
    // << 16.
    const int32_t top =
        ((int32_t(row0[c]) << 16) + (int32_t(row0[c + 1]) - row0[c]) * fu) & 0xFFFFFF;
    const int32_t bottom =
        ((int32_t(row1[c]) << 16) + (int32_t(row1[c + 1]) - row1[c]) * fu) & 0xFFFFFF;
    // Both terms are brought to 28 bits before they are added. Dropping 12 bits of the difference
    // first keeps its product with the 16-bit fv inside a signed 32-bit integer. A value of 150 <<
    // 16 in both rows comes out as 38400, which is 150 times 256.
    return uint32_t((((top << 4) + ((bottom - top) >> 12) * fv) >> 12) & 0xFFFF);
}

// One channel's reflection of a value: a dark environment reflects the
// colour squared, a bright one reaches the colour itself at about 260/256.
inline int64_t Reflection(uint32_t val, int64_t x, int64_t m)
{
    // The two branches meet at 32768, where both give m * x * x. The result carries 16 fraction
    // bits when m is 256: x = 200 at that value gives 10240000, or 156 after the final shift by
    // 16.
    if (val <= 32768)
    {
        const int64_t k = (int64_t(val) * m) >> 7;
        return (x * x * k) >> 8;
    }
    const int64_t d = int64_t(val) - 32768;
    return m * x * (x + (((260 - x) * d) >> 15));
}

// The colour a glint takes: light paint brightened toward white, bright
// paint darkened a little so that it still shows against itself.
CPixel GlintColour(uint32_t r, uint32_t g, uint32_t b)
{
    // t is twice the channel sum and u twice the average. A grey of 60 has u = 120 and v = 22, so
    // each channel becomes 82. A grey of 200 has u = 400 and is scaled by 368/512 to 143. At t =
    // 768 that factor is exactly 1 and it falls from there, so the second branch cannot exceed
    // 255.
    const int32_t t = int32_t(2 * (r + g + b));
    const int32_t u = t / 3;
    const int32_t v = (256 - u) / 6;
    const auto channel = [&](uint32_t x) -> uint32_t
    {
        return t <= 767 ? uint32_t(std::min<int32_t>(int32_t(x) + v, 255))
                        : ((768 - uint32_t(u)) * x) >> 9;
    };
    return CPixel(255, channel(r), channel(g), channel(b));
}

// The specular and diffuse sums of the lights; the glint pixel is blended
// toward the glint colour near the exact highlight.
struct CLightSums
{
    int64_t m_nSpecular = 0;
    int64_t m_nDiffuse = 0;
};

// Adds up all lights for one normal. A null glint pointer leaves the specular sum unchanged and
// only turns off the colouring of the glint pixel. Lights are taken in list order, which matters
// for the glint because each blend works on the result of the one before.
CLightSums SumLights(const gCArray<CQK2Light>& lights, const C3RPoint& n, long gloss, long metal,
                     CPixel* glint, CPixel glintColour)
{
    CLightSums sums;
    for (long k = 0; k < lights.GetSize(); ++k)
    {
        const CQK2Light& light = lights[k];
        if (gloss != 0 && light.m_nSpecularOn != 0)
        {
            const float d = Dot(light.m_ptHalfVector, n);
            const float p = light.m_rExponent;
            // A rational falloff in place of a power function: d = 1 gives 1 for any exponent, and
            // a larger exponent drops faster on the way down. The test on d keeps normals turned
            // away from the highlight at zero.
            const float e = d > 0.0f ? d / (p - p * d + d) * light.m_rSpecularScale : 0.0f;
            const int32_t ei = Round(e * float(gloss + 1));
            if (ei > 0)
            {
                sums.m_nSpecular += ei;
                if (glint)
                {
                    // The threshold lies at ei = 2370, where 3 * ei * ei >> 16 is 257 and q
                    // becomes 1; at 2369 it is still 0. The weight reaches 255 at ei = 3342.
                    const int32_t q =
                        int32_t((uint32_t(3) * uint32_t(ei) * uint32_t(ei)) >> 16) - 256;
                    // Near the centre of a highlight q passes 255, the most
                    // a blend weight can be.
                    if (q > 0)
                        glint->Blend255(uint32_t(std::min(q, 255)), glintColour);
                }
            }
        }
        // The alpha of the light's colour serves as its strength. A negative product, from a light
        // behind the surface, is cut to zero so that it cannot take brightness away from the other
        // lights.
        float dd = float(light.m_pxColour.A()) * Dot(light.m_ptDirection, n);
        if (dd < 0.0f)
            dd = 0.0f;
        // Metal runs from 1 to 256 here, so fully metallic paint gets no diffuse light and depends
        // on highlights and the environment.
        sums.m_nDiffuse += Round(dd * float(256 - metal));
    }
    return sums;
}

// The environment's share of each channel; zero without an environment or
// for paint that is not metallic.
void EnvironmentShares(const C3RPoint& n, CImNav8* env, long metal, const uint32_t (&x)[3],
                       int64_t (&out)[3])
{
    // The shares are cleared before the early return because the caller adds them in every case.
    // Light passes the stored metal byte plus one, so a byte of 0 arrives as 1 and takes no
    // reflection.
    out[0] = out[1] = out[2] = 0;
    if (!env || metal < 2)
        return;
    const uint32_t val = EnvironmentValue(n, *env);
    for (int k = 0; k < 3; ++k)
        out[k] = Reflection(val, x[k], metal);
}
// Shades one pixel and, for fully metallic and glossy paint, also tints the glint pixel it is
// given. Alpha passes through unchanged. A fully transparent pixel comes back as zero and leaves
// the glint alone.
CPixel ReferencePixel(const gCArray<CQK2Light>& lights, const C3RPoint& normal, const CPixel& colour, CImNav8* environment,
                                 long gloss, long metal, CPixel& glint)
{
    if (colour.A() == 0)
        return CPixel(0u);
    const uint32_t x[3] = {colour.R(), colour.G(), colour.B()};
    int64_t env[3];
    EnvironmentShares(normal, environment, metal, x, env);
    const bool glints = metal == 256 && gloss > 253;
    const CLightSums sums = SumLights(lights, normal, gloss, metal, glints ? &glint : nullptr,
                                      GlintColour(x[0], x[1], x[2]));
    int64_t s[3];
    // The sums carry 16 fraction bits. The 768 added to each channel pulls highlights toward
    // white, since even a black channel receives them. For diffuse light alone, x = 200 under one
    // light of alpha 255 facing the normal, with metal 1, sums to 200 * 65025, which is 198 after
    // the shift.
    for (int k = 0; k < 3; ++k)
        s[k] = env[k] + sums.m_nSpecular * (int64_t(x[k]) + 768) + int64_t(x[k]) * sums.m_nDiffuse;
    // 0xFFFFFF is the largest sum that still gives 255 after the shift by 16. The three channels
    // go in together and before the shift, so their fractions are still present.
    Spill(s[0], s[1], s[2], 0xFFFFFF);
    return CPixel(colour.A(), uint32_t(s[0] >> 16), uint32_t(s[1] >> 16), uint32_t(s[2] >> 16));
}

} // namespace

namespace
{
// Multiplied by the layer index when the dissolve seed is formed, so that layers lying over the
// same pixel start from different seeds. The product wraps in 32 bits, which is harmless for a
// seed.
constexpr uint32_t kSeedStep = 0x9E3779B9u;
// 112680²: the flat part of every normal, which sets how steep relief looks.
constexpr double kFlatSquared = 12696782400.0;
// Must remain the square root of kFlatSquared, or the normals built in Light would lose their unit
// length.
constexpr double kFlat = 112680.0;

inline bool IsGroupHeader(const CLayerBase* layer)
{
    return layer->LayerType() == CLayerBase::kLayerGroupOpen ||
           layer->LayerType() == CLayerBase::kLayerGroupClosed;
}

// The header of a marker's group, null when the marker names none.
const CLayerBase* HeaderOf(const gCArray<CLayerBase*>& layers, const CLayerBase* marker)
{
    // The index is stored with the marker and may point outside the list, at an empty slot or at a
    // layer that is not a header. Each of these counts as having no group.
    const long g = marker->GroupParentIndex();
    if (g < 0 || g >= layers.GetSize() || !layers[g] || !IsGroupHeader(layers[g]))
        return nullptr;
    return layers[g];
}

// A colour with its alpha scaled by a weight in 256ths; false when less than
// one step of alpha is left.
inline bool Weighted(uint32_t colour, uint32_t o, CPixel& out)
{
    // Red and green sit below the alpha in the product and can carry into it. With alpha 1 and o =
    // 255, red and green at 255 leave an alpha of 1, while black falls under one step and is
    // dropped. Replacing this by (A * o) >> 8 would change bytes. The weight must not exceed 256,
    // or the product overflows.
    const uint32_t a = (colour >> 8) * o;
    if (a < 0x1000000u)
        return false;
    out = CPixel((a & 0xFF000000u) | (colour & 0xFFFFFFu));
    return true;
}

// The unselected amount of a mask value (0 selected to 255 not), from the
// selection in the high byte and the stencil's coverage in the low.
inline uint32_t Unselected(uint16_t m)
{
    // The two unselected amounts combine by multiplying what is left selected, so either one at
    // 255 gives 255. Two values of 128 give 255 - 127 * 127 / 255 = 192.
    return 255 - ((255 - (m & 0xFFu)) * (255 - (uint32_t(m) >> 8))) / 255;
}

// A gloss-and-metal word holds gloss from bit 16 up and metal in the low byte.
inline uint32_t GlossOf(uint32_t gm)
{
    return gm >> 16;
}

// Gloss and metal of the row moved toward the cell's by wc in 256ths,
// rounded toward minus infinity.
inline uint32_t TowardCell(uint32_t gm, uint32_t gloss, uint32_t metal, int32_t wc)
{
    // Signed values are needed because the difference may be negative, and the shift then rounds
    // down. At weight 128, 5 toward 10 adds 2 and 10 toward 5 subtracts 3, so both end at 7. A
    // weight of 256 arrives exactly at the cell's value.
    int32_t g = int32_t(GlossOf(gm)), m = int32_t(gm & 0xFF);
    g += ((int32_t(gloss) - g) * wc) >> 8;
    m += ((int32_t(metal) - m) * wc) >> 8;
    return uint32_t(g) << 16 | uint32_t(m);
}
} // namespace

// The state of one band's walk and its steps, in the order a row takes them.
class CReferenceRowWalk
{
public:
    CReferenceRowWalk(CQK3Renderer& renderer, CQK3Renderer::CRenderJob& job, CCanvas& canvas,
                   CImNav& target, int32_t firstRow, int32_t lastRow, long whole, long opaquePaper,
                   long selector, CPaintCell* sample, long through)
        : m_Renderer(renderer), m_Job(job), m_Canvas(canvas), m_Target(target),
          m_nFirstRow(firstRow), m_nLastRow(lastRow), m_fWhole(whole != 0), m_pSample(sample),
          m_Layers(canvas.m_LayerManager.m_aLayers), m_nW(canvas.m_nWidth), m_nH(canvas.m_nHeight),
          m_Gamma(PaintGammaTable()),
          m_Paper(canvas.m_LayerManager, canvas.m_nWidth, canvas.m_nHeight, opaquePaper != 0)
    {
        // With five layers, selector 3 walks layer 3 alone, or layers 0 to 3 when through is set.
        // Selector 0 walks layer 0 only, while a negative one or one of 5 and above walks the
        // whole stack. Paper comes with a negative selector or with opaquePaper, and the
        // checkerboard with exactly -1.
        const long count = m_Layers.GetSize();
        m_fLimited = selector >= 1 && selector < count;
        m_nLastLayer = m_fLimited ? selector : selector != 0 ? count - 1 : 0;
        m_nFirstLayer = m_fLimited && !through ? selector : 0;
        m_fPaper = opaquePaper || selector < 0;
        // A full walk blends layers over one another. Otherwise only the last layer, or the groups
        // closed around it, is written to the output, replacing what was there.
        m_fFull = selector <= 0 || selector >= count || opaquePaper;
        m_fGrain = selector <= 0 || opaquePaper || m_fLimited;
        m_fChecker = selector == -1;
        m_nSelector = selector;
        m_fLit = renderer.m_fLightingEnabled != 0;
    }

    // Must return 0 before Run is called: it reserves the row buffers, opens the images and fills
    // m_aPaint, all of which Row relies on. Any other result is an error code to hand on.
    [[nodiscard]] long Prepare();
    [[nodiscard]] long Run();

private:
    // What the walk needs for one layer, kept at the layer's own index. A null m_pLayer marks an
    // entry that is not drawn, such as a group marker or a layer whose map is too small.
    struct SPaintLayer
    {
        CLayer* m_pLayer = nullptr;
        std::unique_ptr<CPaintCellNav> m_pNav;
        std::unique_ptr<CTransitCoverageWeight> m_Weight;
        bool m_fTransit = false;
        bool m_fBumpTransit = false;
        bool m_fActive = false;
    };

    // The clone brush's source cells of a row, index 0 at column m_nX0.
    CPaintCell* CloneRow(int32_t row)
    {
        return m_Job.m_aCloneCells.m_pData + size_t(row & 1) * size_t(m_nW);
    }
    // The buffer is a ring of three rows, just enough for a row and its two neighbours. Row 7 uses
    // slot 1 and overwrites row 4, so a row must be lit before the one two below it is built. Row
    // numbers must not be negative.
    uint32_t* Heights(int32_t row)
    {
        return m_Job.m_aPaintHeights.m_pData + size_t(row % 3) * size_t(m_nW);
    }
    uint32_t* Grain(int32_t row)
    {
        return m_Job.m_aGrainHeights.m_pData + size_t(row % 3) * size_t(m_nW);
    }

    [[nodiscard]] long Row(int32_t y);
    [[nodiscard]] long Layer(long i, int32_t y, CPixel*& dest, float& factor);
    [[nodiscard]] long Group(long i, CLayerBase* layer, int32_t y, CPixel*& dest, float& factor);
    void PaintHeights(SPaintLayer& paint, uint32_t o, int32_t row);
    void PaintColour(long i, SPaintLayer& paint, uint32_t o, int32_t y, CPixel* dest);
    void CloseGroups(CPixel*& dest, float& factor);
    void Checker(int32_t y);
    void Light(int32_t y);

    CQK3Renderer& m_Renderer;
    CQK3Renderer::CRenderJob& m_Job;
    CCanvas& m_Canvas;
    CImNav& m_Target;
    int32_t m_nFirstRow, m_nLastRow;
    bool m_fWhole;
    CPaintCell* m_pSample;
    const gCArray<CLayerBase*>& m_Layers;
    int32_t m_nW, m_nH;
    const CPixel::CGammaTable& m_Gamma;
    CRendererPaper m_Paper;

    bool m_fLimited = false, m_fPaper = false, m_fFull = false, m_fGrain = false,
         m_fChecker = false;
    bool m_fLit = false;
    long m_nSelector = -1, m_nFirstLayer = 0, m_nLastLayer = 0;
    // The height columns and the output columns of the row in hand.
    int32_t m_nX0 = 0, m_nX1 = -1;
    // An empty range, with the first column past the last, means that the row writes no pixels.
    int32_t m_nRowX0 = 0, m_nRowX1 = -1;
    double m_rKx = 0.0, m_rKy = 0.0;
    CPixel m_pxTransit;
    uint32_t m_nTransitMetal = 0, m_nTransitGloss = 0;
    std::vector<SPaintLayer> m_aPaint;
    std::optional<CImNav16> m_Mask;
    std::optional<CImNav8> m_Environment;
    std::optional<CImNav> m_Sparkle;
    CRendererGroups m_Groups;
    // Points at column m_nRowX0 rather than column 0, so it is indexed by k and not by x. It is
    // null on rows walked only for their heights.
    CPixel* m_pOut = nullptr;
    // The reference leaves the clone brush out: never set.
    std::unique_ptr<CCloneSource> m_pClone;
};





long CReferenceRowWalk::Prepare()
{
    if (long r = m_Job.Reserve(m_nW))
        return r;
    if (m_Canvas.m_fHasSelectionMask && m_Canvas.m_pSelectionMask)
    {
        m_Mask.emplace(m_Canvas.m_pSelectionMask.get());
        if (!m_Mask->IsLocked())
            return 5;
    }
    if (m_fLit && m_Renderer.Environment())
    {
        m_Environment.emplace(m_Renderer.Environment());
        if (!m_Environment->IsLocked())
            return 5;
        // A one-pixel document would divide by zero and give no normals.
        m_rKx = double(-240000.0f / float(std::max(m_nW / 2, 1)) / 87.0f);
        // The slope grows from the middle of the document outward, so even a flat sheet reflects
        // different parts of the environment. At 200 columns m_rKx is about -27.6, and the left
        // edge leans by about 2759 against the flat part of 112680. Without an environment both
        // factors stay 0.
        m_rKy = double(-240000.0f / float(std::max(m_nH / 2, 1)) / 87.0f);
    }
    // Light writes into the glint source for every pixel it shades, so a lit render cannot go on
    // without that image.
    if (m_fLit)
    {
        if (!m_Canvas.m_pSparkleSource)
            return 5;
        m_Sparkle.emplace(m_Canvas.m_pSparkleSource.get());
        if (!m_Sparkle->IsLocked())
            return 5;
    }

    // The height columns: every dirty column with one beside it, so that
    // each dirty pixel finds its neighbours' heights.
    if (m_fWhole)
    {
        m_nX0 = 0;
        m_nX1 = m_nW - 1;
    }
    else
    {
        // One column range serves all rows, because neighbouring rows with different dirty spans
        // read each other's heights. Dirty columns 40 to 60 give 39 to 61, cut at the document's
        // edges.
        int32_t lo = m_Canvas.m_nDirtyLeft, hi = m_Canvas.m_nDirtyRight;
        for (int32_t y = m_nFirstRow; y <= m_nLastRow; ++y)
        {
            lo = std::min(lo, m_Canvas.m_aRowMinX.m_pData[y]);
            hi = std::max(hi, m_Canvas.m_aRowMaxX.m_pData[y]);
        }
        m_nX0 = std::clamp(lo - 1, 0, std::max(m_nW - 1, 0));
        m_nX1 = std::clamp(hi + 1, 0, std::max(m_nW - 1, 0));
    }

    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
    {
        m_pxTransit = backbone->CurrentColour();
        // The top value is 254, not 255, so a stroke in progress never reaches the metal of 256
        // that ReferencePixel asks for before it tints glints.
        m_nTransitMetal =
            uint32_t(std::clamp(Round(backbone->CurrentMetallicity() * 254.0f), 0, 254));
    }
    // Gloss follows metal: metal 0 gives 150 and metal 254 gives 254. The low bit is cleared
    // because a cell's shine byte keeps a separate bit there.
    m_nTransitGloss = (((m_nTransitMetal * 105) >> 8) + 150) & ~1u;

    const long active = m_Canvas.m_LayerManager.m_nActiveLayer;
    // Sized for the whole list, even when only part of it is walked, so that Layer can index it
    // directly by layer number.
    m_aPaint.resize(size_t(m_Layers.GetSize()));
    for (long i = m_nFirstLayer; i <= m_nLastLayer && i < m_Layers.GetSize(); ++i)
    {
        CLayerBase* base = m_Layers[i];
        if (!base || !base->LayerHasPaintMap() || IsGroupHeader(base) ||
            base->LayerType() == CLayerBase::kLayerGroupEnd)
            continue;
        auto* layer = dynamic_cast<CLayer*>(base);
        if (!layer)
            continue;
        CPaintCellMap& map = layer->PaintCellMap();
        // A map that does not cover the document is not drawn.
        if (map.Width() < m_nW || map.Height() <= m_nLastRow)
            continue;
        SPaintLayer& paint = m_aPaint[size_t(i)];
        paint.m_pLayer = layer;
        paint.m_pNav = std::make_unique<CPaintCellNav>(&map, nullptr);
        paint.m_fActive = i == active;
        paint.m_fTransit = map.m_fTransitUsed != 0 && map.m_rTransitOpacity > 0.0f;
        // The stroke in progress adds to the relief only under this one bump mode; under the
        // others only stored paint shapes the heights.
        paint.m_fBumpTransit = paint.m_fTransit && layer->LayerBumpBlending() == 1;
        if (paint.m_fTransit)
            paint.m_Weight = std::make_unique<CTransitCoverageWeight>(map);
    }
    return 0;
}

long CReferenceRowWalk::Run()
{
    // Each pass builds the heights of the row below it, so lighting needs two passes of lead. For
    // a first row of 10, pass 8 builds row 9, pass 9 builds row 10, and pass 10 builds row 11 and
    // then lights row 10. Starting at -1 builds row 0 for a render from the top.
    for (int32_t y = std::max(m_nFirstRow - 2, -1); y <= m_nLastRow; ++y)
        if (long r = Row(y))
            return r;
    return 0;
}

long CReferenceRowWalk::Row(int32_t y)
{
    const bool colour = y >= m_nFirstRow;
    m_nRowX0 = 0;
    m_nRowX1 = -1;
    m_pOut = nullptr;
    if (colour)
    {
        if (m_fWhole)
        {
            m_nRowX0 = 0;
            m_nRowX1 = m_nW - 1;
        }
        else
        {
            // Each dirty row has its own column span, which may be empty; the clamps keep it
            // inside the document.
            m_nRowX0 = std::max(m_Canvas.m_aRowMinX.m_pData[y], 0);
            m_nRowX1 = std::min(m_Canvas.m_aRowMaxX.m_pData[y], m_nW - 1);
        }
        if (m_nRowX0 <= m_nRowX1)
        {
            m_pOut = m_Target.Row(y) + m_nRowX0;
            const size_t n = size_t(m_nRowX1 - m_nRowX0 + 1);
            std::memset(static_cast<void*>(m_pOut), 0, n * sizeof(CPixel));
            std::memset(m_Job.m_aGlossMetal.m_pData, 0, n * sizeof(uint32_t));
        }
    }
    const int32_t next = y + 1;
    // The last row has none below it, so nothing is built there and Light uses the row itself
    // instead.
    const bool heights = m_fLit && next <= m_nH - 1 && m_nX0 <= m_nX1;
    if (heights)
    {
        const size_t n = size_t(m_nX1 - m_nX0 + 1);
        // Slots still hold a row from three passes ago, and the layers blend onto what they find.
        // Grain has its own buffer and is added only in Light, so a layer's bump blending cannot
        // change it.
        std::memset(Heights(next) + m_nX0, 0, n * sizeof(uint32_t));
        std::memset(Grain(next) + m_nX0, 0, n * sizeof(uint32_t));
        if (m_fGrain)
            m_Paper.GrainRow(Grain(next) + m_nX0, next, m_nX0, m_nX1);
    }
    if (m_pOut && m_fPaper)
    {
        m_Paper.FillRow(m_pOut, y, m_nRowX0, m_nRowX1);
        std::fill_n(m_Job.m_aGlossMetal.m_pData, m_nRowX1 - m_nRowX0 + 1, m_Paper.GlossMetal());
    }

    // Groups open and close anew within each row. dest and factor start at the output row and full
    // strength, and Group redirects them while a group is being collected.
    m_Groups.Reset();
    CPixel* dest = m_pOut;
    float factor = 1.0f;
    for (long i = m_nFirstLayer; i <= m_nLastLayer && i < m_Layers.GetSize(); ++i)
        if (long r = Layer(i, y, dest, factor))
            return r;

    if (!m_pOut)
        return 0;
    if (m_fChecker)
        Checker(y);
    if (m_fLit)
        Light(y);
    else if (m_pSample)
    {
        // Only an unlit render fills the sample. It takes the first pixel of the row, and each
        // later output row replaces it.
        m_pSample->m_pxColour = m_pOut[0];
        m_pSample->m_nMetal = uint8_t(m_Job.m_aGlossMetal.m_pData[0] & 0xFF);
    }
    return 0;
}

long CReferenceRowWalk::Layer(long i, int32_t y, CPixel*& dest, float& factor)
{
    CLayerBase* layer = m_Layers[i];
    if (!layer)
        return 0;
    // Visibility is ignored when a single layer was chosen, so a hidden layer can still be
    // rendered by itself.
    if (!m_fLimited && (!layer->GroupLayerVisibility() || layer->GroupLayerOpacity() == 0.0f))
        return 0;
    if (long r = layer->Load())
        return r;
    if (layer->LayerType() == CLayerBase::kLayerGroupEnd || IsGroupHeader(layer))
        return Group(i, layer, y, dest, factor);
    SPaintLayer& paint = m_aPaint[size_t(i)];
    if (!paint.m_pLayer)
        return 0;
    // The layer's opacity times that of the groups around it, as a weight in 256ths: 0.5 inside a
    // factor of 1 gives 128.
    const uint32_t o = Weight256(layer->LayerOpacity() * 256.0f * factor);
    if (m_fLit && y + 1 <= m_nH - 1 && m_nX0 <= m_nX1)
        PaintHeights(paint, o, y + 1);
    if (dest && m_pOut)
        PaintColour(i, paint, o, y, dest);
    // The walk ends here, below the headers that would normally close the open groups, so they are
    // closed by hand.
    if (m_fLimited && i == m_nLastLayer)
        CloseGroups(dest, factor);
    return 0;
}

// Layers are walked upward by index, so a group's end marker comes first and opens it, and its
// header comes last and lays the result down. A group with no separate buffer has nothing left to
// lay down at its header.
long CReferenceRowWalk::Group(long i, CLayerBase* layer, int32_t y, CPixel*& dest, float& factor)
{
    const int32_t span = m_nRowX1 - m_nRowX0 + 1;
    if (layer->LayerType() == CLayerBase::kLayerGroupEnd)
    {
        const CLayerBase* header = HeaderOf(m_Layers, layer);
        if (!header)
            return 0;
        return m_Groups.Enter(header, dest, factor, std::max(span, 0), m_pOut != nullptr);
    }
    const CPixel* local = nullptr;
    if (!m_Groups.Leave(layer, dest, factor, local) || !local || !dest || !m_pOut)
        return 0;
    const uint32_t o = Weight256(layer->LayerOpacity() * 256.0f * factor);
    CLayerBlend blend;
    blend.SetBlendProc(layer->LayerBlendMode(), CLayerBlend::kFinalGammaAlphaBlend);
    const bool dissolve = layer->LayerBlendMode() == CLayerBase::kBlendDissolve;
    // The seed depends on layer, row and column, not on where the rendered area begins, so a
    // dissolved pixel comes out the same in a partial render as in a whole one.
    const uint32_t seed = uint32_t(i) * kSeedStep + uint32_t(layer->Width()) * uint32_t(y);
    const bool write = m_fFull || i == m_nLastLayer;
    for (int32_t k = 0; k < span && write; ++k)
    {
        CPixel p;
        if (!Weighted(local[k].Value(), o, p))
            continue;
        if (!m_fFull)
        {
            dest[k] = p;
            continue;
        }
        if (dissolve)
            CLayerBlend::m_nRndSeed = seed + uint32_t(m_nRowX0 + k);
        dest[k] = blend.Blend(dest[k], p, m_Gamma);
    }
    return 0;
}

// Adds one layer's relief to a row of heights over the wider column range. The height is weighted
// by the paint's alpha and the layer's weight, so faint paint stands up less. An empty cell counts
// as alpha 0 and height 0.
void CReferenceRowWalk::PaintHeights(SPaintLayer& paint, uint32_t o, int32_t row)
{
    CLayerBlend bump;
    bump.SetBumpBlendProc(paint.m_pLayer->LayerBumpBlending());
    const float transitOpacity = paint.m_pLayer->PaintCellMap().m_rTransitOpacity;
    CPaintCellNav& nav = *paint.m_pNav;
    uint32_t* heights = Heights(row);
    const CPaintCell* clone = paint.m_fTransit && m_pClone ? CloneRow(row) : nullptr;
    const bool withTransit = paint.m_fBumpTransit || clone;
    if (withTransit)
        nav.StartTransitAt(m_nX0, row);
    else
        nav.StartAt(m_nX0, row);
    for (int32_t x = m_nX0, k = 0; x <= m_nX1; ++x, ++k)
    {
        CPaintCell* stored = nullptr;
        uint32_t t = 0;
        if (withTransit)
        {
            const uint16_t* value = nav.GetNextTransitAndCell(stored, 1);
            t = value ? *value : 0;
        }
        else
        {
            stored = nav.GetNext(1);
        }
        uint32_t alpha = stored ? stored->m_pxColour.A() : 0;
        long height = stored ? stored->m_nHeight : 0;
        long wh;
        if (clone)
        {
            // The stroke brings the source's relief along with its paint.
            const uint32_t w =
                Weight256(float(t) * transitOpacity * float(clone[k].m_pxColour.A()) / 65535.9f);
            if (w)
            {
                alpha = CPixel::Step(alpha, clone[k].m_pxColour.A(), w);
                height = long(CPixel::Step(uint32_t(height), clone[k].m_nHeight, w));
            }
            wh = long((alpha * o) >> 8);
        }
        else
        {
            wh = long((alpha * o) >> 8);
            // The stroke in progress moves the weight toward the layer's full weight o. On an
            // empty cell with o = 256, t = 32768 and opacity 1, the weight becomes 128.
            if (paint.m_fBumpTransit && t)
                wh += (long(Round(float(t) * transitOpacity)) * (long(o) - wh)) >> 16;
        }
        heights[x] = uint32_t(bump.BumpBlend(long(heights[x]), height * wh, wh));
    }
}

void CReferenceRowWalk::PaintColour(long i, SPaintLayer& paint, uint32_t o, int32_t y, CPixel* dest)
{
    CLayer& layer = *paint.m_pLayer;
    CPaintCellMap& map = layer.PaintCellMap();
    CLayerBlend blend;
    blend.SetBlendProc(layer.LayerBlendMode(), CLayerBlend::kFinalGammaAlphaBlend);
    const bool dissolve = layer.LayerBlendMode() == CLayerBase::kBlendDissolve;
    const uint32_t seed = uint32_t(i) * kSeedStep + uint32_t(layer.Width()) * uint32_t(y);
    const bool keepAlpha = layer.LayerPreserveTransparency() != 0;
    // The selection limits only the active layer; a null row means that nothing is held back.
    const uint16_t* mask = paint.m_fActive && m_Mask ? m_Mask->Row(y) : nullptr;
    uint32_t* gm = m_Job.m_aGlossMetal.m_pData;
    const CPaintCell* clone = paint.m_fTransit && m_pClone ? CloneRow(y) : nullptr;
    CPaintCellNav& nav = *paint.m_pNav;
    if (paint.m_fTransit)
        nav.StartTransitAt(m_nRowX0, y);
    else
        nav.StartAt(m_nRowX0, y);
    for (int32_t x = m_nRowX0, k = 0; x <= m_nRowX1; ++x, ++k)
    {
        CPaintCell* stored = nullptr;
        uint32_t t = 0;
        if (paint.m_fTransit)
        {
            const uint16_t* value = nav.GetNextTransitAndCell(stored, 1);
            t = value ? *value : 0;
        }
        else
        {
            stored = nav.GetNext(1);
        }
        // Works on a copy, so previewing the stroke leaves the stored paint untouched.
        CPaintCell cell = stored ? *stored : CPaintCell();
        const uint32_t w = t ? (*paint.m_Weight)(uint16_t(t)) : 0;
        if (w)
        {
            // The stroke in progress, laid as the merge will lay it: the
            // clone brush's source cells, or the colour painted with.
            const CPaintCell* source = clone ? &clone[x - m_nX0] : nullptr;
            const CPixel paintColour = source ? source->m_pxColour : m_pxTransit;
            const uint32_t metal = source ? source->m_nMetal : m_nTransitMetal;
            const uint32_t gloss = source ? source->m_nShine & 0xFEu : m_nTransitGloss;
            const uint32_t wm = source ? (paintColour.A() * w) / 255 : w;
            CPixel top = paintColour;
            top.SetAlpha((paintColour.A() * w) >> 8);
            const uint32_t alpha = cell.m_pxColour.A();
            cell.m_pxColour = map.m_Blend.Blend(cell.m_pxColour, top, m_Gamma);
            if (keepAlpha)
                cell.m_pxColour.SetAlpha(alpha);
            cell.m_nMetal = uint8_t(CPixel::Step(cell.m_nMetal, metal, wm));
            // Only the upper seven bits are moved toward the stroke's gloss; the low bit stays as
            // the cell had it.
            cell.m_nShine = uint8_t((CPixel::Step(cell.m_nShine & 0xFEu, gloss, wm) & 0xFEu) |
                                    (cell.m_nShine & 1u));
        }
        const uint32_t u = mask ? Unselected(mask[x]) : 0;
        if (u >= 1 && u <= 254 && w)
        {
            // Only the selected share of the stroke shows; the rest is the
            // paint as it was.
            const CPaintCell was = stored ? *stored : CPaintCell();
            // Stretches 0..255 to 0..256 without a division: 127 stays 127, 128 becomes 129 and
            // 255 would become 256.
            const uint32_t s = (u * 0x810101u) >> 23;
            const uint32_t a = cell.m_pxColour.A(), b = was.m_pxColour.A();
            // Colours are mixed only when both pixels have paint. If one is clear its colour means
            // nothing, so the other keeps its colour and only its alpha shrinks: a = 200 against
            // an empty cell at u = 128 leaves 99.
            if (a && b)
                cell.m_pxColour = CPixel::LerpPixel256(cell.m_pxColour, was.m_pxColour, s);
            else if (a)
                cell.m_pxColour.SetAlpha((a * (256 - s)) >> 8);
            else if (b)
                cell.m_pxColour =
                    CPixel((was.m_pxColour.Value() & 0xFFFFFFu) | ((b * s) >> 8) << 24);
            cell.m_nShine = uint8_t(CPixel::Step(cell.m_nShine, was.m_nShine, u + 1));
            cell.m_nMetal = uint8_t(CPixel::Step(cell.m_nMetal, was.m_nMetal, u + 1));
        }
        const uint32_t colour = cell.m_pxColour.Value();
        // The halved alpha added here lets opaque paint at o = 256 reach a weight of exactly 256,
        // so the row takes on the cell's gloss and metal completely. Without it the weight would
        // stop at 255.
        const int32_t wc = int32_t((((colour >> 25) + (colour >> 24) * 257) * o) >> 16);
        // Comes before the test for faint colour, so the gloss and metal of lower layers also
        // count when only the last layer's colour is written.
        gm[k] = TowardCell(gm[k], cell.m_nShine & 0xFEu, cell.m_nMetal, wc);
        CPixel p;
        if (!Weighted(colour, o, p))
            continue;
        if (m_fFull)
        {
            if (dissolve)
                CLayerBlend::m_nRndSeed = seed + uint32_t(x);
            dest[k] = blend.Blend(dest[k], p, m_Gamma);
        }
        else if (i == m_nLastLayer)
        {
            dest[k] = p;
        }
    }
}

void CReferenceRowWalk::CloseGroups(CPixel*& dest, float& factor)
{
    // Only groups this walk opened are closed: a group whose marker lies
    // below the first layer holds nothing of this render.
    for (long depth = m_Groups.Depth() - 1; depth >= 0; --depth)
    {
        // The header is read before Leave closes the level. Going from the innermost level outward
        // lets each group's result land in the buffer of the one around it.
        const CLayerBase* header = m_Groups.Level(depth).m_pHeader;
        const CPixel* local = nullptr;
        if (!m_Groups.Leave(header, dest, factor, local) || !local || !dest || !m_pOut)
            continue;
        const uint32_t o = Weight256(header->LayerOpacity() * 256.0f * factor);
        for (int32_t k = 0; k <= m_nRowX1 - m_nRowX0; ++k)
        {
            CPixel p;
            if (Weighted(local[k].Value(), o, p))
                dest[k] = p;
        }
    }
}

void CReferenceRowWalk::Checker(int32_t y)
{
    const int32_t halfW = m_nW / 2, halfH = m_nH / 2;
    for (int32_t x = m_nRowX0, k = 0; x <= m_nRowX1; ++x, ++k)
    {
        const CPixel p = m_pOut[k];
        if (p.A() == 255)
            continue;
        // The squares are 8 pixels wide and shifted by half the document's size. At 200 columns, x
        // = 0 counts as 100, so the first change comes at x = 4, where the sum is 104.
        const CPixel checker(((x + halfW) ^ (y + halfH)) & 8 ? CQK3Renderer::m_pxCheckerA
                                                             : CQK3Renderer::m_pxCheckerB);
        m_pOut[k] = p.A() == 0 ? checker : CPixel::Blend(checker, p);
    }
}

void CReferenceRowWalk::Light(int32_t y)
{
    // At the top and bottom edges the row stands in for its missing neighbour, so the slope there
    // is taken from one side only.
    const int32_t up = std::max(y - 1, 0), down = std::min(y + 1, m_nH - 1);
    const uint32_t *p0 = Heights(up), *p1 = Heights(y), *p2 = Heights(down);
    const uint32_t *g0 = Grain(up), *g1 = Grain(y), *g2 = Grain(down);
    const int32_t halfW = m_nW / 2, halfH = m_nH / 2;
    const double tiltY = double(y - halfH) * m_rKy;
    CImNav8* env = m_Environment ? &*m_Environment : nullptr;
    // The glint image is at half size, so up to four document pixels share one glint pixel and
    // blend onto it in turn. The order of rows and columns therefore affects the result.
    CPixel* glintRow = m_Sparkle->Row(y / 2);
    const uint32_t* gm = m_Job.m_aGlossMetal.m_pData;
    for (int32_t x = m_nRowX0, k = 0; x <= m_nRowX1; ++x, ++k)
    {
        const int32_t l = std::max(x - 1, 0), r = std::min(x + 1, m_nW - 1);
        // Left minus right, so ground rising to the right gives a negative x. A difference of
        // 112680 with no slope in y leans the normal by 45 degrees.
        const double dx = double(p1[l]) + double(g1[l]) - double(p1[r]) - double(g1[r]) -
                          double(x - halfW) * m_rKx;
        const double dy = double(p0[x]) + double(g0[x]) - double(p2[x]) - double(g2[x]) - tiltY;
        C3RPoint normal(0.0f, 0.0f, -1.0f);
        if (dx != 0.0 || dy != 0.0)
        {
            const double rr = 1.0 / std::sqrt(dx * dx + dy * dy + kFlatSquared);
            normal = C3RPoint(float(dx * rr), float(dy * rr), float(-kFlat * rr));
        }
        m_pOut[k] = ReferencePixel(m_Renderer.Lights(), normal, m_pOut[k], env, long(gm[k] >> 16),
                                           long(gm[k] & 0xFF) + 1, glintRow[x / 2]);
    }
}


} // namespace ReferenceLoops

namespace ReferenceRenderer
{
namespace
{
// Runs the stages in a fixed order: blacken the glint source, walk the rows, blur the glints and
// lay them over the target. reach may be null only for a whole render or one without lighting or a
// glint source; the later stages depend on that.
long RenderSpread(CQK3Renderer& renderer, CImNav& target, CCanvas& canvas, CGlintReach* reach, long whole,
                  long opaquePaper, long selector, CPaintCell* sample, long through)
{
    const int32_t W = canvas.m_nWidth, H = canvas.m_nHeight;
    const int32_t firstRow = whole ? 0 : reach ? reach->LitTop() : std::max(canvas.m_nDirtyTop, 0);
    const int32_t lastRow = whole ? H - 1 : reach ? reach->LitBottom() : std::min(canvas.m_nDirtyBottom, H - 1);
    if (firstRow > lastRow || W <= 0)
        return 0;
    if (renderer.m_fLightingEnabled && canvas.m_pSparkleSource)
    {
        CImNav clear(canvas.m_pSparkleSource.get());
        if (!clear.IsLocked())
            return 5;
        // Every glint pixel fed starts black, and only those.
        for (int32_t y = 0; y < clear.m_nHeight; ++y)
        {
            const CGlintReach::SSpan span =
                reach ? reach->Source(y) : CGlintReach::SSpan{0, clear.m_nWidth - 1};
            for (int32_t x = std::max(span.m_nLo, 0); x <= std::min(span.m_nHi, clear.m_nWidth - 1); ++x)
                clear.Row(y)[x] = CPixel(0xFF000000u);
        }
    }
    // The walk overwrites the whole lit area, which is wider than what may change, so the pixels
    // outside the written part are saved now and put back right after it.
    if (reach)
        reach->KeepUnwritten(target);
    // Declared outside the block because the walk refers to its buffers. The block ends the walk,
    // and with it the walk's hold on the glint source, before that image is opened again for the
    // filter.
    CQK3Renderer::CRenderJob job;
    {
        ReferenceLoops::CReferenceRowWalk walk(renderer, job, canvas, target, firstRow, lastRow, whole,
                               opaquePaper, selector, sample, through);
        if (long r = walk.Prepare())
            return r;
        if (long r = walk.Run())
            return r;
    }
    if (reach)
        reach->PutBackUnwritten(target);
    if (!renderer.m_fLightingEnabled || !canvas.m_pSparkleSource || !canvas.m_pSparkleImage)
        return 0;
    // A whole 200 × 100 render asks for -3 to 104 by -3 to 54, and the intersection then trims
    // this to the image.
    gCRect half = whole ? gCRect(-3, -3, W / 2 + 4, H / 2 + 4) : reach->SourceRect();
    half = half.Intersection(
        gCRect(0, 0, canvas.m_pSparkleSource->GetWidth(), canvas.m_pSparkleSource->GetHeight()));
    if (half.IsEmpty())
        return 0;
    {
        CImNav source(canvas.m_pSparkleSource.get(), &half);
        CImNav filtered(canvas.m_pSparkleImage.get(), &half);
        if (!source.IsLocked() || !filtered.IsLocked())
            return 5;
        // The second pass filters the first one's result in place, so the glint source itself
        // stays unblurred. If either pass returns 0, the render ends without glints and without an
        // error.
        if (!CQK3Renderer::TriFilter(filtered, source, 1) || !CQK3Renderer::TriFilter(filtered, filtered, 0))
            return 0;
    }
    if (whole)
        return CQK3Renderer::SparkleChunk(canvas, target, firstRow, lastRow, whole);
    // Narrows the canvas's dirty area from what was lit to what is written, before the glints are
    // laid on. Render restores the original area afterwards.
    reach->WrittenOnCanvas(canvas);
    return CQK3Renderer::SparkleChunk(canvas, target, reach->WrittenTop(), reach->WrittenBottom(), whole);
}
} // namespace

long Render(CQK3Renderer& renderer, CImage* image, CCanvas& canvas, long whole, long opaquePaper,
            long selector, CPaintCell* sample, long through)
{
    CImNav target(image);
    if (!target.IsLocked())
        return 5;
    // Dirty and lit, the glint's sources all round the area are lit again
    // and only the pixels whose glint the area reaches are written; the
    // canvas's dirty area is given back as it was.
    if (whole || !renderer.m_fLightingEnabled || !canvas.m_pSparkleSource)
        return RenderSpread(renderer, target, canvas, nullptr, whole, opaquePaper, selector, sample, through);
    CGlintReach reach;
    if (!reach.Measure(canvas))
        return 0;
    // Has to come before RenderSpread, whose walk reads its columns from the canvas's dirty spans.
    // The result is held in r so that Restore also runs when rendering fails.
    reach.LitOnCanvas(canvas);
    const long r = RenderSpread(renderer, target, canvas, &reach, whole, opaquePaper, selector, sample, through);
    reach.Restore(canvas);
    return r;
}
} // namespace ReferenceRenderer
