// The effect kinds of the toolkit as the effect constructor builds them from
// widget resources: each kind's maker and the reader of its chunk payload,
// field by field in the stored order, each failed read reported with the
// field's own message.
#include <memory>

#include "CGradient.h"
#include "CWidgetEffectBorder.h"
#include "CWidgetEffectConstructor.h"
#include "CWidgetEffectCutout.h"
#include "CWidgetEffectGlow.h"
#include "CWidgetEffectGradient.h"
#include "CWidgetEffectShadow.h"
#include "CWidgetEffectTexture.h"
#include "WidgetResData.h"
#include "gCErrors.h"
#include "gCMemFile.h"

namespace
{
using C = CWidgetEffectConstructor;
using SPlacement = CWidgetEffectConstructor::SPlacement;

// Each instantiation serves as the maker in the table of kinds. The effect starts with its
// constructor's defaults, and ownership leaves with the raw pointer, as nothing here keeps it.
template <class TEffect> CWidgetEffectBase* Make()
{
    return new TEffect;
}

// The dash pattern of an edge style index.
uint32_t DashPattern(int32_t style)
{
    static constexpr uint32_t kPatterns[] = {0xFFFFFFFFu, 0x55555555u, 0xCCCCCCCCu, 0xF0F0F0F0u, 0xFCCCFCCCu};
    // The index comes straight from the stream, so it is tested before the lookup: style 2 gives
    // 0xCCCCCCCC, while -1 or 5 gives the solid pattern.
    return style >= 0 && style < 5 ? kPatterns[style] : 0xFFFFFFFFu;
}

// Reads the layer, four colours, four edge flags, style, width, opacity and the overlay list. As
// in the other readers, the first failed read ends the work with its code, and the settings stored
// up to then stay on the effect.
long ReadBorder(CWidgetEffectBase* effect, gCMemFile* stream, SPlacement& placement)
{
    using B = CWidgetEffectBorder;
    // The cast is unchecked: it holds only because the table of kinds pairs this reader with the
    // maker of the same class.
    auto* border = static_cast<B*>(effect);
    if (long r = C::ReadIndex(stream, placement, u"Border layer."))
        return r;
    // Top, left, right, bottom: the order of the colours and of the flags.
    static constexpr uint32_t kEdges[4] = {B::kTop, B::kLeft, B::kRight, B::kBottom};
    static constexpr const char16_t* kColours[4] = {u"Border top colour.", u"Border left colour.",
                                                    u"Border right colour.", u"Border bottom colour."};
    static constexpr const char16_t* kActive[4] = {u"Border top edge active.", u"Border left edge active.",
                                                   u"Border right edge active.", u"Border bottom edge active."};
    for (int k = 0; k < 4; ++k)
    {
        int32_t colour = 0;
        if (long r = C::ReadInt(stream, colour, kColours[k]))
            return r;
        (void)border->SetEdgeColour(kEdges[k], CPixel(uint32_t(colour)), 0); // no owner: it only stores
    }
    // The flags are held back until the style has been read, because SetEdgeStyle takes the edge
    // mask and the pattern together.
    int32_t active[4] = {};
    for (int k = 0; k < 4; ++k)
        if (long r = C::ReadInt(stream, active[k], kActive[k]))
            return r;
    int32_t style = 0;
    if (long r = C::ReadInt(stream, style, u"Border edge style."))
        return r;
    // Only a flag of exactly 1 counts. Flags 1, 0, 0, 1 with style 1 set the top and bottom edges
    // to 0x55555555; a flag of 2 leaves its edge out.
    uint32_t edges = 0;
    for (int k = 0; k < 4; ++k)
        if (active[k] == 1)
            edges |= kEdges[k];
    (void)border->SetEdgeStyle(edges, DashPattern(style), 0);
    float width = 0.0f;
    if (long r = C::ReadReal(stream, width, u"Border Width."))
        return r;
    (void)border->SetBorderThickness(width, 0);
    if (long r = C::ReadOpacity(stream, effect, u"Border Opacity."))
        return r;
    return C::ReadList(stream, placement, u"Border Overlay.");
}

// Values are read into locals and handed to the effect only after a successful read, so a short
// payload leaves the remaining settings at the constructor's defaults.
long ReadCutout(CWidgetEffectBase* effect, gCMemFile* stream, SPlacement& placement)
{
    auto* cutout = static_cast<CWidgetEffectCutout*>(effect);
    int32_t colour = 0, x = 0, y = 0;
    float radius = 0.0f;
    if (long r = C::ReadIndex(stream, placement, u"Cutout layer."))
        return r;
    if (long r = C::ReadInt(stream, colour, u"Cutout colour."))
        return r;
    (void)cutout->SetColour(CPixel(uint32_t(colour)), 0);
    if (long r = C::ReadReal(stream, radius, u"Cutout Radius."))
        return r;
    (void)cutout->SetRadius(radius, 0);
    // Both coordinates must be in before the offset is set, as ShadowOffset takes them as one
    // point.
    if (long r = C::ReadInt(stream, x, u"Cutout XOff."))
        return r;
    if (long r = C::ReadInt(stream, y, u"Cutout YOff."))
        return r;
    (void)cutout->ShadowOffset(gCPoint(x, y), 0); // no coverage yet: nothing to rebuild
    if (long r = C::ReadOpacity(stream, effect, u"Cutout Opacity."))
        return r;
    return C::ReadList(stream, placement, u"Cutout Overlay.");
}

// The messages of a shadow or glow payload.
struct SShadowWords
{
    // The members stand in the order in which ReadShadowWith reads the fields. The tables of words
    // are filled by position, so reordering the members would attach messages to the wrong fields
    // without a compile error.
    const char16_t* layer;
    const char16_t* colour;
    const char16_t* radius;
    const char16_t* x;
    const char16_t* y;
    const char16_t* opacity;
    const char16_t* clip;
    const char16_t* overlay;
};

// Shadow and glow share one payload layout and differ only in their messages. The cast to the
// shadow class suits both, since the glow derives from it.
long ReadShadowWith(CWidgetEffectBase* effect, gCMemFile* stream, SPlacement& placement, const SShadowWords& words)
{
    auto* shadow = static_cast<CWidgetEffectShadow*>(effect);
    int32_t colour = 0, x = 0, y = 0, clip = 0;
    float radius = 0.0f;
    if (long r = C::ReadIndex(stream, placement, words.layer))
        return r;
    if (long r = C::ReadInt(stream, colour, words.colour))
        return r;
    (void)shadow->SetColour(CPixel(uint32_t(colour)), 0);
    if (long r = C::ReadReal(stream, radius, words.radius))
        return r;
    (void)shadow->SetRadius(radius, 0);
    if (long r = C::ReadInt(stream, x, words.x))
        return r;
    if (long r = C::ReadInt(stream, y, words.y))
        return r;
    (void)shadow->ShadowOffset(gCPoint(x, y), 0);
    if (long r = C::ReadOpacity(stream, effect, words.opacity))
        return r;
    // One stored number drives two switches, and both are set each time: 1 clips to the widget, 2
    // knocks the widget out, and any other value turns both off. They can therefore never both be
    // on after loading.
    if (long r = C::ReadInt(stream, clip, words.clip))
        return r;
    (void)shadow->SetClipToWidget(clip == 1, 0);
    (void)shadow->SetKnockout(clip == 2, 0);
    return C::ReadList(stream, placement, words.overlay);
}

long ReadShadow(CWidgetEffectBase* effect, gCMemFile* stream, SPlacement& placement)
{
    // Static because it is constant for all calls; the reader only borrows it by reference.
    static const SShadowWords kWords = {u"Shadow layer.",   u"Shadow colour.",          u"Shadow Radius.",
                                        u"Shadow XOff.",    u"Shadow YOff.",            u"Shadow Opacity.",
                                        u"Shadow Clip to Widget.", u"Shadow Overlay."};
    return ReadShadowWith(effect, stream, placement, kWords);
}

long ReadGlow(CWidgetEffectBase* effect, gCMemFile* stream, SPlacement& placement)
{
    static const SShadowWords kWords = {u"Glow layer.", u"Glow colour.",   u"Glow Radius.",           u"Glow XOff.",
                                        u"Glow YOff.",  u"Glow Opacity.", u"Glow Clip to Widget.", u"Glow Overlay."};
    return ReadShadowWith(effect, stream, placement, kWords);
}

// Reads a count and then that many pairs of colour and location, adding each point as soon as its
// pair is complete. With 40 bytes left a count of 5 passes and 6 is refused, as 6 * 8 = 48. The
// product is taken in 64 bits, since a count of 0x20000000 would wrap to 0 in 32 bits and slip
// through.
long ReadGradientPoints(CGradient& gradient, gCMemFile* stream)
{
    int32_t n = 0;
    if (long r = C::ReadInt(stream, n, u"Gradient Effect Num Points."))
        return r;
    // Each point takes eight bytes: a count the stream cannot hold is damage,
    // refused before any point is placed.
    if (n < 0 || int64_t(n) * 8 > stream->Length() - stream->GetFilePos())
    {
        // No read has failed at this point, so the error is reported here, under the same message
        // as the count itself.
        ReportError(16, gCString(u"Gradient Effect Num Points."));
        return 16;
    }
    // A count of 0 is valid and leaves the gradient with the points it already had.
    for (int32_t k = 0; k < n; ++k)
    {
        int32_t colour = 0;
        float location = 0.0f;
        if (long r = C::ReadInt(stream, colour, u"Gradient Effect Point colour."))
            return r;
        if (long r = C::ReadReal(stream, location, u"Gradient Effect Point loc."))
            return r;
        (void)gradient.AddPoint(CPixel(uint32_t(colour)), location); // a location outside 0..1 places nothing
    }
    return 0;
}

// The blend mode is stored before the type, and the points sit between the centre and the opacity;
// reading in any other order would misplace every later field. Type and blend mode are stored as
// they come, and a type outside 0..2 makes the effect paint nothing.
long ReadGradient(CWidgetEffectBase* effect, gCMemFile* stream, SPlacement& placement)
{
    auto* gradient = static_cast<CWidgetEffectGradient*>(effect);
    float angle = 0.0f, cx = 0.0f, cy = 0.0f;
    int32_t blend = 0, type = 0;
    if (long r = C::ReadIndex(stream, placement, u"Gradient layer."))
        return r;
    if (long r = C::ReadReal(stream, angle, u"Gradient Effect angle."))
        return r;
    (void)gradient->SetAngle(angle, 0);
    if (long r = C::ReadInt(stream, blend, u"Gradient Effect blend."))
        return r;
    (void)gradient->SetBlendMode(blend, 0);
    if (long r = C::ReadInt(stream, type, u"Gradient Effect type."))
        return r;
    (void)gradient->SetType(type, 0);
    if (long r = C::ReadReal(stream, cx, u"Gradient Effect centre x."))
        return r;
    if (long r = C::ReadReal(stream, cy, u"Gradient Effect centre y."))
        return r;
    (void)gradient->SetCentre(cx, cy, 0);
    // The points go into the gradient directly. No GradientChanged follows, because without an
    // owner it would do nothing.
    if (long r = ReadGradientPoints(gradient->Gradient(), stream))
        return r;
    if (long r = C::ReadOpacity(stream, effect, u"Gradient Opacity."))
        return r;
    return C::ReadList(stream, placement, u"Gradient Overlay.");
}

// The texture carries no payload: its defaults, under the widget at 0.
long ReadTexture(CWidgetEffectBase*, gCMemFile*, SPlacement& placement)
{
    // Overwrites whatever the caller had in the placement; the stream is not touched.
    placement = SPlacement();
    return 0;
}
} // namespace

// Registers the kinds in table order and stops at the first failure, answering its code. Kinds
// registered before that are not taken back.
long CWidgetEffectConstructor::RegisterEffectKinds()
{
    struct SKindEntry
    {
        // Four letters and the closing zero. These tags are separate from the classes' kTypeID
        // values: the cutout is ctot here but ctfx as a type.
        const char tag[5];
        MakeProc make;
        ReadProc read;
        const char16_t* failure;
    };
    // In each row the maker and the reader must belong together, because the readers cast the
    // effect without a check. A new kind needs its own row here to be registered by this function.
    static const SKindEntry kKinds[] = {
        {"brde", &Make<CWidgetEffectBorder>, &ReadBorder, u"Widget border effect."},
        {"ctot", &Make<CWidgetEffectCutout>, &ReadCutout, u"Widget cutout effect."},
        {"glow", &Make<CWidgetEffectGlow>, &ReadGlow, u"Widget Glow effect."},
        {"grdf", &Make<CWidgetEffectGradient>, &ReadGradient, u"Widget gradient effect."},
        {"shad", &Make<CWidgetEffectShadow>, &ReadShadow, u"Widget shadow effect."},
        {"txtr", &Make<CWidgetEffectTexture>, &ReadTexture, u"Widget texture effect."},
    };
    for (const SKindEntry& kind : kKinds)
    {
        if (long r = Register(widgetres::Tag(kind.tag), kind.make, kind.read, kind.failure))
            return r;
    }
    return 0;
}
