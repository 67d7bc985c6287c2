#include "CQK3TextEdit.h"

#include "CImWidget.h"
#include "CTxEdWidget.h"
#include "CWidget.h"

CTxEdWidget* CQK3TextEdit::TextEdit() const
{
    return m_pRoot ? dynamic_cast<CTxEdWidget*>(m_pRoot->FindByID(uint32_t(kEditorID))) : nullptr;
}

long CQK3TextEdit::LocalSetup(int64_t)
{
    if (CTxEdWidget* editor = TextEdit())
    {
        (void)editor->SetTextColour(CPixel(kTextColour), 0);
        // Keys and presses reach a widget only through ancestors that take
        // them: a field laid out in a pane's resource is typed into and
        // clicked whatever its holders were made to take.
        (void)editor->EnableEvent(CWidget::kEventKeys | CWidget::kEventButtonL, 1);
    }
    return RebuildContents(0);
}

long CQK3TextEdit::RebuildContents(long redraw)
{
    if (!m_pRoot)
        return 0;
    const int32_t h = m_pRoot->Height();
    const int32_t skin = h == 30 ? kSkin30 : h == 24 ? kSkin24 : 0;
    ShowPooledSkin(dynamic_cast<CImWidget*>(m_pRoot), u"CQK3TextEdit_", skin, 1, redraw);
    return 0;
}

long CQK3TextEdit::SetActive(long active, long apply, long redraw)
{
    return SetRootActive(active, apply, redraw);
}

long CQK3TextEdit::Active()
{
    return RootActive();
}

long CQK3TextEdit::SetNumeric(long numeric, long integerOnly)
{
    CTxEdWidget* editor = TextEdit();
    if (editor)
        (void)editor->SetNumeric(numeric, integerOnly ? 0 : 1);
    return 0;
}

gCString CQK3TextEdit::String() const
{
    CTxEdWidget* editor = TextEdit();
    return editor ? editor->String() : gCString();
}
