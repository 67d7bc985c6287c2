#pragma once
#include <cstdint>
#include <type_traits>

#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCString.h"

class CRichTextFontList;

// One font-table entry of a rich text, reached as CRichText::CFontTableItem.
// It is declared before the text because it holds a string: the arrays may
// only hold it once it is marked relocatable, and a nested class cannot be
// marked before its enclosing class is complete.
//
// Copying a name can run out of memory, so an entry is copied only through
// Copy(), which says so; the copy operations that would lose the name
// silently do not exist.
class CRichTextFontTableItem
{
public:
    CRichTextFontTableItem() = default;
    CRichTextFontTableItem(const CRichTextFontTableItem&) = delete;
    CRichTextFontTableItem& operator=(const CRichTextFontTableItem&) = delete;
    CRichTextFontTableItem(CRichTextFontTableItem&&) noexcept = default;
    CRichTextFontTableItem& operator=(CRichTextFontTableItem&&) noexcept = default;

    // 0, or 5 with this entry left as it was.
    [[nodiscard]] long Copy(const CRichTextFontTableItem& other);

    // Family, character set and name; the number is a position and says
    // nothing about the font.
    bool operator==(const CRichTextFontTableItem& other) const;

    // A reader stores the file's own font number here until the table is
    // optimised; afterwards it equals the entry's position.
    int32_t m_nNumber = 0;
    // 0 nil, 1 swiss, 2 roman, 3 modern, 4 script, 5 decor.
    int32_t m_nFamily = 0;
    int32_t m_nCharSet = 0;
    gCString m_csName;
};

template <> struct gCRelocatable<CRichTextFontTableItem> : std::true_type
{
};

// Styled text: UTF-16 characters with character-style runs, paragraph
// properties, section properties, a font table and one document record.
//
// Runs and paragraph properties are ordered by their first character,
// strictly ascending; a record applies up to the next one's first character,
// the last to the end of the text, and characters before the first record
// have the default attributes. A run's m_nFont is a position in the font
// table.
//
// Results are 0, 5 when a table or the characters cannot grow (the table left
// as it was), 6 when an insertion would break the order. A pointer from a
// look-up stays valid until the next addition to or removal from its table.
// Copying can run out of memory, so a text is copied only through Copy() or
// SetText(), never by a constructor or an assignment that could not report
// it. Not locked: one thread at a time.
class CRichText : public gCBaseObject
{
public:
    enum EStyle : int32_t
    {
        eStylePlain = 0,
        eStyleBold = 1,
        eStyleItalic = 2,
        eStyleUnderline = 3
    };

    enum EAlignment : int32_t
    {
        eAlignLeft = 0,
        eAlignCentre = 1,
        eAlignRight = 2,
        eAlignJustify = 3
    };

    // One character-style run. A default run is plain 16-point opaque black
    // in font 0.
    class CCharProp
    {
    public:
        // Every field but the first character; a size that is not a number
        // equals nothing.
        bool operator==(const CCharProp& other) const;

        uint8_t m_fBold = 0;
        uint8_t m_fUnderline = 0;
        uint8_t m_fItalic = 0;
        int32_t m_nFont = 0;
        float m_rSize = 16.0f;
        // Alpha in the top byte.
        uint32_t m_pxColour = 0xFF000000u;
        // Custom byte k (0 to 3) is bits 8k to 8k + 7.
        uint32_t m_nCustomData = 0;
        int32_t m_nFirstChar = 0;
    };

    // Indents in twips; the default is all zero, left aligned.
    class CParagraphProp
    {
    public:
        // The indents and the alignment.
        bool operator==(const CParagraphProp& other) const;

        int32_t m_nLeftIndent = 0;
        int32_t m_nRightIndent = 0;
        int32_t m_nFirstIndent = 0;
        EAlignment m_eAlignment = eAlignLeft;
        int32_t m_nFirstChar = 0;
    };

    class CSectionProp
    {
    public:
        int32_t m_nColumns = 0;
        // 0 none, 1 column, 2 even page, 3 odd page, 4 page.
        int32_t m_nBreakType = 0;
        int32_t m_nPageNumberX = 0;
        int32_t m_nPageNumberY = 0;
        // 0 decimal, 1 and 2 upper- and lower-case roman, 3 and 4 upper- and
        // lower-case letters.
        int32_t m_nPageNumberFormat = 0;
        int32_t m_nFirstChar = 0;
    };

    // Twips; nothing fills it yet, copies carry it.
    class CDocumentProp
    {
    public:
        int32_t m_nPageWidth = 0;
        int32_t m_nPageHeight = 0;
        int32_t m_nLeftMargin = 0;
        int32_t m_nTopMargin = 0;
        int32_t m_nRightMargin = 0;
        int32_t m_nBottomMargin = 0;
        int32_t m_nFirstPage = 0;
        uint8_t m_fFacingPages = 0;
        uint8_t m_fLandscape = 0;
        int32_t m_nFirstChar = 0;
    };

    using CFontTableItem = CRichTextFontTableItem;

    CRichText();
    virtual ~CRichText();
    CRichText(const CRichText&) = delete;
    CRichText& operator=(const CRichText&) = delete;
    CRichText(CRichText&&) noexcept = default;
    CRichText& operator=(CRichText&&) noexcept = default;

    // --- Whole texts ---
    // Empties the characters and every table and zeroes the document record.
    void Reset();
    // This text becomes a copy of the other, the default font name included.
    // 0, or 5 with this text left as it was.
    [[nodiscard]] long Copy(const CRichText& other);
    // The other's characters, tables and document record; the same as Copy,
    // since the default font name never changes.
    [[nodiscard]] long SetText(const CRichText& other);
    // Zero-terminated; null while no character was ever stored.
    virtual const char16_t* Text() const;

    // --- Adding and inserting records ---
    // Appends; with the merge flag, a record that starts where the last one
    // starts replaces it and one equal to the last is dropped.
    [[nodiscard]] long AddCharacterProperty(const CCharProp& run, long merge);
    [[nodiscard]] long AddParagraphProperty(const CParagraphProp& prop, long merge);
    // Neither stores anything yet.
    [[nodiscard]] long AddSectionProperty(const CSectionProp& prop);
    [[nodiscard]] long AddDocumentProperty(const CDocumentProp& prop);
    // 6, and nothing inserted, where the record would not start strictly
    // between its neighbours.
    [[nodiscard]] long InsertCharacterProperty(const CCharProp& run, long index);
    [[nodiscard]] long InsertParagraphProperty(const CParagraphProp& prop, long index);
    // No order check; an index past the end grows the table with zero records.
    [[nodiscard]] long InsertSectionProperty(const CSectionProp& prop, long index);
    [[nodiscard]] long AddFontTableEntry(const CFontTableItem& entry);

    // --- Look-ups ---
    // An empty table first receives its default record, so record 0 exists
    // afterwards (null only when that cannot be stored). A negative index
    // gives the first record, one at or past the count none.
    CCharProp* GetCharacterProperty(long index);
    CParagraphProp* GetParagraphProperty(long index);
    CFontTableItem* GetFont(long index);
    // The record that applies to a character, or -1 before the first one.
    // An empty run table receives the default run; an empty paragraph table
    // stays empty and gives -1.
    long GetCharPropIndexForChar(long character);
    long GetParaPropIndexForChar(long character) const;

    // --- Styles over a range (first and last inclusive, not clipped) ---
    [[nodiscard]] long ApplyCharacterProperty(EStyle style, long on, long first, long last);
    [[nodiscard]] long ApplyCustomCharacterProperty(unsigned char index, unsigned char value, long first,
                                                    long last);
    [[nodiscard]] long ApplyFontSizeProperty(float size, long first, long last);
    [[nodiscard]] long ApplyColourProperty(uint32_t colour, long first, long last);
    // The font is named; an entry of that name is reused or appended.
    [[nodiscard]] long ApplyFontProperty(const gCString& fontName, long first, long last);
    // Every paragraph the range touches.
    [[nodiscard]] long ApplyAlignmentParagraphProperty(EAlignment alignment, long first, long last);
    // Not written: always 10.
    [[nodiscard]] long ApplySectionProperty(EStyle style, long on, long first, long last);

    // --- Table upkeep ---
    [[nodiscard]] long OptimizeStyleTables();
    // Drops font entries no run uses, then optimises the font table.
    [[nodiscard]] long VerifyStyleTables();
    // Turns run font numbers into positions and renumbers the entries.
    void OptimizeFontTable();
    // Merges equal neighbours among the runs and the paragraph properties.
    long CullDuplicateStyleRuns();

    // --- Editing ---
    // Runs and paragraph properties move with the characters they style, so
    // every paragraph keeps its own alignment and indents through an edit.
    // The two ends inclusive, in either order, brought into the text.
    [[nodiscard]] long DeleteRange(long a, long b);
    // The inserted characters take the style of the run before them and join
    // the paragraph they are inserted into (the first one at the very start).
    [[nodiscard]] long Insert(const char16_t* text, long position);
    // A character typed at the very start takes the first run's style.
    [[nodiscard]] long InsertCharacter(char16_t character, long position);
    // The other text with its runs, paragraph properties and fonts; the other
    // text is not changed.
    [[nodiscard]] long Merge(const CRichText& other, long position);
    // Sizes stay within 0.01 to 2000.
    [[nodiscard]] long RescaleText(float factor);

    // --- The clipboard: one item of RTF ("text/rtf") and plain text ---
    // Copies the characters first to last (inclusive; last brought into the
    // text, first into 0 to last) as RTF and as plain text (UTF-16 units and
    // UTF-8). 0 (also for an empty text, which copies nothing); the RTF
    // writer's code, the clipboard left alone; 2 when the clipboard refuses
    // the item.
    [[nodiscard]] long DoCopy(long first, long last);
    // Inserts the clipboard's text at the position, from the first of its
    // flavours offered: RTF ("text/rtf", "application/rtf",
    // "text/richtext") merged with its styles, else plain text (UTF-16
    // "text/plain;charset=utf-16", else UTF-8 "text/plain") with every line
    // end (CR LF, LF CR, CR) made LF and tabs, spaces and line ends trimmed
    // from both ends. 0; 2 when nothing could be inserted (no usable
    // flavour, or the clipboard out of reach); else the reader's or the
    // insertion's code.
    [[nodiscard]] long DoPaste(long position);
    // 1 when one of those flavours is offered with data, else 0.
    long CanPaste();

    // --- Fonts ---
    // Renames every font-table entry to the installed family it means
    // (CRichTextFontList::MatchFont), or to the default font when none;
    // style words in a matched name make the entry's runs bold or italic
    // (never plain). Nothing without a list, fonts or runs.
    void MatchFonts(CRichTextFontList* list);

    gCArray<CCharProp> m_aCharProps;
    gCArray<CParagraphProp> m_aParagraphProps;
    gCArray<CSectionProp> m_aSectionProps;
    gCArray<CFontTableItem> m_aFontTable;
    CDocumentProp m_DocumentProp;
    // Line feed (10) ends a paragraph.
    gCString m_csText;
    gCString m_csDefaultFont;

private:
    template <class Change> long ApplyToRuns(long first, long last, Change change);
    [[nodiscard]] long CopyFontTable(const CRichText& other);
};
