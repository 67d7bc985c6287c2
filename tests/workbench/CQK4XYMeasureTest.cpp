// The size and position measure, built from the resources built beside the
// program: conversions, typed values applied as the focus leaves an edit,
// limits, views, and the point input pane that hosts one.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CQK3TextEdit.h"
#include "CQK4PointInputPane.h"
#include "CQK4PointInputSetup.h"
#include "CQK4ToggleControl.h"
#include "CQK4XYMeasure.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "PodPaneTestSupport.h"
#include "gCStringTable.h"

namespace
{
// Converts to a standard string so that results compare directly with u"" literals. The length is
// passed explicitly, so the copy does not depend on a terminator.
std::u16string Str(const gCString& s)
{
    return std::u16string(s.GetBuffer(), size_t(s.GetLength()));
}

// Compiles a locale with a decimal comma into the test's temporary folder
// and makes it the process's: false when none can be made here.
bool UseDecimalCommaLocale()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp ? tmp : "/tmp") + "/locales";
    const std::string command = "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" +
                                folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    // An installed locale is used as it is; the compile below runs only when this fails.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
        return true;
    if (std::system(command.c_str()) != 0)
        return false;
    // The C library looks for locales in LOCPATH, so it must name the new folder before the second
    // attempt. The variable stays set for the rest of the process.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

// A text of the string table changed, or added.
void SetText(gCStringTable& table, uint32_t id, const char16_t* text)
{
    // A nonzero result means there was no entry to change, so one is added. A failed assertion
    // here leaves only this helper, not the test that called it.
    if (table.ChangeEntry(id, gCString(text)))
    {
        ASSERT_EQ(table.AddEntry(id, gCString(text), gCString()), 0);
    }
}

// Gives an empty string when the pane has no platter or no title widget, so a comparison fails
// instead of the test crashing.
std::u16string Title(CQK3Pane& pane)
{
    auto* text = pane.m_pPlatter
                     ? dynamic_cast<CTxWidget*>(pane.m_pPlatter->FindByID(CQK3Pane::kTitleTextID))
                     : nullptr;
    return text ? Str(text->String()) : std::u16string();
}

// Make builds the widget tree and a measure on it, Type enters a value the way a user leaves a
// field, and Shown reads back what a field displays. The tests compare those texts with the
// measure's own members.
class CQK4XYMeasureTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void TearDown() override
    {
        // The measure works on the widgets of the tree, so it goes before the tree is taken from
        // the parent, and the base fixture that provides the parent goes last.
        m_pMeasure.reset();
        if (m_pTree)
            (void)parent->RemoveChild(m_pTree, 0);
        podpanetest::CBuiltPaneFixture::TearDown();
    }
    // The setup is handed over as an address inside an integer and must live through the call.
    // Calling this twice without first removing the old measure and tree would leave the old tree
    // in the parent, since m_pTree is overwritten.
    CQK4XYMeasure& Make(const CQK4XYMeasureSetup& setup, long expected = 0)
    {
        m_pTree = CWidget::CreateFromRes(CQK4XYMeasure::kResourceID, &m_BuiltFile, &m_BuiltIndex);
        EXPECT_NE(m_pTree, nullptr);
        EXPECT_EQ(parent->AddChild(m_pTree, 0), 0);
        m_pMeasure = std::make_unique<CQK4XYMeasure>();
        EXPECT_EQ(m_pMeasure->SetupRoot(m_pTree, &target,
                                        int64_t(reinterpret_cast<intptr_t>(&setup)), 150700),
                  expected);
        return *m_pMeasure;
    }
    // Types into an edit and leaves it with a key (Tab, Return, Escape).
    void Type(long id, const char16_t* text, uint32_t key = 9)
    {
        // The same id leads to two objects: Editor gives the text widget that holds the
        // characters, GetLocalControl the control that filters them.
        CTxEdWidget* editor = m_pMeasure->Editor(id);
        ASSERT_NE(editor, nullptr);
        // As pasted: the numeric filter does not stand in the way.
        auto* edit = dynamic_cast<CQK3TextEdit*>(m_pMeasure->GetLocalControl(id));
        ASSERT_NE(edit, nullptr);
        (void)edit->SetNumeric(0, 0);
        // The filter is switched on again before the key is sent. Print width and height get 0 as
        // second argument, the other fields 1; those two are the ones that show decimals such as
        // 25.40.
        ASSERT_EQ(editor->SetText(gCString(text), 0, 0), 0);
        (void)edit->SetNumeric(
            1, id == CQK4XYMeasure::kPrintWidthID || id == CQK4XYMeasure::kPrintHeightID ? 0 : 1);
        CWidget* handled = nullptr;
        (void)CQK4XYMeasure::EditKey(m_pMeasure.get(), editor, handled, key);
        // Return goes on to the pane that holds the measure.
        EXPECT_EQ(handled, key == 13 ? nullptr : editor);
    }
    std::u16string Shown(long id) { return Str(m_pMeasure->Editor(id)->String()); }

    // A setup at 72 dpi with an editable resolution; every field not set here keeps its default.
    // Tests that need limits, units or position mode change the returned copy before passing it to
    // Make.
    static CQK4XYMeasureSetup SizeSetup(int32_t w, int32_t h)
    {
        CQK4XYMeasureSetup setup;
        setup.m_nWidth = w;
        setup.m_nHeight = h;
        setup.m_rResolution = 72.0f;
        setup.m_fResolutionEditable = 1;
        return setup;
    }

    // Not deleted here: the tree hangs in parent and is taken out through RemoveChild.
    CWidget* m_pTree = nullptr;
    std::unique_ptr<CQK4XYMeasure> m_pMeasure;
};

TEST(CQK4XYMeasureConversion, UnitsRoundHalfAwayFromZeroInSinglePrecision)
{
    // Units 0 to 3 are pixels, inches, millimetres and centimetres. 10 cm at 300 dpi is 1181.1 and
    // gives 1181, while 15 cm is 1771.65 and gives 1772. The unknown unit 7 gives 0, and 1e30 is
    // held at the largest 32-bit value instead of overflowing.
    const struct
    {
        float value;
        long units;
        float dpi;
        long pixels;
    } cases[] = {
        {2.5f, 1, 72.0f, 180},    {25.4f, 2, 300.0f, 300},       {10.0f, 3, 300.0f, 1181},
        {15.0f, 3, 300.0f, 1772}, {2.5f, 0, 72.0f, 3},           {-2.5f, 0, 72.0f, -3},
        {1.0f, 7, 72.0f, 0},      {1e30f, 0, 72.0f, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQK4XYMeasure::UnitsToPixels(c.value, c.units, c.dpi), c.pixels)
            << c.value << " " << c.units;
    // 300 pixels at 300 dpi are one inch, so 25.4 mm. The float comparison allows for single
    // precision, and the text keeps its trailing zero.
    EXPECT_FLOAT_EQ(CQK4XYMeasure::PixelsToUnits(300, 2, 300.0f), 25.4f);
    EXPECT_EQ(Str(CQK4XYMeasure::FormatTwoDecimals(CQK4XYMeasure::PixelsToUnits(300, 2, 300.0f))),
              u"25.40");
}

TEST(CQK4XYMeasureConversion, TextsReadAsNumbersHeldTo32Bits)
{
    // Reading stops at the first character that is no part of a number, so "12abc" is 12 and "abc"
    // is 0. 1e999 is beyond even a double and must still end at the 32-bit limit, and 1e-999 falls
    // to 0.
    const struct
    {
        const char16_t* text;
        double value;
    } cases[] = {{u"25.4", 25.4},
                 {u"abc", 0.0},
                 {u"", 0.0},
                 {u"1e99", 2147483647.0},
                 {u"99999999999", 2147483647.0},
                 {u"-99999999999", -2147483648.0},
                 {u"12abc", 12.0},
                 {u"1e999", 2147483647.0},
                 {u"-1e999", -2147483648.0},
                 {u"1e-999", 0.0},
                 {u" 7", 7.0}};
    // The comparison is exact: 25.4 has to be read as a double, since a float widened to double
    // would differ.
    for (const auto& c : cases)
        EXPECT_EQ(CQK4XYMeasure::ParseNumber(gCString(c.text)), c.value)
            << Str(gCString(c.text)).size();
}

TEST_F(CQK4XYMeasureTest, TheLockedWidthTypedSetsTheHeightAndPercents)
{
    CQK4XYMeasure& m = Make(SizeSetup(1000, 500));
    EXPECT_EQ(m.m_fConstrain, 1);
    // 800 of 1000 is 80 percent, which the lock carries over to the height: 80 percent of 500 is
    // 400.
    Type(CQK4XYMeasure::kPixelWidthID, u"800");
    EXPECT_EQ(m.m_ptPixels.x, 800);
    EXPECT_EQ(m.m_ptPixels.y, 400);
    EXPECT_EQ(m.m_ptPercent.x, 80);
    EXPECT_EQ(m.m_ptPercent.y, 80);
    EXPECT_EQ(Shown(CQK4XYMeasure::kPixelHeightID), u"400");
    // Numbers stand right-aligned in every field.
    for (long id = CQK4XYMeasure::kPixelWidthID; id <= CQK4XYMeasure::kPixelResolutionID; ++id)
        EXPECT_EQ(m.Editor(id)->Justify(), CTextRenderer::eJustifyRight) << id;
    // And each shows its number: its text is laid out wholly inside the
    // field, not left as a line of no width.
    for (long id : {CQK4XYMeasure::kPixelHeightID, CQK4XYMeasure::kPixelWidthPercentID})
    {
        const gCRect label = m.Editor(id)->Label().ClientRect();
        EXPECT_GT(label.Width(), 0) << id;
        EXPECT_GE(label.left, 0) << id;
        EXPECT_LE(label.right, m.Editor(id)->Width()) << id;
    }
    EXPECT_EQ(Shown(CQK4XYMeasure::kPixelWidthPercentID), u"80");
    EXPECT_EQ(Shown(CQK4XYMeasure::kPrintHeightPercentID), u"80");
    // The target heard the change with the shown value.
    const auto changes = target.RequestsOf(msgMeasureChanged);
    ASSERT_FALSE(changes.empty());
    // The recorded value is the address of a point and not a copy, so it is read while the measure
    // still exists.
    const auto* last = reinterpret_cast<const gCPoint*>(intptr_t(changes.back().m_nValue));
    EXPECT_EQ(last->y, 400);
    // Tab moved on to the height.
    EXPECT_EQ(m.TextEditTabTarget(CQK4XYMeasure::kPixelWidthID, 1),
              m.Editor(CQK4XYMeasure::kPixelHeightID));
}

TEST_F(CQK4XYMeasureTest, AGermanLocaleChangesNeitherReadingNorShowing)
{
    if (!UseDecimalCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    // Restoring in a destructor also covers the early return of a failed assertion, so later tests
    // do not run with a decimal comma.
    struct SRestore
    {
        ~SRestore() { std::setlocale(LC_ALL, "C"); }
    } restore;
    char probe[16];
    // Shows that the new locale is really in force; otherwise the checks below could pass without
    // testing anything.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the C library itself now writes a comma
    CQK4XYMeasureSetup setup = SizeSetup(100, 100);
    setup.m_rResolution = 300.0f;
    setup.m_nUnits = 2;
    CQK4XYMeasure& m = Make(setup);
    ASSERT_EQ(m.SetSizingType(0, 1, 0), 0);
    m.m_fConstrain = 0;
    // 25.4 mm at 300 dpi is 300 pixels. A reader that followed the locale would stop at the point,
    // take 25 and arrive at 295.
    Type(CQK4XYMeasure::kPrintWidthID, u"25.4");
    EXPECT_EQ(m.m_ptPixels.x, 300);
    EXPECT_EQ(Shown(CQK4XYMeasure::kPrintWidthID), u"25.40");
}

TEST_F(CQK4XYMeasureTest, PrintSizesConvertAtTheResolution)
{
    CQK4XYMeasureSetup setup = SizeSetup(720, 720);
    setup.m_nUnits = 1;
    CQK4XYMeasure& m = Make(setup);
    ASSERT_EQ(m.SetSizingType(0, 1, 0), 0);
    // Unlocked, so that the typed width leaves the height at 720.
    m.m_fConstrain = 0;
    // 2.5 inches at 72 dpi make 180 pixels. Key 13 is Return, which must apply the value just as
    // Tab does.
    Type(CQK4XYMeasure::kPrintWidthID, u"2.5", 13);
    EXPECT_EQ(m.m_ptPixels.x, 180);
    EXPECT_EQ(m.m_ptPixels.y, 720);

    // The unit is set straight on the member, without the menu, and the next typed width is read
    // in it.
    m.m_nUnits = 2;
    // Resolution comes first because the width converts at the current one: 25.4 mm give 300
    // pixels at 300 dpi but only 72 at the earlier 72.
    Type(CQK4XYMeasure::kPrintResolutionID, u"300");
    Type(CQK4XYMeasure::kPrintWidthID, u"25.4");
    EXPECT_EQ(m.m_ptPixels.x, 300);
    EXPECT_EQ(Shown(CQK4XYMeasure::kPrintWidthID), u"25.40");
}

TEST_F(CQK4XYMeasureTest, TheResolutionIsHeldAndKeepsTheViewsValue)
{
    CQK4XYMeasureSetup setup = SizeSetup(1000, 500);
    setup.m_nUnits = 1;
    CQK4XYMeasure& m = Make(setup);
    // The resolution is held to 10..6000. "abc" reads as 0 and so ends at 10 like any value that
    // is too small. Both views' fields must show the value as held, not as typed.
    const struct
    {
        const char16_t* typed;
        float dpi;
        const char16_t* shown;
    } cases[] = {{u"5", 10.0f, u"10"}, {u"7000", 6000.0f, u"6000"}, {u"abc", 10.0f, u"10"}};
    for (const auto& c : cases)
    {
        Type(CQK4XYMeasure::kPixelResolutionID, c.typed);
        EXPECT_EQ(m.m_rDPI, c.dpi);
        EXPECT_EQ(Shown(CQK4XYMeasure::kPrintResolutionID), c.shown);
        EXPECT_EQ(Shown(CQK4XYMeasure::kPixelResolutionID), c.shown);
    }
    // Pixel view: pixels stay.
    Type(CQK4XYMeasure::kPixelResolutionID, u"100");
    // 1000 pixels at 100 dpi are 10 inches, the print size the next steps start from.
    EXPECT_EQ(m.m_ptPixels.x, 1000);
    // Print view: 10 in stays 10 in, pixels follow, held to 50..32000.
    ASSERT_EQ(m.SetSizingType(0, 1, 0), 0);
    // 10 by 5 inches at 200 dpi are 2000 by 1000 pixels.
    Type(CQK4XYMeasure::kPrintResolutionID, u"200");
    EXPECT_EQ(m.m_ptPixels.x, 2000);
    EXPECT_EQ(m.m_ptPixels.y, 1000);
    // 10 inches would need 60000 pixels and are cut to 32000, while 5 inches need 30000 and fit.
    // Each axis is held by itself here, so the proportions are not kept.
    Type(CQK4XYMeasure::kPrintResolutionID, u"6000");
    EXPECT_EQ(m.m_ptPixels.x, 32000);
    EXPECT_EQ(m.m_ptPixels.y, 30000);
}

TEST_F(CQK4XYMeasureTest, APrintViewResolutionChangeKeepsToTheSetupsLimits)
{
    CQK4XYMeasureSetup setup = SizeSetup(100, 100);
    setup.m_nMinWidth = setup.m_nMinHeight = 0;
    setup.m_nMaxWidth = setup.m_nMaxHeight = 400;
    setup.m_nUnits = 1;
    CQK4XYMeasure& m = Make(setup);
    ASSERT_EQ(m.SetSizingType(0, 1, 0), 0);
    // 100 pixels at 72 dpi are about 1.39 inches, which at 1000 dpi would be about 1389 pixels.
    // The setup's maximum of 400 applies instead of the wider 32000.
    Type(CQK4XYMeasure::kPrintResolutionID, u"1000");
    EXPECT_EQ(m.m_ptPixels.x, 400);
    EXPECT_EQ(m.m_ptPixels.y, 400);
}

TEST_F(CQK4XYMeasureTest, PercentsAreHeldToOneAndToTheMaximum)
{
    CQK4XYMeasureSetup setup = SizeSetup(1000, 500);
    setup.m_nMinWidth = setup.m_nMinHeight = 50;
    setup.m_nMaxWidth = 1500;
    setup.m_nMaxHeight = 1000;
    CQK4XYMeasure& m = Make(setup);
    // Zero is held to 1 percent, which is 10 of 1000 pixels. The setup's minimum width of 50 does
    // not raise a size that comes from a percent.
    Type(CQK4XYMeasure::kPixelWidthPercentID, u"0");
    EXPECT_EQ(m.m_ptPercent.x, 1);
    EXPECT_EQ(m.m_ptPixels.x, 10);
    // The maximum width limits the percent too: 1500 of 1000 is 150, so the typed 400 becomes 150.
    Type(CQK4XYMeasure::kPixelWidthPercentID, u"400");
    EXPECT_EQ(m.m_ptPercent.x, 150);
    EXPECT_EQ(m.m_ptPixels.x, 1500);
    // Texts too large for 32 bits end at the limits, not in a wrapped size.
    for (const char16_t* huge : {u"1e99", u"99999999999"})
    {
        // Both texts read as 2147483647 and are then held to 1500. The lock derives the height
        // from the held width, so 150 percent of 500 gives 750.
        Type(CQK4XYMeasure::kPixelWidthID, huge);
        EXPECT_EQ(m.m_ptPixels.x, 1500);
        EXPECT_EQ(m.m_ptPixels.y, 750);
    }
}

// Without size mode a percent is a place between the minimum and the maximum, not a scale of the
// starting size. In the range 0 to 2000, 50 percent is 1000, and anything above 100 stops at the
// far end.
TEST_F(CQK4XYMeasureTest, PositionModePercentsPlaceThePointInTheRange)
{
    CQK4XYMeasureSetup setup = SizeSetup(0, 0);
    setup.m_fSizeMode = 0;
    setup.m_nMaxWidth = 2000;
    setup.m_nMaxHeight = 1000;
    CQK4XYMeasure& m = Make(setup);
    Type(CQK4XYMeasure::kPixelWidthPercentID, u"50");
    EXPECT_EQ(m.m_ptPixels.x, 1000);
    Type(CQK4XYMeasure::kPixelWidthPercentID, u"150");
    EXPECT_EQ(m.m_ptPercent.x, 100);
    EXPECT_EQ(m.m_ptPixels.x, 2000);
    Type(CQK4XYMeasure::kPixelHeightID, u"99999999999");
    EXPECT_EQ(m.m_ptPixels.y, 1000);
    // The range text is built from the limits in the setup.
    auto* range = dynamic_cast<CTxWidget*>(m.Find(CQK4XYMeasure::kRangeXID));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(Str(range->String()), u"0 to 2000");
}

TEST_F(CQK4XYMeasureTest, AnEmptyReferenceOrRangeGivesFixedPercentsWithoutDividing)
{
    // A starting size of 0 leaves nothing to take a percent of, so the percent stays at 100
    // whatever width is typed.
    CQK4XYMeasure& sized = Make(SizeSetup(0, 0));
    EXPECT_EQ(sized.m_ptPercent.x, 100);
    Type(CQK4XYMeasure::kPixelWidthID, u"300");
    EXPECT_EQ(sized.m_ptPixels.x, 300);
    EXPECT_EQ(sized.m_ptPercent.x, 100);
    // The percent field is switched off, and text forced into it below must leave the 300 pixels
    // alone.
    EXPECT_EQ(sized.GetLocalControl(CQK4XYMeasure::kPixelWidthPercentID)->Active(), 0);
    Type(CQK4XYMeasure::kPixelWidthPercentID, u"50");
    EXPECT_EQ(sized.m_ptPixels.x, 300);
    // A second measure in the same test needs a fresh fixture. From here on the reference sized is
    // dead; the framework's own TearDown later clears up after the second measure.
    TearDown();
    SetUp();
    CQK4XYMeasureSetup setup = SizeSetup(0, 0);
    setup.m_fSizeMode = 0;
    // Position mode with an empty range: the typed 7 is kept as pixels, the percent is fixed at 0
    // instead of 100, and a typed percent moves nothing.
    CQK4XYMeasure& placed = Make(setup);
    Type(CQK4XYMeasure::kPixelWidthID, u"7");
    EXPECT_EQ(placed.m_ptPercent.x, 0);
    Type(CQK4XYMeasure::kPixelWidthPercentID, u"50");
    EXPECT_EQ(placed.m_ptPixels.x, 7);
}

TEST_F(CQK4XYMeasureTest, EscapeAppliesWhatWasTyped)
{
    CQK4XYMeasure& m = Make(SizeSetup(1000, 500));
    // Key 27 is Escape. It does not bring the old value back: 250 of 500 is 50 percent, so the
    // locked width becomes 500.
    Type(CQK4XYMeasure::kPixelHeightID, u"250", 27);
    EXPECT_EQ(m.m_ptPixels.y, 250);
    EXPECT_EQ(m.m_ptPixels.x, 500);
}

TEST_F(CQK4XYMeasureTest, WithoutAResolutionOrAPaintingItKeeps72)
{
    CQK4XYMeasureSetup setup = SizeSetup(100, 100);
    // A negative resolution means none is given, and the measure falls back to 72.
    setup.m_rResolution = -1.0f;
    CQK4XYMeasure& m = Make(setup);
    EXPECT_EQ(m.m_rDPI, 72.0f);
    EXPECT_EQ(Shown(CQK4XYMeasure::kPixelResolutionID), u"72");
}

TEST_F(CQK4XYMeasureTest, TheUnitsCaptionTakesTheShortNameFrom151Pixels)
{
    CQK4XYMeasure& m = Make(SizeSetup(100, 100));
    auto* caption = dynamic_cast<CTxWidget*>(m.Find(CQK4XYMeasure::kUnitsCaptionID));
    ASSERT_NE(caption, nullptr);
    // The first prefix is short enough for the long unit name to fit, the second so long that it
    // does not.
    const struct
    {
        const char16_t* prefix;
    } cases[] = {{u"U: "}, {u"The units in which the painting will be printed: "}};
    std::vector<bool> seen;
    for (const auto& c : cases)
    {
        // The prefix is changed in the string table because the measure takes its caption from
        // there on the next update.
        SetText(m_Strings, CQK4XYMeasure::kUnitsPrefix, c.prefix);
        (void)m.UpdateSizeEdits(1, m.m_ptPixels, 0);
        // What the long form measures in the shipped font decides.
        gCString longForm(c.prefix);
        longForm += gCString(u"inches");
        // The long form is put into the caption only to measure it, so the expectation follows the
        // font in use instead of a fixed width. The update after it writes the caption anew.
        ASSERT_EQ(caption->SetText(longForm, 1, 0), 0);
        const bool wide = long(caption->Width()) >= CQK4XYMeasure::kLongCaptionLimit;
        (void)m.UpdateSizeEdits(1, m.m_ptPixels, 0);
        gCString expected(c.prefix);
        expected += gCString(wide ? u"in" : u"inches");
        EXPECT_EQ(Str(caption->String()), Str(expected)) << wide;
        seen.push_back(wide);
    }
    // One prefix leaves the long form narrower, the other does not.
    ASSERT_EQ(seen.size(), 2u);
    // Guards the test itself: if both prefixes fell on the same side of the limit, one of the two
    // forms would go untested.
    EXPECT_NE(seen[0], seen[1]);
}

TEST_F(CQK4XYMeasureTest, MissingWidgetsAreErrors)
{
    CQK4XYMeasure& m = Make(SizeSetup(100, 100));
    (void)m.Find(CQK4XYMeasure::kPrintInfoID)
        ->Parent()
        ->RemoveChild(m.Find(CQK4XYMeasure::kPrintInfoID), 0);
    // The switch to the print view fails with 22 and must change nothing: the sizing type stays 1
    // and the pixel row stays visible, so the control is not left between two views.
    EXPECT_EQ(m.SetSizingType(0, 1, 0), 22);
    EXPECT_EQ(m.m_nSizingType, 1);
    EXPECT_TRUE(m.Find(CQK4XYMeasure::kPixelRowID)->Visible());
    // The first measure and its tree go before a second tree is built, in the same order as in
    // TearDown.
    m_pMeasure.reset();
    (void)parent->RemoveChild(m_pTree, 0);
    m_pTree = CWidget::CreateFromRes(CQK4XYMeasure::kResourceID, &m_BuiltFile, &m_BuiltIndex);
    ASSERT_EQ(parent->AddChild(m_pTree, 0), 0);
    // Taken out before SetupRoot runs, so this time the setup itself has to notice the gap and
    // return 22.
    CWidget* edit = m_pTree->FindByID(CQK4XYMeasure::kPrintHeightPercentID);
    (void)edit->Parent()->RemoveChild(edit, 0);
    // Held locally and not in m_pMeasure, so it is destroyed at the end of the test body, before
    // TearDown removes the tree it was given.
    auto broken = std::make_unique<CQK4XYMeasure>();
    CQK4XYMeasureSetup setup = SizeSetup(100, 100);
    EXPECT_EQ(
        broken->SetupRoot(m_pTree, &target, int64_t(reinterpret_cast<intptr_t>(&setup)), 150700),
        22);
}

// Adds nothing to the base; it gives the pane tests a suite of their own without the measure
// helpers above.
class CQK4PointInputPaneTest : public podpanetest::CBuiltPaneFixture
{
};

TEST_F(CQK4PointInputPaneTest, EachShowingHasOneMeasureAndOKReportsItsValue)
{
    CQK4PointInputPane* pane = MakePane<CQK4PointInputPane>();
    ASSERT_NE(pane, nullptr);
    // A showing without a setup is refused with 6.
    EXPECT_EQ(pane->PrepareForShow(0, 0, 0), 6);
    {
        // Without resources the measure cannot be made.
        CQK4PointInputSetup setup(-1, gCPoint(0, 0));
        // The resources are withdrawn for one call and put back at once, since the later showings
        // build their measure from them.
        app.SetResources(nullptr, nullptr);
        EXPECT_EQ(pane->PrepareForShow(0, 0, int64_t(reinterpret_cast<intptr_t>(&setup))), 24);
        app.SetResources(&m_BuiltFile, &m_BuiltIndex);
        EXPECT_EQ(pane->Measure(), nullptr);
        // A pane marked as shown refuses to be prepared again, with 2 and without making a
        // measure. The mark is cleared below so that the real showings can go on.
        pane->m_fShown = 1;
        EXPECT_EQ(pane->PrepareForShow(0, 0, int64_t(reinterpret_cast<intptr_t>(&setup))), 2);
        EXPECT_EQ(pane->Measure(), nullptr);
        pane->m_fShown = 0;
    }
    CQK4PointInputSetup first(-1, gCPoint(0, 0));
    first.m_csTitle = gCString(u"First");
    first.m_pMeasureSetup->m_nWidth = 100;
    first.m_pMeasureSetup->m_nHeight = 50;
    ASSERT_EQ(pane->PrepareForShow(0, 0, int64_t(reinterpret_cast<intptr_t>(&first))), 0);
    CQK4PointInputSetup second(-1, gCPoint(0, 0));
    second.m_pMeasureSetup->m_nWidth = 640;
    second.m_pMeasureSetup->m_nHeight = 480;
    second.m_pMeasureSetup->m_rResolution = 150.0f;
    (void)second.m_aCustomData.Add(CQK4PointInputCustomData(int32_t(0xB2DFA1DA), 0xB2DFA153));
    // Prepared a second time without being hidden. The new measure has to replace the first one,
    // both as a control and as a widget tree, which the two counts below check.
    ASSERT_EQ(pane->PrepareForShow(0, 0, int64_t(reinterpret_cast<intptr_t>(&second))), 0);
    long measures = 0;
    for (long k = 0; k < pane->ControlCount(); ++k)
        measures += pane->ControlAt(k)->ID() == CQK4PointInputPane::kMeasureID ? 1 : 0;
    EXPECT_EQ(measures, 1);
    long trees = 0;
    for (long k = 0; k < pane->Contents()->ChildCount(); ++k)
        trees += pane->Contents()->Child(k)->GetResourceID() == CQK4XYMeasure::kResourceID ? 1 : 0;
    EXPECT_EQ(trees, 1);
    EXPECT_EQ(pane->Point().x, 640);
    EXPECT_EQ(pane->DPI(), 150.0f);
    ASSERT_NE(pane->GetCustomData(int32_t(0xB2DFA1DA)), nullptr);
    // The constant is unsigned, so as a 64-bit value it stays positive, while the key, cast to a
    // signed 32-bit integer, is negative. Both must come back unchanged.
    EXPECT_EQ(pane->GetCustomData(int32_t(0xB2DFA1DA))->m_nValue, int64_t(0xB2DFA153));
    EXPECT_EQ(pane->GetCustomData(1), nullptr);

    // Typing counts once the edit has lost the focus.
    CQK4XYMeasure* measure = pane->Measure();
    ASSERT_NE(measure, nullptr);
    // Unlocked, so that a width of 320 leaves the height at 480.
    measure->m_fConstrain = 0;
    ASSERT_EQ(measure->Editor(CQK4XYMeasure::kPixelWidthID)->SetText(gCString(u"320"), 0, 0), 0);
    (void)measure->m_pRoot->PassMessage(msgFocusLost, measure->Editor(CQK4XYMeasure::kPixelWidthID),
                                        0);
    // Counted beforehand so that only answers sent from here on matter: Cancel must add none and
    // OK exactly one.
    const long before = target.CountOf(msgPointInput);
    EXPECT_EQ(pane->DoPostHideOperations(CQK3ControlPane::kCancelID), 0);
    EXPECT_EQ(target.CountOf(msgPointInput), before);
    EXPECT_EQ(pane->DoPostHideOperations(CQK3ControlPane::kOKID), 0);
    const auto answers = target.RequestsOf(msgPointInput);
    ASSERT_EQ(long(answers.size()), before + 1);
    // The answer carries the pane as its data and the address of the point as its value.
    EXPECT_EQ(answers.back().m_pData, pane);
    const auto* point = reinterpret_cast<const gCPoint*>(intptr_t(answers.back().m_nValue));
    EXPECT_EQ(point->x, 320);
    EXPECT_EQ(point->y, 480);
    EXPECT_EQ(pane->SizeUnits(), 0);
}

TEST_F(CQK4PointInputPaneTest, ATitleBeginningWithPercentLeavesTheTitle)
{
    CQK4PointInputPane* pane = MakePane<CQK4PointInputPane>();
    ASSERT_NE(pane, nullptr);
    CQK4PointInputSetup named(-1, gCPoint(0, 0));
    // A title given as text in the setup is the starting point that the percent text must not
    // overwrite.
    named.m_csTitle = gCString(u"Kept");
    ASSERT_EQ(pane->PrepareForShow(0, 0, int64_t(reinterpret_cast<intptr_t>(&named))), 0);
    const std::u16string before = Title(*pane);
    EXPECT_EQ(before, u"Kept");
    SetText(m_Strings, 0xB2D0608E, u"%none");
    // This setup names its title by string id instead of carrying the text.
    CQK4PointInputSetup percent(long(0xB2D0608E), gCPoint(0, 0));
    ASSERT_EQ(pane->PrepareForShow(0, 0, int64_t(reinterpret_cast<intptr_t>(&percent))), 0);
    EXPECT_EQ(Title(*pane), before);
    SetText(m_Strings, 0xB2D0608E, u"Symmetry Centre");
    // The same setup object is used again after the table has changed and shows the new text, so
    // the string is looked up at each showing and not when the setup is made.
    ASSERT_EQ(pane->PrepareForShow(0, 0, int64_t(reinterpret_cast<intptr_t>(&percent))), 0);
    EXPECT_EQ(Title(*pane), u"Symmetry Centre");
}
} // namespace

namespace
{
TEST_F(CQK4XYMeasureTest, TabFollowsWhichFieldsTheSetupShows)
{
    using M = CQK4XYMeasure;
    // Forward 0 goes backwards. The ring is width, height, the two percents and the resolution, in
    // each view by itself. Percents drop out when percent is 0 and the resolution when editable is
    // 0: backwards from the width lands on the resolution, on the height percent without it, and
    // on the height with neither.
    const struct
    {
        int32_t sizeMode, percent, editable;
        long from;
        long forward;
        long to;
    } cases[] = {
        {1, 1, 1, M::kPixelWidthID, 0, M::kPixelResolutionID},
        {1, 1, 0, M::kPixelWidthID, 0, M::kPixelHeightPercentID},
        {1, 0, 0, M::kPixelWidthID, 0, M::kPixelHeightID},
        {1, 1, 1, M::kPixelHeightID, 1, M::kPixelWidthPercentID},
        {1, 0, 1, M::kPixelHeightID, 1, M::kPixelResolutionID},
        {1, 0, 0, M::kPixelHeightID, 1, M::kPixelWidthID},
        {0, 1, 0, M::kPixelHeightPercentID, 1, M::kPixelWidthID},
        {1, 1, 1, M::kPixelHeightPercentID, 1, M::kPixelResolutionID},
        {1, 1, 1, M::kPixelResolutionID, 0, M::kPixelHeightPercentID},
        {1, 1, 1, M::kPrintResolutionID, 1, M::kPrintWidthID},
        {1, 0, 1, M::kPrintHeightID, 1, M::kPrintResolutionID},
        {0, 0, 0, M::kPrintHeightID, 1, M::kPrintWidthID},
    };
    for (const auto& c : cases)
    {
        CQK4XYMeasureSetup setup = SizeSetup(100, 100);
        setup.m_fSizeMode = c.sizeMode;
        setup.m_nMaxWidth = setup.m_nMaxHeight = 1000;
        setup.m_fPositionFields = c.percent;
        setup.m_fResolutionEditable = c.editable;
        CQK4XYMeasure& m = Make(setup);
        EXPECT_EQ(m.TextEditTabTarget(c.from, c.forward), m.Editor(c.to))
            << c.sizeMode << c.percent << c.editable << " " << c.from << " " << c.forward;
        // Cleared by hand so that the next case can call Make again. The null pointer keeps
        // TearDown from removing the last tree a second time.
        m_pMeasure.reset();
        (void)parent->RemoveChild(m_pTree, 0);
        m_pTree = nullptr;
    }
}

TEST_F(CQK4XYMeasureTest, TheUnitsMenuChangesThePrintUnitsAndKeepsThePixels)
{
    CQK4XYMeasureSetup setup = SizeSetup(300, 150);
    setup.m_rResolution = 300.0f;
    CQK4XYMeasure& m = Make(setup);
    EXPECT_EQ(m.m_nUnits, 1);
    EXPECT_EQ(Shown(CQK4XYMeasure::kPrintWidthID), u"1.00");
    // The width is 300 pixels at 300 dpi throughout, one inch, shown as 25.40 mm or 2.54 cm. The
    // unknown item 0x12345 is accepted with 0 but leaves the centimetres of the case before it, so
    // the order of the cases matters.
    const struct
    {
        uint32_t item;
        int32_t units;
        const char16_t* width;
    } cases[] = {{CQK4XYMeasure::kMillimetres, 2, u"25.40"},
                 {CQK4XYMeasure::kCentimetres, 3, u"2.54"},
                 {0x12345, 3, u"2.54"},
                 {CQK4XYMeasure::kInches, 1, u"1.00"}};
    for (const auto& c : cases)
    {
        // The menu's id travels as a number in the data pointer and the chosen item in the value.
        EXPECT_EQ(
            m.ProcessData(msgPopupMenuChoice,
                          reinterpret_cast<const void*>(intptr_t(CQK4XYMeasure::kUnitsMenuID)),
                          int64_t(c.item), 1),
            0);
        EXPECT_EQ(m.m_nUnits, c.units);
        EXPECT_EQ(toolUI.m_nMeasurementUnit, c.units) << "the next new painting starts in it";
        EXPECT_EQ(Shown(CQK4XYMeasure::kPrintWidthID), c.width);
        EXPECT_EQ(m.m_ptPixels.x, 300);
    }
    // In the pixel view the owner hears no print units.
    EXPECT_EQ(m.CurrentSizeUnits(), 0);
    // Only the view changes here, not the unit: the same measure now reports its inches.
    ASSERT_EQ(m.SetSizingType(0, 1, 0), 0);
    EXPECT_EQ(m.CurrentSizeUnits(), 1);
}

// The target answers the source-size questions.
class CSourceTarget : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgMeasureTrace && value)
            *reinterpret_cast<long*>(intptr_t(value)) = m_nAvailable;
        // A source x of -1 stands for no answer: the caller's point is left untouched and the
        // request is merely recorded.
        if (id == msgMeasureSourceSize && value && m_ptSource.x != -1)
            *reinterpret_cast<gCPoint*>(intptr_t(value)) = m_ptSource;
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    long m_nAvailable = 1;
    gCPoint m_ptSource{640, 320};
};

TEST_F(CQK4XYMeasureTest, TheSourceSizeButtonAsksTheTargetWhenToldTo)
{
    CSourceTarget source;
    CQK4XYMeasureSetup setup = SizeSetup(1000, 500);
    // Tells the measure to ask its target for a source size.
    setup.m_fTrace = 1;
    // Built by hand because Make connects the fixture's own target, which would not answer these
    // questions.
    m_pTree = CWidget::CreateFromRes(CQK4XYMeasure::kResourceID, &m_BuiltFile, &m_BuiltIndex);
    ASSERT_EQ(parent->AddChild(m_pTree, 0), 0);
    m_pMeasure = std::make_unique<CQK4XYMeasure>();
    ASSERT_EQ(m_pMeasure->SetupRoot(m_pTree, &source, int64_t(reinterpret_cast<intptr_t>(&setup)),
                                    150700),
              0);
    CQK4XYMeasure& m = *m_pMeasure;
    CQK2Control* button = m.GetLocalControl(CQK4XYMeasure::kSourceSizeID);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Active(), 1);
    // Both axes come from the source. 640 of 1000 is 64 percent, and 320 of 500 is the same, so
    // the locked proportions hold.
    EXPECT_EQ(m.ProcessData(msgControlClicked, button, 0, 1), 0);
    EXPECT_EQ(m.m_ptPixels.x, 640);
    EXPECT_EQ(m.m_ptPixels.y, 320);
    EXPECT_EQ(m.m_ptPercent.x, 64);
    // No source size given: nothing changes.
    source.m_ptSource = gCPoint(-1, -1);
    EXPECT_EQ(m.ProcessData(msgControlClicked, button, 0, 1), 0);
    EXPECT_EQ(m.m_ptPixels.x, 640);
    // The backbone's tracing image has nothing to say to this control.
    EXPECT_EQ(m.ProcessData(msgClearTracingImage, nullptr, 0, 1), 0);
    EXPECT_EQ(button->Active(), 1);
}

TEST_F(CQK4XYMeasureTest, PositionModeHidesTheSizeWidgetsAndTitlesTheRows)
{
    CQK4XYMeasureSetup setup = SizeSetup(10, 10);
    setup.m_fSizeMode = 0;
    setup.m_nMaxWidth = setup.m_nMaxHeight = 100;
    // Only the first title is given; the second has to fall back to the string table.
    setup.m_csFirstText = gCString(u"Across");
    CQK4XYMeasure& m = Make(setup);
    EXPECT_FALSE(m.Find(CQK4XYMeasure::kSizePanelID)->Visible());
    EXPECT_FALSE(m.Find(CQK4XYMeasure::kWindowSizeID)->Visible());
    EXPECT_EQ(m.m_fConstrain, 0);
    // Both rows use the same two title ids, so each search starts at its row. A search from the
    // root could find the other row's title.
    for (int32_t row : {CQK4XYMeasure::kPixelRowID, CQK4XYMeasure::kPrintRowID})
    {
        auto* first = dynamic_cast<CTxWidget*>(m.Find(row)->FindByID(CQK4XYMeasure::kTitle1ID));
        auto* second = dynamic_cast<CTxWidget*>(m.Find(row)->FindByID(CQK4XYMeasure::kTitle2ID));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(Str(first->String()), u"Across");
        EXPECT_EQ(Str(second->String()),
                  Str(m_Strings.GetString(CQK4XYMeasure::kPositionTitle2, 0)));
    }
    EXPECT_EQ(m.SetActive(0, 1, 0), 0);
    EXPECT_EQ(m.Active(), 0);
}
} // namespace

namespace
{
TEST_F(CQK4XYMeasureTest, TheTabsSlideThePrintRowInOverASecond)
{
    CQK4XYMeasure& m = Make(SizeSetup(100, 100));
    CWidget* pixelRow = m.Find(CQK4XYMeasure::kPixelRowID);
    CWidget* printRow = m.Find(CQK4XYMeasure::kPrintRowID);
    CWidget* pixelInfo = m.Find(CQK4XYMeasure::kPixelInfoID);
    CWidget* printInfo = m.Find(CQK4XYMeasure::kPrintInfoID);
    ASSERT_TRUE(pixelRow && printRow && pixelInfo && printInfo);
    EXPECT_FALSE(printRow->Visible());
    // Each beat a quarter second on; the rows are seen side by side.
    std::vector<long> seen;
    // Runs on each beat of the slide and records where the print row stands before moving the
    // clock on. The slide follows this clock, so the test takes no real second: four beats of 250
    // ms make up the whole of it.
    app.m_fnBeat = [&]
    {
        seen.push_back(printRow->ClientRect().left);
        EXPECT_EQ(pixelRow->ClientRect().right, printRow->ClientRect().left);
        EXPECT_EQ(pixelInfo->ClientRect().bottom, printInfo->ClientRect().top);
        clock.AdvanceMilliSeconds(250);
    };
    CQK2Control* tabs = m.GetLocalControl(CQK4XYMeasure::kTabHostID);
    ASSERT_NE(tabs, nullptr);
    // The tab control reports its value through the address of a float; 1.0 selects the print
    // view, which is sizing type 0.
    float print = 1.0f;
    EXPECT_EQ(
        m.ProcessData(msgControlValueChanged, tabs, int64_t(reinterpret_cast<intptr_t>(&print)), 1),
        0);
    // The function refers to local variables, so it is removed before anything else can call it.
    app.m_fnBeat = nullptr;
    ASSERT_EQ(seen.size(), 4u);
    // At the first beat no time has passed, so the print row still stands a full width to the
    // right. It must then move left with every beat.
    EXPECT_EQ(seen.front(), long(pixelRow->Width()));
    for (size_t k = 1; k < seen.size(); ++k)
        EXPECT_LT(seen[k], seen[k - 1]);
    EXPECT_EQ(m.m_nSizingType, 0);
    EXPECT_EQ(printRow->ClientRect().left, 0);
    // The rows leave sideways and the info panels upwards, each by exactly its own size, so the
    // old view ends just outside.
    EXPECT_EQ(pixelRow->ClientRect().left, -long(pixelRow->Width()));
    EXPECT_EQ(printInfo->ClientRect().top, 0);
    EXPECT_EQ(pixelInfo->ClientRect().top, -long(pixelInfo->Height()));
    EXPECT_EQ(m.CurrentSizeUnits(), 1);
}

TEST_F(CQK4XYMeasureTest, TheLockToggleFreesTheOtherAxis)
{
    CQK4XYMeasure& m = Make(SizeSetup(1000, 500));
    auto* lock = dynamic_cast<CQK4ToggleControl*>(m.GetLocalControl(CQK4XYMeasure::kLockID));
    ASSERT_NE(lock, nullptr);
    lock->Click();
    EXPECT_EQ(m.m_fConstrain, 0);
    // With the lock off only the width changes; the height stays at 500, which is 100 percent.
    Type(CQK4XYMeasure::kPixelWidthID, u"800");
    EXPECT_EQ(m.m_ptPixels.y, 500);
    EXPECT_EQ(m.m_ptPercent.y, 100);
    lock->Click();
    EXPECT_EQ(m.m_fConstrain, 1);
    // Locking again goes back to the proportions of the starting size: 100 of 500 is 20 percent,
    // so the width is 200. The 800 by 500 on show just before would have given 160.
    Type(CQK4XYMeasure::kPixelHeightID, u"100");
    EXPECT_EQ(m.m_ptPixels.x, 200);
}
} // namespace

namespace
{
TEST_F(CQK4XYMeasureTest, FocusMovesWithTabAndAClickSelectsTheWholeField)
{
    CQK4XYMeasure& m = Make(SizeSetup(1000, 500));
    ASSERT_EQ(m.SetInitialFocus(), 0);
    CTxEdWidget* width = m.Editor(CQK4XYMeasure::kPixelWidthID);
    CTxEdWidget* height = m.Editor(CQK4XYMeasure::kPixelHeightID);
    ASSERT_EQ(width->Backdrop(), backdrop);
    EXPECT_EQ(backdrop->FocusWidget(), width);
    // Anchor at 0 and caret at 4 mean that all four characters of "1000" are selected.
    EXPECT_EQ(width->AnchorPos(), 0);
    EXPECT_EQ(width->CaretPos(), 4);
    Type(CQK4XYMeasure::kPixelWidthID, u"600");
    EXPECT_EQ(backdrop->FocusWidget(), height);
    EXPECT_EQ(Shown(CQK4XYMeasure::kPixelHeightID), u"300");
    // A click elsewhere takes the focus, applying what the field it left
    // holds, and selects all of the clicked field.
    ASSERT_EQ(height->SetText(gCString(u"350"), 0, 0), 0);
    // The typed 350 is only text so far; the size changes when the field loses the focus.
    EXPECT_EQ(m.m_ptPixels.y, 300);
    CTxEdWidget* percent = m.Editor(CQK4XYMeasure::kPixelWidthPercentID);
    gCPoint at(2, 2);
    CWidget* handled = nullptr;
    // The click has to apply the height before it selects: 350 of 500 is 70 percent, so the width
    // becomes 700 and the clicked field holds the two characters of "70".
    EXPECT_EQ(CQK4XYMeasure::EditClick(&m, percent, handled, at), 0);
    EXPECT_EQ(handled, percent);
    EXPECT_EQ(backdrop->FocusWidget(), percent);
    EXPECT_EQ(m.m_ptPixels.y, 350);
    EXPECT_EQ(m.m_ptPixels.x, 700);
    EXPECT_EQ(percent->AnchorPos(), 0);
    EXPECT_EQ(percent->CaretPos(), 2);
    // Return leaves the field.
    Type(CQK4XYMeasure::kPixelWidthPercentID, u"50", 13);
    // Unlike Tab, Return passes the focus to no other field, yet it still applies the 50 percent.
    EXPECT_EQ(backdrop->FocusWidget(), nullptr);
    EXPECT_EQ(m.m_ptPixels.x, 500);
    EXPECT_EQ(m.m_ptPixels.y, 250);
}
} // namespace

namespace
{
TEST_F(CQK4XYMeasureTest, TheWindowSizeButtonTakesTheMainWindowsSize)
{
    CQK4XYMeasure& m = Make(SizeSetup(500, 500));
    CQK2Control* button = m.GetLocalControl(CQK4XYMeasure::kWindowSizeID);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(m.ProcessData(msgControlClicked, button, 0, 1), 0);
    // The measure starts square and locked, yet both axes take the window's own values instead of
    // one being derived from the other.
    EXPECT_EQ(m.m_ptPixels.x, long(backdrop->Width()));
    EXPECT_EQ(m.m_ptPixels.y, long(backdrop->Height()));
    // 200 percent of the starting 500 fits a backdrop about 1000 pixels wide.
    EXPECT_EQ(m.m_ptPercent.x, 200);
    // The presets' button offers its menu.
    ASSERT_NE(m.GetLocalControl(CQK4XYMeasure::kPresetButtonID), nullptr);
    EXPECT_EQ(m.GetLocalControl(CQK4XYMeasure::kPresetButtonID)->Active(), 1);
}
} // namespace
