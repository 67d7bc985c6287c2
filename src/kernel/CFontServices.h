#pragma once
#include "gCArray.h"
#include "gCString.h"

// The installed fonts for a font menu: their names, sorted and each once, and
// the menu's display widgets, one text widget per font showing the font's
// name in that font, each a copy of a template text widget.
//
// The copying is written as templates over the text widget class
// (CTxWidget of the text widgets, a library above this one), so that the
// kernel needs none of it. The class needs a public default constructor
// (allocation through the memory hooks, null when it fails) and the text
// label's getters and setters used below.
class CFontServices
{
public:
    // Appends the names of all installed fonts, sorted by CompareStrings,
    // each once. 0; 24 when the platform's font list cannot be read; 5 when
    // memory runs out (nothing is appended then).
    static long EnumFonts(gCArray<gCString>& names);

    // The font list's order, as a dictionary's compare procedure: positive
    // when a sorts before b. An empty string sorts after every other; two
    // empty strings are equal. Otherwise the strings are compared unit by
    // unit, each ending in a 0 unit, and the first difference decides: the
    // unit of b minus that of a, both taken as signed 16-bit values. So case
    // and locale play no part, upper case sorts before lower case, units
    // from 0x8000 up sort before all others, and a string sorts before a
    // longer one that starts with it unless that one goes on with a unit
    // from 0x8000 up.
    static long CompareStrings(const gCString& a, const gCString& b, void* context);

    // A new text widget with the source's settings: text, automatic sizing,
    // client colour, the font's pixel and point heights when not 0,
    // justification, face, word wrap, orientation, kerning, line spacing,
    // aspect, visibility, active state, opacity, stay-in-parent, opaque
    // threshold and blitting, focus, and the positioner copied whole. Not the
    // font name, nor direct blitting. Null when it cannot be allocated; the
    // caller owns it.
    template <class TTxWidget> static TTxWidget* CloneTxWidget(TTxWidget* source);

    // For every installed font, in list order, a clone of the source with
    // its font set to that font, appended to `widgets`, which owns them. 0;
    // 24 when a clone cannot be made; otherwise the first error of the font
    // list, of SetFontName or of the array. The widgets made until a failure
    // stay in `widgets`.
    template <class TTxWidget>
    static long MakeFontDisplayWidgets(TTxWidget* source, gCArray<TTxWidget*>& widgets);
};

template <class TTxWidget> TTxWidget* CFontServices::CloneTxWidget(TTxWidget* source)
{
    if (!source)
        return nullptr;
    TTxWidget* clone = new TTxWidget;
    if (!clone)
        return nullptr;
    // A text object of its own: two widgets holding one would both delete
    // it. The setters only store while the clone is in no window, so their
    // answers carry nothing the copy needs.
    if (source->Text())
        (void)clone->SetText(source->String(), 0, 0);
    (void)clone->SetAutoSizeImage(source->AutoSizeImage());
    (void)clone->SetClientColour(source->GetClientColour(), 0);
    if (source->FontPixelHeight())
        (void)clone->SetFontPixelHeight(source->FontPixelHeight(), 1, 1);
    if (source->FontPointHeight())
        (void)clone->SetFontPointHeight(source->FontPointHeight(), 1, 1);
    (void)clone->SetJustify(source->Justify(), 0, 0);
    (void)clone->SetTextFace(source->Bold(), source->Italic(), source->Underline(), 0, 0);
    (void)clone->SetWordWrap(source->WordWrap(), 0, 0);
    (void)clone->SetOrientation(source->Orientation(), 0, 0);
    (void)clone->SetKerningScale(source->KerningScale(), 0, 0);
    (void)clone->SetLineSpaceScale(source->LineSpaceScale(), 0, 0);
    (void)clone->SetAspect(source->Aspect(), 0, 0);
    (void)clone->SetVisibility(source->Visible(), 0);
    (void)clone->SetActive(source->Active());
    (void)clone->SetOpacity(source->Opacity(), 0);
    (void)clone->SetStayInParent(source->StayInParent());
    (void)clone->SetOpaqueThreshold(source->OpaqueThreshold());
    (void)clone->SetOpaqueBlit(source->OpaqueBlit());
    (void)clone->SetCanGetFocus(source->CanGetFocus());
    *clone->Positioner() = *source->Positioner();
    return clone;
}

template <class TTxWidget>
long CFontServices::MakeFontDisplayWidgets(TTxWidget* source, gCArray<TTxWidget*>& widgets)
{
    gCArray<gCString> names;
    if (long r = EnumFonts(names))
        return r;
    for (long k = 0; k < names.GetSize(); ++k)
    {
        TTxWidget* widget = CloneTxWidget(source);
        if (!widget)
            return 24;
        long r = widget->SetFontName(names[k], 1, 1);
        if (!r)
            r = widgets.Add(widget);
        if (r)
        {
            delete widget;
            return r;
        }
    }
    return 0;
}
