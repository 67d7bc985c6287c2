#pragma once
#include <cstdint>

#include "CGradient.h"
#include "CRandom.h"
#include "gCBaseObject.h"
#include "gCPoint.h"
#include "gCRPoint.h"

class CImNav16;
class gCStream;

// The procedural texture generator: 38 pattern types rendered into 16-bit
// grey images through a grey gradient used as a tone curve, blended into what
// the image already holds. Each type is also rendered as a seamless tile.
//
// The pattern procedures are static, pure functions of a position and of the
// seed word, the first word of the generator passed to them. Render and
// RenderTiled make that generator from the noise's seed for each call and
// share nothing else, so any number of noises may render at once on worker
// threads. The Perlin vector table is filled once, before the first Perlin
// sample or the first construction, whichever comes first, from any thread.
class CNoise : public gCBaseObject
{
public:
    enum ENoiseType : int32_t
    {
        NoNoise = -1,
        NoiseCheckers = 0,
        NoisePyramids,
        NoiseSimple,
        NoiseCloud,
        NoiseTurbulence,
        NoiseMarble,
        NoiseSwirls,
        NoiseBunched,
        NoiseBubbles,
        NoiseSparseBubbles,
        NoiseDimples,
        NoiseCircles,
        NoisePerlin,
        NoisePerlinClouds,
        NoisePerlinTurbulence,
        NoisePerlinMarbleStripe,
        NoisePerlinPerlin,
        NoiseSpirals,
        NoiseLogSpirals,
        NoiseCaustics,
        NoiseSineCaustics,
        NoiseZebresque,
        NoiseVoronoi,
        NoiseVoronoiPlates,
        NoiseFissures,
        NoiseCrackles,
        NoiseWeave,
        NoiseCircularWave,
        NoiseSineWave,
        NoiseBricks,
        NoiseFacets,
        NoiseSmoothFacets,
        NoiseSoftObject,
        NoiseCaramelBomb,
        NoiseTendrilBomb,
        NoiseCorpuscles,
        NoiseRainBomb,
        NoiseBalls,
        NoiseCount
    };

    // d the pixel, v the mapped pattern value, a the amount 0..65536.
    enum EBlendType : int32_t
    {
        BlendTypeNone = -1,     // v, the amount ignored (also every value above 12)
        BlendTypeReplace = 0,   // d toward v by a
        BlendTypeAdd,           // d + v, saturating
        BlendTypeSubtract,      // d - v, stopping at 0
        BlendTypeMultiply,      // d × v
        BlendTypeDifference,    // |v - d|
        BlendTypeSimilarity,    // 65535 - |v - d|
        BlendTypeAverage,       // (d + v) / 2
        BlendTypeLighten,       // max(d, v)
        BlendTypeDarken,        // min(d, v)
        BlendTypeProcedural,    // multiply below mid grey, screen above
        BlendTypeSlopeWarp,     // samples displaced along the old image's slope
        BlendTypeMask,          // a second type fades the pattern in
        BlendTypeValueWarp      // samples displaced by the old pixel value
    };

    // A pattern: (x, y) in pattern units to a value 0..65535. The first word
    // of rnd is the seed; a procedure never draws from it.
    using TPatternProc = long (*)(float x, float y, const CRandom& rnd);
    // A blend: rewrites the pixel from the mapped value and the amount.
    using TBlendProc = void (*)(uint16_t& pixel, uint32_t value, uint32_t amount);
    // A seamless pattern. ratio: picture pixels per base period; quadrant:
    // the quarter turn 0..3 (above 3 switches the seam shift off); cross: the
    // first-axis position of the picture's first pixel; column and row: the
    // pixel's place in the picture; limit: the picture's extent along the
    // turned axis; x, y: the position; px, py: the periods; shift: whole
    // lattice rows by which rows beyond the seam are offset.
    using TTiledProc = long (*)(float ratio, int32_t quadrant, float cross, int32_t column,
                                int32_t row, int32_t limit, float x, float y, float px, float py,
                                int32_t shift, const CRandom& rnd);

    // Stream tags.
    static constexpr int32_t kTagNoise = 0x6E6F6973;  // 'nois'
    static constexpr int32_t kTagScale = 0x7363616C;  // 'scal'
    static constexpr int32_t kTagAngle = 0x616E676C;  // 'angl'
    static constexpr int32_t kTagActive = 0x61637476; // 'actv'
    static constexpr int32_t kTagPan = 0x70616E6E;    // 'pann'
    static constexpr int32_t kTagAmount = 0x626C616D; // 'blam'
    static constexpr int32_t kTagType = 0x74797065;   // 'type'
    static constexpr int32_t kTagBlend = 0x626C6E64;  // 'blnd'
    static constexpr int32_t kTagGradient = 0x67726164; // 'grad'
    static constexpr int32_t kTagSeed = 0x73656564;   // 'seed'

    // Turbulence at scale 0.1, replacing at full amount, through a grey
    // black-to-white tone curve.
    CNoise();
    virtual ~CNoise();
    CNoise(const CNoise&) = delete;
    // Copies the settings and the gradient; the second type of a masking
    // blend is the source's, though choosing the blend type draws once from
    // m_rndRand.
    CNoise& operator=(const CNoise& other);

    // --- Settings; each marks the noise changed ---
    // A type outside 0..37 leaves the noise without a procedure.
    void SetNoiseType(ENoiseType type);
    // The masking blend also picks its second type with one draw of m_rndRand.
    void SetBlendType(EBlendType type);
    // Angle in turns; with rotatePan the pan turns with the change.
    void SetAngle(float angle, long rotatePan, long, long);
    static TBlendProc BlendProc(EBlendType type);

    // Changes the settings from a pointer movement in pixels: bit 1 zooms,
    // bit 2 turns, bit 4 pans. 0.
    long DynamicParam(uint32_t flags, const gCPoint& delta);
    // Changes the settings selected by flags at random, by an amount 0..1:
    // bit 1 scales, 2 angle, 4 pan, 8 gradient, 16 type, 32 blend. 0, or 5 when
    // the gradient's points cannot be copied (the earlier changes stay).
    long Mutate(uint32_t flags, float amount);

    // Draws the pattern into the navigator's pixels. zoom relates image
    // pixels to pattern units; fullWidth and fullHeight are the size of the
    // whole picture, of which the navigator shows the part at (left, top);
    // plain makes every pixel the mapped value. 0; 5 when a warp blend meets
    // a navigator of width 0 or gets no row buffer; 6 for a null navigator or
    // a type (or second type) without a procedure, nothing drawn.
    long Render(CImNav16* nav, float zoom, float fullWidth, float fullHeight, float left, float top,
                long plain);
    // The same as a seamless tile: the picture's left edge continues its
    // right edge and its top edge its bottom edge. A free rotation becomes
    // whole quarter turns plus a shear that repeats across the picture. 0; 5
    // when the slope warp meets a navigator of width 0 or gets no row buffer;
    // 6 for a null navigator or a type (or second type) above 37.
    long RenderTiled(CImNav16* nav, float zoom, float fullWidth, float fullHeight, float left,
                     float top, long plain);
    // Fits scale and pan to a seamless rendering of the picture; the
    // masking blend is left alone.
    void TileAdjustScale(float zoom, float fullWidth, float fullHeight);

    // The 'nois' block. Read: 6 for another tag, 16 for a block or record
    // size that is negative or runs past its end, or the stream's failure;
    // records read before a failure stay. Unknown records, and known ones too
    // short for their payload, are skipped; settings without a record keep
    // their values; the amount is held to 0..1.
    [[nodiscard]] virtual long Read(gCStream* stream);
    [[nodiscard]] virtual long Write(gCStream* stream);

    // --- Pattern procedures (values 0..65535) ---
    static long Checkers(float x, float y, const CRandom& rnd);
    static long Pyramids(float x, float y, const CRandom& rnd);
    static long SimpleNoise(float x, float y, const CRandom& rnd);
    static long CloudNoise(float x, float y, const CRandom& rnd);
    static long TurbulenceNoise(float x, float y, const CRandom& rnd);
    static long MarbleNoise(float x, float y, const CRandom& rnd);
    static long Swirls(float x, float y, const CRandom& rnd);
    static long Bunched(float x, float y, const CRandom& rnd);
    static long Bubbles(float x, float y, const CRandom& rnd);
    static long SparseBubbles(float x, float y, const CRandom& rnd);
    static long Dimples(float x, float y, const CRandom& rnd);
    static long Circles(float x, float y, const CRandom& rnd);
    static long PerlinNoise(float x, float y, const CRandom& rnd);
    static long PerlinClouds(float x, float y, const CRandom& rnd);
    static long PerlinTurbulence(float x, float y, const CRandom& rnd);
    static long PerlinMarbleStripe(float x, float y, const CRandom& rnd);
    static long PerlinPerlin(float x, float y, const CRandom& rnd);
    static long Spirals(float x, float y, const CRandom& rnd);
    static long LogSpirals(float x, float y, const CRandom& rnd);
    static long Caustics(float x, float y, const CRandom& rnd);
    static long SineCaustics(float x, float y, const CRandom& rnd);
    static long Zebresque(float x, float y, const CRandom& rnd);
    static long Voronoi(float x, float y, const CRandom& rnd);
    static long VoronoiPlates(float x, float y, const CRandom& rnd);
    static long Fissures(float x, float y, const CRandom& rnd);
    static long Crackles(float x, float y, const CRandom& rnd);
    static long Weave(float x, float y, const CRandom& rnd);
    static long CircularWave(float x, float y, const CRandom& rnd);
    static long SineWave(float x, float y, const CRandom& rnd);
    static long Bricks(float x, float y, const CRandom& rnd);
    static long Facets(float x, float y, const CRandom& rnd);
    static long SmoothFacets(float x, float y, const CRandom& rnd);
    static long SoftObject(float x, float y, const CRandom& rnd);
    static long CaramelBomb(float x, float y, const CRandom& rnd);
    static long TendrilBomb(float x, float y, const CRandom& rnd);
    static long Corpuscles(float x, float y, const CRandom& rnd);
    static long RainBomb(float x, float y, const CRandom& rnd);
    static long Balls(float x, float y, const CRandom& rnd);

    // Shared procedures. BubblesHelper: bright at each cell point, falling
    // off with the squared distance shifted right by shift. Dendrite: the
    // escape-time shade (0..1) of the Julia set of z² + i, turned by turn and
    // stretched by stretch. FacetedHelper: the gap between the nearest and the
    // second nearest squared distance to the cell points.
    static long BubblesHelper(float x, float y, uint32_t shift, const CRandom& rnd);
    static float Dendrite(float x, float y, float turn, float stretch);
    static long FacetedHelper(float x, float y, const CRandom& rnd);
    static long BubblesHelperTiled(float x, float y, uint32_t shift, float px, float py,
                                   const CRandom& rnd);
    static float DendriteTiled(float x, float y, float turn, float stretch);
    static long FacetedHelperTiled(float x, float y, float px, float py, const CRandom& rnd);

    // --- Seamless lattice primitives (16.16 positions and periods) ---
    // One-dimensional smooth noise over a period.
    static long SNoiseTiled(int32_t x, int32_t period, const CRandom& rnd);
    // Value noise wrapping its lattice at the periods.
    static long SNoiseTiled(int32_t x, int32_t y, int32_t px, int32_t py, const CRandom& rnd);
    // The same with the rows beyond the seam shifted; cross already scaled.
    static long SNoiseTiled(float ratio, int32_t quadrant, int32_t cross, int32_t column,
                            int32_t row, int32_t limit, int32_t x, int32_t y, int32_t px,
                            int32_t py, int32_t shift, const CRandom& rnd);
    // Five-level cloud and marble over wrapped lattices; the seam arguments
    // are ignored.
    static long SCloud16Tiled(float ratio, int32_t quadrant, int32_t cross, int32_t column,
                              int32_t row, int32_t limit, int32_t x, int32_t y, int32_t px,
                              int32_t py, int32_t shift, const CRandom& rnd);
    static long SSMarbleTiled(float ratio, int32_t quadrant, int32_t cross, int32_t column,
                              int32_t row, int32_t limit, int32_t x, int32_t y, int32_t px,
                              int32_t py, int32_t shift, const CRandom& rnd);

    // --- Seamless pattern procedures ---
#define PIGMORA_NOISE_TILED(name)                                                                  \
    static long name(float ratio, int32_t quadrant, float cross, int32_t column, int32_t row,      \
                     int32_t limit, float x, float y, float px, float py, int32_t shift,           \
                     const CRandom& rnd);
    PIGMORA_NOISE_TILED(CheckersTiled)
    PIGMORA_NOISE_TILED(PyramidsTiled)
    PIGMORA_NOISE_TILED(SimpleNoiseTiled)
    PIGMORA_NOISE_TILED(CloudNoiseTiled)
    PIGMORA_NOISE_TILED(TurbulenceNoiseTiled)
    PIGMORA_NOISE_TILED(MarbleNoiseTiled)
    PIGMORA_NOISE_TILED(SwirlsTiled)
    PIGMORA_NOISE_TILED(BunchedTiled)
    PIGMORA_NOISE_TILED(BubblesTiled)
    PIGMORA_NOISE_TILED(SparseBubblesTiled)
    PIGMORA_NOISE_TILED(DimplesTiled)
    PIGMORA_NOISE_TILED(CirclesTiled)
    PIGMORA_NOISE_TILED(PerlinNoiseTiled)
    PIGMORA_NOISE_TILED(PerlinCloudsTiled)
    PIGMORA_NOISE_TILED(PerlinTurbulenceTiled)
    PIGMORA_NOISE_TILED(PerlinMarbleStripeTiled)
    PIGMORA_NOISE_TILED(PerlinPerlinTiled)
    PIGMORA_NOISE_TILED(SpiralsTiled)
    PIGMORA_NOISE_TILED(LogSpiralsTiled)
    PIGMORA_NOISE_TILED(CausticsTiled)
    PIGMORA_NOISE_TILED(SineCausticsTiled)
    PIGMORA_NOISE_TILED(ZebresqueTiled)
    PIGMORA_NOISE_TILED(VoronoiTiled)
    PIGMORA_NOISE_TILED(VoronoiPlatesTiled)
    PIGMORA_NOISE_TILED(FissuresTiled)
    PIGMORA_NOISE_TILED(CracklesTiled)
    PIGMORA_NOISE_TILED(WeaveTiled)
    PIGMORA_NOISE_TILED(CircularWaveTiled)
    PIGMORA_NOISE_TILED(SineWaveTiled)
    PIGMORA_NOISE_TILED(BricksTiled)
    PIGMORA_NOISE_TILED(FacetsTiled)
    PIGMORA_NOISE_TILED(SmoothFacetsTiled)
    PIGMORA_NOISE_TILED(SoftObjectTiled)
    PIGMORA_NOISE_TILED(CaramelBombTiled)
    PIGMORA_NOISE_TILED(TendrilBombTiled)
    PIGMORA_NOISE_TILED(CorpusclesTiled)
    PIGMORA_NOISE_TILED(RainBombTiled)
    PIGMORA_NOISE_TILED(BallsTiled)
#undef PIGMORA_NOISE_TILED

    // The seamless procedure of a type, null outside 0..37.
    static TTiledProc NoiseProcTiled(ENoiseType type);

    // --- Blend procedures ---
    static void BlendReplace(uint16_t& pixel, uint32_t value, uint32_t amount);
    static void BlendAdd(uint16_t& pixel, uint32_t value, uint32_t amount);
    static void BlendSubtract(uint16_t& pixel, uint32_t value, uint32_t amount);
    static void BlendMultiply(uint16_t& pixel, uint32_t value, uint32_t amount);
    static void BlendDifference(uint16_t& pixel, uint32_t value, uint32_t amount);
    static void BlendSimilarity(uint16_t& pixel, uint32_t value, uint32_t amount);
    static void BlendAverage(uint16_t& pixel, uint32_t value, uint32_t amount);
    static void BlendLighten(uint16_t& pixel, uint32_t value, uint32_t amount);
    static void BlendDarken(uint16_t& pixel, uint32_t value, uint32_t amount);
    static void BlendProcedural(uint16_t& pixel, uint32_t value, uint32_t amount);
    static void BlendNone(uint16_t& pixel, uint32_t value, uint32_t amount);

    // Fills m_ptPerlinVector once (and sets m_rndMutate to the state reached);
    // later calls return at once. Safe from any thread.
    static void FillPerlinVectors();

    // --- Settings (the stream form keeps them; see Read) ---
    float m_rScaleV = 0.1f;
    float m_rScaleH = 0.1f;
    // In turns.
    float m_rAngle = 0.0f;
    // Low word: the first word of the generator the renders pass to the
    // procedures; high word: the second.
    uint64_t m_nSeed = 0;
    int32_t m_fActive = 1;
    float m_rPanH = 0.0f;
    float m_rPanV = 0.0f;
    CGradient m_grad;
    // 0..1.
    float m_rBlendAmount = 1.0f;
    ENoiseType m_eNoiseType = NoiseTurbulence;
    // The second type of the masking blend.
    ENoiseType m_eMaskType = NoiseTurbulence;
    EBlendType m_eBlendType = BlendTypeReplace;
    // Set by every change, cleared by the renders: the owner's signal to draw
    // the texture again.
    int32_t m_fChanged = 1;
    TPatternProc m_pNoiseProc = &TurbulenceNoise;
    TBlendProc m_pBlendProc = &BlendReplace;
    TPatternProc m_pMaskProc = &TurbulenceNoise;

    // The generator of SetBlendType's second type. Main thread only; the
    // renders never touch it.
    static CRandom m_rndRand;
    // The generator of Mutate.
    static CRandom m_rndMutate;
    // 4096 gradient vectors of length about 32767.
    static gCPoint m_ptPerlinVector[4096];
    // "No Noise", the 38 types in value order, "Noise Count".
    static const char16_t* const m_csName[40];
    // The base period of each type (and of "no type", 38), pattern units.
    static const gCRPoint m_ptTileBasePeriod[39];
    // Types whose shear may be a whole number of periods across the picture.
    static const int32_t m_fTileSupportsSmallRotation[39];

private:
    // The procedure of a type, null outside 0..37.
    static TPatternProc NoiseProc(ENoiseType type);
    // The tone curve: a pattern value through the gradient's grey table.
    uint32_t ToneMap(uint32_t v) const;
    // The weight of m_rBlendAmount, 0..65536.
    uint32_t Amount() const;
    // Turns the pan by the change from the current angle to newAngle, then
    // takes newAngle.
    void TurnTo(float newAngle);
    long MutateGradient(float amount);
    CPixel MutationColour();
};
