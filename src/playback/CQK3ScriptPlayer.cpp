/*
 * Fills the dialog for a loaded script and acts on how it closes. SetupContents stacks the blocks
 * from top to bottom, a running y moving down past the visible ones, and builds the toggles and
 * the size field; ProcessContentData then keeps that field in step with the recorded-size toggle.
 * CloseModalPane only hides the pane with its result. The work follows in DoPostHideOperations,
 * which reads the toggles, has MakePainting create a painting when the header asks for one, and
 * starts playback.
 */
#include "CQK3ScriptPlayer.h"

#include <algorithm>
#include <memory>

#include "CCanvasHighlightOverlayManager.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLayerManager.h"
#include "CProjectInfo.h"
#include "CQK3PushButton.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4ToggleControl.h"
#include "CQK4XYMeasureFace.h"
#include "CScriptManager.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "PlaybackSupport.h"
#include "gCErrors.h"

namespace
{
// std::to_string yields only ASCII digits and perhaps a minus sign, so widening each char to
// char16_t is exact.
gCString Number(long value)
{
    gCString out;
    for (char c : std::to_string(value))
        out += char16_t(c);
    return out;
}
} // namespace

CQK3ScriptPlayer::CQK3ScriptPlayer()
{
    m_nContentsResource = kPanelID;
    m_fModal = 1;
    m_fDestroyOnHide = 1;
}

CQK3ScriptPlayer::~CQK3ScriptPlayer() = default;

// Null until SetupContents has made the field, which it does only for a script that does not keep
// the current painting, so callers test the result.
CQK4XYMeasureFace* CQK3ScriptPlayer::SizeField()
{
    return dynamic_cast<CQK4XYMeasureFace*>(GetControl(kSizeID));
}

void CQK3ScriptPlayer::Place(CWidget* widget, long& y)
{
    // A missing or hidden widget leaves y alone, so the next block closes the gap. With y at 40, a
    // visible block 25 high moves it to 65.
    if (!widget || !widget->Visible())
        return;
    widget->Positioner()->m_rY = float(y);
    (void)widget->RecalcSizePosition(0);
    y += widget->Height();
}

void CQK3ScriptPlayer::FitText(CWidget* block, CWidget* text, const gCString& value)
{
    auto* line = dynamic_cast<CTxWidget*>(text);
    if (!block || !line)
        return;
    (void)line->SetText(value, 1, 0);
    // Read only after the text is set, then capped. The block gets the text's own offset, this
    // height and 7 more: a text at 5 and 40 high gives 52, one 900 high gives 5 + 500 + 7 = 512.
    const long height = std::min(long(line->Height()), kMaxTextHeight);
    (void)line->SetSize(line->Width(), int32_t(height), 0);
    (void)block->SetSize(block->Width(), int32_t(long(line->Positioner()->m_rY) + height + 7), 0);
}

long CQK3ScriptPlayer::SetupContents(int64_t)
{
    CScriptManager* script = playback::ScriptManager();
    // Without a script the contents stay as they were loaded, and this still counts as success.
    if (!script)
        return 0;
    const CScriptManager::CScriptHeaderInfo& header = script->m_Header;
    // Only the low 16 bits count: 0x0001FFFF keeps the painting, 0x00010001 does not.
    const bool keepPainting = (header.m_nFeatureFlags & 0xFFFFu) == kKeepPainting;
    long y = 0;

    auto* preview = dynamic_cast<CImWidget*>(m_pContents->FindByID(uint32_t(kPreviewID)));
    if (preview)
    {
        CImage* image = preview->Image();
        // The order matters: the blit runs only once both images are known to have pixels. If it
        // fails the preview is hidden, and Place then gives it no room.
        const bool shown = header.m_imPreview && header.m_imPreview->HasPixels() && image && image->HasPixels() &&
                           CStretcher::StretchBlit(image, header.m_imPreview.get(), 1) == 0;
        (void)preview->SetVisibility(shown ? 1 : 0, 0);
        if (shown)
            (void)preview->InvalidateTotal(1);
        Place(preview, y);
    }

    if (auto* name = dynamic_cast<CTxWidget*>(m_pContents->FindByID(uint32_t(kNameID))))
        (void)name->SetText(header.m_csScriptName.IsEmpty() ? playback::Text(kUnnamedText) : header.m_csScriptName, 1,
                            0);
    // Field 0 of the author text leads in to the name; field 1 stands in for a name the header
    // lacks.
    if (auto* author = dynamic_cast<CTxWidget*>(m_pContents->FindByID(uint32_t(kAuthorID))))
        (void)author->SetText(header.m_csAuthorName.IsEmpty()
                                  ? playback::Text(kAuthorText, 0) + playback::Text(kAuthorText, 1)
                                  : playback::Text(kAuthorText, 0) + header.m_csAuthorName,
                              1, 0);
    Place(m_pContents->FindByID(uint32_t(kNameBlockID)), y);

    if (CWidget* block = m_pContents->FindByID(uint32_t(kCommentBlockID)))
    {
        (void)block->SetVisibility(header.m_csComment.IsEmpty() ? 0 : 1, 0);
        // Fitted before it is placed, because Place adds the block's height to y.
        if (!header.m_csComment.IsEmpty())
            FitText(block, block->FindByID(uint32_t(kCommentID)), header.m_csComment);
        Place(block, y);
    }

    if (CWidget* block = m_pContents->FindByID(uint32_t(kNoticeBlockID)))
    {
        const bool newer =
            CQK3UIManager::IsNewerScript(header.m_csAppBuild, header.m_csScriptVersion, playback::Text(kBuildText, 1));
        (void)block->SetVisibility(newer ? 1 : 0, 0);
        // The notice's text widget has the same id as the comment's, so the search starts at this
        // block and not at the contents.
        if (newer)
            FitText(block, block->FindByID(uint32_t(kCommentID)),
                    playback::Text(kNewerText) + u" " + playback::Text(kNewerAdviceText));
        Place(block, y);
    }

    if (CWidget* options = m_pContents->FindByID(uint32_t(kOptionsID)))
    {
        if (auto* shade = dynamic_cast<CCoWidget*>(options))
            (void)GenerateShadedArea(nullptr, nullptr, 0, shade);
        // Each id serves as widget, control and text id alike. The recorded size starts switched
        // on, the delays option switched off.
        for (int32_t id : {kNoDelaysID, kRecordedSizeID})
            if (CWidget* widget = options->FindByID(uint32_t(id)))
                if (auto* toggle = static_cast<CQK4ToggleControl*>(AddControl(new CQK4ToggleControl, widget, 0, id)))
                {
                    (void)toggle->SetString(playback::Text(uint32_t(id)), 0, -1);
                    (void)toggle->SetIndicatorState(id == kRecordedSizeID ? 1 : 0, 0);
                    // No new painting is made in this case, so there is no size to choose: the
                    // toggle stays on and cannot be changed.
                    if (id == kRecordedSizeID && keepPainting)
                        (void)toggle->SetActive(0, 1, 0);
                }
        Place(options, y);
    }

    CWidget* sizeHolder = m_pContents->FindByID(uint32_t(kSizeID));
    CWidget* infoBlock = m_pContents->FindByID(uint32_t(kSizeInfoBlockID));
    if (!keepPainting)
    {
        if (infoBlock)
            (void)infoBlock->SetVisibility(0, 0);
        if (sizeHolder)
        {
            // The field opens with the recorded size and takes sides from 100 to 32000, without
            // position fields or a toggle of its own.
            CQK4XYMeasureSetup setup;
            setup.m_nWidth = header.m_nPaintingWidth;
            setup.m_nHeight = header.m_nPaintingHeight;
            setup.m_nMaxWidth = kMaxSide;
            setup.m_nMaxHeight = kMaxSide;
            setup.m_nMinWidth = kMinSide;
            setup.m_nMinHeight = kMinSide;
            setup.m_fPositionFields = 0;
            setup.m_fToggle = 0;
            setup.m_nToggleState = 0;
            setup.m_fSizeMode = 1;
            // A failure here ends the set-up at once; it is the one nonzero result this method can
            // give.
            if (long r = CQK4XYMeasureFace::MakeIn(sizeHolder, this, setup, kSizeID, m_aControls))
                return r;
            // Locked from the start to match the recorded-size toggle, which begins switched on;
            // ProcessContentData unlocks it.
            if (CQK4XYMeasureFace* field = SizeField())
                (void)field->SetActive(0, 1, 0);
            Place(sizeHolder, y);
        }
    }
    else
    {
        if (sizeHolder)
            (void)sizeHolder->SetVisibility(0, 0);
        // The sentence ends in the recorded size, such as "800, 600.", and the block is made 11
        // higher than the text: 30 gives 41.
        if (infoBlock)
            if (auto* info = dynamic_cast<CTxWidget*>(infoBlock->FindByID(uint32_t(kSizeInfoID))))
            {
                (void)info->SetText(playback::Text(kSizeInfoText) + u" " + playback::Text(kSizeInfoTailText) + u" " +
                                        Number(header.m_nPaintingWidth) + u", " + Number(header.m_nPaintingHeight) +
                                        u".",
                                    1, 0);
                (void)infoBlock->SetSize(infoBlock->Width(), int32_t(info->Height() + 11), 0);
            }
        // Place accepts null, so a missing block needs no test here.
        Place(infoBlock, y);
    }

    (void)m_pContents->SetSize(m_pContents->Width(), int32_t(std::max(1L, y)), 0);
    (void)SizeAroundContents(0);
    if (auto* play = dynamic_cast<CQK3PushButton*>(GetControl(kPlayID)))
        (void)play->SetText(playback::Text(kPlayText), 0);
    return 0;
}

long CQK3ScriptPlayer::ProcessContentData(uint32_t id, const void* data, int64_t value, long)
{
    auto* sender = static_cast<const CQK2Control*>(data);
    // The sender is looked at only after the message id matches, since for other messages data
    // need not be a control. 0 leaves the message to others, 2 marks it handled.
    if (id != msgControlValueChanged || !sender || sender->ID() != kRecordedSizeID)
        return 0;
    CQK4XYMeasureFace* field = SizeField();
    CScriptManager* script = playback::ScriptManager();
    if (!field)
        return 2;
    // The value is the address of a float: exactly 1.0 means on, while null or any other number
    // counts as off.
    const float* on = reinterpret_cast<const float*>(value);
    if (on && *on == 1.0f)
    {
        (void)field->SetActive(0, 1, 1);
        // Switching on drops what the user typed: with 1024 by 768 recorded, an entry of 2000 by
        // 1500 goes back to 1024 by 768. Switching off only unlocks the field, so editing starts
        // from the numbers shown.
        if (script)
            (void)field->SetCurrentSize(gCPoint(script->m_Header.m_nPaintingWidth, script->m_Header.m_nPaintingHeight),
                                        1);
    }
    else
        (void)field->SetActive(1, 1, 1);
    return 2;
}

long CQK3ScriptPlayer::CloseModalPane(long result)
{
    return Hide(0, 1, result);
}

long CQK3ScriptPlayer::MakePainting()
{
    CScriptManager* script = playback::ScriptManager();
    if (!script)
        return 0;
    const CScriptManager::CScriptHeaderInfo& header = script->m_Header;
    auto* recorded = dynamic_cast<CQK4ToggleControl*>(GetControl(kRecordedSizeID));
    // The size is the user's only if the toggle exists and is off; a missing toggle means the
    // recorded size.
    const bool choose = recorded && !recorded->State();
    long width = header.m_nPaintingWidth, height = header.m_nPaintingHeight;
    if (choose)
    {
        CQK4XYMeasureFace* field = SizeField();
        width = field ? field->CurrentWidth() : 1024;
        height = field ? field->CurrentHeight() : 768;
    }
    // A size of nothing, or beyond what a painting may have, from the
    // field or the script's header: no painting and no playback.
    if (width < 1 || height < 1 || width > kMaxPaintingSide || height > kMaxPaintingSide)
    {
        // A side of 32000 passes the test; 32001 or 0 ends up here.
        ReportError(6, playback::Text(kNewPaintingFailed));
        return 6;
    }
    // Refused here, while the open painting is whole, with the one report.
    if (long r = CLayerManager::RoomForDocument(width, height, 1))
    {
        ReportError(r, playback::Text(kNewPaintingFailed));
        return r;
    }
    // Lives on the stack and is handed over by address, so it is valid only while the
    // msgCreateProject call below runs.
    CProjectInfo painting(width, height,
                          header.m_csScriptName.IsEmpty() ? playback::Text(kUnnamedText) : header.m_csScriptName,
                          gCString(), nullptr);
    // Comes after the size checks, so a refused size leaves the highlight alone and sends no
    // notice.
    if (CCanvasHighlightOverlayManager* highlight = CCanvasHighlightOverlayManager::Installed())
        (void)highlight->DismissCanvasHighlight(); // always 0
    (void)SetUIData(msgNewDocumentPending, this, 0); // a notice
    if (long r = SetBackboneData(msgCreateProject, this, playback::At(&painting)))
    {
        ReportError(r, playback::Text(kNewPaintingFailed));
        return r;
    }
    return 0;
}

long CQK3ScriptPlayer::DoPostHideOperations(int64_t result)
{
    CScriptManager* script = playback::ScriptManager();
    // Play is the only result that goes on; every other one stops the loaded script.
    if (result != kPlayID)
    {
        if (script)
            (void)script->Stop(); // always 0 for playback
        return 0;
    }
    if (!script)
        return 0;
    // The pane is already hidden, but its controls are still read here and in MakePainting, so
    // this has to run before they are destroyed.
    auto* noDelays = dynamic_cast<CQK4ToggleControl*>(GetControl(kNoDelaysID));
    const bool withoutDelays = noDelays && noDelays->State();
    const uint32_t flags = script->m_Header.m_nFeatureFlags;
    // Flags of 0 or with a low half of 0xFFFF play on the open painting; a value such as 1 needs a
    // new one first. MakePainting has already reported its failure, so none is passed on.
    if (flags != 0 && (flags & 0xFFFFu) != kKeepPainting)
        if (MakePainting())
            return 0; // the script stays loaded
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
        if (CQK3PaneFace* controls = ui->GetPanel(kPlaybackControlsPanel, ui, 1, nullptr))
            if (!controls->Visible())
                (void)controls->Show(1, 1, 0, ui);
    // Applies to every nonzero flag value, including those that keep the current painting.
    if (flags != 0)
        script->m_fScaleToPainting = 1;
    // Saved after the controls are shown and before playback begins; if saving fails, nothing is
    // played.
    if (long r = playback::SaveState(kSavedState))
        return r;
    // The toggle's sense is reversed here: Play gets 1 to keep the recorded delays and 0 to skip
    // them.
    return script->Play(withoutDelays ? 0 : 1);
}
