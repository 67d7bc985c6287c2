#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "FailingMemory.h"
#include "ResourceCompiler.h"
#include "TextRenderSupport.h"
#include "gCFont.h"

namespace
{
using rendertest::CFontTest;

// The start of a TrueType file: the headless service makes a font of any
// bytes, the compiler wants them to look like one.
const std::string kFontBytes = std::string("\0\1\0\0", 4) + "not really a font";

class gCFontTest : public CFontTest
{
protected:
    // A resource file with the font "Base" (id 1) and a damaged one, "Bad"
    // (id 2), whose byte count says more than the file holds.
    void OpenFonts()
    {
        const std::string font = restest::TempPath("font.ttf");
        std::ofstream(font, std::ios::binary) << kFontBytes;
        const std::string grf = restest::TempPath("fonts.grf");
        ASSERT_TRUE(restest::Compile("vers 1\nfont 1 Base " + font + "\n", grf));
        // A second chunk by hand: its count runs past the file's end.
        std::ofstream out(grf, std::ios::binary | std::ios::app);
        const std::u16string name = u"Bad\r\n";
        std::string chunk;
        auto int32 = [&](int32_t v) {
            for (int k = 0; k < 4; ++k)
                chunk += char(uint32_t(v) >> (8 * k));
        };
        int32(0x666F6E74);
        int32(int32_t(4 + 2 * name.size() + 4 + 3));
        int32(2);
        for (char16_t c : name)
        {
            chunk += char(c);
            chunk += '\0';
        }
        int32(1000000);
        chunk += "abc";
        out << chunk;
        out.close();
        ASSERT_EQ(m_App.Open(grf), 0);
    }
};

TEST_F(gCFontTest, AFaceInNoResourceIsTheSystemsArialPooledUnderItsName)
{
    gCFont* font = nullptr;
    ASSERT_EQ(gCFont::UseFont(font, gCString(u"Futura Bold")), 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FullName(), gCString(u"Arial"));
    EXPECT_NE(font->m_pFontRef, nullptr);
    EXPECT_EQ(font->IsPoolOwned(), 1);
    // The next use finds it: no second substitute, no second system font.
    gCFont* again = nullptr;
    ASSERT_EQ(gCFont::UseFont(again, gCString(u"Futura Bold")), 0);
    EXPECT_EQ(again, font);
    EXPECT_EQ(m_App.GetPool(eResourcePoolFonts)->GetSize(), 1);
    EXPECT_EQ(m_Fonts.MadeCount(), 1);

    m_Fonts.SetNoFonts(true);
    gCFont* none = font;
    EXPECT_EQ(gCFont::UseFont(none, gCString(u"Gill Sans")), 24);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(m_App.GetPool(eResourcePoolFonts)->GetSize(), 1);
}

TEST_F(gCFontTest, AResourceFontIsLoadedOnceAndItsPlatformFontMadeOnce)
{
    OpenFonts();
    gCFont* font = nullptr;
    ASSERT_EQ(gCFont::UseFont(font, gCString(u"Base")), 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetResourceID(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(font->FontBytes()), font->FontByteCount()),
              kFontBytes);
    EXPECT_EQ(font->FullName(), gCString(u"Synthetic"));
    for (int k = 0; k < 3; ++k)
    {
        gCFont* again = nullptr;
        ASSERT_EQ(gCFont::UseFont(again, gCString(u"Base")), 0);
        EXPECT_EQ(again, font);
    }
    EXPECT_EQ(m_Fonts.MadeCount(), 1);
    EXPECT_EQ(m_App.GetPool(eResourcePoolFonts)->GetSize(), 1);
    EXPECT_EQ(gCFont::LoadFromRes(1, nullptr, nullptr), 0);
    EXPECT_EQ(m_App.GetPool(eResourcePoolFonts)->GetSize(), 2);
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

TEST_F(gCFontTest, ByteCountsBeyondTheFileAreRefusedBeforeAnythingIsAllocated)
{
    OpenFonts();
    {
        CFailingMemoryAfter failing(1000, false);
        gCFont font;
        EXPECT_EQ(font.GetFromRes(2, nullptr, nullptr), 23);
        EXPECT_EQ(font.FontByteCount(), 0u);
    }
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_NE(std::u16string(m_Alerts.Shown()[0].message.c_str()).find(u"Font load size failed."),
              std::u16string::npos);
    // A failed load leaves nothing in the pool.
    EXPECT_EQ(gCFont::LoadFromRes(gCString(u"Bad"), nullptr, nullptr), 23);
    EXPECT_EQ(gCFont::LoadFromRes(gCString(u"Missing"), nullptr, nullptr), 22);
    EXPECT_EQ(m_App.GetPool(eResourcePoolFonts)->GetSize(), 0);
}

TEST_F(gCFontTest, TheSameSizeTwiceChangesNothingAndThePlatformFontIsLarger)
{
    gCFont* font = nullptr;
    ASSERT_EQ(gCFont::UseFont(font, gCString(u"Anything")), 0);
    // Synthetic line height: 1.125 of the size, that of the font drawn.
    ASSERT_EQ(font->SetFontPointHeight(16, 1.0), 0);
    EXPECT_EQ(font->m_pFontRef->Size(), 1.2 * 16);
    EXPECT_EQ(font->m_rLineHeight, 1.125 * 16);
    EXPECT_EQ(font->DrawingFont()->Size(), 16);
    const CTextFont* ref = font->m_pFontRef.get();
    ASSERT_EQ(font->SetFontPointHeight(16, 1.0), 0);
    EXPECT_EQ(font->m_pFontRef.get(), ref);
    EXPECT_EQ(font->m_nPixelHeight, -1);

    ASSERT_EQ(font->SetFontPixelHeight(20, 1.0), 0);
    EXPECT_EQ(font->m_rPointHeight, -1.0);
    EXPECT_EQ(font->m_nPixelHeight, 20);
    EXPECT_EQ(font->m_rLineHeight, 1.125 * 20);
    EXPECT_EQ(font->DrawingFont()->Size(), 20);

    gCFont empty;
    EXPECT_EQ(empty.SetFontPointHeight(10, 1.0), 24);
    EXPECT_EQ(empty.SetFontPixelHeight(10, 1.0), 24);
    EXPECT_EQ(empty.DrawingFont(), nullptr);
}

TEST_F(gCFontTest, ASizeThatIsNotANumberOrBeyondAnyPageIsRefusedAndTheFontKept)
{
    gCFont* font = nullptr;
    ASSERT_EQ(gCFont::UseFont(font, gCString(u"Anything")), 0);
    ASSERT_EQ(font->SetFontPointHeight(16, 1.0), 0);
    for (double size : {std::nan(""), std::numeric_limits<double>::infinity(), 1e6, -1e6})
    {
        EXPECT_EQ(font->SetFontPointHeight(size, 1.0), 6) << size;
        EXPECT_EQ(font->DrawingFont()->Size(), 16) << size;
    }
}

// The shipped base font and the colour picker's label font are one face in
// two resource files: the second is neither copied nor parsed again, and a
// face that differs anywhere, even in its last byte past the compare's
// pieces, keeps bytes of its own.
TEST_F(gCFontTest, AFaceWithAPooledFontsBytesSharesThemAndItsPlatformFont)
{
    std::string face = kFontBytes;
    for (int k = 0; face.size() < 40000; ++k)
        face += char('a' + k % 26);
    struct SCase
    {
        const char* name;
        std::string bytes;
        bool shared;
    };
    std::vector<SCase> cases = {{"Twin", face, true},
                                {"First", face, false},
                                {"Middle", face, false},
                                {"Last", face, false},
                                {"Longer", face + "z", false},
                                {"Shorter", face.substr(0, face.size() - 1), false}};
    cases[1].bytes.replace(0, 4, "true");
    cases[2].bytes[20000] ^= 1;
    cases[3].bytes.back() ^= 1;

    std::string script = "vers 1\n";
    auto add = [&](int id, const std::string& name, const std::string& bytes) {
        const std::string path = restest::TempPath(name + ".ttf");
        std::ofstream(path, std::ios::binary) << bytes;
        script += "font " + std::to_string(id) + " " + name + " " + path + "\n";
    };
    add(1, "Base", face);
    for (size_t k = 0; k < cases.size(); ++k)
        add(int(k) + 2, cases[k].name, cases[k].bytes);
    const std::string grf = restest::TempPath("faces.grf");
    ASSERT_TRUE(restest::Compile(script, grf));
    ASSERT_EQ(m_App.Open(grf), 0);

    gCFont* base = nullptr;
    ASSERT_EQ(gCFont::UseFont(base, gCString(u"Base")), 0);
    ASSERT_EQ(m_Fonts.MadeCount(), 1);
    long made = 1;
    for (const SCase& c : cases)
    {
        gCFont* font = nullptr;
        ASSERT_EQ(gCFont::UseFont(font, gCString(c.name)), 0) << c.name;
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(font->FontBytes()), font->FontByteCount()), c.bytes)
            << c.name;
        EXPECT_EQ(font->FontBytes() == base->FontBytes(), c.shared) << c.name;
        ASSERT_NE(font->m_pFontRef, nullptr) << c.name;
        EXPECT_NE(font->m_pFontRef.get(), base->m_pFontRef.get()) << c.name;
        EXPECT_EQ(font->FullName(), gCString(u"Synthetic")) << c.name;
        made += c.shared ? 0 : 1;
        EXPECT_EQ(m_Fonts.MadeCount(), made) << c.name;
    }

    // Shared bytes outlive the font they were first read for: a twin pooled
    // before that font leaves makes its platform font from them.
    ASSERT_EQ(gCFont::LoadFromRes(gCString(u"Twin"), nullptr, nullptr), 0);
    CResourcePool* pool = m_App.GetPool(eResourcePoolFonts);
    pool->DestroyAt(pool->GetIndex(base));
    pool->DestroyAt(pool->GetIndex(pool->FindByName(gCString(u"Twin"))));
    gCFont* twin = nullptr;
    ASSERT_EQ(gCFont::UseFont(twin, gCString(u"Twin")), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(twin->FontBytes()), twin->FontByteCount()), face);
    EXPECT_NE(twin->m_pFontRef, nullptr);
    EXPECT_EQ(m_Fonts.MadeCount(), made + 1);
    EXPECT_TRUE(m_Alerts.Shown().empty());
}

// A twin's name is its pooled font's: the name that font was told, or
// the one its platform font gives when nobody asked it yet, which is then
// asked of the twin's own copy only once the name is wanted.
TEST_F(gCFontTest, ATwinIsNamedAsTheFontWhoseBytesItShares)
{
    struct SCase
    {
        const char* name;
        const char16_t* told; // the name the first font is told, if any
        bool asked;           // the first font's name asked before the twin is made
        const char16_t* expected;
    };
    const SCase cases[] = {{"Told", u"Told Face", false, u"Told Face"},
                           {"Asked", nullptr, true, u"Synthetic"},
                           {"Unasked", nullptr, false, u"Synthetic"}};
    // Each case's pair of one face of its own, so that no other case's font
    // is its twin.
    std::string script = "vers 1\n";
    int id = 1;
    for (const SCase& c : cases)
    {
        const std::string path = restest::TempPath(std::string(c.name) + ".ttf");
        std::ofstream(path, std::ios::binary) << kFontBytes + c.name;
        for (const char* suffix : {"", "Twin"})
            script += "font " + std::to_string(id++) + " " + c.name + suffix + " " + path + "\n";
    }
    const std::string grf = restest::TempPath("named.grf");
    ASSERT_TRUE(restest::Compile(script, grf));
    ASSERT_EQ(m_App.Open(grf), 0);

    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCFont* first = nullptr;
        ASSERT_EQ(gCFont::UseFont(first, gCString(c.name)), 0);
        if (c.told)
            first->SetFullName(gCString(c.told));
        if (c.asked)
        {
            EXPECT_EQ(first->FullName(), gCString(u"Synthetic"));
        }
        gCFont* twin = nullptr;
        ASSERT_EQ(gCFont::UseFont(twin, gCString(c.name) + gCString(u"Twin")), 0);
        ASSERT_NE(twin, first);
        ASSERT_EQ(twin->FontBytes(), first->FontBytes()) << "the same bytes, shared";
        ASSERT_NE(twin->m_pFontRef, nullptr);
        EXPECT_EQ(twin->FullName(), gCString(c.expected));
        EXPECT_EQ(first->FullName(), gCString(c.told ? c.told : u"Synthetic"));
    }
}

TEST(gCFontKerning, PairsRoundToMultiplesOf64AndKeepTheLastValue)
{
    gCFont font;
    long value = 5;
    EXPECT_EQ(font.GetCustomKerning('A', 'V', value), 1);
    EXPECT_EQ(value, 5);
    const long cases[][2] = {{-40, -64}, {31, 0}, {32, 64}, {-33, -64}, {-32, 0}, {95, 64}, {96, 128}};
    for (const auto& c : cases)
    {
        font.SetKerning('A', 'V', c[0]);
        EXPECT_EQ(font.GetCustomKerning(nullptr, 'A', 'V', value), 0);
        EXPECT_EQ(value, c[1]) << c[0];
    }
    EXPECT_EQ(font.m_aKerning.GetSize(), 1);
    font.SetKerning('T', 'o', 7);
    font.SetKerning('A', 'W', 8);
    font.SetKerning('A', 'T', 9);
    ASSERT_EQ(font.m_aKerning.GetSize(), 4);
    const int32_t order[][2] = {{'A', 'T'}, {'A', 'V'}, {'A', 'W'}, {'T', 'o'}};
    for (long k = 0; k < 4; ++k)
    {
        EXPECT_EQ(font.m_aKerning[k]->m_nFirst, order[k][0]);
        EXPECT_EQ(font.m_aKerning[k]->m_nSecond, order[k][1]);
    }
    EXPECT_EQ(font.GetCustomKerning('V', 'A', value), 1);
    font.ResetFontData();
    EXPECT_EQ(font.m_aKerning.GetSize(), 0);
}

TEST(gCFontWithoutApp, ThereIsNoPool)
{
    ASSERT_EQ(CAppBase::m_pApp, nullptr);
    gCFont* font = nullptr;
    EXPECT_EQ(gCFont::UseFont(font, gCString(u"Base")), 6);
    EXPECT_EQ(gCFont::LoadFromRes(gCString(u"Base"), nullptr, nullptr), 6);
    gCFont loose;
    EXPECT_EQ(loose.GetFromRes(1, nullptr, nullptr), 6);
}
} // namespace
