/*
 * Runs the clone brush's strokes on top of the airbrush, which does the actual spraying. The work
 * here is deciding whether a stroke may spray, choosing the source, and fixing the offset between
 * source and destination. A press fixes the destination, the middle of the stroke sprays only with
 * a usable source, and the end of a stroke either sprays its last segment or turns its last point
 * into the new source. Heartbeat reads the same two points to place a fading cursor over the
 * copied spot. Both points and the source object must change together, because drawing, recording
 * and deletion handling all judge the state from them.
 */
#include "CCloneBrush.h"

#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CBlendModeSetting.h"
#include "CCanvas.h"
#include "CIdleBeat.h"
#include "CImWidget.h"
#include "CQK3ReferencePanelFace.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "CWindowBase.h"
#include "HeadToolMaths.h"
#include "MessageIds.h"
#include "gCStream.h"

using namespace HeadTool;

// Named, so that its helpers never meet another file's in a unity build.
namespace clonebrush
{
// SetupInputEffects passes the lengths of these three tables as plain numbers (3, 3 and 1), so an
// entry added or removed here needs its count changed there too.
constexpr CToolBase::CStylusInputEffect kPressureEffects[] = {
    {CToolBase::kSettingWeight, 1.0f},
    {CToolBase::kSettingSize, 0.0f},
    {CAirBrushNew::kSettingHardness, 0.0f}};
constexpr CToolBase::CStylusInputEffect kWheelEffects[] = {{CToolBase::kSettingWeight, 0.0f},
                                                           {CToolBase::kSettingSize, 0.0f},
                                                           {CAirBrushNew::kSettingHardness, 0.0f}};
constexpr CToolBase::CStylusInputEffect kTiltEffects[] = {{CAirBrushNew::kSettingTilt, 1.0f}};

// GetPropertyList appends these in table order, then the composite settings if they apply, then
// the size, so the order here is the order of the list.
constexpr SSetting kLeadingSettings[] = {
    CBlendModeSetting::kEntry,
    {CToolBase::kSettingWeight, CToolProperty::kSliderAlt},
    {CToolBase::kSettingBlendStrength, CToolProperty::kSliderAlt},
    {CAirBrushNew::kSettingHardness, CToolProperty::kSliderAlt},
    {CAirBrushNew::kSettingContinuousFlow, CToolProperty::kToggle},
    {CCloneBrush::kSettingAligned, CToolProperty::kToggle},
    {CCloneBrush::kSettingCloneFromLayer, CToolProperty::kToggle},
};
// Offered only while cloning from a composite.
constexpr SSetting kCompositeSettings[] = {
    {CCloneBrush::kSettingIncludePaper, CToolProperty::kToggle},
    {CCloneBrush::kSettingAllLayers, CToolProperty::kToggle},
};
constexpr SSetting kSizeSetting[] = {{CToolBase::kSettingSize, CToolProperty::kSize}};

gCPoint Rounded(float x, float y)
{
    // lround takes halves away from zero whatever the rounding mode: 2.5 becomes 3 and -2.5
    // becomes -3.
    return gCPoint(int32_t(std::lround(x)), int32_t(std::lround(y)));
}
} // namespace clonebrush

CCloneBrush::CCloneBrush()
{
    m_nType = kCloneBrush;
    m_fSampleActiveLayerOnly = 0;
    m_fSampleAllLayers = 1;
    m_nCompositeOption = 0;
    ResetCloneSource();
}

CCloneBrush::~CCloneBrush() = default;

bool CCloneBrush::AltDown()
{
    // Without an application object Alt counts as released, so strokes spray instead of setting a
    // source.
    return CAppBase::m_pApp && CAppBase::m_pApp->IsAltKeyDown();
}

bool CCloneBrush::OnSourceCanvas() const
{
    // The -1 stands in for a missing canvas, so a null pointer is never followed and the answer is
    // simply no.
    const long type = m_pCanvas ? m_pCanvas->Type() : -1;
    return type == CCanvas::kDocumentCanvas || type == CCanvas::kScrapCanvas;
}

void CCloneBrush::ResetTool()
{
    m_fAligned = 1;
    m_fSampleActiveLayerOnly = 0;
    m_fSampleAllLayers = 1;
    m_nCompositeOption = 1;
    // Sets both points and the source object back to none, so after a reset the user has to choose
    // a source again before anything is sprayed.
    ResetCloneSource();
    CAirBrushNew::ResetTool();
}

void CCloneBrush::ResetCloneSource()
{
    // A point counts as unset only when both coordinates equal kUnset, so the two are always
    // written as a pair.
    m_ptSource = gCPoint(kUnset, kUnset);
    m_ptDestination = gCPoint(kUnset, kUnset);
    m_pSourceCanvas = nullptr;
    m_pSourceReference = nullptr;
    m_fSourceIsReference = 0;
}

long CCloneBrush::ToolUnselected()
{
    // The widget is hidden but the pointer kept, as the widget tree owns it; a later Heartbeat
    // shows the same widget again once the fade is above 0.
    if (m_pCursorWidget)
        (void)m_pCursorWidget->SetVisibility(0, 0);
    return 0;
}

void CCloneBrush::SetupInputEffects()
{
    (void)SetSettingAffectedByInput(kInputPressure, clonebrush::kPressureEffects, 3);
    (void)SetSettingAffectedByInput(kInputWheel, clonebrush::kWheelEffects, 3);
    (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
    (void)SetSettingAffectedByInput(kInputTilt, clonebrush::kTiltEffects, 1);
}

void CCloneBrush::CalcInputEffectsBeforeStrokeSegment()
{
    // Takes the pressure at the segment's end alone, not a mean of both ends. The result goes into
    // m_rHardness and leaves the setting untouched, so the scaling does not pile up from one
    // segment to the next.
    const float p = m_segEnd.m_Point.m_rPressure;
    m_rHardness = m_rHardnessSetting * InputTerm(InputEffect(kInputPressure, kSettingHardness), p);
}

void CCloneBrush::BuildLUT()
{
    // The table carries the type of the tool that filled it; it is computed again only if the tag
    // names another tool.
    if (m_nLutRebuiltBy == kCloneBrush)
        return;
    float lowest = 2.0f;
    for (int32_t i = 0; i < kGaussEntries; ++i)
    {
        // The square root makes the exponent linear in i, so the table is a Gaussian indexed by a
        // squared distance and a reader needs no root of its own. Entry 0 is exp(0) = 1 and the
        // values fall from there.
        const float x = 0.0175002199f * std::sqrt(float(i));
        m_rAirGauss[i] = std::exp(-0.5f * x * x);
        lowest = std::min(lowest, m_rAirGauss[i]);
    }
    // The smallest value is kept as the zero point and also written to the last entry, so the end
    // of the table matches the zero point exactly.
    m_rAirGaussZeroPoint = lowest;
    m_rAirGauss[kGaussEntries - 1] = lowest;
    m_nLutRebuiltBy = kCloneBrush;
}

// --- The source cursor ---

void CCloneBrush::BoostCursor()
{
    // From 800 in steps of 64/7 the fade needs 87.5 steps; at an interval of 40 that is 3500, the
    // 3.5 s the header names. The parameters are set before SetVal, which gives the starting
    // value.
    m_tsCursorFade.m_rEnd = 0.0f;
    m_tsCursorFade.m_rStepInterval = 40.0f;
    m_tsCursorFade.m_rStepSize = 64.0f / 7.0f;
    m_tsCursorFade.m_nCurve = CTimeStep::kSmooth;
    m_tsCursorFade.SetVal(800.0f);
}

uint64_t CCloneBrush::HeartbeatDue(uint64_t)
{
    // Only the brush with copy index 0 asks for beats. Heartbeat repeats the test because
    // StrokeMain also calls it directly.
    return m_nCopyIndex != 0 ? CIdleBeat::kNever : CIdleBeat::kNow;
}

long CCloneBrush::Heartbeat()
{
    if (m_nCopyIndex != 0)
        return 0;
    // Looks the widget up once and caches it. An existing child of the host is taken first, so a
    // second clone brush shares the widget instead of adding another; without a host the beat
    // gives up quietly and tries again next time.
    if (!m_pCursorWidget)
    {
        CWindowBase* window = CWindowBase::AppWindow();
        CWidget* root = window ? dynamic_cast<CWidget*>(window->GetBackdrop()) : nullptr;
        CWidget* host = root ? root->FindByID(kCursorHostID) : nullptr;
        if (!host)
            return 0;
        if (auto* found = dynamic_cast<CImWidget*>(host->FindByID(kCursorWidgetID)))
            m_pCursorWidget = found;
        else
        {
            CImWidget* made = CImWidget::CreateFromRes(int32_t(kCursorWidgetID), nullptr, nullptr);
            if (!made)
                return 24;
            if (host->AddChild(made, 1) != 0)
            {
                // The host took no ownership when AddChild failed, so the widget is freed here and
                // the cached pointer stays null.
                delete made;
                return 24;
            }
            m_pCursorWidget = made;
            BoostCursor();
        }
    }
    CImWidget* cursor = m_pCursorWidget;
    const int32_t w = cursor->Width();
    CCanvas* canvas = nullptr;
    (void)GetBackboneData(msgGetCanvas, nullptr, int64_t(reinterpret_cast<intptr_t>(&canvas)));
    if (!canvas || !canvas->m_pCanvasWidget)
        return 0;
    CWidget* view = canvas->m_pCanvasWidget;

    const gCPoint current = clonebrush::Rounded(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
    gCRPoint p;
    // With no complete source, or with Alt held to pick one, there is no copied place to show, so
    // the cursor follows the mouse, converted from desktop to canvas view coordinates.
    if (!HasSourceObject() || !SourceSet() || AltDown())
    {
        gCPoint mouse = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
        view->DesktopToLocal(mouse);
        p = gCRPoint(float(mouse.x), float(mouse.y));
    }
    else
    {
        gCPoint q = m_ptSource;
        // Between strokes with aligned off, or before a destination is fixed, the offset is not
        // settled, so the cursor rests on the source point itself. It lights up again whenever the
        // tool point moves. Otherwise the pen's distance from the destination is added: source
        // (100, 50), destination (300, 200) and pen (310, 205) give (110, 55).
        if ((!canvas->m_fInStroke && !m_fAligned) || !DestinationSet())
        {
            if (current != s_ptCursorPoint)
            {
                s_ptCursorPoint = current;
                BoostCursor();
            }
        }
        else
            q = gCPoint(m_ptSource.x + current.x - m_ptDestination.x,
                        m_ptSource.y + current.y - m_ptDestination.y);
        // A reference point is in image pixels, so it goes through the panel's local coordinates
        // and the desktop into the canvas view. HasSourceObject above ensures that the panel
        // pointer is not null here.
        if (m_fSourceIsReference)
        {
            const gCRPoint at =
                m_pSourceReference->GetUnTranslatedLocation(gCRPoint(float(q.x), float(q.y)), 1);
            gCPoint d = clonebrush::Rounded(at.x, at.y);
            m_pSourceReference->PanelLocalToDesktop(d);
            view->DesktopToLocal(d);
            p = gCRPoint(float(d.x), float(d.y));
        }
        else
        {
            p = gCRPoint(float(q.x), float(q.y));
            canvas->UnTranslate(p);
        }
    }

    // Half the width is taken off both axes, which centres a square widget on the point.
    const gCPoint position(int32_t(std::lround(p.x - float(w / 2))),
                           int32_t(std::lround(p.y - float(w / 2))));
    // The position is compared with the last one so that a resting cursor is neither moved nor lit
    // again; otherwise each beat would restart the fade and it would never go out.
    if (position != s_ptCursorPosition)
    {
        (void)cursor->SetPosition(position, 1);
        BoostCursor();
        s_ptCursorPosition = position;
    }

    const float fade =
        m_tsCursorFade.m_fRunning ? m_tsCursorFade.CalcVal() : m_tsCursorFade.m_rCurrent;
    // The fade starts far above the opacity range, so clamping holds the cursor at 255 first and
    // lets it dim only over the last 255 units: 400 shows as 255, 100 as 100.
    const uint32_t o = uint32_t(std::clamp<long>(std::lround(fade), 0, 255));
    if (o > 0 && !cursor->Visible())
        (void)cursor->SetVisibility(1, 0);
    else if (o == 0 && cursor->Visible())
        (void)cursor->SetVisibility(0, 0);
    if (o != cursor->Opacity())
        (void)cursor->SetOpacity(o, 1);
    return 0;
}

// --- Strokes ---

long CCloneBrush::ToolDown(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point)
{
    const long type = canvas ? canvas->Type() : -1;
    if ((type == CCanvas::kDocumentCanvas || type == CCanvas::kScrapCanvas) && SourceSet() &&
        HasSourceObject() && (!DestinationSet() || !m_fAligned))
    {
        // The press sample itself: a stroke without hover (a script, a
        // touch) has no earlier point to take the offset from.
        m_ptDestination = clonebrush::Rounded(point.m_rX, point.m_rY);
        // Recorded after the new destination is stored, since the script takes both points from
        // the fields. A failure here ends the press before the airbrush sees it.
        if (long r = ScriptCloneSourceChange())
            return r;
    }
    return CAirBrushNew::ToolDown(canvas, navs, point);
}

long CCloneBrush::StrokeStart(CLayerNavs* navs, gCRect& area)
{
    // Built before the Alt test, so the table is ready whichever way the stroke goes. With Alt
    // held the airbrush's start is skipped, because the stroke only picks a source.
    BuildLUT();
    if (AltDown())
        return 0;
    return CAirBrushNew::StrokeStart(navs, area);
}

long CCloneBrush::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    // The preview canvas sprays without any source, so it is let through before the source tests.
    if (m_pCanvas && m_pCanvas->Type() == CCanvas::kPreviewCanvas)
        return CAirBrushNew::StrokeMain(navs, area);
    if ((OnSourceCanvas() && !SourceSet()) || !HasSourceObject() || AltDown())
        return 0;
    (void)Heartbeat(); // the cursor follows the copied place
    return CAirBrushNew::StrokeMain(navs, area);
}

long CCloneBrush::StrokeEnd(CLayerNavs* navs, gCRect& area)
{
    // The last segment goes through StrokeMain, so it meets the same conditions as the ones before
    // it. On other canvases no source is ever taken from a stroke.
    if (!OnSourceCanvas() || (SourceSet() && !AltDown()))
        return StrokeMain(navs, area);
    // No source yet, or Alt held: the stroke's last point becomes the
    // source; the next press records it with its destination.
    m_ptSource = clonebrush::Rounded(m_segEnd.m_Point.m_rX, m_segEnd.m_Point.m_rY);
    m_ptDestination = gCPoint(kUnset, kUnset);
    if (m_pCanvas->Type() == CCanvas::kDocumentCanvas)
    {
        m_pSourceCanvas = m_pCanvas;
        m_pSourceReference = nullptr;
        m_fSourceIsReference = 0;
    }
    else if (auto* canvas = dynamic_cast<CCanvas*>(m_pCanvas))
    {
        // A scrap painting is reached through its panel, which the
        // deletion of panels is told about.
        m_pSourceReference = canvas->ReferencePanel();
        m_pSourceCanvas = nullptr;
        // A scrap canvas without a panel leaves both pointers null; HasSourceObject then fails and
        // strokes spray nothing.
        m_fSourceIsReference = m_pSourceReference ? 1 : 0;
    }
    return 0;
}

// --- The source ---

long CCloneBrush::SetCloneSourceReference(CQK3ReferencePanelFace* panel, const gCPoint& point)
{
    m_pSourceReference = panel;
    m_pSourceCanvas = nullptr;
    m_fSourceIsReference = 1;
    m_ptSource = point;
    m_ptDestination = gCPoint(kUnset, kUnset);
    return ScriptCloneSourceChange();
}

long CCloneBrush::SetCloneSourceFromScript(CQK3ReferencePanelFace* panel, const gCRPoint& source,
                                           const gCPoint& destination)
{
    // Unlike SetCloneSourceReference this does not call ScriptCloneSourceChange, so replaying a
    // change does not record it again.
    m_fSourceIsReference = panel ? 1 : 0;
    if (panel)
    {
        m_pSourceReference = panel;
        m_pSourceCanvas = nullptr;
    }
    else
    {
        CCanvas* canvas = nullptr;
        (void)GetBackboneData(msgGetCanvas, nullptr, int64_t(reinterpret_cast<intptr_t>(&canvas)));
        if (!canvas)
        {
            ResetCloneSource();
            return 0;
        }
        m_pSourceCanvas = canvas;
        m_pSourceReference = nullptr;
    }
    m_ptSource = clonebrush::Rounded(source.x, source.y);
    m_ptDestination = destination;
    return 0;
}

long CCloneBrush::ScriptCloneSourceChange()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    if (!script || script->State() != CScriptManagerFace::kRecording)
        return 0;
    // The object is passed as an untyped pointer; the flag sent along with it tells the script
    // whether it is a panel or a canvas.
    const void* object = m_fSourceIsReference ? static_cast<const void*>(m_pSourceReference)
                                              : static_cast<const void*>(m_pSourceCanvas);
    return script->ScriptCloneSourceChange(m_ptSource, m_ptDestination, object,
                                           m_fSourceIsReference);
}

long CCloneBrush::ProcessLocalData(uint32_t id, const void*, int64_t value, long flag)
{
    if (id != msgDeleteReference || !flag || !HasSourceObject())
        return 0;
    const void* deleted = reinterpret_cast<const void*>(static_cast<intptr_t>(value));
    const void* object = m_fSourceIsReference ? static_cast<const void*>(m_pSourceReference)
                                              : static_cast<const void*>(m_pSourceCanvas);
    // A value of 0 names no particular panel and clears any reference source; otherwise the
    // pointer must match the source object.
    bool clear = (value == 0 && m_fSourceIsReference) || deleted == object;
    if (!clear && deleted && !m_fSourceIsReference)
    {
        // A scrap panel takes its scrap canvas with it.
        auto* panel = reinterpret_cast<CQK3ReferencePanelFace*>(static_cast<intptr_t>(value));
        // The panel is asked for its kind and canvas, so the message has to arrive while the panel
        // still exists.
        clear = panel->Kind() == 1 && panel->Canvas(0) == m_pSourceCanvas;
    }
    if (clear)
        ResetCloneSource();
    return 0;
}

// --- Settings ---

long CCloneBrush::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (long r = AppendProperties(list, clonebrush::kLeadingSettings, int(std::size(clonebrush::kLeadingSettings))))
        return r;
    if (!m_fSampleActiveLayerOnly)
        if (long r = AppendProperties(list, clonebrush::kCompositeSettings, int(std::size(clonebrush::kCompositeSettings))))
            return r;
    return AppendProperties(list, clonebrush::kSizeSetting, 1);
}

long CCloneBrush::SetToolProperty(uint32_t id, float value)
{
    const int32_t on = value != 0.0f ? 1 : 0;
    switch (id)
    {
    case kSettingAligned:
        m_fAligned = on;
        // The next stroke fixes a new offset.
        m_ptDestination = gCPoint(kUnset, kUnset);
        return 0;
    case kSettingCloneFromLayer:
        m_fSampleActiveLayerOnly = on;
        // The list is rebuilt with or without the two composite settings.
        (void)SetUIData(msgToolPropertiesChanged, this, int64_t(kSettingCloneFromLayer));
        return 0;
    case kSettingIncludePaper:
        m_nCompositeOption = on;
        return 0;
    case kSettingAllLayers:
        m_fSampleAllLayers = on;
        return 0;
    // Only the settings this brush offers are handed on to the airbrush. Others are ignored with
    // 0, so a new setting needs a case here and in GetToolProperty.
    case CBlendModeSetting::kSettingID:
    case kSettingWeight:
    case kSettingBlendStrength:
    case kSettingHardness:
    case kSettingContinuousFlow:
    case kSettingSize:
        return CAirBrushNew::SetToolProperty(id, value);
    default:
        return 0;
    }
}

float CCloneBrush::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingAligned:
        return m_fAligned ? 1.0f : 0.0f;
    case kSettingCloneFromLayer:
        return m_fSampleActiveLayerOnly ? 1.0f : 0.0f;
    case kSettingIncludePaper:
        return m_nCompositeOption ? 1.0f : 0.0f;
    case kSettingAllLayers:
        return m_fSampleAllLayers ? 1.0f : 0.0f;
    case CBlendModeSetting::kSettingID:
    case kSettingWeight:
    case kSettingBlendStrength:
    case kSettingHardness:
    case kSettingContinuousFlow:
    case kSettingSize:
        return CAirBrushNew::GetToolProperty(id);
    default:
        return 0.0f;
    }
}

// --- Local tool data ---

long CCloneBrush::SaveLocalToolData(gCStream& stream)
{
    // LoadLocalToolData reads these eight values back by position alone, so their order must stay
    // the same in both, and a new value belongs at the end for older blocks to keep loading.
    CLocalBlockWriter w(stream);
    w.Flag(m_fRegulateFlow);
    w.Flag(m_nBlendMode);
    w.Real(m_arMergeParams[0]);
    w.Real(m_rHardnessSetting);
    w.Flag(m_fAligned);
    w.Flag(m_fSampleActiveLayerOnly);
    w.Flag(m_fSampleAllLayers);
    w.Flag(m_nCompositeOption);
    return w.Result();
}

long CCloneBrush::LoadLocalToolData(gCStream& stream, long length)
{
    // Only what the block holds is read: a shorter block leaves the rest
    // as it is, and the next block is never taken for this one's.
    const int64_t start = stream.GetFilePos();
    // Tests whether the next value still fits in the block: with a length of 16 the first four
    // values are read and the four flags after them keep their present settings.
    auto more = [&](int64_t bytes) { return stream.GetFilePos() - start + bytes <= length; };
    auto flag = [&](int32_t& into) -> long
    {
        // Read into a local first, so a failed read leaves the member as it was; any nonzero value
        // is stored as 1.
        int32_t v = 0;
        if (long r = stream.ReadInt32(v))
            return r;
        into = v ? 1 : 0;
        return 0;
    };
    auto real = [&](float& into) -> long
    {
        if (long r = stream.ReadReal(into))
            return r;
        into = Clamp01(into);
        return 0;
    };
    if (more(4))
        if (long r = flag(m_fRegulateFlow))
            return r;
    if (more(4))
    {
        int32_t mode = 0;
        if (long r = stream.ReadInt32(mode))
            return r;
        // The stored number is passed through FromStored rather than used directly as a blend
        // mode.
        m_nBlendMode = CBlendModeSetting::FromStored(mode);
    }
    if (more(4))
        if (long r = real(m_arMergeParams[0]))
            return r;
    if (more(4))
        if (long r = real(m_rHardnessSetting))
            return r;
    // Same order as the last four Flag calls in SaveLocalToolData.
    int32_t* flags[] = {&m_fAligned, &m_fSampleActiveLayerOnly, &m_fSampleAllLayers,
                        &m_nCompositeOption};
    for (int32_t* f : flags)
        if (more(4))
            if (long r = flag(*f))
                return r;
    return 0;
}
