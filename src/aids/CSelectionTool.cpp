// The selection tool's life, its addition modes, its settings and their
// record, and the requests the backbone forwards to it.
#include "CSelectionTool.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "CCanvas.h"
#include "CImage16.h"
#include "CPaintSymmetryManagerFace.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManagerFace.h"
#include "CSelectionUtils.h"
#include "CToolProperty.h"
#include "CVTLBackboneFace.h"
#include "HeadToolMaths.h"
#include "MessageIds.h"
#include "gCStream.h"

using namespace HeadTool;

namespace
{
// Packs a pointer into the 64-bit value of a backbone request. The callers below pass the address
// of a local, so it is good only while the call runs.
int64_t ToolAddressOf(const void* at)
{
    return int64_t(reinterpret_cast<intptr_t>(at));
}

// Which kinds a setting is shown for.
enum : uint32_t
{
    // Bit n stands for selection kind n: 0x1F covers kinds 0 to 4, 0x10 is 1 << 4 (the wand) and
    // 0x20 is 1 << 5 (the brush). A new kind needs its own bit here.
    kToolAllKinds = 0x3F,
    kToolShapeKinds = 0x1F,
    kToolWandOnly = 0x10,
    kToolBrushOnly = 0x20,
};

struct SToolListed
{
    SSetting m_Setting;
    uint32_t m_nKinds;
};

// GetPropertyList walks this table from top to bottom, so its order is the order of the list it
// fills.
constexpr SToolListed kToolSettings[] = {
    {{CSelectionTool::kSettingKind, CToolProperty::kTabs, int32_t(CSelectionTool::kKindCount),
      CSelectionTool::kKindTexts, CSelectionTool::kKindImages},
     kToolAllKinds},
    {{CSelectionTool::kSettingMode, CToolProperty::kChoice, int32_t(CSelectionTool::kModeCount),
      CSelectionTool::kModeTexts, CSelectionTool::kModeImages},
     kToolAllKinds},
    {{CSelectionTool::kSettingFeather, CToolProperty::kSliderAlt}, kToolShapeKinds},
    {{CSelectionTool::kSettingTolerance, CToolProperty::kSliderAlt}, kToolWandOnly},
    {{CSelectionTool::kSettingSoftEdge, CToolProperty::kToggle}, kToolWandOnly},
    {{CSelectionTool::kSettingCurrentLayerOnly, CToolProperty::kToggle}, kToolWandOnly},
    {{CToolBase::kSettingWeight, CToolProperty::kSliderAlt}, kToolBrushOnly},
    {{CToolBase::kSettingBlendStrength, CToolProperty::kSliderAlt}, kToolBrushOnly},
    {{CSelectionTool::kSettingHardness, CToolProperty::kSliderAlt}, kToolBrushOnly},
    {{CSelectionTool::kSettingFlowRegulationOff, CToolProperty::kToggle}, kToolBrushOnly},
    {{CSelectionTool::kSettingDeselect, CToolProperty::kButton}, kToolAllKinds},
    {{CSelectionTool::kSettingInvert, CToolProperty::kButton}, kToolAllKinds},
    {{CToolBase::kSettingSize, CToolProperty::kSize}, kToolBrushOnly},
};

// A choice's value rounded half away from zero and held to 0 .. count - 1;
// not a number gives 0.
int32_t ToolChoice(float value, long count)
{
    // Written as a negated test because a comparison with NaN is false. Values of a million or
    // more also give 0, not the last choice; with 5 choices, 2.5 gives 3 and 9 gives 4.
    if (!(std::fabs(value) < 1.0e6f))
        return 0;
    return int32_t(std::clamp<long>(std::lround(value), 0, count - 1));
}

CCanvas* ToolBackboneCanvas()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    // A current canvas of another class gives null as well, so callers test the result even when
    // there is a backbone.
    return backbone ? dynamic_cast<CCanvas*>(backbone->CurrentCanvas()) : nullptr;
}

CPaintSymmetryManagerFace* ToolSymmetry()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->SymmetryManager() : nullptr;
}

CQK2CursorManagerFace* ToolCursors()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->CursorManager() : nullptr;
}

// The symmetry copies are made again from the tool as it is now.
void ToolRefreshCopies()
{
    // Asked only while symmetry is already on, so a refresh never switches it on.
    if (CPaintSymmetryManagerFace* symmetry = ToolSymmetry(); symmetry && symmetry->UseSymmetry())
        symmetry->SetUseSymmetry(1, 0);
}
} // namespace

// The last click starts so far away that no real click can lie within kClickPixels of it and pass
// for the second of a pair.
CSelectionTool::CSelectionTool() : m_ptLastClick(-1.0e23f, -1.0e23f)
{
    m_nType = kSelectionTool;
}

CSelectionTool::~CSelectionTool() = default;

long CSelectionTool::ApplyAdditionMode(long mode, long a, long b)
{
    switch (mode)
    {
    case kReplace:
        return a;
    case kAdd:
        // Moves b toward 255 by the share a and cannot pass 255: a = 128 and b = 128 give 128 +
        // 16256 / 255 = 191. The integer division drops the fraction.
        return b + a * (255 - b) / 255;
    case kSubtract:
        return b > a ? b - a : 0;
    case kDifference:
        return a > b ? a - b : b - a;
    case kIntersect:
        // Scaled so that 255 leaves the other amount unchanged; 128 with 128 gives 64.
        return a * b / 255;
    default:
        return 0;
    }
}

long CSelectionTool::BrushCombine(long mode, long q, long h)
{
    // An h of 0 or 255 stays as it is and the values between rise: q = 255 and h = 128 give 128 +
    // 4145280 / 65025 = 191. The divisor is 255 squared, one 255 for each of the two scaled
    // factors.
    if (mode == kIntersect)
        return h + q * h * (255 - h) / 65025;
    return ApplyAdditionMode(mode, q, h);
}

void CSelectionTool::ResetTool()
{
    m_nSelectionKind = kRectangle;
    m_nAdditionMode = kReplace;
    m_nSavedMode = kReplace;
    m_rFeather = 0.0f;
    m_rTolerance = 0.1f;
    m_fSoftEdge = 1;
    m_fCurrentLayerOnly = 0;
    m_fRegulateFlow = 0;
    m_rHardness = 0.5f;
    m_rHardnessNow = 0.5f;
    m_rPixelSize = 0.0f;
    m_ptLastClick = gCRPoint(-1.0e23f, -1.0e23f);
    m_pxWandSeed = CPixel();
    CToolBase::ResetTool();
}

void CSelectionTool::SetupInputEffects()
{
    // Pressure sizes the brush; the finger wheel sets its hardness.
    const CStylusInputEffect pressure[] = {{kSettingSize, 1.0f}, {kSettingHardness, 0.0f}};
    const CStylusInputEffect wheel[] = {{kSettingSize, 0.0f}, {kSettingHardness, 1.0f}};
    (void)SetSettingAffectedByInput(kInputPressure, pressure, 2); // without memory the lists stay as they were
    (void)SetSettingAffectedByInput(kInputWheel, wheel, 2);
}

long CSelectionTool::MakeTemporaryImage(CImage16& image, int32_t width, int32_t height)
{
    if (image.Create(width, height) || !image.HasPixels())
        return 5;
    return 0;
}

// --- Settings ---

long CSelectionTool::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (!list)
        return 6;
    // The clamp keeps the shift within the six known bits. Kind 4 gives 0x10, which picks the
    // entries for all kinds, for shapes and for the wand.
    const uint32_t kind = 1u << std::clamp<int32_t>(m_nSelectionKind, 0, int32_t(kKindCount - 1));
    for (const SToolListed& entry : kToolSettings)
    {
        if (!(entry.m_nKinds & kind))
            continue;
        const SSetting& s = entry.m_Setting;
        auto* property = new CToolProperty(s.m_nID, s.m_nKind, s.m_nExtra1, s.m_nExtra2, s.m_nExtra3);
        // A property the list refuses is still owned here and is deleted; those added before it
        // stay in the list.
        if (long r = list->Add(property))
        {
            delete property;
            return r;
        }
    }
    return 0;
}

long CSelectionTool::SetToolProperty(uint32_t id, float value)
{
    const int32_t flag = value != 0.0f ? 1 : 0;
    switch (id)
    {
    case kSettingKind:
    {
        const int32_t kind = ToolChoice(value, kKindCount);
        // Choosing the same kind again keeps a polygon in progress. On a real change the line is
        // dropped before the kind is overwritten, because DropLineInProgress looks at the old
        // kind.
        if (kind == m_nSelectionKind)
            break;
        (void)DropLineInProgress();
        // Compared before the assignment below, while the old kind is still known. Rectangle to
        // ellipse needs no repaint; rectangle to brush does.
        const bool brushChanged = (kind == kBrush) != (m_nSelectionKind == kBrush);
        m_nSelectionKind = kind;
        (void)SetUIData(msgToolPropertiesChanged, this, kSettingKind); // the pane rebuilds its list
        // The brush shows the selection as a tint, the other kinds as ants.
        if (brushChanged)
            if (CCanvas* canvas = ToolBackboneCanvas(); canvas && canvas->m_pCanvasWidget)
                (void)canvas->m_pCanvasWidget->InvalidateClient(0);
        break;
    }
    case kSettingMode:
        m_nAdditionMode = ToolChoice(value, kModeCount);
        // The saved mode follows the new choice, as it does after a reset or a load, so that
        // restoring from it cannot bring back an older mode.
        m_nSavedMode = m_nAdditionMode;
        break;
    case kSettingFeather:
        m_rFeather = Clamp01(value);
        break;
    case kSettingTolerance:
        m_rTolerance = Clamp01(value);
        break;
    case kSettingSoftEdge:
        m_fSoftEdge = flag;
        break;
    case kSettingCurrentLayerOnly:
        m_fCurrentLayerOnly = flag;
        break;
    case kSettingWeight:
        SetToolWeight(Clamp01(value));
        break;
    case kSettingBlendStrength:
        m_arMergeParams[0] = Clamp01(value);
        break;
    case kSettingHardness:
        m_rHardness = Clamp01(value);
        break;
    case kSettingFlowRegulationOff:
        // The setting is worded the other way round from the field: exactly 1 switches regulation
        // off, and any other value switches it on. GetToolProperty turns it back in the same way.
        m_fRegulateFlow = value != 1.0f ? 1 : 0;
        break;
    case kSettingDeselect:
        // A button acts at once and stores nothing; the result of the action becomes the result of
        // the call. With no utilities installed it does nothing and returns 0.
        if (CSelectionUtilsFace* utils = CSelectionUtilsFace::m_pInstalled)
            return utils->DeselectAll(ToolBackboneCanvas());
        break;
    case kSettingInvert:
        if (CSelectionUtilsFace* utils = CSelectionUtilsFace::m_pInstalled)
            return utils->InvertSelection(ToolBackboneCanvas());
        break;
    case kSettingSize:
        SetToolSize(value);
        break;
    default:
        break;
    }
    return 0;
}

float CSelectionTool::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingKind:
        return float(m_nSelectionKind);
    case kSettingMode:
        return float(m_nAdditionMode);
    case kSettingFeather:
        return m_rFeather;
    case kSettingTolerance:
        return m_rTolerance;
    case kSettingSoftEdge:
        return float(m_fSoftEdge != 0);
    case kSettingCurrentLayerOnly:
        return float(m_fCurrentLayerOnly != 0);
    case kSettingWeight:
        return ToolWeight();
    case kSettingBlendStrength:
        return m_arMergeParams[0];
    case kSettingHardness:
        return m_rHardness;
    case kSettingFlowRegulationOff:
        return float(1 - (m_fRegulateFlow != 0));
    case kSettingSize:
        return ToolSize();
    // The deselect and invert buttons hold no value, so they read as 0 like an unknown id.
    default:
        return 0.0f;
    }
}

// --- The settings record ---

long CSelectionTool::SaveLocalToolData(gCStream& stream)
{
    // The values are told apart only by position, so LoadLocalToolData must read them in this same
    // order. A new one belongs at the end, where shorter records simply lack it.
    CLocalBlockWriter w(stream);
    w.Flag(m_nSelectionKind);
    w.Flag(m_nAdditionMode);
    w.Real(m_rFeather);
    w.Real(m_rTolerance);
    w.Flag(m_fSoftEdge ? 1 : 0);
    w.Flag(m_fCurrentLayerOnly ? 1 : 0);
    w.Flag(m_fRegulateFlow ? 1 : 0);
    w.Real(m_arMergeParams[0]);
    w.Real(m_rHardness);
    return w.Result();
}

long CSelectionTool::LoadLocalToolData(gCStream& stream, long length)
{
    if (length < 0)
        return 16;
    // The end is fixed before anything is read, so that neither a short nor a long record can
    // shift what follows it in the stream.
    const int64_t end = stream.GetFilePos() + length;
    long result = 0;
    // A value is read only when all 4 of its bytes lie inside the record and no earlier read
    // failed. A length of 20 reads the first five values, up to the soft edge, and the other four
    // keep their current settings.
    const auto more = [&] { return !result && stream.GetFilePos() + 4 <= end; };
    // The parameter is a copy of the current setting, so it serves as the default when nothing is
    // read.
    const auto readInt = [&](int32_t value) {
        if (more())
            result = stream.ReadInt32(value);
        return value;
    };
    const auto readReal = [&](float value) {
        if (more())
            result = stream.ReadReal(value);
        return Clamp01(value);
    };
    // A damaged or newer record may hold kinds and modes this tool does not
    // know: they are held to the nearest it knows.
    m_nSelectionKind = std::clamp(readInt(m_nSelectionKind), int32_t(kRectangle), int32_t(kBrush));
    // A stored mode of 9 becomes 4, and a negative one becomes 0.
    m_nAdditionMode = std::clamp(readInt(m_nAdditionMode), int32_t(kReplace), int32_t(kIntersect));
    m_nSavedMode = m_nAdditionMode;
    m_rFeather = readReal(m_rFeather);
    m_rTolerance = readReal(m_rTolerance);
    m_fSoftEdge = readInt(m_fSoftEdge) ? 1 : 0;
    m_fCurrentLayerOnly = readInt(m_fCurrentLayerOnly) ? 1 : 0;
    m_fRegulateFlow = readInt(m_fRegulateFlow) ? 1 : 0;
    m_arMergeParams[0] = readReal(m_arMergeParams[0]);
    m_rHardness = readReal(m_rHardness);
    // Settings read before the failure stay changed, and the stream is not moved on to the end of
    // the record.
    if (result)
        return result;
    // Steps over whatever a longer record holds beyond the values known here.
    return stream.SetFilePos(end);
}

// --- Requests ---

long CSelectionTool::DropLineInProgress()
{
    // Only these two kinds keep their points in the cursor manager's line; for the others there is
    // nothing to drop.
    if (m_nSelectionKind != kPolygon && m_nSelectionKind != kFreehand)
        return 0;
    CQK2CursorManagerFace* cursors = ToolCursors();
    if (!cursors)
        return 0;
    // Counted before the removal, since the answer is whether there were points to lose.
    const long had = cursors->LineProxyPointCount() > 0 ? 1 : 0;
    cursors->RemoveLineProxy(1);
    return had;
}

// The two axes work apart, so a diagonal offset changes both weight and size. Each new value goes
// out through the backbone rather than straight into this tool's fields.
void CSelectionTool::NudgeBrushSettings(const gCRPoint& offset)
{
    if (offset.y != 0.0f)
    {
        SPropertyValue weight{kSettingWeight, ToolWeight()};
        (void)GetBackboneData(msgToolProperty, this, ToolAddressOf(&weight)); // unanswered: this tool's own
        // A negative vertical offset raises the weight, one hundredth per unit: 0.5 with an offset
        // of -5 becomes 0.55.
        weight.m_rValue = Clamp01(weight.m_rValue - offset.y / 100.0f);
        (void)SetBackboneData(msgToolProperty, this, ToolAddressOf(&weight)); // the relay answers nothing
        (void)SetUIData(msgToolSettingsChanged, this, 0);                 // a notice
    }
    if (offset.x != 0.0f)
    {
        float size = ToolSize();
        (void)GetBackboneData(msgToolSize, this, ToolAddressOf(&size)); // unanswered: this tool's own
        // Held to 0 .. 1, so a size of 0.98 with an offset of 10 stops at 1.
        size = Clamp01(size + offset.x / 100.0f);
        (void)SetBackboneData(msgToolSize, this, ToolAddressOf(&size)); // the relay answers nothing
    }
}

long CSelectionTool::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgNudgeSelection:
    {
        const auto* offset = reinterpret_cast<const gCRPoint*>(static_cast<intptr_t>(value));
        // Only the tool with copy index 0 answers; if its copies did too, one key press would move
        // the selection several times.
        if (!offset || !flag || m_nCopyIndex != 0)
            return 0;
        if (m_nSelectionKind == kBrush)
        {
            NudgeBrushSettings(*offset);
            return 0;
        }
        (void)DropLineInProgress();
        CCanvas* canvas = ToolBackboneCanvas();
        return canvas ? PanAndRecord(*canvas, *offset, 1) : 0;
    }
    case msgViewAboutToChange:
    {
        if (m_nCopyIndex != 0)
            return 0;
        const long dropped = DropLineInProgress();
        // The flag is only raised, never cleared, so a 1 set by another receiver survives. The
        // caller may also pass no address.
        if (auto* used = reinterpret_cast<int32_t*>(static_cast<intptr_t>(value)); used && dropped)
            *used = 1;
        return 0;
    }
    default:
        return CToolBase::ProcessLocalData(id, data, value, flag);
    }
}

long CSelectionTool::PanAndRecord(CCanvas& canvas, const gCRPoint& offset, long keyboard)
{
    (void)canvas.SetUIData(msgEndPendingEdits, &canvas, 0); // a notice: masked paint is made final
    // A pan that fails returns here, so no script line is written for it.
    if (long r = CSelectionUtils::PanSelection(&canvas, canvas.Backdrop(), offset, keyboard, 1))
        return r;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    // The selection has already moved by now, so an error from here means the line was not
    // written, not that the pan failed.
    if (script && script->State() == CScriptManagerFace::kRecording)
        return script->ScriptSelectionPan(offset);
    return 0;
}

// --- The temporary subtract mode ---

CSelectionTool::CTmpErase::CTmpErase(CSelectionTool* tool) : m_pTool(tool), m_nSavedMode(tool ? tool->m_nAdditionMode : 0)
{
    // A null tool makes the whole object do nothing, here and in the destructor.
    if (!m_pTool)
        return;
    // The mode is changed before the refresh, because the copies are made from the tool as it
    // stands.
    m_pTool->m_nAdditionMode = kSubtract;
    ToolRefreshCopies();
}

CSelectionTool::CTmpErase::~CTmpErase()
{
    if (!m_pTool)
        return;
    // Puts back the mode found at construction, even if another was set meanwhile. It comes from
    // this object's own field, not the tool's saved mode, so nested objects unwind in the right
    // order.
    m_pTool->m_nAdditionMode = m_nSavedMode;
    ToolRefreshCopies();
}
