#pragma once
#include <cstdint>

#include "CRichTextFont.h"
#include "gCBaseObject.h"
#include "gCDictionary.h"
#include "gCString.h"

// The families of the fonts installed on the machine, sorted by
// CRichTextFont::FontCompareProc, each once: the text tool's font menu, and
// the families that font names from elsewhere (PSD text layers name fonts
// such as "Arial-BoldMT") are matched to. The backbone keeps one and
// rebuilds it at start; the text tool rebuilds it with its menu. Main
// thread only.
class CRichTextFontList : public gCBaseObject
{
public:
    CRichTextFontList();
    virtual ~CRichTextFontList();

    // Lists the font service's families anew, leaving out empty names and
    // those starting with '#', '.', '@' or '_'. 0; 24 when the families
    // cannot be read (the list then empty).
    [[nodiscard]] long RebuildFontList();

    // The index of the family that the name means, or -1. Tried in turn,
    // each ending the search when found: the name as it is; without tabs,
    // spaces, line ends and '-' (W); W without a final "MT" or "LT"; then
    // without a final "PS"; W afresh without its first "Italics" (or
    // "Italic") and first "Bold" (or "Black", or "Heavy"), which set
    // `italic` and `bold`; that without a final "MT" or "LT"; without its
    // first "MT"; without its first "LT". The forms without spaces are
    // compared with the families' names without them. Bold and italic start
    // at 0 and keep what the style words set, whether or not a family is
    // found. When none of these finds a family, the name is taken as a
    // PostScript name, family and style parted by its last '-': the family
    // part without spaces, a final "MT" or "LT" and then a final "PS" is
    // looked up without regard to case and spaces, and then the font
    // service's substitute for it (the family the platform draws for that
    // name, when it knows the name); bold and italic stay as the style
    // words set them.
    long MatchFont(const gCString& name, long& bold, long& italic);

    gCDictionary<CRichTextFont> m_aFonts;

private:
    long Find(const gCString& name) const;
    long FindWithoutSpaces(const gCString& stripped) const;
    long FindFolded(const gCString& name) const;
    long MatchFamilyPart(const gCString& name) const;
};
