#pragma once
#include <cstdint>
#include <type_traits>

#include "C3Point.h"
#include "C3RPoint.h"
#include "CPixel.h"
#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCPoint.h"
#include "gCRect.h"

class CImage;
class CImNav;
class gCStream;

// A directional light for shading surfaces by their normals: a direction
// toward the light (x right, y up, z toward the viewer), a colour whose
// alpha scales it, diffuse and highlight strengths and a highlight size.
// Beside the real settings each light keeps fixed-point copies, recomputed
// by every setter, that per-pixel shading reads directly. The ambient
// colour and strength and the preview settings are shared by all lights.
//
// Class-wide values are unguarded: set them, or read a light record, from
// one thread while no other shades.
class CLight : public gCBaseObject
{
public:
    // Record tags, four characters with the first in the high byte.
    enum : uint32_t
    {
        kTagLight = 0x6C676874,          // 'lght'
        kTagDirection = 0x64726374,      // 'drct'
        kTagColour = 0x636F6C72,         // 'colr'
        kTagDiffuse = 0x64667374,        // 'dfst'
        kTagPhongStrength = 0x70687374,  // 'phst'
        kTagPhongSize = 0x7068737A,      // 'phsz'
        kTagPhongWt = 0x70687774,        // 'phwt'
        kTagMetal = 0x6D65746C,          // 'metl'
        kTagActive = 0x61637476,         // 'actv'
        kTagAmbientColour = 0x616D636C,  // 'amcl'
        kTagAmbientStrength = 0x616D7374 // 'amst'
    };

    // What GetHitObject finds besides a light's index.
    enum : long
    {
        kHitOutside = -1,
        kHitRing = -2,
        kHitSphere = -3
    };

    // From (-50, 50, 40), white, diffuse 1, highlight 0.8 of size 0.6.
    CLight();
    CLight(const CLight&) = default;
    virtual ~CLight();
    // Takes the other's settings through the setters.
    CLight& operator=(const CLight& other);

    // Stores the direction normalised (a zero vector stays zero) and
    // recomputes the half vector and the diffuse vector.
    void SetDirection(const C3RPoint& direction);
    void SetColour(CPixel colour);
    void SetDiffuseStrength(float strength);
    void SetPhongStrength(float strength);
    // The highlight's size, 1 minus its tightness.
    void SetPhongSize(float size);

    static void SetAmbientColour(CPixel colour);
    static void SetAmbientStrength(float strength);

    // The surface colour shaded at a normal (16384 is unit length) under the
    // active lights of the list and the ambient light. A colour of alpha 0
    // comes back unchanged; the alpha is always kept.
    static CPixel LightPixel(gCArray<CLight>& lights, const C3Point& normal, CPixel surface);

    // --- The preview: a shaded sphere, a ring, wires and a globe per light ---
    // Draws into the whole image by the layers of m_nPreviewRenderFlags;
    // `selected` glows, `highlighted` is outlined in white. 5 when the
    // image holds no pixels, else 0.
    static long RenderPreview(CImage* image, gCArray<CLight>& lights, long selected,
                              long highlighted);
    static void RenderSphere(CImNav& nav, gCArray<CLight>& lights);
    static void DrawFrame(CImNav& nav);
    // Lights behind the sphere (z < 0) when `behind` is non-zero, else those
    // in front.
    static void DrawWires(CImNav& nav, gCArray<CLight>& lights, long behind);
    static void DrawGlobes(CImNav& nav, gCArray<CLight>& lights, long selected, long highlighted,
                           long behind);

    // What lies under a point of a preview drawn in the rectangle: a light's
    // index (those in front first, the last one drawn winning), else
    // kHitSphere, a light behind, kHitRing (within the ring), kHitOutside.
    static long GetHitObject(const gCPoint& point, gCArray<CLight>& lights, gCRect rect);
    // Points light `index` at the point of a preview drawn in the rectangle,
    // keeping it on its side of the sphere; a point outside the ring is
    // pulled onto it. An index outside the list changes nothing.
    static void MoveLight(long index, const gCPoint& point, gCArray<CLight>& lights, gCRect rect);
    // Turns every light by a pointer movement: 30 pixels a radian, vertical
    // movement about the x axis, then horizontal about the y axis.
    static void RotateLights(const gCPoint& delta, gCArray<CLight>& lights);

    // Sphere, background and ring colour.
    static void SetPreviewColours(CPixel sphere, CPixel background, CPixel ring);
    static void PreviewColours(CPixel& sphere, CPixel& background, CPixel& ring);
    // Sphere, globe and ring size and ring thickness, as fractions of half
    // the preview's smaller side.
    static void SetPreviewSizes(float sphere, float globe, float ring, float thickness);
    static void PreviewSizes(float& sphere, float& globe, float& ring, float& thickness);

    // The 'lght' record: {tag, int64 size, tagged records}. Write answers
    // the first stream error. Read answers 6 (changing nothing) for another
    // tag, 16 for a size that runs past the data, else the first read
    // error; records it does not know are stepped over. Reading sets the
    // class-wide ambient values too.
    [[nodiscard]] virtual long Read(gCStream* stream);
    [[nodiscard]] virtual long Write(gCStream* stream);

    C3RPoint m_ptDirection;
    CPixel m_pxColour;
    float m_rDiffuseStrength = 1.0f;
    float m_rPhongStrength = 0.0f;
    float m_rPhongTightness = 0.0f;
    // Stored and streamed; no computation reads it.
    float m_rPhongWt = 0.5f;
    // Non-zero: the highlight takes the surface colour times the light's.
    int32_t m_fMetal = 1;
    // Nothing sets it; it travels with assignment.
    int32_t m_fSubtract = 0;
    // Zero: ignored by shading, drawn grey in the preview.
    int32_t m_fActive = 1;
    // The half vector of the direction and the view (0, 0, 1), × 65536.
    C3Point m_ptHalf;
    // The direction × 65536 × the diffuse strength.
    C3Point m_ptDiffuse;
    int32_t m_nPhongStrength = 0;
    int32_t m_nPhongExponent = 1;
    // The colour's channels scaled by its alpha.
    uint32_t m_nR = 0;
    uint32_t m_nG = 0;
    uint32_t m_nB = 0;

    // --- Class-wide ---
    static inline CPixel m_pxAmbientColour{0xFFFFFFFF};
    static inline float m_rAmbientStrength = 0.2f;
    // Each channel × (alpha + 1) × strength of the ambient colour.
    static inline int32_t m_nAmbientR = 13056;
    static inline int32_t m_nAmbientG = 13056;
    static inline int32_t m_nAmbientB = 13056;
    static inline float m_rSphereDiamter = 0.5f;
    static inline float m_rGeoDiameter = 0.9f;
    static inline float m_rGeoWireThickness = 0.025f;
    static inline float m_rGlobeDiameter = 0.08f;
    static inline CPixel m_pxSphereColour{0xFFB0B0B0};
    static inline CPixel m_pxBackgroundColour{0xFF909090};
    static inline CPixel m_pxGeoColour{0xFF000000};
    // Bit 0 background, 1 ring, 2 wires, 3 globes, 4 sphere.
    static inline int32_t m_nPreviewRenderFlags = -1;

private:
    static void UpdateAmbient();
};

// A light is plain values behind its table pointer: arrays may move it as
// bytes.
template <> struct gCRelocatable<CLight> : std::true_type
{
};
