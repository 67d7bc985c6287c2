/*
 * Exercises copying and pasting of text and images through CPasteboard, partly by way of the
 * application's OSCopy and OSPaste. Headless clipboard and codec services take the system's place:
 * a test offers flavours as a type name with bytes, or reads back what a copy put there. Pasting
 * picks a flavour, reads its bytes and converts them; copying converts first and then hands over
 * the result. Success is 0, and 2 means that there was nothing usable or the clipboard could not
 * be reached.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppDouble.h"
#include "CClipboardService.h"
#include "CHeadlessClipboardService.h"
#include "CHeadlessImageCodecService.h"
#include "CPasteboard.h"
#include "CScopedService.h"
#include "gCString.h"
#include "CVectorDecodeTarget.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace pasteboardtest
{
std::u16string Text(const gCString& s)
{
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

std::vector<uint8_t> Bytes(std::initializer_list<int> bytes)
{
    std::vector<uint8_t> out;
    for (int b : bytes)
        out.push_back(uint8_t(b));
    return out;
}

class PasteboardTest : public ::testing::Test
{
protected:
    CHeadlessClipboardService m_Clipboard;
    CHeadlessImageCodecService m_Codecs;
    // The two installers come after the services they point to, so they are destroyed first.
    CScopedService<CClipboardService> m_InstallClipboard{&m_Clipboard};
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
};

// The type name is matched without regard to case and as a whole, so "text/plainer" is not text.
// Charsets that are not read, such as utf-16be, rule a flavour out entirely instead of falling
// back to UTF-8, which would paste garbage.
TEST(CPasteboard, TheTextEncodingOfAFlavourFollowsItsNameAndCharset)
{
    const struct
    {
        const char* type;
        CPasteboard::ETextEncoding encoding;
    } table[] = {
        {"text/plain;charset=utf-16", CPasteboard::kUTF16},
        {"text/plain; charset=\"UTF-16LE\"", CPasteboard::kUTF16},
        {"text/plain;charset=utf-8", CPasteboard::kUTF8},
        {"Text/Plain", CPasteboard::kUTF8},
        {"text/plain;format=flowed", CPasteboard::kUTF8},
        {"text/plain;charset=us-ascii", CPasteboard::kUTF8},
        {"UTF8_STRING", CPasteboard::kUTF8},
        {"text/plain;charset=ISO-8859-1", CPasteboard::kLatin1},
        {"STRING", CPasteboard::kLatin1},
        {"text/plain;charset=utf-16be", CPasteboard::kNotText},
        {"text/plain;charset=koi8-r", CPasteboard::kNotText},
        {"text/html", CPasteboard::kNotText},
        {"text/plainer", CPasteboard::kNotText},
        {"image/png", CPasteboard::kNotText},
        {"TEXT", CPasteboard::kNotText},
        {"", CPasteboard::kNotText},
    };
    for (const auto& row : table)
        EXPECT_EQ(CPasteboard::TextEncodingOf(row.type), row.encoding) << row.type;
}

TEST_F(PasteboardTest, CopiedTextGoesOutAsUTF16AndAsUTF8)
{
    CAppDouble app;
    EXPECT_EQ(app.OSCopy(gCString(u"")), 0);
    // Copying an empty string still puts up both flavours, each with no bytes.
    ASSERT_EQ(m_Clipboard.Flavours().size(), 2u);
    EXPECT_EQ(m_Clipboard.Flavours()[0].sType, "text/plain;charset=utf-16");
    EXPECT_TRUE(m_Clipboard.Flavours()[0].aBytes.empty());
    EXPECT_EQ(m_Clipboard.Flavours()[1].sType, "text/plain");
    EXPECT_TRUE(m_Clipboard.Flavours()[1].aBytes.empty());

    EXPECT_EQ(app.OSCopy(gCString(u"A\u00e9\U0001F600")), 0);
    // U+1F600 is the pair D83D DE00, written low byte first as 3D D8 00 DE; in UTF-8 it is one
    // four-byte sequence. Neither flavour has a byte order mark or a closing zero.
    EXPECT_EQ(m_Clipboard.Flavours()[0].aBytes, Bytes({0x41, 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(m_Clipboard.Flavours()[1].aBytes, Bytes({0x41, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}));

    // A lone surrogate keeps its unit in UTF-16 and is replaced in UTF-8.
    const char16_t lone[] = {u'x', char16_t(0xD800), 0};
    EXPECT_EQ(CPasteboard::CopyText(gCString(lone)), 0);
    EXPECT_EQ(m_Clipboard.Flavours()[0].aBytes, Bytes({0x78, 0, 0x00, 0xD8}));
    // EF BF BD is U+FFFD, the replacement character, because a lone surrogate has no valid UTF-8
    // form.
    EXPECT_EQ(m_Clipboard.Flavours()[1].aBytes, Bytes({0x78, 0xEF, 0xBF, 0xBD}));

    m_Clipboard.SetReachable(false);
    EXPECT_EQ(app.OSCopy(gCString(u"lost")), 2);
}

TEST_F(PasteboardTest, PastedTextIsReadInItsFlavoursEncoding)
{
    const struct
    {
        const char* type;
        std::vector<uint8_t> bytes;
        std::u16string text;
    } table[] = {
        // UTF-8 only, read through the 8-bit path: composed form.
        {"text/plain", Bytes({'G', 'r', 0xC3, 0xBC, 0xC3, 0x9F, 'e'}), u"Gr\u00fc\u00dfe"},
        {"text/plain;charset=utf-8", Bytes({'e', 0xCC, 0x81}), u"\u00e9"},
        {"UTF8_STRING", Bytes({'a', 0xFF, 'b'}), u"a\uFFFDb"},
        // 8-bit text ends at its first 0 byte; a first 0 byte empties it.
        {"text/plain", Bytes({'a', 'b', 0, 'c'}), u"ab"},
        {"text/plain", Bytes({0, 'c'}), u""},
        {"STRING", Bytes({'c', 0xE9}), u"c\u00e9"},
        // UTF-16: up to the last whole unit and the first 0 unit.
        {"text/plain;charset=utf-16", Bytes({'h', 0, 'i', 0, '!'}), u"hi"},
        {"text/plain;charset=utf-16", Bytes({'a', 0, 0, 0, 'b', 0}), u"a"},
        {"text/plain;charset=utf-16", Bytes({'a'}), u""},
        {"text/plain;charset=utf-16", Bytes({0x01, 0xD8}), u"\xD801"},
    };
    // Examples from the table: e followed by U+0301 (CC 81) is pasted as the single U+00E9, and
    // the stray byte FF becomes U+FFFD. Five bytes of UTF-16 hold two whole units, so the trailing
    // '!' is dropped.
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.type);
        m_Clipboard.Clear();
        m_Clipboard.Offer(row.type, row.bytes);
        // The old text shows that a flavour with bytes replaces the string even when the result is
        // empty.
        gCString text(u"old");
        EXPECT_EQ(CPasteboard::PasteText(text), 0) << row.type;
        EXPECT_EQ(Text(text), row.text) << row.type;
    }
}

TEST_F(PasteboardTest, TheFirstTextFlavourWithBytesWins)
{
    // The order offered decides among text flavours. The image and HTML are not text and the UTF-8
    // flavour is empty, so "text/plain" wins although a UTF-16 flavour follows.
    m_Clipboard.Offer("image/png", std::string("\x89PNG"));
    m_Clipboard.Offer("text/plain;charset=utf-8", std::string());
    m_Clipboard.Offer("text/html", std::string("<b>no</b>"));
    m_Clipboard.Offer("text/plain", std::string("eight"));
    // The length is given because the bytes contain zeros, at which a plain C string would stop.
    m_Clipboard.Offer("text/plain;charset=utf-16", std::string("s\0i\0x\0", 6));
    gCString text;
    EXPECT_EQ(CPasteboard::PasteText(text), 0);
    EXPECT_EQ(Text(text), u"eight");
    // A flavour whose data cannot be had is passed over.
    m_Clipboard.SetUnreadable("text/plain");
    EXPECT_EQ(CPasteboard::PasteText(text), 0);
    EXPECT_EQ(Text(text), u"six");
}

TEST_F(PasteboardTest, WithoutTextPastingAnswersTwoAndLeavesTheString)
{
    CAppDouble app;
    gCString text(u"kept");
    EXPECT_EQ(app.OSPaste(text), 2);
    m_Clipboard.Offer("image/png", std::string("\x89PNG"));
    // A text flavour without bytes counts as no text, so the string is not emptied.
    m_Clipboard.Offer("text/plain", std::string());
    EXPECT_EQ(app.OSPaste(text), 2);
    EXPECT_EQ(Text(text), u"kept");
    m_Clipboard.Offer("text/plain;charset=utf-8", std::string("now"));
    // Text is on offer now, but an unreachable clipboard answers 2 just as an empty one does; the
    // same offer pastes once it is reachable again.
    m_Clipboard.SetReachable(false);
    EXPECT_EQ(app.OSPaste(text), 2);
    EXPECT_EQ(Text(text), u"kept");
    m_Clipboard.SetReachable(true);
    EXPECT_EQ(app.OSPaste(text), 0);
    EXPECT_EQ(Text(text), u"now");
}

// Each colour is multiplied by 255 and divided by alpha, rounding down. In 0x80008040 green 128
// becomes 255 and blue 64 becomes 127. In 0x40FF0000 red would be 255 × 255 / 64 = 1016 and is
// held to 255, so it cannot spill into the alpha byte.
TEST(CPasteboard, PremultipliedColoursAreMadeStraight)
{
    const struct
    {
        uint32_t in, out;
    } table[] = {
        {0x80400000, 0x807F0000}, // alpha 128, red 64: 64 × 255 / 128 = 127
        {0x80008040, 0x8000FF7F},
        {0x01010101, 0x01FFFFFF},
        {0x00123456, 0x00123456}, // alpha 0 and 255 stay as they are
        {0xFF123456, 0xFF123456},
        {0x40FF0000, 0x40FF0000}, // a colour above its alpha is held to 255
    };
    for (const auto& row : table)
        EXPECT_EQ(CPasteboard::Unpremultiply(row.in), row.out) << std::hex << row.in;
}

TEST_F(PasteboardTest, APDFPageIsPreferredAndComesInStraight)
{
    m_Clipboard.Offer("image/tiff", std::string("II*\0", 4));
    m_Clipboard.Offer("application/pdf", std::string("%PDF-1.4"));
    // The page is 2 by 1 with premultiplied colours: the half-transparent red is made straight and
    // the opaque blue stays as it is. The codec's picture is green, so reading the TIFF by mistake
    // would be noticed, even though it was offered first.
    m_Clipboard.SetPage(2, 1, {0x80400000, 0xFF0000FF});
    m_Codecs.SetPicture(1, 1, {0xFF00FF00});
    CVectorDecodeTarget target;
    EXPECT_EQ(CPasteboard::PasteImage(target), 0);
    EXPECT_EQ(target.m_aPixels, (std::vector<uint32_t>{0x807F0000, 0xFF0000FF}));

    // Without a PDF reader the bitmap is read.
    CHeadlessClipboardService noPDF;
    // Takes over from the fixture's clipboard for the rest of the test. The codec service stays
    // the same, so the green picture is what a bitmap gives.
    CScopedService<CClipboardService> installNoPDF(&noPDF);
    noPDF.Offer("application/pdf", std::string("%PDF-1.4"));
    noPDF.Offer("image/png", std::string("\x89PNG"));
    CVectorDecodeTarget second;
    EXPECT_EQ(CPasteboard::PasteImage(second), 0);
    EXPECT_EQ(second.m_aPixels, (std::vector<uint32_t>{0xFF00FF00}));
}

TEST_F(PasteboardTest, OnlyTheFirstBitmapWhoseDataCanBeHadIsRead)
{
    CVectorDecodeTarget target;
    EXPECT_EQ(CPasteboard::PasteImage(target), 2); // nothing there
    m_Clipboard.Offer("text/plain", std::string("words"));
    EXPECT_EQ(CPasteboard::PasteImage(target), 2);

    // The decoder fails on the PNG: its code, and the JPEG is not tried.
    m_Clipboard.Offer("image/jpeg", std::string("\xFF\xD8"));
    m_Clipboard.Offer("image/png", std::string("\x89PNG"));
    // 16 is the decoder's answer, as no picture has been set yet. JPEG was offered before PNG, yet
    // the PNG is chosen: for bitmaps the order of preference is fixed and does not follow the
    // offers.
    EXPECT_EQ(CPasteboard::PasteImage(target), 16);
    // TIFF comes first, but its data cannot be had.
    m_Clipboard.Offer("image/tiff", std::string("II*\0", 4));
    // Missing data and failed decoding are treated differently: an unreadable TIFF is passed over
    // for the PNG, whereas a failed decode above ended the search.
    m_Clipboard.SetUnreadable("image/tiff");
    m_Codecs.SetPicture(1, 2, {0x11223344, 0x55667788});
    EXPECT_EQ(CPasteboard::PasteImage(target), 0);
    EXPECT_EQ(target.m_nWidth, 1);
    EXPECT_EQ(target.m_nHeight, 2);
    EXPECT_EQ(target.m_aPixels, (std::vector<uint32_t>{0x11223344, 0x55667788}));
    m_Clipboard.SetReachable(false);
    EXPECT_EQ(CPasteboard::PasteImage(target), 2);
}

TEST_F(PasteboardTest, ACopiedImageGoesOutAsPNG)
{
    std::vector<uint32_t> pixels = {0xFF102030, 0x80FFFFFF, 0, 0xFF000000};
    // Two pixels of 32 bits make rows of 8 bytes.
    CImageCodecService::SPixels p{pixels.data(), 2, 2, 8, 32};
    // No encoder: nothing exchanged.
    EXPECT_EQ(CPasteboard::CopyImage(p), 2);
    // Encoding comes before the clipboard is touched, so a failed encode leaves the earlier
    // contents in place.
    EXPECT_EQ(m_Clipboard.PutCount(), 0);
    m_Codecs.SetEncodedBytes({0x89, 'P', 'N', 'G'});
    EXPECT_EQ(CPasteboard::CopyImage(p), 0);
    ASSERT_EQ(m_Clipboard.Flavours().size(), 1u);
    EXPECT_EQ(m_Clipboard.Flavours()[0].sType, "image/png");
    EXPECT_EQ(m_Clipboard.Flavours()[0].aBytes, Bytes({0x89, 'P', 'N', 'G'}));
    // The attempt that failed above was recorded too, so the successful one is at index 1.
    ASSERT_EQ(m_Codecs.Encodes().size(), 2u);
    EXPECT_EQ(m_Codecs.Encodes()[1].sMimeType, "image/png");
    EXPECT_EQ(m_Codecs.Encodes()[1].nWidth, 2);

    // No pixels, an empty image, or another depth.
    const CImageCodecService::SPixels bad[] = {
        {nullptr, 2, 2, 8, 32}, {pixels.data(), 0, 2, 8, 32}, {pixels.data(), 2, 2, 8, 8}};
    for (const auto& b : bad)
        EXPECT_EQ(CPasteboard::CopyImage(b), 2);
    // The encoder still works here, so the 2 comes from the clipboard.
    m_Clipboard.SetReachable(false);
    EXPECT_EQ(CPasteboard::CopyImage(p), 2);
}
} // namespace pasteboardtest
