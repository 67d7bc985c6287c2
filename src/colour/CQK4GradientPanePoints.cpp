// The gradient editor's points: making and removing them, the selection and
// the controls shown for it, clicks on the strips, keys and sliders.
#include <algorithm>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CMaskWidget.h"
#include "CQK2Button.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CQK4GradientPane.h"
#include "CQK4GradientPoint.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CTxWidget.h"
#include "GradientSupport.h"
#include "MessageIds.h"
#include "SwatchManagerSupport.h"

namespace gradientpanepoints
{
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Sets what a control displays by sending it msgControlValue with the address of this function's
// own float, which is gone once the call returns. A null control is skipped, so the result of
// GetControl can be passed directly.
void ShowValue(CQK2Control* control, float value, gCCmdTarget* sender)
{
    if (control)
        (void)control->ProcessData(msgControlValue, sender, At(&value), 1);
}

// Takes the object off the list and deletes it; nothing when it is not
// there. The index it stood at, or -1.
long Drop(CQK4GradientPane::PointList& list, const CQK4GradientPoint* point)
{
    for (size_t k = 0; k < list.size(); ++k)
        if (list[k].get() == point)
        {
            // Erasing destroys the editor point, so the caller's pointer is dead from here on. The
            // index returned is where the following entry, if any, now stands.
            list.erase(list.begin() + long(k));
            return long(k);
        }
    return -1;
}
} // namespace gradientpanepoints

namespace gpts = gradientpanepoints;

// Everything that is not an alpha point maps to the colour list, a centre handle included. For a
// handle, pass the kind of its partner; the handle's own kind would give the colour list even for
// an alpha midpoint. HandlesOf and StripOf work the same way.
CQK4GradientPane::PointList& CQK4GradientPane::PointsOf(long kind)
{
    return kind == CQK4GradientPoint::kAlphaPoint ? m_aAlphaPoints : m_aColourPoints;
}

CQK4GradientPane::PointList& CQK4GradientPane::HandlesOf(long kind)
{
    return kind == CQK4GradientPoint::kAlphaPoint ? m_aAlphaHandles : m_aColourHandles;
}

CWidget* CQK4GradientPane::StripOf(long kind) const
{
    return kind == CQK4GradientPoint::kAlphaPoint ? m_pAlphaStrip : m_pColourStrip;
}

// Compares addresses and never looks inside the point, so it can also be asked about a pointer
// whose object may already be deleted.
bool CQK4GradientPane::Holds(const CQK4GradientPoint* point) const
{
    for (const PointList* list : {&m_aColourPoints, &m_aAlphaPoints, &m_aColourHandles, &m_aAlphaHandles})
        for (const auto& held : *list)
            if (held.get() == point)
                return true;
    return false;
}

// Searches the points only, not the centre handles. AddPointAt numbers both kinds from one seed,
// so an id is enough to find a point without saying which list it is in.
CQK4GradientPoint* CQK4GradientPane::GetPointForUID(uint32_t id) const
{
    for (const PointList* list : {&m_aColourPoints, &m_aAlphaPoints})
        for (const auto& point : *list)
            if (point->UniqueID() == int64_t(id))
                return point.get();
    return nullptr;
}

// --- Making and removing ---

void CQK4GradientPane::ClearGradientPoints(long removeWidgets)
{
    // Cleared first, so the selection never refers to a deleted point.
    m_pSelected = nullptr;
    m_aColourPoints.clear();
    m_aAlphaPoints.clear();
    m_aColourHandles.clear();
    m_aAlphaHandles.clear();
    // The widgets are children of the strips. With removeWidgets at zero only the editor points go
    // and the strips keep their children.
    if (removeWidgets)
        for (CWidget* strip : {m_pColourStrip, m_pAlphaStrip})
            if (strip)
                (void)strip->RemoveChildren(0);
}

long CQK4GradientPane::SetupGradientPoints(long redraw)
{
    // Clearing comes before the checks, so after a return of 6 the pane has no editor points at
    // all instead of ones from an earlier gradient.
    ClearGradientPoints(1);
    if (!m_pGradient || !m_pColourStrip || !m_pAlphaStrip)
        return 6;
    for (long k = 0; k < m_pGradient->m_aColourPoints.GetSize(); ++k)
        (void)AddGradientPoint(&m_pGradient->m_aColourPoints[k], 0);
    // Waits until all the colour points are in, because selecting a point also shows the midpoint
    // towards its next neighbour.
    if (!m_aColourPoints.empty())
        (void)SelectPoint(m_aColourPoints.front().get(), 0);
    for (long k = 0; k < m_pGradient->m_aAlphaPoints.GetSize(); ++k)
        (void)AddGradientPoint(&m_pGradient->m_aAlphaPoints[k], 0);
    if (redraw)
        (void)m_pColourStrip->InvalidateTotal(1);
    return 0;
}

// Makes the editor point and its centre handle for a record that is already in the gradient; the
// record itself is not added here. Returns null if the point could not be made, while a missing
// handle is tolerated.
CQK4GradientPoint* CQK4GradientPane::AddGradientPoint(const CQKGradientPointBase* record, long redraw)
{
    if (!record)
        return nullptr;
    // The record's kind 1 is translated into the editor's own constant; any other value counts as
    // a colour point.
    const long kind = record->m_nKind == 1 ? CQK4GradientPoint::kAlphaPoint : CQK4GradientPoint::kColourPoint;
    CWidget* strip = StripOf(kind);
    CMaskWidget* widget = strip ? CMaskWidget::CreateFromRes(CQK4GradientPoint::kPointWidget, nullptr, nullptr) : nullptr;
    if (!widget)
        return nullptr;
    auto made = std::make_unique<CQK4GradientPoint>(this, widget);
    // A non-zero result means the strip did not take the widget, so it is still ours to delete.
    // Once added, it has to be taken out through RemoveChild instead.
    if (strip->AddChild(widget, 0))
    {
        delete widget;
        return nullptr;
    }
    // Kept as a plain pointer because the owning one is moved into the list on the next line.
    CQK4GradientPoint* point = made.get();
    PointsOf(kind).push_back(std::move(made));
    // By now the point is in the list and its widget in the strip, so a failed set-up has to undo
    // both.
    if (point->SetupPoint(record, 0, 0))
    {
        (void)gpts::Drop(PointsOf(kind), point);
        (void)strip->RemoveChild(widget, 0);
        return nullptr;
    }
    if (CMaskWidget* handleWidget = CMaskWidget::CreateFromRes(CQK4GradientPoint::kHandleWidget, nullptr, nullptr))
    {
        if (strip->AddChild(handleWidget, 0))
            delete handleWidget; // the point works without its handle
        else
        {
            HandlesOf(kind).push_back(std::make_unique<CQK4GradientPoint>(this, handleWidget));
            CQK4GradientPoint* handle = HandlesOf(kind).back().get();
            // The two are linked in both directions before the handle is set up. Deletion goes
            // from point to handle, while Tab and the midpoint slider go from handle to point.
            handle->SetPartner(point);
            point->SetPartner(handle);
            (void)handle->SetupPoint(record, 0, 1);
        }
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return point;
}

long CQK4GradientPane::DeleteGradientPoint(CQK4GradientPoint* point, long redraw)
{
    if (!point)
        return 6;
    const long kind = point->Kind();
    // The strip's child count serves as the test for the last point below: one point with its
    // handle makes two children, two points with handles make four. So with four a deletion goes
    // ahead, and with the two that remain the next is refused.
    CWidget* strip = StripOf(kind);
    // A centre handle has no point of its own: the Delete key leaves it and
    // every list as they are. The last point of a list stays too.
    if (kind == CQK4GradientPoint::kCentreHandle || !m_pGradient || !strip || strip->ChildCount() <= 2 ||
        point->UniqueID() < 0)
        return 0;
    // The id is copied while the point still exists; the record leaves the gradient first and the
    // editor objects follow.
    const uint32_t id = uint32_t(point->UniqueID());
    (void)(kind == CQK4GradientPoint::kAlphaPoint ? m_pGradient->DeleteAlphaPointWithID(id)
                                                  : m_pGradient->DeleteGradientPointWithID(id));
    if (CQK4GradientPoint* handle = point->Partner())
    {
        // Fetched before Drop, which destroys the handle object. The widget belongs to the strip
        // and is removed separately.
        CWidget* handleWidget = handle->RootWidget();
        (void)gpts::Drop(HandlesOf(kind), handle);
        if (handleWidget)
            (void)strip->RemoveChild(handleWidget, 0);
    }
    // Decided before the point is dropped, and m_pSelected is cleared at once so it cannot dangle
    // while the lists change.
    const bool selected = point == m_pSelected;
    if (selected)
        m_pSelected = nullptr;
    CWidget* widget = point->RootWidget();
    PointList& points = PointsOf(kind);
    const long index = gpts::Drop(points, point);
    if (widget)
        (void)strip->RemoveChild(widget, 0);
    // The entry that moved into the gap is selected, or the last one if the gap was at the end. Of
    // four points, deleting index 1 selects the new index 1; deleting index 3 leaves three, and
    // min(3, 2) selects index 2. This is the order of the editor list, to which new points are
    // appended.
    if (selected && !points.empty() && index >= 0)
        (void)SelectPoint(points[size_t(std::min<long>(index, long(points.size()) - 1))].get(), 0);
    return RenderGradient(redraw);
}

// --- The selection ---

long CQK4GradientPane::SelectPoint(CQK4GradientPoint* point, long redraw)
{
    if (!point)
        return 6;
    (void)point->UpdateSelectionState(1, 0, 0);
    const bool handle = point->Kind() == CQK4GradientPoint::kCentreHandle;
    for (const PointList* list : {&m_aColourPoints, &m_aAlphaPoints})
        for (const auto& other : *list)
            if (other.get() != point)
                (void)other->UpdateSelectionState(0, 0, 0);
    // The third argument is 1 only when a point is being selected; the block below then shows the
    // handles next to that point again. When a handle is selected it is 0.
    for (const PointList* list : {&m_aColourHandles, &m_aAlphaHandles})
        for (const auto& other : *list)
            if (other.get() != point)
                (void)other->UpdateSelectionState(0, 0, handle ? 0 : 1);
    if (!handle)
    {
        // Only the midpoints on either side of the point can be seen.
        CQK4GradientPoint* own = point->Partner();
        // A point's own handle is the midpoint between it and the point before, so the first point
        // has none to show. With points A, B and C, selecting B shows the handles of B and C, and
        // selecting A shows only that of B.
        if (own && own->RootWidget() && point->ListIndex() > 0)
        {
            (void)own->RootWidget()->SetVisibility(1, 0);
            (void)own->ParentPointMoved(0);
        }
        CQK4GradientPoint* next = point->GetNextPoint();
        if (next && next->Partner() && next->Partner()->RootWidget())
        {
            (void)next->Partner()->RootWidget()->SetVisibility(1, 0);
            (void)next->Partner()->ParentPointMoved(0);
        }
    }
    // Must be set before the controls are shown: for a colour point they are filled through
    // ShowSelectedColour, which works on m_pSelected and not on an argument.
    m_pSelected = point;
    (void)ShowGradientControlsForPoint(point, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// Fills the control group that fits the point's kind and makes it the visible one. The early
// returns come before the visibility loop, so on failure the group shown before stays.
long CQK4GradientPane::ShowGradientControlsForPoint(CQK4GradientPoint* point, long redraw)
{
    if (!point || !m_pGradient)
        return 6;
    CWidget* group = GetControlsForPointType(point->Kind());
    if (!group)
        return 24;
    // A centre handle has no record of its own; its midpoint is stored in the record of its
    // partner.
    const CQK4GradientPoint* shown = point->Kind() == CQK4GradientPoint::kCentreHandle ? point->Partner() : point;
    if (!shown || shown->UniqueID() < 0)
        return 6;
    const uint32_t id = uint32_t(shown->UniqueID());
    switch (point->Kind())
    {
    case CQK4GradientPoint::kCentreHandle:
    {
        const CQKGradientPointBase* record = shown->Kind() == CQK4GradientPoint::kAlphaPoint
                                                 ? static_cast<CQKGradientPointBase*>(m_pGradient->AlphaPointWithID(id))
                                                 : m_pGradient->ColourPointWithID(id);
        if (!record)
            return 6;
        gpts::ShowValue(GetControl(kMidpointSliderID), record->m_rMidpoint, this);
        break;
    }
    case CQK4GradientPoint::kAlphaPoint:
    {
        const CQKAlphaPoint* record = m_pGradient->AlphaPointWithID(id);
        if (!record)
            return 6;
        gpts::ShowValue(GetControl(kAlphaLocationID), record->m_rPosition, this);
        gpts::ShowValue(GetControl(kOpacitySliderID), record->m_rOpacity, this);
        // The button is active only with more than two points: with three it works, with two it is
        // greyed. ChildCount in DeleteGradientPoint is a separate and looser limit, which also
        // covers the Delete key.
        if (CQK2Control* button = GetControl(kAlphaDeleteID))
            (void)button->SetActive(m_pGradient->m_aAlphaPoints.GetSize() > 2 ? 1 : 0, 1, 0);
        break;
    }
    default:
    {
        if (!m_pGradient->ColourPointWithID(id))
            return 6;
        gpts::ShowValue(GetControl(kColourLocationID), m_pGradient->ColourPointWithID(id)->m_rPosition, this);
        if (CQK2Control* button = GetControl(kColourDeleteID))
            (void)button->SetActive(m_pGradient->m_aColourPoints.GetSize() > 2 ? 1 : 0, 1, 0);
        ShowSelectedColour(0);
        break;
    }
    }
    // Only groups made so far are listed, so this leaves one of them visible and hides the others.
    for (CWidget* other : m_aGroups)
        (void)other->SetVisibility(other == group ? 1 : 0, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// Returns the control group for a kind of handle, building it from its resource on first use.
// Later calls find it in the contents by its id, so each group is built and listed once.
CWidget* CQK4GradientPane::GetControlsForPointType(long kind)
{
    struct SControl
    {
        int32_t m_nID;
        enum
        {
            kDelete,
            kSlider,
            kMenu,
            kSample
        } m_eKind;
        uint32_t m_nTitle;
    };
    struct SGroup
    {
        int32_t m_nID;
        uint32_t m_nTitle;
        bool m_fShaded;
        std::vector<SControl> m_aControls;
    };
    // Indexed directly by the kind, so the order of the rows must match the values of the kind
    // constants: colour points, alpha points, centre handles.
    static const SGroup kGroups[] = {
        {kColourGroupID,
         kColourGroupText,
         true,
         {{kColourDeleteID, SControl::kDelete, 0},
          {kColourLocationID, SControl::kSlider, kLocationText},
          {kColourSourceID, SControl::kMenu, 0},
          {kPointSampleID, SControl::kSample, 0}}},
        {kAlphaGroupID,
         kAlphaGroupText,
         true,
         {{kAlphaDeleteID, SControl::kDelete, 0},
          {kAlphaLocationID, SControl::kSlider, kLocationText},
          {kOpacitySliderID, SControl::kSlider, kOpacityText}}},
        {kHandleGroupID, kHandleGroupText, false, {{kMidpointSliderID, SControl::kSlider, kLocationText}}},
    };
    // Keeps the index within the three rows of the table.
    if (kind < 0 || kind > 2 || !m_pContents)
        return nullptr;
    const SGroup& made = kGroups[kind];
    if (CWidget* existing = m_pContents->FindByID(uint32_t(made.m_nID)))
        return existing;
    // The shaded groups are colour widgets, the other a plain one.
    CWidget* group = made.m_fShaded ? CCoWidget::CreateFromRes(made.m_nID, nullptr, nullptr)
                                    : CWidget::CreateFromRes(made.m_nID, nullptr, nullptr);
    if (!group)
        return nullptr;
    // Non-zero means the contents did not take the group, so it has to be deleted here.
    if (m_pContents->AddChild(group, 0))
    {
        delete group;
        return nullptr;
    }
    if (auto* shaded = dynamic_cast<CCoWidget*>(group); shaded && made.m_fShaded)
        (void)GenerateShadedArea(nullptr, nullptr, 0, shaded);
    if (auto* title = dynamic_cast<CTxWidget*>(group->FindByID(kGroupTitleID)))
        (void)title->SetText(swatches::TableText(made.m_nTitle), 1, 0);
    if (kind == CQK4GradientPoint::kColourPoint)
        if (auto* second = dynamic_cast<CTxWidget*>(group->FindByID(kColourSecondLabelID)))
            (void)second->SetText(swatches::TableText(kColourSecondText), 1, 0);
    // Made after the pane took its panel colour: the new controls take it
    // now.
    CQK3UIManagerFace* ui = UIManager();
    const CPixel panel(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
    for (const SControl& c : made.m_aControls)
    {
        CWidget* widget = group->FindByID(uint32_t(c.m_nID));
        CQK2Control* control = nullptr;
        switch (c.m_eKind)
        {
        case SControl::kDelete:
            control = AddControl(new CQK3PushButton, widget, kDeletePicture, c.m_nID);
            break;
        case SControl::kMenu:
            control = AddControl(new CQK3PushButton, widget, kMenuArrow, c.m_nID);
            break;
        case SControl::kSample:
            control = AddControl(new CQK2Button, widget, 0, c.m_nID);
            break;
        case SControl::kSlider:
        {
            // The creator lives only for this block and is handed over by address, so AddControl
            // must be called while it is in scope.
            CQK4SliderCreator creator;
            creator.m_csTitle = swatches::TableText(c.m_nTitle);
            control = AddControl(new CQK4Slider, widget, gpts::At(&creator), c.m_nID);
            break;
        }
        }
        if (control)
            (void)control->UpdateCustomColourItems(panel, 0);
    }
    // Kept for switching visibility only. The contents own the widget, so the entry must not be
    // used to delete it.
    m_aGroups.push_back(group);
    return group;
}

// --- Clicks, keys and sliders ---

long CQK4GradientPane::AddPointAt(long kind, long x)
{
    CWidget* strip = StripOf(kind);
    if (!m_pGradient || !strip)
        return 2;
    const long width = strip->Width();
    // Guards the division below: a strip 20 wide would make the divisor zero, and a narrower one
    // negative.
    if (width <= 2 * kStripMargin)
        return 2;
    // Maps the part between the margins to 0..1. In a strip 220 wide, x = 10 gives 0, x = 110
    // gives 0.5 and x = 210 gives 1; x = 5 gives -0.025 and is rejected.
    const float t = float(x - kStripMargin) / float(width - 2 * kStripMargin);
    if (t < 0.0f || t > 1.0f)
        return 2;
    // The id is used up even if the gradient refuses the point. It is needed below to find the
    // record again after the insertion.
    const uint32_t id = CGradientManager::m_nUniqueIDSeed++;
    // Sampled before the insertion, so that the new point starts with the colour or opacity the
    // gradient already has at that place.
    const CGradientManager::SRGBA at = m_pGradient->PointAt(t, 0);
    const CQKGradientPointBase* record = nullptr;
    if (kind == CQK4GradientPoint::kAlphaPoint)
    {
        CQKAlphaPoint point;
        point.m_rPosition = gradients::Unit(t);
        point.m_nID = id;
        point.m_rOpacity = gradients::Unit(at.m_rAlpha);
        if (m_pGradient->AddAlphaPoint(point))
            return 2;
        // The local point was only the input. The editor point is built from the record in the
        // gradient, which is looked up by id because its place in the list is not known here.
        record = m_pGradient->AlphaPointWithID(id);
    }
    else
    {
        CQKGradientPoint point;
        point.m_rPosition = gradients::Unit(t);
        point.m_nID = id;
        // Starts with a colour of its own, so it keeps the sampled one when the interface colours
        // change.
        point.m_nColourSource = CQKGradientPoint::kOwnColour;
        point.SetColour(C3RPoint(at.m_rRed, at.m_rGreen, at.m_rBlue));
        if (m_pGradient->AddColourPoint(point))
            return 2;
        record = m_pGradient->ColourPointWithID(id);
    }
    // Adding and selecting both pass no redraw, since RenderGradient(1) follows.
    if (CQK4GradientPoint* made = AddGradientPoint(record, 0))
        (void)SelectPoint(made, 0);
    (void)RenderGradient(1);
    return 2;
}

long CQK4GradientPane::HandleLocalKey(void*, CWidget*, CWidget*&, uint32_t key)
{
    switch (key)
    {
    case kKeyDelete:
        // Delete with nothing selected returns 2, while a deletion attempt returns 0 whatever
        // DeleteGradientPoint answered.
        if (!m_pSelected)
            return 2;
        (void)DeleteGradientPoint(m_pSelected, 1);
        return 0;
    case kKeyTab:
        return HandleTab(CAppBase::m_pApp && CAppBase::m_pApp->IsShiftKeyDown() ? 1 : 0);
    default:
        return 0;
    }
}

// Moves the selection through the points of one kind in the gradient's order, wrapping at both
// ends; it does not cross between colour and alpha points.
long CQK4GradientPane::HandleTab(long backwards)
{
    CQK4GradientPoint* current = m_pSelected;
    if (!current || !m_pGradient)
        return 2;
    // From a handle, Tab goes to the point it belongs to. Shift-Tab goes on from that point to the
    // one before it: from the handle of B in A, B, C, Tab selects B and Shift-Tab selects A.
    if (current->Kind() == CQK4GradientPoint::kCentreHandle)
    {
        if (!backwards)
        {
            if (current->Partner())
                (void)SelectPoint(current->Partner(), 1);
            return 2;
        }
        current = current->Partner();
        if (!current)
            return 2;
    }
    const long index = current->ListIndex();
    const bool alpha = current->Kind() == CQK4GradientPoint::kAlphaPoint;
    const long count = alpha ? m_pGradient->m_aAlphaPoints.GetSize() : m_pGradient->m_aColourPoints.GetSize();
    if (index < 0 || count <= 0)
        return 2;
    // Adding count before subtracting keeps the left side of the remainder from going negative.
    // With three points, going back from index 0 gives (0 + 3 - 1) % 3 = 2, and forward from index
    // 2 gives 0.
    const long to = backwards ? (index + count - 1) % count : (index + 1) % count;
    // The index belongs to the gradient's list. The editor list can be in another order, as new
    // points are appended to it, so the way across is by id.
    const uint32_t id = alpha ? m_pGradient->m_aAlphaPoints[to].m_nID : m_pGradient->m_aColourPoints[to].m_nID;
    if (CQK4GradientPoint* chosen = GetPointForUID(id))
        (void)SelectPoint(chosen, 1);
    return 2;
}

// Writes a slider's value into the record of the selection, then updates the handle and renders.
// The slider must fit the kind selected; a value from a slider of another group falls through and
// changes nothing.
long CQK4GradientPane::HandleSliderValue(const CQK2Control* control, float value)
{
    CQK4GradientPoint* selected = m_pSelected;
    if (!control || !selected || !m_pGradient)
        return 0;
    const long id = control->ID();
    const long kind = selected->Kind();
    if ((id == kColourLocationID && kind == CQK4GradientPoint::kColourPoint) ||
        (id == kAlphaLocationID && kind == CQK4GradientPoint::kAlphaPoint))
    {
        const uint32_t uid = uint32_t(selected->UniqueID());
        if (!m_pGradient->PointWithID(uid))
            return 0;
        const long moved = kind == CQK4GradientPoint::kAlphaPoint ? m_pGradient->MoveAlphaPointWithID(uid, value)
                                                                   : m_pGradient->MoveGradientPointWithID(uid, value);
        // Non-zero means the point was not moved, so the handle and the preview stay as they are.
        if (moved)
            return 0;
        (void)selected->UpdateLocation(0);
        // Brings the moved handle to the front of the strip, so that it is not covered by others
        // it passes.
        if (selected->RootWidget())
            (void)selected->RootWidget()->SetMeHighestPriority(0);
        return RenderGradient(1);
    }
    if (id == kMidpointSliderID && kind == CQK4GradientPoint::kCentreHandle && selected->Partner())
    {
        // The midpoint is kept in the partner's record, so the partner's id and kind are used and
        // not those of the selected handle.
        const uint32_t uid = uint32_t(selected->Partner()->UniqueID());
        CQKGradientPointBase* record = selected->Partner()->Kind() == CQK4GradientPoint::kAlphaPoint
                                           ? static_cast<CQKGradientPointBase*>(m_pGradient->AlphaPointWithID(uid))
                                           : m_pGradient->ColourPointWithID(uid);
        if (!record)
            return 0;
        record->m_rMidpoint = gradients::Unit(value);
        (void)selected->ParentPointMoved(0);
        if (selected->RootWidget())
            (void)selected->RootWidget()->SetMeHighestPriority(0);
        return RenderGradient(1);
    }
    if (id == kOpacitySliderID && kind == CQK4GradientPoint::kAlphaPoint)
    {
        CQKAlphaPoint* record = m_pGradient->AlphaPointWithID(uint32_t(selected->UniqueID()));
        if (!record)
            return 0;
        // Stored through gradients::Unit, as AddPointAt does. The record is changed before
        // UpdateColour gets it, so the handle shows the new opacity.
        record->m_rOpacity = gradients::Unit(value);
        (void)selected->UpdateColour(0, record);
        return RenderGradient(1);
    }
    return 0;
}
