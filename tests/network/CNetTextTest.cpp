/*
 * Checks how CNetText turns UTF-16 text into UTF-8 bytes and back, and how it finds a character
 * cut off at the end of a buffer. Each test runs a table of cases through static calls, so no
 * state carries over between them.
 */
#include <gtest/gtest.h>

#include <string>

#include "CNetText.h"

namespace net_text_test
{
TEST(CNetText, UTF8GoesBothWays)
{
    struct SCase
    {
        std::u16string text;
        std::string bytes;
    };
    const SCase cases[] = {
        {u"plain", "plain"},
        {u"é", "\xC3\xA9"},
        {u"日本", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {u"\U0001F3A8", "\xF0\x9F\x8E\xA8"},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(CNetText::UTF8Bytes(gCString(c.text.c_str())), c.bytes);
        EXPECT_TRUE(CNetText::UTF8Text(c.bytes.data(), c.bytes.size()) == c.text.c_str());
    }
    // A lone surrogate cannot be carried.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', 0};
    // U+FFFD is EF BF BD in UTF-8. The literal is split before b, since b is a hex digit and would
    // be read into the escape.
    EXPECT_EQ(CNetText::UTF8Bytes(gCString(lone)), "a\xEF\xBF\xBD" "b");
}

TEST(CNetText, MalformedUTF8ReadsAsReplacements)
{
    struct SCase
    {
        std::string bytes;
        std::u16string text;
    };
    const SCase cases[] = {
        {"a\xFF" "b", u"a\uFFFDb"},
        // Overlong, a surrogate, a lead without its continuation.
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xE6\x97" "x", u"\uFFFD\uFFFDx"},
        // A NUL ends the text.
        {std::string("a\0b", 3), u"a"},
    };
    for (const SCase& c : cases)
        EXPECT_TRUE(CNetText::UTF8Text(c.bytes.data(), c.bytes.size()) == c.text.c_str()) << c.bytes;
}

TEST(CNetText, AnUnfinishedCharacterAtTheEndWaits)
{
    struct SCase
    {
        std::string bytes;
        size_t complete;
    };
    // The lead E6 promises three bytes, so after a\xE6\x97 only the a counts. A stray 97 has no
    // lead to wait for and counts as complete.
    const SCase cases[] = {
        {"ab", 2},
        {"a\xE6", 1},
        {"a\xE6\x97", 1},
        {"a\xE6\x97\xA5", 4},
        {"\xF0\x9F\x8E", 0},
        {"a\x97", 2},
        {"", 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CNetText::UTF8CompleteLength(c.bytes.data(), c.bytes.size()), c.complete) << c.bytes;
}
} // namespace net_text_test
