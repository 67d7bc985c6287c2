/*
 * Turns typed text into a stored swatch name, and takes the keyboard for the name editor and gives
 * it back. Open and Close pair up through the caller's `open` flag. They also share the main
 * window's m_nOpenTextEntries, so with several entries open the menus return only when the last
 * one closes.
 */
#include "CSwatchNameEdit.h"

#include "CBackdrop.h"
#include "CPaletteWindow.h"
#include "CQK3MenuManagerFace.h"
#include "CTxEdWidget.h"

namespace
{
bool IsLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029' || c == u'\u0085' || c == u'\v' ||
           c == u'\f';
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
} // namespace

gCString CSwatchNameEdit::Clipped(const gCString& text, long limit)
{
    if (text.GetLength() <= limit)
        return text;
    long keep = limit;
    // A limit of 3 that falls after the first half of a pair keeps 2 units.
    if (keep > 0 && IsHighSurrogate(text[keep - 1]))
        --keep;
    return text.GetLeft(keep);
}

gCString CSwatchNameEdit::NameFromTyped(const gCString& typed, const gCString& placeholder, long limit)
{
    gCString name = typed;
    // One unit replaces one unit, so k stays valid; a CR LF pair becomes two spaces.
    for (long k = 0; k < name.GetLength(); ++k)
        if (IsLineBreak(name[k]))
            (void)name.Replace(k, 1, gCString(u" "));
    name = Clipped(name, limit);
    if (name.IsEmpty() || name == placeholder)
        return gCString(u"%%");
    return name;
}

void CSwatchNameEdit::Open(CTxEdWidget* editor, CPaletteWindow* window, CBackdrop* main, CQK3MenuManagerFace* menus,
                           bool& open)
{
    if (open || !editor)
        return;
    open = true;
    if (window)
        (void)window->ShowWindow(1);
    // An editor that is already the top modal is not made modal a second time.
    if (CBackdrop* backdrop = editor->Backdrop(); backdrop && CBackdrop::TopModal() != editor)
        (void)backdrop->DoSoftModal(editor);
    if (main)
        ++main->m_nOpenTextEntries;
    if (menus)
        (void)menus->DisableAllMenus();
}

bool CSwatchNameEdit::Close(CTxEdWidget* editor, CBackdrop* main, CQK3MenuManagerFace* menus, bool& open)
{
    if (!open)
        return false;
    open = false;
    if (main && main->m_nOpenTextEntries > 0 && --main->m_nOpenTextEntries == 0)
        if (menus)
            (void)menus->EnableAllMenus();
    if (CBackdrop* backdrop = editor ? editor->Backdrop() : nullptr)
    {
        // When something else is the top modal, its modal state is left alone.
        if (CBackdrop::TopModal() == editor)
            (void)backdrop->EndModal();
        backdrop->ForgetFocus();
    }
    return true;
}
