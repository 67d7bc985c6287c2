/*
 * Checks how CFontServices orders font names, lists the installed fonts, clones a text widget and
 * builds one display widget for each font. The headless font service supplies the names, and
 * CTxWidgetDouble stands in for the widget, keeping its settings in open fields and logging each
 * successful setter call with its update flags. Building display widgets joins the other steps:
 * the names are listed sorted and without duplicates, the source is cloned for each, and the font
 * name is set last. The widgets handed back belong to the caller, which is why the tests delete
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFontService.h"
#include "CFontServices.h"
#include "CHeadlessFontService.h"
#include "CScopedService.h"
#include "gCMemory.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace fontservicestest
{
std::u16string Text(const gCString& s)
{
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

// Copies the names in array order, so a comparison checks the sorting as well as the contents.
std::vector<std::u16string> Texts(const gCArray<gCString>& names)
{
    std::vector<std::u16string> out;
    for (long k = 0; k < names.GetSize(); ++k)
        out.push_back(Text(names[k]));
    return out;
}

// A text widget as the font menu copies it: every setting it reads and sets,
// and the calls it receives, with their update flags.
class CTxWidgetDouble : public gCBaseObject
{
public:
    // Sixteen plain words stand for the placement data, so the test can tell whether the whole
    // block was carried over.
    struct SPositioner
    {
        int32_t m_aWords[16] = {};
    };
    struct SText
    {
        std::u16string text;
    };
    // One logged setter call. Setters with a single redraw flag store it in both fields, and
    // setters without a flag store 0 in both, so one check can cover all three kinds.
    struct SCall
    {
        std::string name;
        long update1, update2;
    };

// Writes the getter, the setter and the field of one setting. #Set turns the setter's name into
// the string that is logged, so renaming a setter also changes the name the tests look for, such
// as "SetFontPixelHeight".
#define SETTING(Type, Get, Set, member, initial)                                                   \
    Type Get() const                                                                               \
    {                                                                                              \
        return member;                                                                             \
    }                                                                                              \
    long Set(Type value, long u1, long u2)                                                         \
    {                                                                                              \
        member = value;                                                                            \
        m_aCalls.push_back({#Set, u1, u2});                                                        \
        return 0;                                                                                  \
    }                                                                                              \
    Type member = initial;
// The widget's own settings: one redraw flag, or none.
#define SETTING1(Type, Get, Set, member, initial)                                                  \
    Type Get() const                                                                               \
    {                                                                                              \
        return member;                                                                             \
    }                                                                                              \
    long Set(Type value, long redraw)                                                              \
    {                                                                                              \
        member = value;                                                                            \
        m_aCalls.push_back({#Set, redraw, redraw});                                                \
        return 0;                                                                                  \
    }                                                                                              \
    Type member = initial;
// The log gets 0 for both flags because the setter takes none. Such calls therefore pass the check
// for settings that wait without proving anything about updating.
#define SETTING0(Type, Get, Set, member, initial)                                                  \
    Type Get() const                                                                               \
    {                                                                                              \
        return member;                                                                             \
    }                                                                                              \
    long Set(Type value)                                                                           \
    {                                                                                              \
        member = value;                                                                            \
        m_aCalls.push_back({#Set, 0, 0});                                                          \
        return 0;                                                                                  \
    }                                                                                              \
    Type member = initial;
    // The initial values matter: a fresh clone starts from them, so a setting that is not copied
    // shows its initial value, such as 9.0 for the point height. The source in the clone test uses
    // other values wherever copying is to be proved.
    SETTING0(long, AutoSizeImage, SetAutoSizeImage, m_fAutoSize, 0)
    SETTING1(uint32_t, GetClientColour, SetClientColour, m_nColour, 0xFF000000)
    SETTING(long, FontPixelHeight, SetFontPixelHeight, m_nPixelHeight, 12)
    SETTING(float, FontPointHeight, SetFontPointHeight, m_rPointHeight, 9.0f)
    SETTING(long, Justify, SetJustify, m_nJustify, 0)
    SETTING(long, WordWrap, SetWordWrap, m_fWordWrap, 0)
    SETTING(long, Orientation, SetOrientation, m_nOrientation, 0)
    SETTING(float, KerningScale, SetKerningScale, m_rKerning, 1.0f)
    SETTING(float, LineSpaceScale, SetLineSpaceScale, m_rLineSpace, 1.0f)
    SETTING(float, Aspect, SetAspect, m_rAspect, 1.0f)
    SETTING1(long, Visible, SetVisibility, m_fVisible, 1)
    SETTING0(long, Active, SetActive, m_fActive, 1)
    SETTING1(long, Opacity, SetOpacity, m_nOpacity, 255)
    SETTING0(long, StayInParent, SetStayInParent, m_fStayInParent, 0)
    SETTING0(long, OpaqueThreshold, SetOpaqueThreshold, m_nOpaqueThreshold, 0)
    SETTING0(long, OpaqueBlit, SetOpaqueBlit, m_fOpaqueBlit, 0)
    SETTING0(long, CanGetFocus, SetCanGetFocus, m_fCanGetFocus, 0)
#undef SETTING0
#undef SETTING1
#undef SETTING

    // The text object: present once a text is set.
    const SText* Text() const
    {
        // Returns null while the text is empty, so code that copies a widget has to allow for a
        // missing text object.
        return m_Text.text.empty() ? nullptr : &m_Text;
    }
    gCString String() const
    {
        return gCString(m_Text.text.c_str());
    }
    long SetText(const gCString& text, long u1, long u2)
    {
        m_Text.text = std::u16string(text.c_str(), size_t(text.GetLength()));
        m_aCalls.push_back({"SetText", u1, u2});
        return 0;
    }
    SText m_Text;

    long Bold() const
    {
        return m_fBold;
    }
    long Italic() const
    {
        return m_fItalic;
    }
    long Underline() const
    {
        return m_fUnderline;
    }
    long SetTextFace(long bold, long italic, long underline, long u1, long u2)
    {
        m_fBold = bold;
        m_fItalic = italic;
        m_fUnderline = underline;
        m_aCalls.push_back({"SetTextFace", u1, u2});
        return 0;
    }
    // A refused name returns 22 before anything is stored or logged, leaving the widget's font and
    // call list as they were.
    long SetFontName(const gCString& name, long u1, long u2)
    {
        if (name == s_csRefused)
            return 22;
        m_csFont = name;
        m_aCalls.push_back({"SetFontName", u1, u2});
        return 0;
    }
    SPositioner* Positioner()
    {
        return &m_Positioner;
    }

    long m_fBold = 0, m_fItalic = 0, m_fUnderline = 0;
    // Has no getter or setter in this class; the clone test sets it on the source and expects the
    // clone to keep 0.
    long m_fDirectBlit = 0;
    gCString m_csFont;
    SPositioner m_Positioner;
    std::vector<SCall> m_aCalls;
    // Static because the clones are made inside CFontServices, where a test has no chance to
    // prepare each one before its font is set.
    static inline gCString s_csRefused;
};

class FontTest : public ::testing::Test
{
protected:
    // The refused name outlives a test because it is static; left set, it would make a later
    // test's widget refuse that font.
    void TearDown() override { CTxWidgetDouble::s_csRefused = gCString(); }
    CHeadlessFontService m_Fonts;
    // Declared after m_Fonts so that it is destroyed first, while the service it installed still
    // exists.
    CScopedService<CFontService> m_Install{&m_Fonts};
};

// A positive result means that the first string comes first, the reverse of strcmp. The end of a
// string counts as 0: "Arial" against "Arial Bold" compares 0 with the space, 32, and is positive,
// whereas 0x9000 taken as signed is negative and puts the longer string first.
TEST(CFontServices, CompareStringsOrdersByCodeUnitsTakenAsSigned)
{
    const struct
    {
        const char16_t* a;
        const char16_t* b;
        long sign;
    } table[] = {
        {u"", u"", 0},
        {u"", u"a", 1},
        {u"a", u"", -1},
        {u"Arial", u"Arial", 0},
        {u"Arial", u"Courier", 1},
        {u"Zapf", u"arial", 1},         // upper case first
        {u"\u9ED1\u4F53", u"Arial", 1}, // units from 0x8000 up first
        {u"Arial", u"Arial Bold", 1},   // a prefix first
        {u"Ab", u"Ab\u9000", -1},       // unless the longer goes on from 0x8000 up
        {u"\u00e9", u"e", -1},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(::testing::Message()
                     << ::testing::PrintToString(std::u16string(row.a)) << " against "
                     << ::testing::PrintToString(std::u16string(row.b)));
        const long r = CFontServices::CompareStrings(gCString(row.a), gCString(row.b), nullptr);
        // Reduces the result to -1, 0 or 1, since the table states only the direction. The exact
        // size is checked once, below.
        EXPECT_EQ((r > 0) - (r < 0), row.sign);
    }
    // The result is the second unit minus the first, both as signed 16-bit values: 0x8000 is
    // -32768 and 'A' is 65, giving 65 + 32768 = 32833. It must be worked out in a type wider than
    // 16 bits, or it would overflow.
    EXPECT_EQ(CFontServices::CompareStrings(gCString(u"\u8000"), gCString(u"A"), nullptr),
              65 + 32768);
}

TEST_F(FontTest, TheInstalledFontsAreListedSortedAndEachOnce)
{
    // "Arial" is given twice and must appear once, while "arial" differs in case and stays a font
    // of its own.
    m_Fonts.SetNames({gCString(u"Zapf"), gCString(u"arial"), gCString(u"Arial"),
                      gCString(u"DejaVu Sans"), gCString(u"Arial"), gCString(u"\u9ED1\u4F53")});
    gCArray<gCString> names;
    // Listing appends to the array. The entry already present is not sorted in with the fonts: by
    // its letters it would stand between "Zapf" and "arial", yet it stays at the front.
    ASSERT_EQ(0, names.Add(gCString(u"already there")));
    EXPECT_EQ(CFontServices::EnumFonts(names), 0);
    EXPECT_EQ(Texts(names),
              (std::vector<std::u16string>{u"already there", u"\u9ED1\u4F53", u"Arial",
                                           u"DejaVu Sans", u"Zapf", u"arial"}));
    m_Fonts.SetUnreadable(true);
    gCArray<gCString> none;
    // A list that cannot be read gives 24 and adds no names.
    EXPECT_EQ(CFontServices::EnumFonts(none), 24);
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(FontTest, AClonedTextWidgetCarriesTheSettingsButNotTheFont)
{
    CTxWidgetDouble source;
    source.m_Text.text = u"Sample";
    source.m_fAutoSize = 1;
    source.m_nColour = 0xFF336699;
    source.m_nPixelHeight = 20;
    source.m_rPointHeight = 0; // left at the new widget's own
    source.m_nJustify = 2;
    source.m_fBold = 1;
    source.m_fUnderline = 1;
    source.m_fWordWrap = 1;
    source.m_nOrientation = 3;
    source.m_rKerning = 1.5f;
    source.m_rLineSpace = 0.8f;
    source.m_rAspect = 2.0f;
    source.m_fVisible = 0;
    source.m_fActive = 0;
    source.m_nOpacity = 128;
    source.m_fStayInParent = 1;
    source.m_nOpaqueThreshold = 40;
    source.m_fOpaqueBlit = 1;
    source.m_fCanGetFocus = 1;
    source.m_fDirectBlit = 1;
    source.m_csFont = gCString(u"Source Font");
    // The words run from -3 to 102 and are all different, so a word that is missed or copied to
    // the wrong place shows up.
    for (int32_t k = 0; k < 16; ++k)
        source.m_Positioner.m_aWords[k] = k * 7 - 3;

    // The source's bold and underline are set but its italic is not, so the three checks on the
    // clone also show that the face flags are not mixed up.
    CTxWidgetDouble* clone = CFontServices::CloneTxWidget(&source);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->m_Text.text, u"Sample");
    EXPECT_EQ(clone->m_fAutoSize, 1);
    EXPECT_EQ(clone->m_nColour, 0xFF336699u);
    EXPECT_EQ(clone->m_nPixelHeight, 20);
    // The source's point height of 0 is not carried over; 9.0 is the value a new widget starts
    // with.
    EXPECT_EQ(clone->m_rPointHeight, 9.0f);
    EXPECT_EQ(clone->m_nJustify, 2);
    EXPECT_EQ(clone->m_fBold, 1);
    EXPECT_EQ(clone->m_fItalic, 0);
    EXPECT_EQ(clone->m_fUnderline, 1);
    EXPECT_EQ(clone->m_fWordWrap, 1);
    EXPECT_EQ(clone->m_nOrientation, 3);
    EXPECT_EQ(clone->m_rKerning, 1.5f);
    EXPECT_EQ(clone->m_rLineSpace, 0.8f);
    EXPECT_EQ(clone->m_rAspect, 2.0f);
    EXPECT_EQ(clone->m_fVisible, 0);
    EXPECT_EQ(clone->m_fActive, 0);
    EXPECT_EQ(clone->m_nOpacity, 128);
    EXPECT_EQ(clone->m_fStayInParent, 1);
    EXPECT_EQ(clone->m_nOpaqueThreshold, 40);
    EXPECT_EQ(clone->m_fOpaqueBlit, 1);
    EXPECT_EQ(clone->m_fCanGetFocus, 1);
    EXPECT_EQ(clone->m_fDirectBlit, 0);
    // The clone has no font name of its own yet. MakeFontDisplayWidgets relies on setting one
    // afterwards.
    EXPECT_TRUE(clone->m_csFont.IsEmpty());
    for (int32_t k = 0; k < 16; ++k)
        EXPECT_EQ(clone->m_Positioner.m_aWords[k], k * 7 - 3);
    // The heights update at once; every other setting waits.
    for (const auto& call : clone->m_aCalls)
    {
        // Only SetFontPixelHeight is expected with 1 here. A source with a nonzero point height
        // would need this check widened before SetFontPointHeight could appear in the log with an
        // update.
        const long update = call.name == "SetFontPixelHeight" ? 1 : 0;
        EXPECT_EQ(call.update1, update) << call.name;
        EXPECT_EQ(call.update2, update) << call.name;
    }
    delete clone;
    // The type is spelled out because it cannot be deduced from nullptr. No source gives no clone.
    EXPECT_EQ(CFontServices::CloneTxWidget<CTxWidgetDouble>(nullptr), nullptr);
}

TEST_F(FontTest, FontDisplayWidgetsShowEachFontInListOrder)
{
    // Four names with "Mono" twice give three widgets, in the order Book, Caps, Mono rather than
    // the order given here.
    m_Fonts.SetNames({gCString(u"Mono"), gCString(u"Book"), gCString(u"Mono"), gCString(u"Caps")});
    CTxWidgetDouble source;
    source.m_Text.text = u"Aa";
    gCArray<CTxWidgetDouble*> widgets;
    EXPECT_EQ(CFontServices::MakeFontDisplayWidgets(&source, widgets), 0);
    ASSERT_EQ(widgets.GetSize(), 3);
    const char16_t* expected[] = {u"Book", u"Caps", u"Mono"};
    for (long k = 0; k < 3; ++k)
    {
        EXPECT_EQ(Text(widgets[k]->m_csFont), expected[k]);
        EXPECT_EQ(widgets[k]->m_Text.text, u"Aa");
        // The font name has to be the last call and carry both update flags, so that the settings
        // that were made without an update are in place when the widget updates.
        EXPECT_EQ(widgets[k]->m_aCalls.back().name, "SetFontName");
        EXPECT_EQ(widgets[k]->m_aCalls.back().update1, 1);
        EXPECT_EQ(widgets[k]->m_aCalls.back().update2, 1);
        delete widgets[k];
    }
    // The array holds plain pointers that the loop has just deleted, so it must be emptied before
    // it is used again.
    widgets.RemoveAll();

    // A font the widget refuses: its code, the widgets before it kept.
    CTxWidgetDouble::s_csRefused = gCString(u"Caps");
    // The order is Book, Caps, Mono. Book succeeds, Caps returns 22 and ends the run, so Mono gets
    // no widget, and the one for Book is still the caller's to delete.
    EXPECT_EQ(CFontServices::MakeFontDisplayWidgets(&source, widgets), 22);
    ASSERT_EQ(widgets.GetSize(), 1);
    delete widgets[0];
    widgets.RemoveAll();

    // No memory for a clone (only allocations that large are refused): 24.
    m_Fonts.SetNames({gCString(u"Only")});
    gCArray<gCString> names;
    // An unreadable font list also answers 24. Listing successfully first shows that the 24
    // expected below does not come from there.
    ASSERT_EQ(CFontServices::EnumFonts(names), 0);
    // Replaces the allocation hook for the rest of the test and restores it on leaving, even if a
    // check fails. Requests smaller than the widget still go to MallocProc, so names and arrays
    // can be allocated while a clone cannot.
    struct CRefuseLarge
    {
        CRefuseLarge()
        {
            gCMemory::m_pAllocProc = [](unsigned long size) -> void*
            { return size >= sizeof(CTxWidgetDouble) ? nullptr : gCMemory::MallocProc(size); };
        }
        ~CRefuseLarge() { gCMemory::ResetProcs(); }
    } refuse;
    // "Caps" is still the refused name, but the single font is "Only", so the failure comes from
    // the allocation and not from SetFontName. No null entry may be left in the array.
    EXPECT_EQ(CFontServices::MakeFontDisplayWidgets(&source, widgets), 24);
    EXPECT_TRUE(widgets.IsEmpty());
}
} // namespace fontservicestest
