#pragma once
// The name editor laid over a swatch's row, as the swatch pane and the
// toolbox panel open it: while it is open it is soft-modal, the menus are
// off and the main window counts an open text entry, so that typed letters
// are never run as shortcuts; and what a typed name is kept as.
#include "gCString.h"

class CBackdrop;
class CPaletteWindow;
class CQK3MenuManagerFace;
class CTxEdWidget;

class CSwatchNameEdit
{
public:
    // At most `limit` units, never half a surrogate pair.
    static gCString Clipped(const gCString& text, long limit);
    // What a typed name is kept as: a pasted line break (which would split
    // the name's line in a swatch file and its row in a pane) reads as a
    // space, at most `limit` units, and an empty name or the placeholder is
    // "%%", no name.
    static gCString NameFromTyped(const gCString& typed, const gCString& placeholder, long limit);
    // The keys to the editor, once while `open` is clear (it is set): the
    // host's own window shown, when it has one, so that it has the focus.
    static void Open(CTxEdWidget* editor, CPaletteWindow* window, CBackdrop* main, CQK3MenuManagerFace* menus,
                     bool& open);
    // The keys given back when `open` is set (it is cleared); whether it
    // was.
    static bool Close(CTxEdWidget* editor, CBackdrop* main, CQK3MenuManagerFace* menus, bool& open);
};
