/*
 * Checks how gCString, which holds UTF-16 text, is converted from and to other forms: Mac Roman
 * bytes, Pascal strings, numbers, points, rectangles and printf-style formats. Bytes copied into a
 * string are read as Mac Roman, and Ascii turns text back into such bytes, with a question mark
 * for what the set lacks. The text of a number must not depend on the locale, so one test switches
 * the numeric locale of the whole process and restores it afterwards.
 */
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "C3Point.h"
#include "C3RPoint.h"
#include "CMacRoman.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRRect.h"
#include "gCRect.h"
#include "gCString.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace stringconversiontest
{
std::u16string U(const gCString& s)
{
    // Uses the stored length instead of searching for the terminator, so that a wrong length also
    // makes a comparison fail.
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

TEST(gCStringConversion, SystemStringsAreComposed)
{
    gCString s;
    // The letter e and a combining acute accent, two units, must be joined into the single unit
    // U+00E9.
    const char16_t decomposed[] = u"e\u0301";
    s.CopySystemString(decomposed, 2);
    EXPECT_EQ(U(s), u"\u00E9");

    s = u"text";
    s.CopySystemString(u"", 0);
    EXPECT_TRUE(s.IsEmpty());
    // The string is filled again so that emptying it can be seen. A null pointer counts as empty
    // text, whatever length comes with it.
    s = u"text";
    s.CopySystemString(nullptr, 4);
    EXPECT_TRUE(s.IsEmpty());

    // The given length is only an upper limit: the text ends at the first zero, even with more
    // units behind it.
    const char16_t withZero[] = {u'a', 0, u'b'};
    s.CopySystemString(withZero, 3);
    EXPECT_EQ(U(s), u"a");
}

TEST(gCStringConversion, EightBitText)
{
    gCString s;
    EXPECT_EQ(s.CopyStringFromBuffer("abc", 2), 0);
    EXPECT_EQ(U(s), u"ab");
    const char zeroInside[] = {'a', 0, 'b'};
    ASSERT_EQ(0, s.CopyStringFromBuffer(zeroInside, 3));
    EXPECT_EQ(U(s), u"a");
    // The byte 0x8E is e with an acute accent in Mac Roman.
    ASSERT_EQ(0, s.CopyString("\x8E"));
    EXPECT_EQ(U(s), u"\u00E9");
    ASSERT_EQ(0, s.CopyString(""));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(U(gCString("plain")), u"plain");

    // Even an empty string yields a pointer to a terminator, never null.
    EXPECT_EQ(gCString().Ascii().c_str()[0], 0);
    EXPECT_STREQ(gCString(u"caf\u00E9").Ascii(), "caf\x8E");
    EXPECT_STREQ(gCString(u"cafe\u0301").Ascii(), "caf\x8E"); // composed first
    // The last foreign character takes two UTF-16 units but must give one question mark, not two.
    EXPECT_STREQ(gCString(u"a\u4E00b\U0001F600c").Ascii(), "a?b?c");
}

TEST(gCStringConversion, UnterminatedBufferIsRefused)
{
    // Without a length the copy searches for a terminator and gives up after a limit, returning 6
    // and keeping the old text. A zero at index 65534 is still found.
    std::vector<char> noZero(70000, 'x');
    gCString s(u"kept");
    EXPECT_EQ(s.CopyStringFromBuffer(noZero.data()), 6);
    EXPECT_EQ(U(s), u"kept");
    noZero[65534] = 0;
    EXPECT_EQ(s.CopyStringFromBuffer(noZero.data()), 0);
    EXPECT_EQ(s.GetLength(), 65534);
}

TEST(gCStringConversion, AsciiIsCutAt4095Bytes)
{
    // The 5000 characters exceed what a CAscii holds, so the text is cut and still terminated.
    gCString s(std::u16string(5000, u'y').c_str());
    gCString::CAscii a = s.Ascii();
    EXPECT_EQ(std::strlen(a), 4095u);
    EXPECT_EQ(a.GetLength(), 4095);
}

TEST(gCStringConversion, AsciiResultsAreIndependent)
{
    // Each conversion owns its bytes: neither a second call nor another
    // thread can overwrite a text already handed out.
    gCString one(u"first"), two(u"second");
    gCString::CAscii a = one.Ascii();
    gCString::CAscii b = two.Ascii();
    EXPECT_STREQ(a, "first");
    EXPECT_STREQ(b, "second");

    std::vector<std::thread> threads;
    // Each thread writes only its own element, so the counters need no lock. They are read after
    // all threads have been joined.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            // Each thread uses a different letter, so bytes written by another thread would show
            // as a mismatch.
            gCString mine(std::u16string(100, char16_t(u'a' + t)).c_str());
            const std::string expected(100, char('a' + t));
            for (int i = 0; i < 2000; ++i)
            {
                gCString::CAscii text = mine.Ascii();
                if (expected != text.c_str())
                    ++failures[t];
            }
        });
    for (auto& t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

// Every high byte maps as the C library's MACINTOSH character set does, both ways.
TEST(gCStringConversion, MacRomanMatchesIconv)
{
    // The byte order is named explicitly because plain UTF-16 output may begin with a byte order
    // mark, which would be taken for the character.
    iconv_t toUnicode = iconv_open("UTF-16LE", "MACINTOSH");
    iconv_t fromUnicode = iconv_open("MACINTOSH", "UTF-16LE");
    // iconv_open reports failure as -1 cast to its handle type, not as null.
    ASSERT_NE(toUnicode, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(fromUnicode, reinterpret_cast<iconv_t>(-1));
    // Control characters below 0x20 and the delete character 0x7F are left out.
    for (int byte = 0x20; byte < 0x100; ++byte)
    {
        if (byte == 0x7F)
            continue;
        char in[1] = {char(byte)};
        unsigned char out[4] = {};
        // iconv moves the pointers and lowers the counts it is given, so they are set anew before
        // each call.
        char* pin = in;
        char* pout = reinterpret_cast<char*>(out);
        size_t nin = 1, nout = 4;
        ASSERT_NE(iconv(toUnicode, &pin, &nin, &pout, &nout), size_t(-1)) << byte;
        // The low byte comes first in UTF-16LE.
        const char16_t unit = char16_t(out[0] | (out[1] << 8));
        EXPECT_EQ(CMacRoman::ToUnicode(static_cast<unsigned char>(byte)), unit) << byte;
        EXPECT_EQ(CMacRoman::FromUnicode(unit), byte) << byte;

        char back[2] = {};
        char* pback = back;
        pin = reinterpret_cast<char*>(out);
        nin = 2;
        nout = 2;
        ASSERT_NE(iconv(fromUnicode, &pin, &nin, &pback, &nout), size_t(-1)) << byte;
        EXPECT_EQ(static_cast<unsigned char>(back[0]), byte);

        // And through the string class.
        gCString s;
        // The length is needed here, because the one-byte array has no terminator.
        ASSERT_EQ(0, s.CopyStringFromBuffer(in, 1));
        EXPECT_EQ(static_cast<unsigned char>(s.Ascii().c_str()[0]), byte) << byte;
    }
    iconv_close(toUnicode);
    iconv_close(fromUnicode);
    // A character without a Mac Roman byte gives -1, which no byte value can be mistaken for.
    EXPECT_EQ(CMacRoman::FromUnicode(u'\u4E00'), -1);
}

TEST(gCStringConversion, PascalStrings)
{
    char text[300] = "abc";
    gC2PStr(text);
    // The length byte is a literal of its own because \x03abc would be read as one long
    // hexadecimal escape.
    EXPECT_EQ(0, std::memcmp(text, "\x03"
                                   "abc",
                             4));
    gP2CStr(reinterpret_cast<unsigned char*>(text));
    EXPECT_STREQ(text, "abc");

    char empty[4] = "";
    gC2PStr(empty);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(gC2PStr(nullptr), nullptr);
    EXPECT_EQ(gP2CStr(nullptr), nullptr);

    // A text longer than a length byte can hold is cut to 255.
    std::memset(text, 'z', 299);
    text[299] = 0;
    gC2PStr(text);
    // The cast matters where char is signed: there the length 255 would read as -1.
    EXPECT_EQ(static_cast<unsigned char>(text[0]), 255);
    gP2CStr(reinterpret_cast<unsigned char*>(text));
    EXPECT_EQ(std::strlen(text), 255u);
}

TEST(gCStringConversion, NumbersIntoText)
{
    // Reals take the short form, so 1e7 becomes 1e+07. GetHex writes 0x0 and then two digits for
    // each byte of the argument's type: 255 gives FF as a char, 00FF as a short and 000000FF as an
    // int.
    struct
    {
        gCString got;
        const char16_t* expected;
    } cases[] = {
        {gCString(-5), u"-5"},
        {gCString(4294967295u), u"4294967295"},
        {gCString(0.1f), u"0.1"},
        {gCString(1e7f), u"1e+07"},
        {gCString(2.5f), u"2.5"},
        {gCString(u"n=") + 42, u"n=42"},
        {gCString(u"r=") + 0.5f, u"r=0.5"},
        {gCString::GetHex(static_cast<unsigned char>(255)), u"0x0FF"},
        {gCString::GetHex(static_cast<unsigned short>(255)), u"0x000FF"},
        {gCString::GetHex(255), u"0x0000000FF"},
        {gCString::GetHex(4096u), u"0x000001000"},
        {gCString(gCRect(1, 2, 3, 4)), u"1, 2, 3, 4"},
        {gCString(gCPoint(-7, 8)), u"-7, 8"},
        {gCString(gCRPoint(1.5f, -2.f)), u"1.5, -2"},
        {gCString(C3Point(1, 2, 3)), u"1, 2, 3"},
        {gCString(C3RPoint(0.25f, 0, 1)), u"0.25, 0, 1"},
        {gCString(gCRRect(0.5f, 1, 2, 3)), u"0.5, 1, 2, 3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.expected)));
        EXPECT_EQ(U(c.got), c.expected);
    }

    // Numbers are appended as text, not added up: x, then -3, then 7 gives x-37.
    gCString s(u"x");
    s += -3;
    s += 7u;
    EXPECT_EQ(U(s), u"x-37");

    // A negative count of decimals selects the short form, others a fixed number of places. With
    // none, -0.5 rounds to zero but keeps its sign.
    struct
    {
        float value;
        long decimals;
        const char16_t* expected;
    } reals[] = {{3.14159f, 2, u"3.14"}, {2.5f, -1, u"2.5"}, {1.f, 3, u"1.000"}, {-0.5f, 0, u"-0"}};
    for (auto r : reals)
    {
        gCString t;
        t.SetReal(r.value, r.decimals);
        EXPECT_EQ(U(t), r.expected);
    }
}

// Compiles a locale with a decimal comma into the test's temporary folder.
bool UseDecimalCommaLocale()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp ? tmp : "/tmp") + "/locales";
    const std::string command = "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" +
                                folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    // Any failure here, such as a missing localedef, makes the caller skip the test instead of
    // failing it.
    if (std::system(command.c_str()) != 0)
        return false;
    // Must be set before setlocale, which looks in this folder for the new locale.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(gCStringConversion, NumberTextIgnoresTheLocale)
{
    if (!UseDecimalCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5"); // the C library itself now writes a comma
    EXPECT_EQ(U(gCString(0.5f)), u"0.5");
    // A parser bound to the locale would stop at the point and read 2 instead of 2.25.
    EXPECT_FLOAT_EQ(gCString(u"1.5, 2.25").RPoint().y, 2.25f);
    gCString f;
    f.Format(u"%.2f", 1.5);
    EXPECT_EQ(U(f), u"1.50");
    gCString r;
    r.SetReal(0.25f, 2);
    EXPECT_EQ(U(r), u"0.25");
    // The locale belongs to the process, so leaving the comma in place would affect later tests.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(gCStringConversion, TextIntoIntegers)
{
    // Leading white space is skipped and reading stops at the first character that does not fit.
    // Letters count as digits only after 0x, so 12AB is 12 while 0x1F is 31. Text without a number
    // at its start gives 0.
    struct
    {
        const char16_t* text;
        int64_t value;
    } cases[] = {
        {u"  -42 ", -42},  {u"0x1F", 31},   {u"0x1f", 31},     {u"-0x10", -16},
        {u"12abc", 12},    {u"12AB", 12},   {u"abc", 0},       {u"", 0},
        {u" \t\r\n", 0},   {u"+8", 8},      {u"007", 7},       {u"-", 0},
        // A sign counts only where the number starts.
        {u"7-3", 7},       {u"12-", 12},    {u"a-5", 0},       {u"x12", 0},
    };
    for (auto c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(gCString(c.text).Int32(), int32_t(c.value)) << std::string(c.text, c.text + 0);
        EXPECT_EQ(gCString(c.text).Int64(), c.value);
    }
    // One more than the largest 32-bit value wraps round to the smallest, while Int64 keeps it.
    EXPECT_EQ(gCString(u"2147483648").Int32(), INT32_MIN);
    EXPECT_EQ(gCString(u"2147483648").Int64(), 2147483648LL);
    EXPECT_EQ(gCString().Int32(), 0);
}

TEST(gCStringConversion, IntegerAndRealShapes)
{
    // These checks judge the shape of the text and are stricter or looser than the conversions: a
    // lone minus counts as an integer, but +3 and a leading space do not. What passes as an
    // integer here also passes as a real. An exponent is accepted with a small e only.
    struct
    {
        const char16_t* text;
        long integer, real;
    } cases[] = {
        {u"-12", 1, 1},   {u"0x1aF", 1, 1}, {u"-", 1, 1},     {u"5xFF", 1, 1},
        {u"1.5", 0, 1},   {u"+3", 0, 0},    {u" 7", 0, 0},    {u"0x1x2", 0, 0},
        {u"-0.25", 0, 1}, {u"1.5e-3", 0, 1}, {u".5", 0, 1},   {u"1.5.2", 0, 0},
        {u"1.-5", 0, 0},  {u"1.5E3", 0, 0}, {u"abc.5", 0, 1}, {u"", 0, 0},
        {u"1.5e", 0, 1},  {u"1.5e1-", 0, 0}, {u"-1-.5", 0, 0},
    };
    for (auto c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.text)));
        EXPECT_EQ(gCString(c.text).IsInteger(), c.integer) << std::string(c.text, c.text + 0);
        EXPECT_EQ(gCString(c.text).IsReal(), c.real);
    }
}

TEST(gCStringConversion, TextIntoPointsAndRectangles)
{
    // A point fills a missing second number with 0. Rectangles and 3D points need all their
    // numbers, otherwise the result is the default value; numbers beyond those needed are ignored.
    EXPECT_EQ(gCString(u"10").Point(), gCPoint(10, 0));
    EXPECT_EQ(gCString(u" 3 ,  -4 ").Point(), gCPoint(3, -4));
    EXPECT_EQ(gCString().Point(), gCPoint());
    EXPECT_EQ(gCString(u" 1.5 , -2 ").RPoint(), gCRPoint(1.5f, -2.f));
    EXPECT_EQ(gCString(u"junk").RPoint(), gCRPoint());

    const gCRect r(1, 2, 3, 4);
    EXPECT_EQ(gCString(r).Rect(), r);
    EXPECT_EQ(gCString(u"1, 2, 3").Rect(), gCRect());
    EXPECT_EQ(gCString(u"1,2,3,4,5").Rect(), r);
    // All four values are exact in binary and short in decimal, so the way through text and back
    // can be compared for equality.
    const gCRRect rr(0.5f, -1.25f, 3, 1e3f);
    EXPECT_EQ(gCString(rr).RRect(), rr);
    EXPECT_EQ(gCString(u"1, 2, 3").Point3D(), C3Point(1, 2, 3));
    EXPECT_EQ(gCString(u"1, 2").Point3D(), C3Point());
    EXPECT_EQ(gCString(u"0.5,1,-2").RPoint3D(), C3RPoint(0.5f, 1, -2));
}

TEST(gCStringConversion, Format)
{
    gCString s(u"old");
    // The %s argument is read as UTF-8, not as Mac Roman. 2.25 lies exactly between two results
    // and goes to the even digit, 2.2, padded to five characters.
    s.Format(u"%d items in %ld rows, %s: %5.1f%%", 3, 12L, "caf\xC3\xA9", 2.25);
    EXPECT_EQ(U(s), u"3 items in 12 rows, café:   2.2%");
    s.Format(u"%s", "");
    EXPECT_TRUE(s.IsEmpty());
    s.Format(u"\u00E9=%d", 1); // non-ASCII format text survives
    EXPECT_EQ(U(s), u"\u00E9=1");

    // The result is longer than Format can deliver and is cut to 32766 characters.
    std::string big(40000, 'w');
    s.Format(u"%s", big.c_str());
    EXPECT_EQ(s.GetLength(), 32766);
}
} // namespace stringconversiontest
