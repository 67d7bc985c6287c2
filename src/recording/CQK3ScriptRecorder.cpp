/*
 * Runs the dialog that starts a script recording. SetupContents lays the pane out from top to
 * bottom, since each text's measured height decides where the next part goes. CloseModalPane then
 * turns the option into startup flags, brings up the record controls and hands the flags to the
 * script manager before hiding.
 */
#include "CQK3ScriptRecorder.h"

#include <algorithm>

#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CQK4ToggleControl.h"
#include "CScriptManager.h"
#include "CTxWidget.h"
#include "CVTLBackboneFace.h"
#include "RecordingSupport.h"
#include "gCErrors.h"

namespace
{
// Must equal kPanelID of CQK3ScriptRecordControls, whose header is not included here.
constexpr long kRecordControlsPanel = 129700;
} // namespace

CQK3ScriptRecorder::CQK3ScriptRecorder()
{
    m_nContentsResource = kPanelID;
    m_fModal = 1;
    m_fDestroyOnHide = 1;
}

long CQK3ScriptRecorder::SetupContents(int64_t)
{
    // OK says what it does; Cancel stands just right of it.
    if (auto* ok = dynamic_cast<CQK3PushButton*>(GetControl(kOKID)))
        (void)ok->SetText(recording::Text(kOKText), 0);
    CWidget* okWidget = m_pRoot ? m_pRoot->FindByID(uint32_t(kOKID)) : nullptr;
    CWidget* cancelWidget = m_pRoot ? m_pRoot->FindByID(uint32_t(kCancelID)) : nullptr;
    if (okWidget && cancelWidget && cancelWidget->Positioner())
    {
        // With OK at x 20 and 80 wide, Cancel lands at 20 + 80 + 10 = 110.
        cancelWidget->Positioner()->m_rX = okWidget->Positioner()->m_rX + float(okWidget->Width()) + 10.0f;
        (void)cancelWidget->RecalcSizePosition(0);
    }
    long bottom = 0;
    if (auto* explanation = dynamic_cast<CTxWidget*>(m_pContents->FindByID(uint32_t(kExplanationID))))
    {
        // An '@' in the stored text stands for a line break; it is replaced before SetText so that
        // the height measured below counts those lines.
        gCString text = recording::Text(uint32_t(kExplanationID));
        (void)text.Replace(u'@', u'\n');
        // Laid out at its own size; only its height is kept within bounds.
        (void)explanation->SetText(text, 1, 0);
        const long height = std::min(long(explanation->Height()), kMaxExplanationHeight);
        (void)explanation->SetSize(explanation->Width(), int32_t(height), 0);
        // An explanation at y 40 and 120 high gives 160, so the option goes to 168; without an
        // explanation it goes to 8.
        bottom = long(explanation->Positioner()->m_rY) + height;
    }
    long toggleHeight = 0;
    if (CWidget* widget = m_pContents->FindByID(uint32_t(kOptionID)))
    {
        widget->Positioner()->m_rY = float(bottom + 8);
        (void)widget->RecalcSizePosition(0);
        if (auto* toggle = static_cast<CQK4ToggleControl*>(AddControl(new CQK4ToggleControl, widget, 0, kOptionID)))
        {
            (void)toggle->SetString(recording::Text(uint32_t(kOptionID)), 0, -1);
            (void)toggle->SetIndicatorState(0, 0);
        }
        toggleHeight = widget->Height();
    }
    (void)m_pContents->SetSize(m_pContents->Width(), int32_t(bottom + 8 + toggleHeight), 0);
    return 0;
}

uint32_t CQK3ScriptRecorder::ChosenFlags()
{
    // Without the toggle the smaller set is chosen.
    auto* toggle = dynamic_cast<CQK4ToggleControl*>(GetControl(kOptionID));
    return toggle && toggle->State() ? kAllFeatures : kSomeFeatures;
}

long CQK3ScriptRecorder::CloseModalPane(long result)
{
    // With no backbone nothing can be recorded, so even OK only hides the pane.
    if (!CVTLBackboneFace::Current())
        return Hide(0, 1, 0);
    if (result == kOKID)
    {
        // Read before Hide, because the pane and its toggle are destroyed once hidden.
        const uint32_t flags = ChosenFlags();
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            if (CQK3PaneFace* controls = ui->GetPanel(kRecordControlsPanel, ui, 1, nullptr))
                if (!controls->Visible())
                    (void)controls->Show(1, 1, 0, ui);
        if (CScriptManager* script = recording::ScriptManager())
            if (long r = script->StartRecording(flags))
                ReportError(r);
    }
    return Hide(1, 1, result == kOKID ? kOKID : 0);
}
