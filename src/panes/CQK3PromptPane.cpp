/*
 * Holds what the prompt panes have in common: binding the OK and Cancel buttons, colouring them,
 * and looking up texts and custom data. MakeButtons needs the root widget and fills m_aControls,
 * which the style and animation calls then walk; before that they find no buttons.
 */
#include "CQK3PromptPane.h"

#include "CAppBase.h"
#include "CQK3PushButton.h"
#include "CWidget.h"
#include "gCStringTable.h"

CQK3PromptPane::~CQK3PromptPane()
{
    m_aControls.clear();
}

void CQK3PromptPane::MakeButtons()
{
    if (!m_pRoot)
        return;
    for (const int32_t id : {kOKID, kCancelID})
    {
        CWidget* widget = m_pRoot->FindByID(uint32_t(id));
        if (!widget)
            continue;
        auto button = std::make_unique<CQK3PushButton>();
        // Only a button whose set-up answers 0 is kept; otherwise the unique_ptr frees it at the
        // end of the pass.
        if (button->SetupRoot(widget, this, int64_t(id == kOKID ? kOKText : kCancelText), -1) == 0)
            m_aControls.push_back(std::move(button));
    }
}

// Named, so that its helpers never meet another file's in a unity build.
namespace promptpane
{
// The string's text, none for -1 or a text beginning "%".
gCString ShownString(int32_t id)
{
    if (id == -1)
        return gCString();
    // Without a table the text becomes "%%", which the test below turns into an empty string, just
    // like any text that begins with "%".
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    const gCString text = table ? table->GetString(uint32_t(id), 0) : gCString(u"%%");
    return text.GetLeft(1) == gCString(u"%") ? gCString() : text;
}
} // namespace promptpane

gCString CQK3PromptPane::TitleFor(const CQK3StringPromptSetup& setup)
{
    return setup.m_sTitle.IsEmpty() ? promptpane::ShownString(setup.m_nID) : setup.m_sTitle;
}

gCString CQK3PromptPane::CaptionFor(const CQK3StringPromptSetup& setup)
{
    return promptpane::ShownString(setup.m_nCaptionID);
}

const CQK3StringPromptCustomData* CQK3PromptPane::GetCustomData(long key) const
{
    // With duplicate keys the first entry wins. The pointer leads into m_aCustomData, so do not
    // keep it across changes to that array.
    for (long k = 0; k < m_aCustomData.GetSize(); ++k)
        if (m_aCustomData[k].m_nKey == int32_t(key))
            return &m_aCustomData[k];
    return nullptr;
}

long CQK3PromptPane::ResetAnimations()
{
    for (const auto& button : m_aControls)
        (void)button->ResetAnimations();
    return 0;
}

long CQK3PromptPane::UpdatePanelStyle(CPixel colour, long redraw)
{
    for (const auto& button : m_aControls)
        (void)button->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}
