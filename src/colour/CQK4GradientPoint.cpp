// An editor point: binding, colour, look and place. The drags are in
// CQK4GradientPointDrag.cpp.
#include "CQK4GradientPoint.h"

#include <cmath>

#include "CCoWidget.h"
#include "CMaskWidget.h"
#include "CQK4GradientPane.h"
#include "CWidget.h"
#include "GradientSupport.h"

using CQKGradient = CGradientManager::CQKGradient;

namespace gradientpoint
{
// Half away from zero, as every place and colour of the editor rounds.
long Round(float v)
{
    return long(std::lround(v));
}

// Scales a unit value to 0 .. 255 and rounds it: 0.5 gives 127.5, which goes up to 128.
uint32_t Byte(float v)
{
    return uint32_t(Round(gradients::Unit(v) * 255.0f));
}
} // namespace gradientpoint

namespace gpt = gradientpoint;

CQK4GradientPoint::CQK4GradientPoint(CQK4GradientPane* pane, CWidget* root) : m_pPane(pane), m_pRoot(root) {}

// The widget is the strip's: only the object goes.
CQK4GradientPoint::~CQK4GradientPoint() = default;

long CQK4GradientPoint::PointLeft(long stripWidth, long widgetWidth, float position)
{
    // The span leaves ten pixels free at both ends, and the last term moves from the middle of the
    // widget to its left edge. With a strip of 221, a widget of 11 and position 0.5 this is 200 *
    // 0.5 + 10 - 5 = 105, so the middle pixel sits at 110.
    return gpt::Round(float(stripWidth - 21) * position + 10.0f - float((widgetWidth - 1) / 2));
}

long CQK4GradientPoint::HandleLeft(long previousRight, long pointLeft, long handleWidth, float midpoint)
{
    // Goes the midpoint's share of the gap between the facing edges, then back by half the handle:
    // edges 50 and 150, width 9 and midpoint 0.5 give 50 + 50 - 4 = 96.
    return gpt::Round(float(previousRight) + float(pointLeft - previousRight) * midpoint - float(handleWidth / 2));
}

float CQK4GradientPoint::DragPosition(long x, long stripWidth)
{
    const long span = stripWidth - 20;
    // A strip of 20 pixels or less has no room to drag in; answering 0 here also keeps the
    // division below from a zero span.
    if (span <= 0)
        return 0.0f;
    // Clamped before dividing, so a pointer beyond the strip's ends still gives 0 or 1. In a strip
    // of 220 the span is 200: x 60 gives 0.25, and x 5 gives 0.
    long along = x - 10;
    along = along > span ? span : along;
    along = along < 0 ? 0 : along;
    return float(along) / float(span);
}

CWidget* CQK4GradientPoint::Strip() const
{
    return m_pRoot ? m_pRoot->Parent() : nullptr;
}

CGradientManager::CQKGradientPointBase* CQK4GradientPoint::Record() const
{
    // A centre handle keeps no id of its own, so it answers through its partner; without one there
    // is no record.
    const CQK4GradientPoint* point = m_nKind == kCentreHandle ? m_pPartner : this;
    CQKGradient* gradient = m_pPane ? m_pPane->Gradient() : nullptr;
    // The sign has to be tested before the cast below, which would turn -1 into a large
    // valid-looking id.
    if (!point || !gradient || point->m_nUniqueID < 0)
        return nullptr;
    const uint32_t id = uint32_t(point->m_nUniqueID);
    if (point->m_nKind == kColourPoint)
        return gradient->ColourPointWithID(id);
    if (point->m_nKind == kAlphaPoint)
        return gradient->AlphaPointWithID(id);
    return nullptr;
}

long CQK4GradientPoint::ListIndex() const
{
    // Same redirection as in Record, so a handle and its point share one index.
    const CQK4GradientPoint* point = m_nKind == kCentreHandle ? m_pPartner : this;
    CQKGradient* gradient = m_pPane ? m_pPane->Gradient() : nullptr;
    if (!point || !gradient || point->m_nUniqueID < 0)
        return -1;
    const uint32_t id = uint32_t(point->m_nUniqueID);
    return point->m_nKind == kColourPoint ? gradient->ColourPointIndexWithID(id)
                                          : gradient->AlphaPointIndexWithID(id);
}

CQK4GradientPoint* CQK4GradientPoint::PreviousPoint() const
{
    const long index = ListIndex();
    CQKGradient* gradient = m_pPane ? m_pPane->Gradient() : nullptr;
    // Covers both a lost record (-1) and the first point (0), neither of which has an entry at
    // index - 1.
    if (index <= 0 || !gradient)
        return nullptr;
    // ArrayType rather than m_nKind: a handle's own kind names neither list and would fall through
    // to the alpha points.
    const bool colour = ArrayType() == kColourPoint;
    const uint32_t id = colour ? gradient->m_aColourPoints[index - 1].m_nID : gradient->m_aAlphaPoints[index - 1].m_nID;
    return m_pPane->GetPointForUID(id);
}

CQK4GradientPoint* CQK4GradientPoint::GetNextPoint()
{
    // Refused early, since ListIndex would answer the partner's index while the kind test below
    // looks at the handle's own kind.
    if (m_nKind == kCentreHandle)
        return nullptr;
    const long index = ListIndex();
    CQKGradient* gradient = m_pPane ? m_pPane->Gradient() : nullptr;
    if (index < 0 || !gradient)
        return nullptr;
    const bool colour = m_nKind == kColourPoint;
    const long count = colour ? gradient->m_aColourPoints.GetSize() : gradient->m_aAlphaPoints.GetSize();
    if (index + 1 >= count)
        return nullptr;
    const uint32_t id = colour ? gradient->m_aColourPoints[index + 1].m_nID : gradient->m_aAlphaPoints[index + 1].m_nID;
    return m_pPane->GetPointForUID(id);
}

long CQK4GradientPoint::IsSelected() const
{
    // The selected state is kept in the root widget's user data, slot 0, where
    // UpdateSelectionState writes it; the object has no copy.
    return m_pRoot && m_pRoot->GetUserData(0) == 1 ? 1 : 0;
}

int32_t CQK4GradientPoint::ArrayType() const
{
    if (m_nKind != kCentreHandle)
        return m_nKind;
    return m_pPartner ? m_pPartner->m_nKind : kUnset;
}

// --- Binding ---

long CQK4GradientPoint::SetupPoint(const CQKGradientPointBase* record, long redraw, long centreHandle)
{
    if (!record || !m_pPane || !m_pRoot)
        return 6;
    if (centreHandle)
    {
        // The id stays -1 here. Record and ListIndex find nothing for a handle until SetPartner
        // has given it its point.
        m_nKind = kCentreHandle;
        (void)m_pRoot->SetButtonDownL(&CQK4GradientPoint::CentreRootButton, this);
    }
    else
    {
        // Id and kind must be set before the updates further down, which choose the record's class
        // and look up the neighbours by them.
        m_nUniqueID = int64_t(record->m_nID);
        m_nKind = record->m_nKind == 1 ? kAlphaPoint : kColourPoint;
        (void)m_pRoot->SetButtonDownL(&CQK4GradientPoint::RootButton, this);
    }
    // A missing swatch does not fail the binding: UpdateColour then answers 6, which is ignored
    // here.
    m_pSwatch = dynamic_cast<CCoWidget*>(m_pRoot->FindByID(uint32_t(centreHandle ? kHandleSwatch : kPointSwatch)));
    if (m_pSwatch)
    {
        // The swatch lies towards the preview: below the top of a colour
        // point, above the foot of an alpha point.
        const bool colour = (centreHandle ? record->m_nKind : m_nKind) == kColourPoint;
        // Colour swatches get a fixed top, while alpha swatches are measured up from the root's
        // foot: a root of 30 and a swatch of 8 give 30 + 3 - 8 - 11 = 14 for a point and 11 for a
        // handle.
        const long y = colour ? (centreHandle ? 11 : 8)
                              : long(m_pRoot->Height()) + (centreHandle ? 0 : 3) - long(m_pSwatch->Height()) - 11;
        (void)m_pSwatch->SetYPos(y, 0);
    }
    // Handles take no colour here and are placed later by ParentPointMoved, once they have a
    // partner and are visible.
    if (!centreHandle)
    {
        (void)UpdateColour(0, record);
        (void)UpdateLocation(0, record);
    }
    (void)UpdateSelectionState(0, 0, 1);
    // The updates above were all called without redraw, so one invalidation covers them.
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// --- Looks ---

long CQK4GradientPoint::UpdateColour(long redraw, const CQKGradientPointBase* record)
{
    if (m_nKind == kCentreHandle)
        return 0;
    // A caller that already holds the record can pass it and spare the lookup by id.
    if (!record)
        record = Record();
    if (!m_pSwatch || !m_pPane || !m_pPane->Gradient() || !record)
        return 6;
    CPixel shown;
    if (m_nKind == kAlphaPoint)
    {
        // The casts here and below are unchecked: the record passed in must be of the list that
        // m_nKind names.
        const uint32_t grey = gpt::Byte(static_cast<const CGradientManager::CQKAlphaPoint*>(record)->m_rOpacity);
        shown = CPixel(255, grey, grey, grey);
    }
    else
    {
        const C3RPoint colour = static_cast<const CGradientManager::CQKGradientPoint*>(record)->ActualColour();
        shown = CPixel(255, gpt::Byte(colour.x), gpt::Byte(colour.y), gpt::Byte(colour.z));
    }
    (void)m_pSwatch->SetClientColour(shown, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK4GradientPoint::UpdateSelectionState(long selected, long redraw, long hide)
{
    if (!m_pRoot)
        return 6;
    (void)m_pRoot->SetUserData(0, selected ? 1 : 0);
    // Only handles change visibility with selection. A deselected handle stays on show when hide
    // is 0, and points are left as they are.
    if (selected && m_nKind == kCentreHandle)
        (void)m_pRoot->SetVisibility(1, 0);
    else if (!selected && m_nKind == kCentreHandle && hide)
        (void)m_pRoot->SetVisibility(0, 0);
    if (auto* mask = dynamic_cast<CMaskWidget*>(m_pRoot))
    {
        (void)mask->SetStretchImageOnSet(0);
        (void)mask->SetImage(selected ? kSelectedImage : m_nKind == kColourPoint ? kColourImage : kAlphaImage, 0, 0);
    }
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// --- Places ---

long CQK4GradientPoint::UpdateLocation(long redraw, const CQKGradientPointBase* record)
{
    if (m_nKind == kCentreHandle)
        return 0;
    if (!record)
        record = Record();
    CWidget* strip = Strip();
    if (!record || !m_pRoot || !strip || !m_pPane || !m_pPane->Gradient())
        return 6;
    (void)m_pRoot->SetXPos(PointLeft(strip->Width(), m_pRoot->Width(), record->m_rPosition), 0);
    // Has to follow SetXPos, because ParentPointMoved reads the widgets' current rectangles. A
    // moved point changes two gaps: the one before it, held by its own partner, and the one after
    // it, held by the next point's partner.
    if (m_pPartner)
        (void)m_pPartner->ParentPointMoved(0);
    if (CQK4GradientPoint* next = GetNextPoint(); next && next->m_pPartner)
        (void)next->m_pPartner->ParentPointMoved(0);
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK4GradientPoint::ParentPointMoved(long redraw)
{
    // A hidden handle is not placed, so a caller that shows one must set its visibility first and
    // call this afterwards. The first point has no gap before it, hence the index test.
    if (!m_pRoot || !m_pRoot->Visible() || !m_pPartner || !m_pPartner->m_pRoot || ListIndex() <= 0)
        return 0;
    const CQK4GradientPoint* previous = PreviousPoint();
    const CQKGradientPointBase* record = Record();
    if (!previous || !previous->m_pRoot || !record)
        return 0;
    return m_pRoot->SetXPos(HandleLeft(previous->m_pRoot->ClientRect().right, m_pPartner->m_pRoot->ClientRect().left,
                                       m_pRoot->Width(), record->m_rMidpoint),
                            redraw);
}
