#pragma once

#include "CQK3Control.h"
#include "gCString.h"

class CTxEdWidget;

// The skinned single-line text field of panes and prompts: an image widget
// root showing the field's rounded background (built once per size and
// shared through the image pool, as the push buttons' skins are) with the
// editor widget inside it. It reports nothing of its own: the editor takes
// the keys, and owners read the text when they need it.
class CQK3TextEdit : public CQK3Control
{
public:
    // The editor inside the root.
    static constexpr int32_t kEditorID = 130502;
    // The backgrounds, cut in three across, by the root's height: other
    // heights keep the resource's own picture.
    static constexpr int32_t kSkin30 = 130503;
    static constexpr int32_t kSkin24 = 130504;
    // The text's colour: the dark grey of every control label.
    static constexpr uint32_t kTextColour = 0xFF202020u;

    CQK3TextEdit() { m_nKind = kKindTextEdit; }

    // The creator is not read. Gives the editor its text colour, then the
    // background: RebuildContents' answer.
    long LocalSetup(int64_t creator) override;
    // The pooled background of the root's size: 0.
    long RebuildContents(long redraw) override;
    // Half through while inactive: 0.
    long SetActive(long active, long apply, long redraw) override;
    long Active() override;

    // Numeric entry on or off; real numbers allowed unless integerOnly.
    // Nothing without a root or editor: 0.
    long SetNumeric(long numeric, long integerOnly);
    // The editor, or null.
    CTxEdWidget* TextEdit() const;
    // A copy of the editor's text; empty without an editor.
    gCString String() const;
};
