/*
 * Passes the clipboard question to a fresh rich text and installs one shared answerer.
 */
#include "CRichTextClipboardQuery.h"

#include "CRichText.h"

long CRichTextClipboardQuery::CanPaste()
{
    CRichText text;
    return text.CanPaste() ? 1 : 0;
}

void CRichTextClipboardQuery::Install()
{
    static CRichTextClipboardQuery query;
    CRichTextFace::m_pInstalled = &query;
}
