// The backdrop's resource: its own chunks (background, border, full screen,
// cursors) on top of every widget's.
#include <algorithm>

#include "CBackdrop.h"
#include "CCLocale.h"
#include "CGradient.h"
#include "CImage.h"
#include "CNoiseMaths.h"
#include "CWidgetConstructor.h"
#include "WidgetResData.h"

namespace
{
// A picture or gradient the backdrop now owns in place of the one it had
// (kept when shared); 23 after the message when none was loaded.
template <class T> long Adopt(T*& slot, T* loaded, const char16_t* failure)
{
    // A failed load returns before the slot is touched, so the object already there stays in use.
    if (!loaded)
    {
        ReportError(24, gCString(failure));
        return 23;
    }
    // The old object is deleted only once its replacement is in hand; one that reports itself
    // pool-owned is replaced without being deleted.
    if (slot && !slot->IsPoolOwned())
        delete slot;
    slot = loaded;
    return 0;
}

constexpr uint32_t Tag(const char (&c)[5])
{
    // The first character lands in the top byte, so "colr" gives 0x636F6C72. The casts to uint8_t
    // keep a character with its high bit set from sign-extending over the other bytes.
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

// A decimal number of a cursor's hot spot, read as C's atof reads it and
// truncated towards zero.
int32_t Coordinate(const gCString& text)
{
    return CNoiseMaths::ToInt32(CCLocale::ParseDouble(text.Ascii().c_str()));
}
} // namespace

CBackdrop* CBackdrop::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CBackdrop>(id, file, index);
}

CBackdrop* CBackdrop::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CBackdrop>(name, file, index);
}

// Plain values go straight into the members. Names of things to load, the hot spots and the
// full-screen flag only go into the holder, and SetFromResData acts on them once the whole stream
// has been read.
long CBackdrop::ParseResData(uint32_t tag, gCMemFile* stream, CBWidgetDataHolder* holder)
{
    using widgetres::ReadInt;
    using widgetres::ReadReal;
    using widgetres::ReadText;
    // Without a caller's holder the chunk is still read and checked, but what it would have stored
    // there is dropped on return.
    CBWidgetDataHolder scratch;
    if (!holder)
        holder = &scratch;
    int32_t v = 0;
    // A case that breaks instead of returning goes on to the invalidation below the switch.
    switch (tag)
    {
    case Tag("colr"):
        if (long r = ReadInt(stream, v, u"Backdrop colr."))
            return r;
        // The bits are taken unchanged as a pixel with alpha in the top byte: -16777216 is
        // 0xFF000000, opaque black.
        m_pxBackground = CPixel(uint32_t(v));
        return 0;
    case Tag("whsb"):
        if (long r = ReadInt(stream, v, u"Backdrop whsb."))
            return r;
        m_fWindowHasBorder = v != 0 ? 1 : 0;
        return 0;
    case Tag("imag"):
        return ReadText(stream, holder->m_csBackgroundImage, u"Backdrop imag.");
    case Tag("grad"):
        return ReadText(stream, holder->m_csGradient, u"Backdrop grad.");
    case Tag("dcur"):
        return ReadText(stream, holder->m_csDefaultCursor, u"Backdrop dcur.");
    case Tag("curs"):
    {
        // "arrow|4,7" splits into the name "arrow" and the rest "4,7", which then splits into x 4
        // and y 7.
        gCString text, name, rest, x, y;
        if (long r = ReadText(stream, text, u"Backdrop curs."))
            return r;
        // "name|x,y": a separator missing is damage.
        if (text.SplitString(name, rest, gCString(u"|"), 0))
            return widgetres::Failed(23, gCString(u"Backdrop curs."));
        // Names and hot spots are separate arrays paired by index, so a chunk has to add one entry
        // to each, in the same order.
        if (long r = holder->m_acsCursorNames.Add(name))
            return r;
        if (rest.SplitString(x, y, gCString(u","), 0))
            return widgetres::Failed(23, gCString(u"Backdrop curs."));
        return holder->m_aptCursorHotSpots.Add(gCPoint(Coordinate(x), Coordinate(y)));
    }
    case Tag("fscr"):
        if (long r = ReadInt(stream, v, u"Backdrop fscr."))
            return r;
        // Only exactly 1 sets the flag; 2 or -1 leaves it 0, unlike 'whsb', where any non-zero
        // value counts.
        holder->m_fFullScreen = v == 1 ? 1 : 0;
        return 0;
    case Tag("grac"):
        if (long r = ReadInt(stream, v, u"Backdrop grac."))
            return r;
        m_fRadialGradient = v == 1 ? 1 : 0;
        break;
    case Tag("gran"):
        return ReadReal(stream, m_rGradientAngle, u"Backdrop gran.");
    case Tag("grcx"):
        if (long r = ReadReal(stream, m_rGradientCentreX, u"Backdrop grcx."))
            return r;
        break;
    case Tag("grcy"):
        if (long r = ReadReal(stream, m_rGradientCentreY, u"Backdrop grcy."))
            return r;
        break;
    case Tag("grop"):
        return ReadInt(stream, m_nGradientOpacity, u"Backdrop grop.");
    default:
        return CWidget::ParseResData(tag, stream, holder);
    }
    // A gradient already set shows the change.
    if (m_pGradient)
        (void)InvalidateClient(0);
    return 0;
}

// The steps build on each other: the chunks fill the holder, the hierarchy is constructed from it,
// then the picture, gradient and cursors are made from the names it collected. A failure returns
// at once and does not undo the steps before it.
long CBackdrop::SetFromResData(gCFile* file)
{
    CBWidgetDataHolder holder;
    if (long r = widgetres::ReadChunkStream(file, u"backdrop", [&](uint32_t tag, gCMemFile* stream)
                                            { return ParseResData(tag, stream, &holder); }))
        return r;
    if (long r = ConstructHierarchy(&holder, file))
    {
        ReportError(24, gCString(u"Error constructing backdrop hierarchy."));
        return r;
    }
    // An empty name means there is nothing to load: the current picture stays and the load goes
    // on.
    if (!holder.m_csBackgroundImage.IsEmpty())
        if (long r = Adopt(m_imBackground, CImage::CreateFromRes(holder.m_csBackgroundImage, file, nullptr),
                           u"Backdrop image load failed!"))
            return r;
    // The gradient comes from the application's resource file.
    if (!holder.m_csGradient.IsEmpty())
        if (long r = Adopt(m_pGradient, CGradient::CreateFromRes(holder.m_csGradient, nullptr, nullptr),
                           u"Backdrop gradient load failed!"))
            return r;
    // The shorter array sets the count, so every k is a valid index in both.
    const long cursors = std::min(holder.m_acsCursorNames.GetSize(), holder.m_aptCursorHotSpots.GetSize());
    for (long k = 0; k < cursors; ++k)
    {
        CWidget* cursor = CWidgetConstructor::ConstructFromName(holder.m_acsCursorNames[k], nullptr);
        if (!cursor)
        {
            ReportError(24, gCString(u"Backdrop cursor create failed!"));
            return 23;
        }
        // Until the store succeeds the new cursor belongs to this loop, which is why a refused one
        // is deleted here.
        if (AddCursorToArray(cursor, holder.m_aptCursorHotSpots[k]))
        {
            delete cursor;
            ReportError(24, gCString(u"Backdrop cursor store failed!"));
            return 23;
        }
    }
    if (!holder.m_csDefaultCursor.IsEmpty() && SetCursor(holder.m_csDefaultCursor))
    {
        ReportError(6, gCString(u"Backdrop default cursor init failed!"));
        return 23;
    }
    // The size is written after every step that can fail, so a load that stops earlier does not
    // reach it.
    if (holder.m_fFullScreen)
    {
        m_Positioner.m_rWidth = 10000.0f;
        m_Positioner.m_rHeight = 10000.0f;
    }
    return 0;
}
