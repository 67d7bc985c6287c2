// The cursor manager's choice of cursor: its settings and their records,
// the cursor id query answered for the canvas, the rollover that applies
// the answer, and the custom system cursors of palette widgets.
#include "CQK2CursorManager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "CPaintSymmetryManagerFace.h"
#include "CVTLBackboneFace.h"
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CCursorService.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImageBase.h"
#include "CImageDecoder.h"
#include "CPaintSymmetryManagerFace.h"
#include "CMemBlock.h"
#include "CQK3PersistencyManager.h"
#include "CStartupUIManager.h"
#include "CTabletServices.h"
#include "CTestLog.h"
#include "CToolBase.h"
#include "CVTLApp.h"
#include "CVTLBackboneFace.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCFile.h"
#include "gCPersistencyUtils.h"
#include "gCResourceObject.h"

namespace
{
// The cursor widgets of the backdrop's table.
constexpr int32_t kFirstCursor = 30, kLastCursor = 42;
// Both ranges include their ends: 13 general cursors and 19 tool cursors. Each id of this second
// range is an answer of ToolCursorFor, so a change there has to keep within it or widen it.
constexpr int32_t kFirstToolCursor = 125010, kLastToolCursor = 125028;

// Null while there is no application, or when it is not a CVTLApp; callers test for it.
CStartupUIManager* CursorUIManager()
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    return app ? app->UIManager() : nullptr;
}

// Queries and the settings store take the place for their answer as an integer. They write through
// it, so the object must outlive the call.
int64_t CursorSlotAddress(void* object)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(object));
}

// The picture of a custom cursor from its 'imag' block. Its int32 length
// comes from the file and is checked against the bytes the file still
// holds: a damaged one is refused rather than allocated or read.
class CCursorPicture : public gCResourceObject
{
public:
    // Returns 0 with the picture decoded, 6 without a resource file, 23 for an impossible length,
    // 5 without memory, 16 when decoding fails, and otherwise the error of the lookup or read.
    long Read(int32_t id, CImage& image)
    {
        CAppBase* app = CAppBase::m_pApp;
        gCFile* file = app ? app->GetResourceFile() : nullptr;
        if (!file)
            return 6;
        // The reads below carry on from the file position this lookup leaves, so nothing may move
        // the file in between.
        if (long r = LocateFromRes(CImageBase::kResourceType, id, file, app->GetResourceIndex()))
            return r;
        int32_t length = 0;
        if (long r = file->ReadInt32(length))
            return r;
        // Measured after the length field has been read, so it counts picture bytes alone. With
        // 100 bytes left, a length of 100 passes and 101 is refused.
        const int64_t remaining = file->GetFileLength() - file->GetFilePos();
        if (length <= 0 || int64_t(length) > remaining)
            return 23;
        CMemBlock bytes;
        if (!bytes.Resize((unsigned long)length, 0))
            return 5;
        if (long r = file->ReadBlock(bytes.m_pData, length))
            return r;
        return CImageDecoder::Decode(bytes.m_pData, uint64_t(length), image) ? 16 : 0;
    }
};

// The picture of each custom cursor id.
int32_t CustomPictureOf(int32_t id)
{
    // 0 means that the id has no picture, which DoCustomCursor answers with the arrow.
    switch (id)
    {
    case 3:
        return 52;
    case 4:
        return 53;
    case 5:
        return 62;
    case 6:
        return 60;
    case 7:
        return 56;
    case -1:
        return 54;
    default:
        return 0;
    }
}
} // namespace

bool CQK2CursorManager::CLocationData::SameAs(const CLocationData& other) const
{
    // Comparing bytes is sound because the 64 bytes are sixteen words without padding. It is
    // stricter than comparing floats: 0.0 and -0.0 count as different.
    return std::memcmp(this, &other, sizeof(CLocationData)) == 0;
}

CQK2CursorManager::CQK2CursorManager() = default;
CQK2CursorManager::~CQK2CursorManager() = default;

// ---------------------------------------------------------------------------
// Set-up and settings

long CQK2CursorManager::SetUpCursors()
{
    // The settings come first, the cursor table second and the opacity last, because applying the
    // opacity walks the table's widgets.
    if (CStartupUIManager* ui = CursorUIManager())
        if (CQK3PersistencyManager* store = ui->PersistencyManager())
        {
            // The store hands integers out as longs; a missing record leaves
            // the value as it is.
            long style = m_nCursorStyle, fade = m_fFadeToolCursors, magnify = m_fMagnifyPreciseCursor;
            // The locals start from the current values and a member is written only when its
            // record was read. Out of range numbers are pulled in: a style of 7 becomes 2, an
            // opacity of 300 becomes 255.
            long opacity = m_nPreciseCursorOpacity;
            if (store->GetPersistedData(long(kStyleRecord), CursorSlotAddress(&style)) == 0)
                m_nCursorStyle = int32_t(std::clamp(style, 0L, 2L));
            if (store->GetPersistedData(long(kFadeRecord), CursorSlotAddress(&fade)) == 0)
                m_fFadeToolCursors = fade ? 1 : 0;
            if (store->GetPersistedData(long(kMagnifyRecord), CursorSlotAddress(&magnify)) == 0)
                m_fMagnifyPreciseCursor = magnify ? 1 : 0;
            // A damaged record must neither hide the cross-hair nor wrap.
            if (store->GetPersistedData(long(kOpacityRecord), CursorSlotAddress(&opacity)) == 0)
                m_nPreciseCursorOpacity = int32_t(std::clamp(opacity, 0L, 255L));
        }
    if (CBackdrop* backdrop = MainBackdrop())
    {
        std::vector<int32_t> ids;
        for (int32_t id = kFirstCursor; id <= kLastCursor; ++id)
            ids.push_back(id);
        for (int32_t id = kFirstToolCursor; id <= kLastToolCursor; ++id)
            ids.push_back(id);
        for (int32_t id : ids)
        {
            CImWidget* widget = CImWidget::CreateFromRes(id, nullptr, nullptr);
            if (!widget)
                continue;
            // The hot spot is where the resource placed the widget.
            const CWidget::CPositioner* at = widget->Positioner();
            const gCPoint hot(int32_t(at->m_rX), int32_t(at->m_rY));
            // On 0 the table keeps the widget; on any other result it is still ours and must be
            // deleted here.
            if (backdrop->AddCursorToArray(widget, hot) != 0)
                delete widget;
        }
    }
    (void)SetPreciseCursorOpacity(m_nPreciseCursorOpacity);
    return 0;
}

long CQK2CursorManager::SetPreciseCursorOpacity(long opacity)
{
    // Without a backdrop nothing changes, the stored opacity included.
    CBackdrop* backdrop = MainBackdrop();
    if (!backdrop)
        return 0;
    m_nPreciseCursorOpacity = int32_t(std::clamp(opacity, 0L, 255L));
    for (long k = 0; k < backdrop->CursorCount(); ++k)
    {
        CWidget* widget = backdrop->StoredCursorWidget(k);
        // An empty slot gets id 0, which matches neither precise cursor, so the null widget is not
        // touched below.
        const int32_t id = widget ? widget->GetResourceID() : 0;
        // Both sizes get the opacity, so switching magnification later needs no update. The second
        // argument is true just for the cursor in use.
        if (id == kPrecise || id == kPreciseMagnified)
            (void)widget->SetOpacity(uint32_t(m_nPreciseCursorOpacity), widget == backdrop->CurrentCursor());
    }
    return 0;
}

long CQK2CursorManager::WritePersistencyData(gCStream* stream)
{
    if (!stream)
        return 0;
    using P = gCPersistencyUtils;
    const std::pair<uint32_t, int32_t> records[] = {{kStyleRecord, m_nCursorStyle},
                                                    {kFadeRecord, m_fFadeToolCursors},
                                                    {kMagnifyRecord, m_fMagnifyPreciseCursor},
                                                    {kOpacityRecord, m_nPreciseCursorOpacity}};
    long first = 0;
    // A failing write does not stop the loop: the remaining records are still tried, and the first
    // error is the one returned.
    for (const auto& [tag, value] : records)
        if (long r = P::WritePersistencyData(stream, int32_t(tag), value); r && !first)
            first = r;
    return first;
}

long CQK2CursorManager::ProcessData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgWritePersistentData:
        (void)WritePersistencyData(reinterpret_cast<gCStream*>(static_cast<intptr_t>(value)));
        break;
    case msgCanvasChanged:
        // A new painting brings a new canvas; 0 says the old one went.
        m_pCanvas = reinterpret_cast<CCanvas*>(static_cast<intptr_t>(value));
        break;
    case msgCursorIDQuery:
        // The answer goes into the caller's slot, not into the return value, which is 0 for every
        // message.
        AnswerCursorQuery(const_cast<CWidget*>(static_cast<const CWidget*>(data)),
                          reinterpret_cast<int32_t*>(static_cast<intptr_t>(value)));
        break;
    default:
        break;
    }
    return 0;
}

void CQK2CursorManager::CanvasGone(const CCanvas* canvas)
{
    // The comparison matters when a new canvas is already attached: a late notice about the old
    // one must not detach it.
    if (canvas && canvas == m_pCanvas)
        m_pCanvas = nullptr;
}

// ---------------------------------------------------------------------------
// The cursor id query

CBackdrop* CQK2CursorManager::MainBackdrop()
{
    CWindowBase* window = CWindowBase::AppWindow();
    // The fallback below also serves a window whose backdrop is not a CBackdrop.
    if (auto* backdrop = window ? dynamic_cast<CBackdrop*>(window->GetBackdrop()) : nullptr)
        return backdrop;
    // At set-up the window is not made yet, but its backdrop is, and the
    // cursor table goes with it.
    CStartupUIManager* ui = CursorUIManager();
    return ui ? ui->Backdrop() : nullptr;
}

CToolBase* CQK2CursorManager::ToolOfCanvas() const
{
    if (!m_pCanvas)
        return nullptr;
    // The choice follows the stylus at the moment of the call, so turning it over changes the
    // cursor without a tool change. The result is null when there is no tool or it is not a
    // CToolBase.
    CToolBaseFace* tool = CTabletPoint::m_fInverted ? m_pCanvas->m_pEraserTool : m_pCanvas->m_pCurrentTool;
    return dynamic_cast<CToolBase*>(tool);
}

long CQK2CursorManager::Pressing()
{
    CAppBase* app = CAppBase::m_pApp;
    CTabletServices* tablet = app ? app->TabletServices() : nullptr;
    // This is the tablet service's button state. The move tool asks the application for the left
    // and right buttons instead.
    return tablet ? tablet->ButtonDown() : 0;
}

// Picks a picture by tool type, and for some tools another one while pressing. The oil brush, for
// example, gives 125010 when hovering and 125027 when pressed, while the airbrush changes from
// 125014 to the precise cursor.
int32_t CQK2CursorManager::ToolCursorFor(long type, long pressing) const
{
    const bool magnify = m_fMagnifyPreciseCursor != 0;
    switch (type)
    {
    case CToolBase::kOilBrush:
        return pressing ? 125027 : 125010;
    case CToolBase::kPencil:
        return 125017;
    case CToolBase::kCrayon:
        return 125012;
    case CToolBase::kChalk:
        return 125011;
    case CToolBase::kFeltPen:
        return 125013;
    case CToolBase::kPaletteKnife:
    {
        const CToolBase* tool = ToolOfCanvas();
        // A kind of 2.0 or more switches to the precise cursor while pressing; lower kinds keep
        // the knife picture. The cast is needed because the property getter is not const.
        const bool blade = tool && const_cast<CToolBase*>(tool)->GetToolProperty(kKnifeKindSetting) >= 2.0f;
        return pressing && blade ? PreciseID() : 125016;
    }
    case CToolBase::kEraser:
        return 125021;
    case CToolBase::kPaintTube:
        return 125018;
    case CToolBase::kColourSampler:
        return 125025;
    case CToolBase::kMoveTool:
    {
        CAppBase* app = CAppBase::m_pApp;
        const bool any = app && (app->LButtonDown() || app->RButtonDown());
        return any ? kNoCursor : (magnify ? kMoveMagnified : kMove);
    }
    case CToolBase::kRotateTool:
        return magnify ? kRotateMagnified : kRotate;
    case CToolBase::kZoomTool:
        return magnify ? kZoomMagnified : kZoom;
    case CToolBase::kGlitterTube:
        return pressing ? PreciseID() : 125020;
    case CToolBase::kAirbrush:
        return pressing ? PreciseID() : 125014;
    case CToolBase::kWatercolour:
        return pressing ? 125026 : 125019;
    case CToolBase::kInkPen:
        return 125015;
    case CToolBase::kGloopPen:
        return 125022;
    case CToolBase::kTextTool:
        return kSystemType;
    case CToolBase::kStickerSpray:
        return pressing ? PreciseID() : 125023;
    case CToolBase::kFillTool:
        return 125024;
    case CToolBase::kSelectionTool:
        return PreciseID();
    case CToolBase::kCloneBrush:
        return pressing ? PreciseID() : 125028;
    default:
        // A type without a picture of its own falls back to the brush outline.
        return kOutline;
    }
}

int32_t CQK2CursorManager::OutlineCursorFor(const CToolBase* tool, long pressing, long shift) const
{
    if (!tool)
        return kOutline;
    const bool magnify = m_fMagnifyPreciseCursor != 0;
    // A stroke in progress counts as pressing, even when the tablet reports no button.
    const bool busy = (m_pCanvas && m_pCanvas->m_fInStroke) || pressing;
    switch (tool->Type())
    {
    case CToolBase::kPencil:
    case CToolBase::kColourSampler:
    case CToolBase::kFillTool:
        return PreciseID();
    case CToolBase::kPaletteKnife:
    {
        const bool blade = const_cast<CToolBase*>(tool)->GetToolProperty(kKnifeKindSetting) >= 2.0f;
        return busy && !shift && blade ? PreciseID() : kOutline;
    }
    case CToolBase::kMoveTool:
    {
        CAppBase* app = CAppBase::m_pApp;
        const bool any = app && (app->LButtonDown() || app->RButtonDown());
        return any ? kNoCursor : (magnify ? kMoveMagnified : kMove);
    }
    case CToolBase::kRotateTool:
        return magnify ? kRotateMagnified : kRotate;
    case CToolBase::kZoomTool:
        return magnify ? kZoomMagnified : kZoom;
    case CToolBase::kGlitterTube:
    case CToolBase::kAirbrush:
    case CToolBase::kStickerSpray:
    case CToolBase::kCloneBrush:
        // Shift keeps the outline even during a press. An unshifted airbrush gives the outline
        // when hovering and 34 when pressed, or 41 with magnification on.
        return busy && !shift ? PreciseID() : kOutline;
    case CToolBase::kTextTool:
        return kSystemType;
    default:
        return kOutline;
    }
}

// The slot is read as well as written: its incoming value can ask for canvas treatment, and an
// early return leaves it as the caller set it. The tests run from strongest to weakest: symmetry
// guide, foreign widget, modal widget, closing application, Alt, Shift, then the style setting.
void CQK2CursorManager::AnswerCursorQuery(CWidget* widget, int32_t* slot)
{
    if (!slot)
        return;
    CWidget* canvasWidget = m_pCanvas ? m_pCanvas->m_pCanvasWidget : nullptr;
    // The symmetry guide's host lies over the canvas: over the guide's
    // centre or an axis it shows the guide's cursor, elsewhere the canvas's.
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (CPaintSymmetryManagerFace* symmetry = backbone ? backbone->SymmetryManager() : nullptr;
        symmetry && widget && widget == symmetry->Host())
    {
        // A guide cursor of 0 means the pointer is off the centre and the axes; the host is then
        // treated as the canvas widget itself.
        if (const long guide = symmetry->CursorID())
        {
            *slot = int32_t(guide);
            return;
        }
        widget = canvasWidget;
    }
    // Another object's widget: only one that asked to be the canvas is ours.
    if (!canvasWidget || widget != canvasWidget)
    {
        if (*slot != kTreatAsCanvas || !canvasWidget)
            return;
    }
    // A modal widget of someone else's on top: no outline under it.
    if (CWidget* top = CBackdrop::TopModal(); top && top != canvasWidget)
    {
        if (*slot == kOutline)
            *slot = kPrecise;
        return;
    }
    CAppBase* app = CAppBase::m_pApp;
    // While the application closes the slot keeps its value, and neither the tool nor the keys are
    // consulted.
    if (app && app->IsAppClosing())
        return;
    const CToolBase* tool = ToolOfCanvas();
    const long pressing = Pressing();
    const long shift = app ? app->IsShiftKeyDown() : 0;
    // Alt is tested before Shift and before the style, so it wins when both keys are held.
    if (app && app->IsAltKeyDown())
    {
        *slot = app->RButtonDown() ? kRightButton : PreciseID();
        return;
    }
    // Shift brings up the outline branch in each style. With style 0, for example, holding Shift
    // over the canvas with an oil brush changes the precise cursor into the outline.
    if (shift || m_nCursorStyle == 1)
    {
        *slot = OutlineCursorFor(tool, pressing, shift);
        return;
    }
    // SetCursorStyle stores its number unchecked, so a style other than 0, 1 or 2 can arrive here
    // and gets the outline.
    if (m_nCursorStyle == 0)
        *slot = PreciseID();
    else if (m_nCursorStyle == 2)
        *slot = tool ? ToolCursorFor(tool->Type(), pressing) : kOutline;
    else
        *slot = kOutline;
}

// ---------------------------------------------------------------------------
// Rollover

void CQK2CursorManager::EraseOutline(const CTabletPoint* point, long redraw)
{
    // The force flag is raised for this one update and dropped right after, so that later pointer
    // moves are compared with the last footprint again.
    m_Location.m_fForce = 1;
    if (InvalidateOutlineCursorLocation(point, redraw) != 0)
        m_fLastButtonDown = 0;
    m_Location.m_fForce = 0;
    // Erased means gone: the next render draws no outline.
    m_Location.m_nType = -1;
}

void CQK2CursorManager::Rollover(CWidget* widget, const CTabletPoint* point, long redraw)
{
    // ChooseCursor returns from many places; comparing the id around the call catches a change on
    // each of those paths.
    const int32_t before = m_nCurrentCursorID;
    ChooseCursor(widget, point, redraw);
    // Told once the old cursor's outline or picture is erased and its
    // redraw asked for: a pointer that left the windows is known only at a
    // beat, so a test that moved it away waits for this before it captures.
    if (m_nCurrentCursorID != before && CTestLog::IsOn())
        CTestLog::Line(("cursor " + std::to_string(m_nCurrentCursorID)).c_str());
}

void CQK2CursorManager::ChooseCursor(CWidget* widget, const CTabletPoint* point, long redraw)
{
    // Starts from no custom cursor, so a palette widget that gives no answer ends with the arrow
    // in DoCustomCursor.
    m_nCustomCursorID = 0;
    CAppBase* app = CAppBase::m_pApp;
    CBackdrop* backdrop = MainBackdrop();
    if (!app || !backdrop)
        return;
    // With no widget under the pointer, the system cursor takes over and the software cursor is
    // hidden. A palette widget may then supply a custom system cursor; this is the one branch that
    // applies it.
    if (!widget)
    {
        if (m_nCurrentCursorID == kOutline)
            EraseOutline(point, 1);
        m_nCurrentCursorID = kSystemArrow;
        if (app->IsFenwixCursorVisible())
            app->HideFenwixCursor();
        if (!app->IsSystemCursorVisible())
            app->ShowSystemCursor();
        if (CWidget* palette = backdrop->PaletteWidgetRollover())
            (void)GetUIData(msgCursorIDQuery, palette, CursorSlotAddress(&m_nCustomCursorID));
        DoCustomCursor();
        return;
    }
    // The stroke keeps the outline up to date itself.
    if (!point && m_pCanvas && m_pCanvas->m_fInStroke)
        return;
    // The arrow is the answer when nobody fills the slot.
    int32_t answer = kSystemArrow;
    (void)GetUIData(msgCursorIDQuery, widget, CursorSlotAddress(&answer));
    // The request for canvas treatment can come back unresolved, for instance without a canvas. It
    // is no cursor id and must not reach the default case below.
    if (answer == kTreatAsCanvas)
        answer = kSystemArrow;
    // A modal pane fully shown keeps the plain arrow.
    if (const auto* vtl = dynamic_cast<const CVTLApp*>(app); vtl && vtl->m_nModalDisplays > 0)
        answer = kSystemArrow;
    // Leaving the outline: its area is invalidated while the current id still says outline, before
    // the switch below replaces that id.
    if (m_nCurrentCursorID == kOutline && answer != kOutline)
    {
        m_Location.m_fForce = 1;
        (void)InvalidateOutlineCursorLocation(point, redraw);
        m_Location.m_fForce = 0;
        m_Location.m_nType = answer;
    }
    switch (answer)
    {
    case kOutline:
        // A result of 0 means the outline has its place. The other three kinds of cursor are
        // hidden only on the change to it, not at each move.
        if (InvalidateOutlineCursorLocation(point, redraw) == 0)
        {
            if (answer != m_nCurrentCursorID)
            {
                if (app->IsFenwixCursorVisible())
                    app->HideFenwixCursor();
                if (app->IsSystemCursorVisible())
                    app->HideSystemCursor();
                if (backdrop->IsCursorVisible())
                    backdrop->HideCursor();
            }
            m_nCurrentCursorID = kOutline;
            return;
        }
        // No outline to show (no tool, or a brush under 8 pixels): the
        // precise cursor stands in.
        if (m_nCurrentCursorID == kOutline)
            EraseOutline(point, 0);
        m_fLastButtonDown = 0;
        // Leaves the switch with the new answer but the old current id; the last test of the
        // method then sets the precise cursor if it is not already in use.
        answer = PreciseID();
        break;
    case kSystemArrow:
        // The backdrop's cursor is cleared only on the change, while the system cursor's
        // visibility is checked each time.
        if (m_nCurrentCursorID != kSystemArrow)
            (void)backdrop->SetCursor(static_cast<CWidget*>(nullptr), gCPoint());
        if (!app->IsSystemCursorVisible())
            app->ShowSystemCursor();
        m_nCurrentCursorID = kSystemArrow;
        m_fLastButtonDown = 0;
        return;
    case kNoCursor:
        backdrop->HideCursor();
        // Recording the id here makes the last test of the method find no difference, so no table
        // cursor is looked up for 0.
        m_nCurrentCursorID = kNoCursor;
        break;
    case kSystemType:
    {
        if (m_nCurrentCursorID == kOutline)
            EraseOutline(point, 1);
        // Set before leaving the switch, for the same reason: this id names a system cursor and
        // not an entry of the backdrop's table.
        m_nCurrentCursorID = kSystemType;
        // The backbone says which system cursor type to show; 0 stands if it gives no answer. The
        // type is passed on below only when it differs from the present one.
        int32_t type = 0;
        (void)GetBackboneData(msgTextCursorQuery, m_pCanvas ? m_pCanvas->m_pCanvasWidget : nullptr,
                              CursorSlotAddress(&type));
        if (app->IsFenwixCursorVisible())
            app->HideFenwixCursor();
        if (!app->IsSystemCursorVisible())
            app->ShowSystemCursor();
        if (app->GetSystemCursorType() != uint32_t(type))
            app->SetSystemCursorType(uint32_t(type));
        break;
    }
    default:
        // Visibility is put right even when the id stays the same, since something else may have
        // shown or hidden a cursor. The return below then saves setting the same picture again.
        if (!app->IsFenwixCursorVisible())
            app->ShowFenwixCursor();
        if (app->IsSystemCursorVisible())
            app->HideSystemCursor();
        if (answer == m_nCurrentCursorID)
            return;
        m_nCurrentCursorID = answer;
        if (backdrop->SetCursor(uint32_t(answer)) == 0)
            backdrop->ShowCursor();
        m_Location.m_nType = -1;
        // Left raised on purpose of the next outline update, unless EraseOutline below runs and
        // lowers it.
        m_Location.m_fForce = 1;
        break;
    }
    // Catches an outline still on the canvas after any case that leaves the switch by break.
    if (m_fOutlineDrawn)
        EraseOutline(point, 1);
    // Only the precise cursor standing in for the outline can differ here; the other cases have
    // stored their id already.
    if (answer != m_nCurrentCursorID)
    {
        m_nCurrentCursorID = answer;
        if (backdrop->SetCursor(uint32_t(answer)) == 0)
            backdrop->ShowCursor();
    }
}

// ---------------------------------------------------------------------------
// Custom system cursors

void CQK2CursorManager::DoCustomCursor()
{
    // Rollovers come with each pointer move, so the picture is read and handed over only when the
    // id changes.
    if (m_nCustomCursorID == m_nLastCustomID)
        return;
    // Remembered before the picture is read: one that fails is not tried again until another id
    // has come between.
    m_nLastCustomID = m_nCustomCursorID;
    CCursorService* service = CCursorService::Current();
    const int32_t picture = CustomPictureOf(m_nCustomCursorID);
    if (!picture)
    {
        service->SetArrowCursor();
        return;
    }
    CImage image;
    CCursorPicture reader;
    // The size is checked before it is used to size the pixel buffer below.
    if (reader.Read(picture, image) != 0 || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return; // the cursor stays as it was
    CImNav pixels(&image);
    if (!pixels.IsLocked())
        return;
    // The service gets rows packed without gaps, so each is copied by its own start: in a picture
    // 4 wide, pixel x 1 of row 2 lands at index 9. The hot spot is the middle, 16 and 16 for a
    // picture of 32 by 32 or 33 by 33.
    std::vector<uint32_t> argb(size_t(image.GetWidth()) * size_t(image.GetHeight()));
    for (int32_t y = 0; y < image.GetHeight(); ++y)
    {
        const CPixel* row = pixels.Row(y);
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            argb[size_t(y) * size_t(image.GetWidth()) + size_t(x)] = row[x].Value();
    }
    (void)service->SetImageCursor(argb.data(), image.GetWidth(), image.GetHeight(), image.GetWidth() / 2,
                                  image.GetHeight() / 2);
}
