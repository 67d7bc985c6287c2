#pragma once
#include <cstdint>

#include "C3Point.h"
#include "CImWidget.h"
#include "CLight.h"
#include "gCArray.h"

// Shows a source picture as a lit, embossed surface: the source's alpha,
// blurred, is a height field whose slope gives a normal at every pixel;
// each pixel is lit by the lights (diffuse and specular), an ambient term
// and optionally a reflected environment picture; the lit picture is then
// turned and scaled into the widget's own picture. Glossy bevelled buttons
// are drawn this way.
//
// The lighting is integer arithmetic throughout: normals of length 16383,
// light vectors × 65536, channel accumulators in which 0xFFFFFF is full
// intensity. Nothing is computed until the widget is drawn: the settings
// are public, and a caller that writes one sets the matching stale flag.
//
// Widgets without lights of their own share the class-wide list, which the
// program fills once with SetDefaultLights and changes only through
// AddLight and DeleteLight, which announce the change to every shiny
// widget. Interface thread only.
class CImNav;

class CShinyWidget : public CImWidget
{
public:
    // 'sywg'.
    static constexpr uint32_t kTypeID = 0x73797767;

    CShinyWidget() = default;
    // Deletes the source and the environment unless a pool owns them, and
    // the height field.
    ~CShinyWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    // The class-wide lights become the two defaults (a white key light from
    // the upper left and a tinted one from the lower right); any earlier
    // list is dropped. The result is kept in m_errLight and answered.
    static long SetDefaultLights();

    // The source becomes the widget's unless a pool owns it; the height
    // field is sized to it (5 when it cannot be made). Compressed sources
    // are expanded.
    long SetSourceImage(CImage* source, long redraw);
    long SetEnvironmentMap(CImage* map, long redraw);
    // The class-wide list: a copy added (5 when it cannot grow), or the
    // light at the index removed; then the change is announced.
    long AddLight(CLight& light, long redraw);
    long DeleteLight(long index, long redraw);
    // Announces a change of the class-wide lights through the application's
    // message chain, so that every shiny widget of the main window relights.
    long NotifyLightChanged(long redraw);
    // This widget's own lights, used instead of the class-wide ones while
    // there is at least one.
    long AddLocalLight(CLight& light, long redraw);
    long DeleteLocalLight(long index, long redraw);
    long NotifyLocalLightChanged(long redraw);

    // The lights-changed message marks the lit picture stale; every message
    // is answered 0 so that it reaches every shiny widget of the tree.
    long Message(uint32_t id, void* data, uint64_t value) override;
    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;
    // Rebuilds what is stale, when there is a source to light.
    long MakeContents() override;

    // The height field from the source's alpha.
    virtual long MakeBlurMap();
    // The lit picture, turned and scaled into the widget's picture.
    long MakeSourceImage();
    // One lit pixel: light normal, environment normal, source pixel. The
    // environment is read only while the lit picture is being made.
    CPixel RenderPixel(const C3Point& nl, const C3Point& ne, CPixel source) const;

    CImage* m_imSource = nullptr;
    CImage* m_imBlurMap = nullptr;
    CImage* m_imEnvironment = nullptr;
    int32_t m_nEnvironmentStrength = 200;
    int32_t m_fBlurMapStale = 1;
    int32_t m_fContentsStale = 1;
    float m_rAngle = 0.0f;
    float m_rBlurRadius = 7.0f;
    float m_rScale = 1.0f;
    float m_rCurvature = 0.0f;
    float m_rEnvironmentSpread = 8.0f;
    float m_rBumpStrength = 1.0f;
    int32_t m_fDome = 0;
    gCArray<CLight> m_aLocalLight;
    gCArray<CLight> m_aWorkLight;

    // The class-wide lights and the result of filling them.
    static inline gCArray<CLight> m_aLight;
    static inline long m_errLight = 0;

private:
    // The normal of a slope (u, v) of the height field; p is the height of
    // the right neighbour, which a dome takes its depth from.
    C3Point Normal(int32_t u, int32_t v, int32_t p) const;
    // The lit picture of the height field's size.
    long LightSurface(CImage& lit);
    // The lit picture turned by the angle and scaled into the widget's.
    long PlaceLit(CImage& lit);

    // Set per rebuild and read by RenderPixel.
    int32_t m_nSin16 = 0;
    int32_t m_nCos16 = 65536;
    const CImNav* m_pEnvironment = nullptr;
};
