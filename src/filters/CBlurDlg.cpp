/*
 * Turns one radius into a blur of the layer, for preview, final use and replay. The slider sets
 * m_rRadius and restarts the preview, and the base class calls DoAdjustment for each area. OK and
 * Replay both end in ProcessOK, which packs layer and radius into a block; ProcessData unpacks
 * that block, runs the final adjustment and records a text line that Replay can read back.
 */
#include "CBlurDlg.h"

#include <algorithm>
#include <cstring>

#include "CAppBase.h"
#include "CCanvasFace.h"
#include "CLayer.h"
#include "CLayerBlur.h"
#include "CQK4SliderCreator.h"
#include "CQK3UIManagerFace.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCProgress.h"
#include "gCStringTable.h"

CBlurDlg::CBlurDlg()
{
    m_nPanelID = kPanelID;
    m_nTitleID = kPanelID;
    // Makes AdjustLayerRect render the layer alone before it calls DoAdjustment, which returns 6
    // without that image.
    m_fNeedsRenderedLayer = 1;
}

CBlurDlg::~CBlurDlg() = default;

long CBlurDlg::SetupAdjustmentControls(int64_t)
{
    if (!UIManager())
        return 0;
    // The unit is the pixel; the title is the slider's own string.
    CQK4SliderCreator creator(long(kPixelUnit), 0, 0, 0.0f, kMaximumRadius, 1);
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    if (strings)
        creator.m_csTitle = strings->GetString(uint32_t(kRadiusSlider), 0);
    // Sliders work from 0 to 1, so the default radius of 4 is passed as 0.04.
    return AddSlider(kRadiusSlider, &creator, m_rRadius / kMaximumRadius);
}

long CBlurDlg::GetControlValue(long id, float& value)
{
    // Compared as 32 bits because the id has its top bit set and would be sign-extended or not
    // depending on the size of long.
    if (uint32_t(id) != uint32_t(kRadiusSlider))
        return 2;
    value = m_rRadius / kMaximumRadius;
    return 0;
}

long CBlurDlg::HandleControlValueChange(long id, float value)
{
    if (uint32_t(id) == uint32_t(kRadiusSlider))
        m_rRadius = std::clamp(value * kMaximumRadius, 0.0f, kMaximumRadius);
    // Runs for other ids too, so any control change restarts the preview.
    return StartAdjustment();
}

long CBlurDlg::PrepareForShow(long, long, int64_t value)
{
    const long check = CheckLayerForShow(value);
    // A check result of 1 ends the call quietly with 0; other non-zero values are passed on as
    // errors.
    if (check == 1)
        return 0;
    if (check)
        return check;
    if (long r = PreparePreviewForShow())
        return r;
    (void)PrepareSlidersForShow();
    // Has to come last: it renders m_rcSource, which PreparePreviewForShow works out.
    return StartAdjustment();
}

long CBlurDlg::ProcessButton(uint32_t code)
{
    if (!Canvas() || !TargetPaintLayer())
        return 0;
    gCProgress progress(100, gCString(), 1);
    if (code == kCodeOK || code == kCodeNo)
        m_pScratch.reset();
    return 0;
}

long CBlurDlg::ProcessOK()
{
    SParameters block;
    block.m_nLayer = m_nLayerIndex;
    block.m_rRadius = m_rRadius;
    return RecordAndApply(msgApplyBlur, &block, long(sizeof block));
}

long CBlurDlg::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (long r = CAdjustmentDlgBase::ProcessData(id, data, value, flag))
        return r;
    if (id == msgApplyBlur && flag)
    {
        const SParameters* block = ApplyBlockOf<SParameters>(data, value);
        if (!block || block->m_nType != int32_t(kType))
            return 0;
        // The layer index must be set before the final adjustment, which finds its target layer
        // through it.
        m_nLayerIndex = block->m_nLayer;
        m_rRadius = std::clamp(block->m_rRadius, 0.0f, kMaximumRadius);
        if (long r = DoFinalAdjustment())
            return r;
        gCString fields(u"\tBlur Radius: ");
        fields += m_rRadius;
        // Written only after the adjustment succeeded. The field name must match the key Replay
        // searches for.
        return RecordLine(kType, m_nLayerIndex, fields);
    }
    if (id == msgReplayAdjustment && flag)
        return Replay(data, value);
    return 0;
}

long CBlurDlg::Replay(const void* data, int64_t value)
{
    long result = 0;
    const gCString* line = BeginReplay(data, value, kType, result);
    if (!line)
        return result;
    // A line without the key is replayed with the default, not with whatever radius the dialog
    // last held.
    m_rRadius = kDefaultRadius;
    static const gCString key(u"Blur Radius:");
    const long at = line->Find(key);
    if (at >= 0)
    {
        CVTLBackboneFace* backbone = Backbone();
        CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
        if (!script)
            return 0;
        float radius = m_rRadius;
        // Takes the text after the key: found at 10 in a line of 30, the 12-character key leaves 8
        // characters from position 22.
        const gCString rest = line->GetMid(at + key.GetLength(), line->GetLength() - at - key.GetLength());
        if (long r = script->ExtractReal(rest, radius))
            return r;
        m_rRadius = std::clamp(radius, 0.0f, kMaximumRadius);
    }
    return ProcessOK();
}

long CBlurDlg::DoAdjustment(CLayer* destination, CLayer* source, gCRect rect, long preview)
{
    CCanvasFace* canvas = Canvas();
    if (!canvas || !destination || !source)
        return 0;
    // Refused unless the rendered image matches the destination's size, as both are addressed by
    // the same document coordinates.
    if (!m_pRenderedLayer || !m_pRenderedLayer->HasPixels() ||
        m_pRenderedLayer->GetWidth() != destination->Size().x ||
        m_pRenderedLayer->GetHeight() != destination->Size().y)
        return 6;
    CLayerBlur::SPass pass;
    pass.m_pDestination = destination;
    pass.m_pSource = source;
    pass.m_pRendered = m_pRenderedLayer.get();
    pass.m_rcRect = rect;
    if (preview)
    {
        const int32_t e = CLayerBlur::PreviewMargin(m_rRadius);
        pass.m_rcWork = gCRect(rect.left - e, rect.top - e, rect.right + e, rect.bottom + e);
        // Room for the area plus the margin on both sides: 258 pixels with a margin of 12 need
        // 282. Using the tile size as a minimum avoids a new size for each smaller edge tile.
        const int32_t side = std::max({m_nTileSize, rect.Width(), rect.Height()}) + 2 * e;
        if (!m_pScratch)
            m_pScratch = std::make_unique<CImage>();
        if (m_pScratch->GetWidth() != side || m_pScratch->GetHeight() != side)
            if (m_pScratch->SetSize(side, side) || !m_pScratch->HasPixels())
            {
                m_pScratch.reset();
                return 5;
            }
        pass.m_pScratch = m_pScratch.get();
        pass.m_rAmount = m_rRadius;
        pass.m_nPasses = 1;
    }
    else
    {
        pass.m_rcWork = rect;
        // The final pass borrows the canvas composite as scratch, so no second full-size image is
        // allocated.
        pass.m_pScratch = canvas->CompositeImage();
        CLayerBlur::FinalAmount(m_rRadius, pass.m_rAmount, pass.m_nPasses);
    }
    return CLayerBlur::Apply(pass);
}
