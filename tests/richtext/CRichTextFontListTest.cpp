/*
 * Checks how font names found in a text are matched to the installed families, and how the font
 * dialog opens and closes its modeless panel. The fixture hands a set of families to the font
 * service and rebuilds the list from it; the tests then pass names to MatchFont and compare the
 * returned index and the two style flags with a table of cases. Install must come before matching,
 * because the list holds what the last rebuild read. Expected indexes are looked up by family
 * name, so the tables don't depend on where a family sorts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDialogService.h"
#include "CHeadlessDialogService.h"
#include "CRichTextFontList.h"
#include "RichTextFixtures.h"
#include "TextRenderSupport.h"
#include "gCFontDialog.h"

namespace
{
using namespace richtext_test;

std::vector<std::u16string> Names(const CRichTextFontList& list)
{
    std::vector<std::u16string> out;
    for (long k = 0; k < list.m_aFonts.GetSize(); ++k)
        out.push_back(std::u16string(list.m_aFonts[k].m_csName.c_str()));
    return out;
}

// The font service lists these families and the list is built from them.
class CRichTextFontListTest : public rendertest::CFontTest
{
protected:
    // The fatal assertion leaves only this helper: after a failed rebuild the calling test is
    // marked as failed but runs on.
    void Install(std::vector<gCString> families)
    {
        m_Fonts.SetFamilies(std::move(families));
        ASSERT_EQ(m_List.RebuildFontList(), 0);
    }
    // Gives -2 for a family that isn't listed, so that a mistyped expectation can't pass as the -1
    // MatchFont returns when it finds nothing.
    long Index(const char16_t* family) const
    {
        for (long k = 0; k < m_List.m_aFonts.GetSize(); ++k)
            if (m_List.m_aFonts[k].m_csName == gCString(family))
                return k;
        return -2;
    }

    CRichTextFontList m_List;
};

TEST_F(CRichTextFontListTest, PrivateNamesAreLeftOutAndTheRestSortedOnce)
{
    // Ten names go in and four come out: the empty one and those starting with a dot, #, @ or _
    // are dropped, and the second Arial is merged. Order goes by character code, so digits precede
    // capitals and arial follows Zapfino.
    Install({gCString(u"Zapfino"), gCString(u".LastResort"), gCString(u"#Gothic"), gCString(u"@Osaka"),
             gCString(u"_Hidden"), gCString(u""), gCString(u"3D Font"), gCString(u"Arial"),
             gCString(u"arial"), gCString(u"Arial")});
    EXPECT_EQ(Names(m_List), (std::vector<std::u16string>{u"3D Font", u"Arial", u"Zapfino", u"arial"}));
    EXPECT_EQ(m_List.m_aFonts[0].m_nReference, ~uint64_t(0));
    // A failed rebuild has to empty the list; the four families of the earlier rebuild must not
    // stay behind as if still installed.
    m_Fonts.SetUnreadable(true);
    EXPECT_EQ(m_List.RebuildFontList(), 24);
    EXPECT_EQ(m_List.m_aFonts.GetSize(), 0);
}

TEST(CRichTextFont, EmptyNamesSortLast)
{
    CRichTextFont empty, named;
    named.Set(gCString(u"Arial"), 0);
    EXPECT_EQ(CRichTextFont::FontCompareProc(empty, empty, nullptr), 0);
    EXPECT_EQ(CRichTextFont::FontCompareProc(empty, named, nullptr), 1);
    EXPECT_EQ(CRichTextFont::FontCompareProc(named, empty, nullptr), -1);
    CRichTextFont spaced, plain;
    spaced.Set(gCString(u"Times New-Roman"), 0);
    plain.Set(gCString(u"TimesNewRoman"), 0);
    // The two arguments aren't interchangeable. The names count as equal only with the spaced and
    // hyphenated one in second place; swapped, they differ.
    EXPECT_EQ(CRichTextFont::FontCompareProcSansSpace(plain, spaced, nullptr), 0);
    EXPECT_NE(CRichTextFont::FontCompareProcSansSpace(spaced, plain, nullptr), 0);
}

TEST_F(CRichTextFontListTest, NamesFromElsewhereFindTheirFamilyAndStyle)
{
    struct SCase
    {
        std::vector<gCString> installed;
        const char16_t* name;
        const char16_t* found; // null: none
        long bold, italic;
    };
    // The style is reported even when no family is found, as for Verdana-Bold. Heavy and Black
    // count as bold, and MT is ignored in the middle of a name too, so GillMTSans finds Gill Sans.
    const SCase cases[] = {
        {{gCString(u"Arial")}, u"Arial", u"Arial", 0, 0},
        {{gCString(u"Arial")}, u"Arial-BoldMT", u"Arial", 1, 0},
        {{gCString(u"Times New Roman")}, u"Times New Roman", u"Times New Roman", 0, 0},
        {{gCString(u"TimesNewRoman")}, u"Times New Roman", u"TimesNewRoman", 0, 0},
        {{gCString(u"Times New Roman")}, u"TimesNewRomanPSMT", u"Times New Roman", 0, 0},
        {{gCString(u"Helvetica")}, u"Helvetica-BoldItalic", u"Helvetica", 1, 1},
        {{gCString(u"Helvetica")}, u"Helvetica-BlackItalics", u"Helvetica", 1, 1},
        {{gCString(u"Futura")}, u"FuturaLT-Heavy", u"Futura", 1, 0},
        {{gCString(u"Gill Sans")}, u"GillMTSans", u"Gill Sans", 0, 0},
        {{gCString(u"Arial")}, u"Verdana-Bold", nullptr, 1, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        Install(c.installed);
        // 7 is no valid flag, so an output that MatchFont leaves unwritten fails the comparison.
        long bold = 7, italic = 7;
        const long found = m_List.MatchFont(gCString(c.name), bold, italic);
        EXPECT_EQ(found, c.found ? Index(c.found) : -1);
        EXPECT_EQ(bold, c.bold);
        EXPECT_EQ(italic, c.italic);
    }
}

TEST_F(CRichTextFontListTest, PostScriptNamesFallBackToTheirFamilyAndThePlatformsSubstitute)
{
    // A desktop with the URW fonts: the families the PostScript names mean
    // are drawn by fontconfig's substitutes.
    m_Fonts.SetSubstitute(gCString(u"TimesNewRoman"), gCString(u"Nimbus Roman"));
    m_Fonts.SetSubstitute(gCString(u"CourierNew"), gCString(u"Nimbus Mono PS"));
    // This substitute is not installed below, so Verdana-Bold must still end with -1 and not with
    // an index for a missing family.
    m_Fonts.SetSubstitute(gCString(u"Verdana"), gCString(u"Not Listed"));
    Install({gCString(u"Nimbus Sans"), gCString(u"Nimbus Roman"), gCString(u"Nimbus Mono PS"),
             gCString(u"DejaVu Sans")});
    struct SCase
    {
        const char16_t* name;
        const char16_t* found; // null: none
        long bold, italic;
    };
    // Families are compared without regard to case but style words are not: nimbussans-italic
    // finds Nimbus Sans with italic 0. The name -Bold leaves an empty family, which matches
    // nothing, yet still reports bold.
    const SCase cases[] = {
        {u"NimbusSans-Bold", u"Nimbus Sans", 1, 0},
        {u"NimbusSans-Regular", u"Nimbus Sans", 0, 0},
        {u"nimbussans-italic", u"Nimbus Sans", 0, 0},
        {u"NimbusMonoPS-BoldItalic", u"Nimbus Mono PS", 1, 1},
        {u"TimesNewRomanPS-BoldMT", u"Nimbus Roman", 1, 0},
        {u"TimesNewRomanPSMT", u"Nimbus Roman", 0, 0},
        {u"CourierNewPS-BoldMT", u"Nimbus Mono PS", 1, 0},
        {u"Verdana-Bold", nullptr, 1, 0},
        {u"Optima-Italic", nullptr, 0, 1},
        {u"-Bold", nullptr, 1, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        long bold = 7, italic = 7;
        const long found = m_List.MatchFont(gCString(c.name), bold, italic);
        EXPECT_EQ(found, c.found ? Index(c.found) : -1);
        EXPECT_EQ(bold, c.bold);
        EXPECT_EQ(italic, c.italic);
    }
}

TEST_F(CRichTextFontListTest, EveryFamilyIsFoundWithoutItsSpacesAndTheOrderStays)
{
    // Without their spaces these names sort otherwise than with them, so a
    // binary search in the list's order misses some of them.
    std::vector<gCString> families;
    // Each word is paired with each, which gives 100 families.
    const char16_t* words[] = {u"A", u"Ab", u"A c", u"B-a", u"Ba", u"B b", u"C", u"C-C", u"Ca d", u"Cb"};
    for (const char16_t* first : words)
        for (const char16_t* second : words)
            families.push_back(gCString(first) + gCString(u" ") + gCString(second));
    Install(families);
    for (long k = 0; k < m_List.m_aFonts.GetSize(); ++k)
    {
        const gCString name = m_List.m_aFonts[k].m_csName;
        SCOPED_TRACE(std::string(name.Ascii().c_str()));
        long bold = 0, italic = 0;
        // No family contains MT, so the name can't equal a listed one as it stands and the search
        // without spaces has to find it.
        const long found = m_List.MatchFont(CRichTextFont::WithoutSpaces(name) + gCString(u"MT"), bold, italic);
        ASSERT_GE(found, 0);
        // Compares the reduced names and not the indexes, because two families may reduce to the
        // same name and either may then be returned.
        EXPECT_EQ(CRichTextFont::WithoutSpaces(m_List.m_aFonts[found].m_csName), CRichTextFont::WithoutSpaces(name));
    }
    // Afterwards the list sorts and searches by its own order again.
    CRichTextFont added;
    added.Set(gCString(u"A Ab2"), 0);
    // The insertion relies on the list's own order. Had MatchFont left the order without spaces in
    // force, the new family would land in the wrong place and the checks below would fail.
    ASSERT_EQ(m_List.m_aFonts.AddKey(added), 0);
    for (long k = 1; k < m_List.m_aFonts.GetSize(); ++k)
        EXPECT_GT(CRichTextFont::FontCompareProc(m_List.m_aFonts[k - 1], m_List.m_aFonts[k], nullptr), 0);
    EXPECT_EQ(m_List.m_aFonts.GetIndexOfElement(added), Index(u"A Ab2"));
}

TEST_F(CRichTextFontListTest, MatchingRenamesTheTableAndStylesItsRuns)
{
    Install({gCString(u"Arial"), gCString(u"Helvetica")});
    CRichText text;
    Fill(text, u"abcdef", {StyleRun(0), StyleRun(2), StyleRun(4)});
    const char16_t* fonts[] = {u"Arial-BoldMT", u"Nowhere-Italic", u"Helvetica-Oblique"};
    for (long k = 0; k < 3; ++k)
    {
        CRichText::CFontTableItem entry;
        entry.m_nNumber = int32_t(k);
        entry.m_csName = gCString(fonts[k]);
        ASSERT_EQ(text.AddFontTableEntry(entry), 0);
        // Each run refers to its own table entry, so a style taken from one name shows on one run
        // only.
        text.m_aCharProps.GetData()[k].m_nFont = int32_t(k);
    }
    text.MatchFonts(&m_List);
    EXPECT_EQ(FontName(text, 0), u"Arial");
    EXPECT_EQ(FontName(text, 1), u"Helvetica"); // the default font, runs untouched
    EXPECT_EQ(FontName(text, 2), u"Helvetica"); // "Oblique" is no style word
    // The Italic of Nowhere-Italic isn't passed on to its run, since its family was replaced and
    // not found.
    EXPECT_EQ(RunFlags(text), (std::vector<std::string>{"B", "-", "-"}));

    // Neither a text without a font table nor a missing list is an error, and matching adds no
    // entry to an empty table.
    CRichText empty;
    empty.MatchFonts(&m_List);
    text.MatchFonts(nullptr);
    EXPECT_EQ(empty.m_aFontTable.GetSize(), 0);
}

TEST(gCFontDialog, ShowsAndHidesThePanelOnce)
{
    CHeadlessDialogService dialogs;
    CScopedService<CDialogService> install(&dialogs);
    gCFontDialog dialog;
    gCFontDialog::gCFontDefinition definition;
    EXPECT_EQ(dialog.GetFont(nullptr), 6);
    EXPECT_EQ(dialog.GetFont(&definition), 0);
    EXPECT_EQ(dialog.CallFontDialog(&definition), 0);
    // The two calls above are not modeless, so they must not leave the dialog marked as open.
    EXPECT_EQ(dialog.IsModelessFontDialogOpen(), 0);
    gCCmdTarget target;
    EXPECT_EQ(dialog.StartModelessFontDialog(&target, &definition), 0);
    // Starting again while the panel is open succeeds without showing it a second time, and a null
    // definition is accepted here, unlike in GetFont.
    EXPECT_EQ(dialog.StartModelessFontDialog(&target, nullptr), 0);
    EXPECT_EQ(dialog.Target(), &target);
    EXPECT_EQ(dialog.IsModelessFontDialogOpen(), 1);
    EXPECT_EQ(dialogs.FontPanelShows(), 1);
    EXPECT_EQ(dialog.EndModelessFontDialog(), 0);
    EXPECT_EQ(dialog.EndModelessFontDialog(), 0);
    EXPECT_EQ(dialogs.FontPanelHides(), 1);
    EXPECT_EQ(dialog.IsModelessFontDialogOpen(), 0);
    // The panel is closed at this point, so the start has to show it and meets the failure.
    dialogs.SetFontPanelFails(true);
    EXPECT_EQ(dialog.StartModelessFontDialog(&target, nullptr), 24);
}
} // namespace
