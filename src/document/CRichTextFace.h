#pragma once

// The rich text as the layer manager asks it about the clipboard. The rich
// text lives above the document, so the canvas installs an object that asks
// it; without one the document sees no text on the clipboard.
class CRichTextFace
{
public:
    virtual ~CRichTextFace() = default;

    // 1 when the clipboard holds text (RTF, UTF-16 or plain) that a text
    // layer can paste, else 0.
    virtual long CanPaste() = 0;

    // The installed object; null when none is.
    static inline CRichTextFace* m_pInstalled = nullptr;
};
