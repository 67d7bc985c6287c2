// CWidget's resources: loading a widget from its block, the chunks every
// widget understands and the children a block lists.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "CCLocale.h"
#include "CNoiseMaths.h"
#include "CWidget.h"
#include "CWidgetConstructor.h"
#include "WidgetResData.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCResourceIndex.h"

long CWidget::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    if (long r = LocateFromRes(TypeID(), id, file, index, 6))
        return r;
    return SetFromResData(file);
}

long CWidget::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    if (long r = LocateFromRes(TypeID(), name, file, index, 6))
        return r;
    return SetFromResData(file);
}

CWidget* CWidget::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CWidget>(id, file, index);
}

CWidget* CWidget::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CWidget>(name, file, index);
}

long CWidget::SetFromResData(gCFile* file)
{
    CWidgetDataHolder holder;
    return widgetres::ReadWidgetBlock(*this, file, holder, [&](uint32_t tag, gCMemFile* stream)
                                      { return ParseResData(tag, stream, &holder); });
}

namespace
{
using widgetres::Tag;

// The smallest hierarchy entry: an empty name's zero unit and the type.
constexpr int64_t kSmallestEntry = 2 + 4;

// A size read from a resource is held to what a picture may be: sides of at
// most 32767 pixels and 2^28 pixels in all, since a widget that shows a
// picture makes one of its own size when it is placed. `other` is the other
// side as it stands. A fraction of the parent passes as the small number it
// is; a value that is not a number does not.
bool SizeFits(float size, float other)
{
    constexpr float kMaxSide = 32767.0f;
    constexpr int64_t kMaxArea = int64_t(1) << 28;
    if (!(std::fabs(size) <= kMaxSide))
        return false;
    const int64_t side = std::llabs(int64_t(CWidget::R(size)));
    const int64_t across = std::llabs(int64_t(CWidget::R(other)));
    return side * across <= kMaxArea;
}

// The user-data string "index|kind|value": the word it stores, or a failure
// after its message.
long ParseUserData(const gCString& text, uint32_t& index, uint32_t& word)
{
    gCString first, rest, kind, value;
    if (long r = text.SplitString(first, rest, gCString(u"|"), 0))
        return widgetres::Failed(r, gCString(u"Widget usrd."));
    if (long r = rest.SplitString(kind, value, gCString(u"|"), 0))
        return widgetres::Failed(r, gCString(u"Widget usrd."));
    const int32_t at = first.Int32();
    // A negative index is no slot either.
    if (at < 0 || at >= 8)
    {
        ReportError(23, gCString(u"Widget usrd index too high."));
        return 6;
    }
    const float real = float(CCLocale::ParseDouble(value.Ascii().c_str()));
    if (kind == u"real")
        word = std::bit_cast<uint32_t>(real);
    else if (kind == u"int")
        word = uint32_t(CNoiseMaths::ToInt32(real));
    else
    {
        ReportError(23, gCString(u"Widget usrd."));
        return 6;
    }
    index = uint32_t(at);
    return 0;
}
} // namespace

long CWidget::ParseResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder)
{
    // Most chunks are one int32: an event bit, a flag of the widget or of
    // its positioner, or a value read and ignored; the positioner's reals.
    enum EKind
    {
        kBit,
        kFlag,
        kPlaceFlag,
        kIgnored,
        kReal,
    };
    struct SRule
    {
        uint32_t tag;
        EKind kind;
        uint32_t bits;
        int32_t CWidget::* flag;
        int32_t CPositioner::* placeFlag;
        float CPositioner::* real;
        const char16_t* message;
    };
    static const SRule kRules[] = {
        {Tag("actv"), kFlag, 0, &CWidget::m_fActive, nullptr, nullptr, u"Widget actv."},
        {Tag("autt"), kIgnored, 0, nullptr, nullptr, nullptr, nullptr},
        {Tag("focs"), kFlag, 0, &CWidget::m_fCanGetFocus, nullptr, nullptr, u"Widget focs."},
        {Tag("hrtb"), kBit, kEventHeartbeat, nullptr, nullptr, nullptr, u"Widget hrtb."},
        {Tag("kydn"), kBit, kEventKeys, nullptr, nullptr, nullptr, u"Widget kydn."},
        {Tag("kyup"), kBit, kEventKeys, nullptr, nullptr, nullptr, u"Widget kyup."},
        {Tag("lbdn"), kBit, kEventButtonL, nullptr, nullptr, nullptr, u"Widget lbdn."},
        {Tag("lbup"), kBit, kEventButtonL, nullptr, nullptr, nullptr, u"Widget lbup."},
        {Tag("mbdn"), kBit, kEventButtonM, nullptr, nullptr, nullptr, u"Widget mbdn."},
        {Tag("mbup"), kBit, kEventButtonM, nullptr, nullptr, nullptr, u"Widget mbup."},
        {Tag("msmv"), kBit, kEventMouseMove, nullptr, nullptr, nullptr, u"Widget msmv."},
        {Tag("mswh"), kBit, kEventMouseWheel, nullptr, nullptr, nullptr, u"Widget mswh."},
        {Tag("oblt"), kFlag, 0, &CWidget::m_fOpaqueBlit, nullptr, nullptr, u"Widget oblt."},
        {Tag("prop"), kFlag, 0, &CWidget::m_fPropagateOpacity, nullptr, nullptr, u"Widget prop."},
        {Tag("rbdn"), kBit, kEventButtonR, nullptr, nullptr, nullptr, u"Widget rbdn."},
        {Tag("rbup"), kBit, kEventButtonR, nullptr, nullptr, nullptr, u"Widget rbup."},
        {Tag("sipr"), kFlag, 0, &CWidget::m_fStayInParent, nullptr, nullptr, u"Widget sipr."},
        {Tag("tfpt"), kIgnored, 0, nullptr, nullptr, nullptr, nullptr},
        {Tag("timr"), kBit, kEventTimer, nullptr, nullptr, nullptr, u"Widget timr."},
        {Tag("ttrg"), kIgnored, 0, nullptr, nullptr, nullptr, nullptr},
        {Tag("ttrt"), kIgnored, 0, nullptr, nullptr, nullptr, nullptr},
        // Set directly: a widget being loaded is in no tree to invalidate.
        {Tag("vsbl"), kFlag, 0, &CWidget::m_fVisible, nullptr, nullptr, u"Widget vsbl."},
        {Tag("xcnt"), kPlaceFlag, 0, nullptr, &CPositioner::m_fXCentre, nullptr, u"Widget xcnt."},
        {Tag("xgrd"), kPlaceFlag, 0, nullptr, &CPositioner::m_fXFarEdge, nullptr, u"Widget xgrd."},
        {Tag("xpos"), kReal, 0, nullptr, nullptr, &CPositioner::m_rX, u"Widget xpsp."},
        {Tag("xpsd"), kPlaceFlag, 0, nullptr, &CPositioner::m_fXFromRight, nullptr, u"Widget xpsd."},
        {Tag("xpsr"), kPlaceFlag, 0, nullptr, &CPositioner::m_fXPercent, nullptr, u"Widget xpsr."},
        {Tag("xsiz"), kReal, 0, nullptr, nullptr, &CPositioner::m_rWidth, u"Widget xszp."},
        {Tag("ycnt"), kPlaceFlag, 0, nullptr, &CPositioner::m_fYCentre, nullptr, u"Widget ycnt."},
        {Tag("ygrd"), kPlaceFlag, 0, nullptr, &CPositioner::m_fYFarEdge, nullptr, u"Widget ygrd."},
        {Tag("ypos"), kReal, 0, nullptr, nullptr, &CPositioner::m_rY, u"Widget ypsp."},
        {Tag("ypsd"), kPlaceFlag, 0, nullptr, &CPositioner::m_fYFromBottom, nullptr, u"Widget ypsd."},
        {Tag("ypsr"), kPlaceFlag, 0, nullptr, &CPositioner::m_fYPercent, nullptr, u"Widget ypsr."},
        {Tag("ysiz"), kReal, 0, nullptr, nullptr, &CPositioner::m_rHeight, u"Widget yszp."},
    };
    for (const SRule& rule : kRules)
    {
        if (rule.tag != tag)
            continue;
        if (rule.kind == kReal)
        {
            float value = 0.0f;
            if (long r = widgetres::ReadReal(stream, value, rule.message))
                return r;
            const bool width = rule.real == &CPositioner::m_rWidth;
            if ((width || rule.real == &CPositioner::m_rHeight) &&
                !SizeFits(value, width ? m_Positioner.m_rHeight : m_Positioner.m_rWidth))
            {
                ReportError(23, gCString(rule.message));
                return 6;
            }
            m_Positioner.*rule.real = value;
            return 0;
        }
        int32_t v = 0;
        if (rule.kind == kIgnored)
        {
            (void)stream->ReadInt32(v); // the value means nothing, and so does its absence
            return 0;
        }
        if (long r = widgetres::ReadInt(stream, v, rule.message))
            return r;
        if (rule.kind == kBit)
            return v == 1 ? EnableEvent(rule.bits, 0) : DisableEvent(rule.bits);
        (rule.kind == kFlag ? this->*rule.flag : m_Positioner.*rule.placeFlag) = v == 1 ? 1 : 0;
        return 0;
    }
    return ParseOwnResData(tag, stream, holder);
}

long CWidget::ParseOwnResData(uint32_t tag, gCMemFile* stream, CWidgetDataHolder* holder)
{
    int32_t v = 0;
    switch (tag)
    {
    case Tag("opac"):
        if (long r = widgetres::ReadInt(stream, v, u"Widget opac."))
            return r;
        // Held to what SetOpacity allows: beyond 255 the combined opacity
        // would reach past the alpha byte.
        m_nOpacity = uint32_t(std::clamp<int32_t>(v, 0, 255));
        return 0;
    case Tag("opct"):
        if (long r = widgetres::ReadInt(stream, v, u"Widget opct."))
            return r;
        m_nOpaqueThreshold = uint32_t(v);
        return 0;
    case Tag("xszr"):
    case Tag("yszr"):
    {
        const bool x = tag == Tag("xszr");
        if (long r = widgetres::ReadInt(stream, v, x ? u"Widget xszr." : u"Widget yszr."))
            return r;
        int32_t& percent = x ? m_Positioner.m_fWidthPercent : m_Positioner.m_fHeightPercent;
        int32_t& relative = x ? m_Positioner.m_fWidthRelative : m_Positioner.m_fHeightRelative;
        if (v == 0)
            percent = 0;
        else if (v == 1)
            percent = 1;
        else if (v == 2)
            relative = 1;
        else
            percent = relative = 0;
        return 0;
    }
    case Tag("usrd"):
    {
        gCString text;
        if (long r = widgetres::ReadText(stream, text, u"Widget usrd."))
            return r;
        uint32_t index = 0, word = 0;
        if (long r = ParseUserData(text, index, word))
            return r;
        (void)SetUserData(index, word); // the index is known to be a slot
        return 0;
    }
    case Tag("hier"):
        return ParseHierarchy(stream, holder);
    default:
        ReportError(23, gCString(u"Unrecognised chunk in widget."));
        return 6;
    }
}

long CWidget::ParseHierarchy(gCMemFile* stream, CWidgetDataHolder* holder)
{
    int32_t n = 0;
    if (long r = widgetres::ReadInt(stream, n, u"Widget hierarchy entries."))
        return r;
    // A count below 0, or more entries than the bytes left could hold, is
    // damage: nothing is read or reserved for it.
    if (n < 0 || n > (stream->Length() - stream->GetFilePos()) / kSmallestEntry)
        return widgetres::Failed(23, gCString(u"Widget hierarchy entries."));
    if (!holder)
        return 6;
    for (int32_t k = 0; k < n; ++k)
    {
        gCString name;
        if (long r = widgetres::ReadText(stream, name, u"Widget hierarchy names."))
            return r;
        int32_t type = 0;
        if (long r = widgetres::ReadInt(stream, type, u"Widget hierarchy type."))
            return r;
        if (long r = holder->m_aNames.Add(name))
            return r;
        if (long r = holder->m_aTypes.Add(uint32_t(type)))
        {
            holder->m_aNames.RemoveAt(holder->m_aNames.GetSize() - 1, 1);
            return r;
        }
    }
    return 0;
}

long CWidget::ConstructHierarchy(CWidgetDataHolder* holder, gCFile* file)
{
    if (!holder)
        return 0;
    const long n = std::min(holder->m_aNames.GetSize(), holder->m_aTypes.GetSize());
    for (long k = 0; k < n; ++k)
        if (!CWidgetConstructor::Construct(holder->m_aNames[k], holder->m_aTypes[k], this, file))
        {
            ReportError(24, holder->m_aNames[k]);
            return 23;
        }
    return 0;
}
