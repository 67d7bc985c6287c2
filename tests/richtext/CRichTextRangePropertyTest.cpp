/*
 * Drives the style, alignment, delete and insert calls of a rich text with seeded random steps.
 * RunRandomSteps applies each change to the text and, by simple loops, to a plain model;
 * ExpectDescribes then reads the text back through Actual and compares the two. Both must change
 * in the same step, because the next range is drawn from the model's length. The seed determines
 * the whole sequence, so the step name in a failure message is enough to replay it.
 */
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CRichText.h"
#include "RichTextFixtures.h"

using namespace richtext_test;

// Random style ranges, deletions and insertions against a reference that
// keeps every character's own attributes: after each step the runs and the
// paragraph properties must describe the reference exactly.
namespace
{
// The initial values must equal what the text gives an unstyled character. Making one bold creates
// a run, and that run's size, colour and custom data are then compared with these.
struct SChar
{
    uint8_t bold = 0, italic = 0, underline = 0;
    // Empty: font position 0, as a character without a run has.
    std::u16string font;
    float size = 16.0f;
    uint32_t colour = 0xFF000000u;
    uint32_t custom = 0;
    bool operator==(const SChar&) const = default;
};

const char16_t* const kFonts[] = {u"Arial", u"Times", u"Courier", u"Zapf"};
const float kSizes[] = {9.0f, 12.5f, 16.0f, 30.0f};
// The first colour, like the size 16 above, is also the default, so a step can turn a range back
// to what surrounds it and the text then has to merge the runs.
const uint32_t kColours[] = {0xFF000000u, 0xFFFF0000u, 0x800000FFu};

class CReference
{
public:
    std::u16string m_sText;
    std::vector<SChar> m_aChars;
    std::vector<CRichText::EAlignment> m_aParagraphs{CRichText::eAlignLeft};

    // A line feed counts towards the paragraph it starts, not the one it ends. In "ab\ncd"
    // characters 0 and 1 give 0, and characters 2 to 4 give 1.
    long Paragraph(long character) const
    {
        long lineFeeds = 0;
        for (long k = 0; k <= character && k < long(m_sText.size()); ++k)
            lineFeeds += m_sText[size_t(k)] == u'\n';
        return lineFeeds;
    }
};

SChar Actual(const CRichText& text, long character)
{
    SChar c;
    long run = -1;
    // Takes the last run that starts at or before the character, which is right only while the
    // runs are in order; ExpectDescribes asserts that first. With no such run the defaults of
    // SChar stand.
    for (long k = 0; k < text.m_aCharProps.GetSize(); ++k)
    {
        if (text.m_aCharProps.GetData()[k].m_nFirstChar <= character)
            run = k;
    }
    int32_t font = 0;
    if (run >= 0)
    {
        const CRichText::CCharProp& r = text.m_aCharProps.GetData()[run];
        c.bold = r.m_fBold;
        c.italic = r.m_fItalic;
        c.underline = r.m_fUnderline;
        c.size = r.m_rSize;
        c.colour = r.m_pxColour;
        c.custom = r.m_nCustomData;
        font = r.m_nFont;
    }
    // The name stays empty only for position 0 with an empty table. A position past the table
    // gives a text that equals none of kFonts, so it fails as a mismatch and not as a read out of
    // bounds.
    if (font != 0 || text.m_aFontTable.GetSize() > 0)
        c.font = font < text.m_aFontTable.GetSize() ? FontName(text, font) : u"<out of the table>";
    return c;
}

void ExpectDescribes(const CRichText& text, const CReference& ref, bool paragraphs, const std::string& step)
{
    SCOPED_TRACE(step);
    ASSERT_EQ(Chars(text), ref.m_sText);
    for (long k = 1; k < text.m_aCharProps.GetSize(); ++k)
    {
        const CRichText::CCharProp& a = text.m_aCharProps.GetData()[k - 1];
        const CRichText::CCharProp& b = text.m_aCharProps.GetData()[k];
        ASSERT_LT(a.m_nFirstChar, b.m_nFirstChar) << "runs out of order at " << k;
        ASSERT_FALSE(a == b) << "equal neighbouring runs at " << k;
    }
    // Each entry's number must equal its position, since Actual uses a run's font number as an
    // index into the table.
    for (long k = 0; k < text.m_aFontTable.GetSize(); ++k)
        ASSERT_EQ(text.m_aFontTable.GetData()[k].m_nNumber, k);
    for (long k = 0; k < long(ref.m_aChars.size()); ++k)
    {
        SChar expected = ref.m_aChars[size_t(k)];
        SChar actual = Actual(text, k);
        // A character without a named font has position 0, whatever it holds.
        if (expected.font.empty())
        {
            // Once other characters have named fonts, position 0 has a name as well, so names
            // can't be compared here and the position is checked instead. A character before the
            // first run keeps true.
            bool atZero = true;
            for (long r = 0; r < text.m_aCharProps.GetSize(); ++r)
                if (text.m_aCharProps.GetData()[r].m_nFirstChar <= k)
                    atZero = text.m_aCharProps.GetData()[r].m_nFont == 0;
            ASSERT_TRUE(atZero) << "character " << k;
            actual.font.clear();
        }
        ASSERT_TRUE(actual == expected) << "character " << k;
    }
    if (!paragraphs)
        return;
    for (long k = 1; k < text.m_aParagraphProps.GetSize(); ++k)
        ASSERT_LT(text.m_aParagraphProps.GetData()[k - 1].m_nFirstChar, text.m_aParagraphProps.GetData()[k].m_nFirstChar);
    for (long k = 0; k < long(ref.m_sText.size()); ++k)
    {
        // A negative index means that no paragraph property covers the character, which counts as
        // left aligned.
        const long index = text.GetParaPropIndexForChar(k);
        const CRichText::EAlignment actual =
            index < 0 ? CRichText::eAlignLeft : text.m_aParagraphProps.GetData()[index].m_eAlignment;
        ASSERT_EQ(actual, ref.m_aParagraphs[size_t(ref.Paragraph(k))]) << "paragraph of character " << k;
    }
}

void RunRandomSteps(uint32_t seed, bool edits)
{
    std::mt19937 random(seed);
    // Gives 0 to n - 1; n must be above zero, because it is the divisor.
    auto pick = [&](long n) { return long(random() % uint32_t(n)); };
    CRichText text;
    CReference ref;
    const long length = 1 + pick(40);
    for (long k = 0; k < length; ++k)
        ref.m_sText += pick(6) == 0 ? u'\n' : char16_t(u'a' + pick(26));
    ref.m_aChars.resize(size_t(length));
    ref.m_aParagraphs.assign(size_t(ref.Paragraph(length - 1) + 1), CRichText::eAlignLeft);
    ASSERT_EQ(text.Insert(ref.m_sText.c_str(), 0), 0);

    for (int step = 0; step < 60; ++step)
    {
        const long n = long(ref.m_sText.size());
        // Deletions can use up the whole text, and pick(0) would divide by zero.
        if (n == 0)
            break;
        long first = pick(n);
        // Both ends are inclusive and stay inside the text: with n = 10 and first = 7, pick(3)
        // adds 0 to 2, so last is at most 9.
        long last = first + pick(n - first);
        // Operations 8 and 9 change the text and are drawn only with edits. The model doesn't move
        // its alignments along with them, which is why paragraphs are then left out of the
        // comparison.
        const long what = pick(edits ? 10 : 8);
        std::string name = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " op " +
                           std::to_string(what) + " " + std::to_string(first) + ".." + std::to_string(last);
        auto each = [&](auto change) {
            for (long k = first; k <= last; ++k)
                change(ref.m_aChars[size_t(k)]);
        };
        long result = 0;
        switch (what)
        {
        case 0:
        case 1:
        {
            const auto style = CRichText::EStyle(pick(4));
            const long on = pick(2);
            result = text.ApplyCharacterProperty(style, on, first, last);
            each([&](SChar& c) {
                const uint8_t v = on ? 1 : 0;
                // Plain works inversely: switched on it clears all three styles, switched off it
                // sets all three.
                if (style == CRichText::eStylePlain)
                    c.bold = c.italic = c.underline = uint8_t(1 - v);
                else if (style == CRichText::eStyleBold)
                    c.bold = v;
                else if (style == CRichText::eStyleItalic)
                    c.italic = v;
                else
                    c.underline = v;
            });
            break;
        }
        case 2:
        {
            const auto index = uint8_t(pick(8));
            const auto value = uint8_t(pick(3) * 0x55);
            result = text.ApplyCustomCharacterProperty(index, value, first, last);
            each([&](SChar& c) {
                // Only the two low bits of the index choose the byte, so 6 addresses the same byte
                // as 2, at shift 16. The other three bytes must survive.
                const uint32_t shift = 8u * (index & 3u);
                c.custom = (c.custom & ~(0xFFu << shift)) | uint32_t(value) << shift;
            });
            break;
        }
        case 3:
        {
            const float size = kSizes[pick(4)];
            result = text.ApplyFontSizeProperty(size, first, last);
            each([&](SChar& c) { c.size = size; });
            break;
        }
        case 4:
        {
            const uint32_t colour = kColours[pick(3)];
            result = text.ApplyColourProperty(colour, first, last);
            each([&](SChar& c) { c.colour = colour; });
            break;
        }
        case 5:
        case 6:
        {
            const char16_t* font = kFonts[pick(4)];
            result = text.ApplyFontProperty(gCString(font), first, last);
            each([&](SChar& c) { c.font = font; });
            break;
        }
        case 7:
        {
            const auto alignment = CRichText::EAlignment(pick(4));
            result = text.ApplyAlignmentParagraphProperty(alignment, first, last);
            // Every paragraph the range touches; a line feed that ends the
            // range starts the next paragraph and leaves it alone, unless it
            // is the text's last character.
            long top = ref.Paragraph(last);
            // In "ab\ncd" the range 0 to 2 ends on the line feed and sets only the first
            // paragraph. The range 2 to 2 also starts there, so the last condition keeps top at 1
            // and the second paragraph is set.
            if (ref.m_sText[size_t(last)] == u'\n' && last < n - 1 && top > ref.Paragraph(first))
                --top;
            for (long p = ref.Paragraph(first); p <= top; ++p)
                ref.m_aParagraphs[size_t(p)] = alignment;
            break;
        }
        case 8:
            // The ends are passed in reverse, so DeleteRange has to accept either order.
            result = text.DeleteRange(last, first);
            ref.m_sText.erase(size_t(first), size_t(last - first + 1));
            ref.m_aChars.erase(ref.m_aChars.begin() + first, ref.m_aChars.begin() + last + 1);
            break;
        case 9:
        {
            const long at = pick(n + 1);
            // Only x is inserted, no line feed, so the paragraph count can't outgrow
            // m_aParagraphs, which case 7 still indexes in this mode.
            const std::u16string added(size_t(1 + pick(3)), u'x');
            result = text.Insert(added.c_str(), at);
            // Inserted text takes the style of the character before it; at the very start there is
            // none and it gets the defaults.
            const SChar style = at > 0 ? ref.m_aChars[size_t(at - 1)] : SChar();
            ref.m_sText.insert(size_t(at), added);
            ref.m_aChars.insert(ref.m_aChars.begin() + at, added.size(), style);
            break;
        }
        }
        ASSERT_EQ(result, 0) << name;
        ExpectDescribes(text, ref, !edits, name);
        // A fatal assertion leaves only ExpectDescribes. Without this check the remaining steps
        // would run on a text that already differs and bury the first failure.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
} // namespace

TEST(CRichTextRangeProperty, StyleRangesDescribeEveryCharacter)
{
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        RunRandomSteps(seed, false);
        if (HasFatalFailure())
            return;
    }
}

TEST(CRichTextRangeProperty, StyleRangesMixedWithEditsDescribeEveryCharacter)
{
    // The same seeds begin with the same texts as in the test above; the wider draw of operations
    // then leads the steps elsewhere.
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        RunRandomSteps(seed, true);
        if (HasFatalFailure())
            return;
    }
}
