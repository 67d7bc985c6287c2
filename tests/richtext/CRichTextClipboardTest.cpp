/*
 * Checks what DoCopy puts on the clipboard and what DoPaste and CanPaste make of the flavours
 * found there. Each test gets its own headless clipboard from the fixture, fills it through DoCopy
 * or Offer, and then reads back the flavours or the text's characters and runs. The return codes
 * are checked as well: 0 is success, 2 means that the clipboard refused or had nothing to paste,
 * and other codes come from the RTF reader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CClipboardService.h"
#include "CHeadlessClipboardService.h"
#include "CScopedService.h"
#include "RTFFixtures.h"
#include "RichTextFixtures.h"

namespace
{
using namespace richtext_test;

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class CRichTextClipboardTest : public ::testing::Test
{
protected:
    CHeadlessClipboardService m_Clipboard;
    // Declared after m_Clipboard, whose address it takes, so it is built later and destroyed
    // earlier than the clipboard it installs.
    CScopedService<CClipboardService> m_Install{&m_Clipboard};
};

TEST_F(CRichTextClipboardTest, ARangeGoesOutAsRTFAndAsPlainText)
{
    CRichText text;
    Fill(text, u"abcdefg", {StyleRun(0), StyleRun(3, 1)});
    ASSERT_EQ(text.DoCopy(2, 4), 0);
    const auto& item = m_Clipboard.Flavours();
    ASSERT_EQ(item.size(), 3u);
    EXPECT_EQ(item[0].sType, "text/rtf");
    std::string rtf = rtf_test::Write(text, 2, 4);
    rtf.pop_back(); // the writer's closing 0 byte is no part of RTF
    EXPECT_EQ(Bytes(item[0].aBytes), rtf);
    EXPECT_EQ(item[1].sType, "text/plain;charset=utf-16");
    // The length of 6 is given because the literal holds zero bytes. Each unit goes out low byte
    // first, with no byte order mark and no closing zero.
    EXPECT_EQ(Bytes(item[1].aBytes), std::string("c\0d\0e\0", 6));
    EXPECT_EQ(item[2].sType, "text/plain");
    EXPECT_EQ(Bytes(item[2].aBytes), "cde");

    // Pasted back, the RTF brings its styles.
    CRichText pasted;
    Fill(pasted, u"XY", {StyleRun(0)});
    ASSERT_EQ(pasted.DoPaste(1), 0);
    EXPECT_EQ(Chars(pasted), u"XcdeY");
    EXPECT_EQ(RunFlags(pasted), (std::vector<std::string>{"-", "B", "-"}));
    // Bold began at 3 in the source, one character into the range, so pasted at 1 it begins at 2.
    // Y, now at 4, needs a run of its own to stay plain.
    EXPECT_EQ(RunStarts(pasted), (std::vector<int32_t>{0, 2, 4}));
}

TEST_F(CRichTextClipboardTest, RangesAreBroughtIntoTheText)
{
    struct SCase
    {
        long first, last;
        const char* copied;
    };
    // Both ends are included. A first beyond last is brought down to it, so 4..2 copies the
    // character at 2 and not the one at 4.
    const SCase cases[] = {{4, 2, "c"}, {-5, 1, "ab"}, {5, 99, "fg"}, {-1, -1, "a"}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        CRichText text;
        Fill(text, u"abcdefg", {StyleRun(0)});
        ASSERT_EQ(text.DoCopy(c.first, c.last), 0);
        EXPECT_EQ(Bytes(m_Clipboard.Flavours().back().aBytes), c.copied);
    }
    CRichText empty;
    // Without this the last copy of the loop would still be there, and the check for an empty
    // clipboard would prove nothing.
    m_Clipboard.Clear();
    EXPECT_EQ(empty.DoCopy(0, 3), 0);
    EXPECT_TRUE(m_Clipboard.Flavours().empty());
    // A clipboard that refuses the item says so.
    CRichText text;
    Fill(text, u"abc", {StyleRun(0)});
    m_Clipboard.SetReachable(false);
    EXPECT_EQ(text.DoCopy(0, 2), 2);
}

TEST_F(CRichTextClipboardTest, PlainLinesBecomeParagraphsTrimmedOfBlankSpace)
{
    struct SCase
    {
        const char* type;
        std::string bytes;
        std::u16string pasted;
    };
    // Either order of \r and \n is one break, and so is a lone \r. The literal is split after \x9F
    // because the e would otherwise be read as a further hex digit.
    const SCase cases[] = {
        {"text/plain", "x\r\ny\n\rz", u"Ax\ny\nzB"},
        {"text/plain", "x\ry\r\r", u"Ax\nyB"},
        {"text/plain", " \t\r\nGr\xC3\xBC\xC3\x9F" "e \n", u"AGr\u00fc\u00dfeB"},
        {"text/plain;charset=utf-16", std::string("x\0\r\0\n\0y\0", 8), u"Ax\nyB"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        m_Clipboard.Clear();
        m_Clipboard.Offer(c.type, c.bytes);
        EXPECT_EQ(CRichText().CanPaste(), 1);
        CRichText text;
        Fill(text, u"AB", {StyleRun(0, 1)});
        ASSERT_EQ(text.DoPaste(1), 0);
        EXPECT_EQ(Chars(text), c.pasted);
        // Plain text brings no style, so it joins the bold run around it.
        EXPECT_EQ(RunFlags(text), (std::vector<std::string>{"B"}));
    }
}

TEST_F(CRichTextClipboardTest, RTFIsPreferredInEachOfItsNames)
{
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain \\b bold}";
    for (const char* type : {"text/rtf", "application/rtf", "text/richtext"})
    {
        SCOPED_TRACE(type);
        m_Clipboard.Clear();
        // The plain text is offered first, so RTF must win by its type and not by its place in the
        // list.
        m_Clipboard.Offer("text/plain", "unstyled");
        m_Clipboard.Offer(type, rtf);
        CRichText text;
        ASSERT_EQ(text.DoPaste(0), 0);
        EXPECT_EQ(Chars(text), u"plain bold");
        EXPECT_EQ(RunFlags(text).back(), "B");
    }
    // RTF that cannot be read gives the reader's code and inserts nothing.
    m_Clipboard.Clear();
    m_Clipboard.Offer("text/rtf", "} closes what was never opened");
    CRichText text;
    Fill(text, u"AB", {StyleRun(0)});
    EXPECT_EQ(text.DoPaste(1), 17);
    EXPECT_EQ(Chars(text), u"AB");
    // A flavour whose data cannot be had is passed over.
    m_Clipboard.SetUnreadable("text/rtf");
    m_Clipboard.Offer("text/plain", "C");
    EXPECT_EQ(text.DoPaste(1), 0);
    EXPECT_EQ(Chars(text), u"ACB");
}

TEST_F(CRichTextClipboardTest, NothingToPasteGivesTwo)
{
    CRichText text;
    Fill(text, u"AB", {StyleRun(0)});
    EXPECT_EQ(text.DoPaste(1), 2);
    EXPECT_EQ(text.CanPaste(), 0);
    m_Clipboard.Offer("image/png", std::string("\x89PNG", 4));
    // A flavour of the right type but without any bytes counts as nothing to paste, just like the
    // image.
    m_Clipboard.Offer("text/plain", "");
    EXPECT_EQ(text.CanPaste(), 0);
    m_Clipboard.SetReachable(false);
    EXPECT_EQ(text.DoPaste(1), 2);
    EXPECT_EQ(text.CanPaste(), 0);
    EXPECT_EQ(Chars(text), u"AB");
}
} // namespace
