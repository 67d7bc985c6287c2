#pragma once
#include "CRichTextFace.h"

// Answers the layer manager's question about text on the clipboard with the
// rich text's own answer, so that a paste into a text layer and the paste
// command agree on what counts as text.
class CRichTextClipboardQuery : public CRichTextFace
{
public:
    long CanPaste() override;

    // Installs the one object of the process (idempotent); start-up calls
    // it with the text layer's maker.
    static void Install();
};
