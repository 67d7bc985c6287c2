/*
 * Checks the host's string and colour suites by calling their static functions directly, then the
 * suite lookup and the colour callback of CPSFilter. Strings are made, read back as text and given
 * up with Release, and the string tests that watch for leaks compare LiveCount with its value at
 * their start, so strings already alive elsewhere do not matter. Failing makers are handed a
 * non-null handle and must set it to null. The last test replaces the current filter, which is
 * shared state, and puts it back.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CPSColorSpaceSuite.h"
#include "CPSDictionarySuite.h"
#include "CPSFilter.h"
#include "CPSZStringSuite.h"

namespace
{
std::string ZStringSuiteText(ASZString s)
{
    std::vector<uint16_t> buffer(CPSZStringSuite::LengthAsUnicodeCString(s));
    if (buffer.empty() || CPSZStringSuite::AsUnicodeCString(s, buffer.data(), uint32_t(buffer.size()), 1))
        return "<none>";
    // The text is copied into the returned std::string before the temporaries that own the
    // characters are destroyed.
    return gCString(reinterpret_cast<const char16_t*>(buffer.data())).Ascii().c_str();
}
} // namespace

TEST(ZStringSuites, MakeFromTagTakesTheTextAfterTheFirstEquals)
{
    struct
    {
        const char* tag;
        const char* text;
    } const table[] = {
        {"$$$/Filter/Name=Default Text", "Default Text"},
        {"NoEqualsSign", "NoEqualsSign"},
        {"key=a=b", "a=b"},
        {"key=", ""},
    };
    const long live = CPSZStringSuite::LiveCount();
    for (const auto& row : table)
    {
        ASZString s = nullptr;
        ASSERT_EQ(CPSDictionarySuite::MakeFromTag(nullptr, row.tag, &s), 0) << row.tag;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(ZStringSuiteText(s), row.text) << row.tag;
        EXPECT_EQ(CPSZStringSuite::Release(s), 0);
    }
    EXPECT_EQ(CPSZStringSuite::LiveCount(), live);
    long notAString = 0;
    // The address only serves as a non-null value, so the check for null below proves that the
    // failing call wrote to the handle.
    ASZString untouched = reinterpret_cast<ASZString>(&notAString);
    EXPECT_NE(CPSDictionarySuite::MakeFromTag(nullptr, nullptr, &untouched), 0);
    EXPECT_EQ(untouched, nullptr);
}

TEST(ZStringSuites, AsUnicodeCStringNeedsRoomForTheTerminator)
{
    ASZString s = nullptr;
    ASSERT_EQ(CPSDictionarySuite::MakeFromTag(nullptr, "k=Blur", &s), 0);
    EXPECT_EQ(CPSZStringSuite::LengthAsUnicodeCString(s), 5u);
    // One unit more than the string needs: the sixth keeps its 0xAAAA unless a call writes past
    // the size it was given.
    std::vector<uint16_t> buffer(6, 0xAAAA);
    // Four units would hold the letters of "Blur" but not the zero after them, so the call fails
    // and leaves the first unit alone.
    EXPECT_EQ(CPSZStringSuite::AsUnicodeCString(s, buffer.data(), 4, 1), kASBufferTooSmall);
    EXPECT_EQ(buffer[0], 0xAAAA);
    ASSERT_EQ(CPSZStringSuite::AsUnicodeCString(s, buffer.data(), 5, 1), 0);
    EXPECT_EQ(buffer, (std::vector<uint16_t>{'B', 'l', 'u', 'r', 0, 0xAAAA}));
    EXPECT_EQ(CPSZStringSuite::AsUnicodeCString(nullptr, buffer.data(), 5, 1), paramErr);
    (void)CPSZStringSuite::Release(s);
}

TEST(ZStringSuites, AStringLivesUntilItsLastRelease)
{
    const long live = CPSZStringSuite::LiveCount();
    ASZString once = nullptr, kept = nullptr;
    ASSERT_EQ(CPSDictionarySuite::MakeFromTag(nullptr, "a", &once), 0);
    ASSERT_EQ(CPSDictionarySuite::MakeFromTag(nullptr, "b", &kept), 0);
    EXPECT_EQ(CPSZStringSuite::LiveCount(), live + 2);
    (void)CPSZStringSuite::Release(once);
    EXPECT_EQ(CPSZStringSuite::LiveCount(), live + 1);
    (void)CPSZStringSuite::AddRef(kept);
    (void)CPSZStringSuite::Release(kept);
    // The added reference and its release cancel out, leaving the one from MakeFromTag, so the
    // string must still be alive and readable.
    EXPECT_EQ(CPSZStringSuite::LiveCount(), live + 1);
    EXPECT_EQ(ZStringSuiteText(kept), "b");
    (void)CPSZStringSuite::Release(kept);
    EXPECT_EQ(CPSZStringSuite::LiveCount(), live);
}

TEST(ZStringSuites, MakersAnswerAStringOrAnErrorWithNull)
{
    const long live = CPSZStringSuite::LiveCount();
    const uint16_t unicode[] = {'G', 'l', 0x00F6, 'w'};
    // The first byte is the length, 3, so the 'd' after "abc" must not be taken although the
    // buffer size includes it.
    const unsigned char pascal[] = {3, 'a', 'b', 'c', 'd'};
    ASZString s = nullptr;
    ASSERT_EQ(CPSZStringSuite::MakeFromUnicode(unicode, 4, &s), 0);
    // Unlike LengthAsUnicodeCString, this length leaves the terminator out: four characters give
    // 4.
    EXPECT_EQ(CPSZStringSuite::LengthAsCString(s), 4u);
    char roman[8] = {};
    ASSERT_EQ(CPSZStringSuite::AsCString(s, roman, sizeof roman, 1), 0);
    // The o with diaeresis, U+00F6, is the single byte 0x9A in Mac Roman.
    EXPECT_EQ(std::string(roman), std::string("Gl\x9Aw"));
    ASZString copy = nullptr;
    ASSERT_EQ(CPSZStringSuite::Copy(s, &copy), 0);
    (void)CPSZStringSuite::Release(s);
    // Read after the original is released, so the copy must not depend on it.
    EXPECT_EQ(CPSZStringSuite::LengthAsCString(copy), 4u);
    (void)CPSZStringSuite::Release(copy);
    struct
    {
        SPErr result;
        const char* text;
    } made[3];
    ASZString out[3] = {};
    made[0] = {CPSZStringSuite::MakeFromPascalString(pascal, sizeof pascal, &out[0]), "abc"};
    made[1] = {CPSZStringSuite::MakeRomanizationOfInteger(-42, &out[1]), "-42"};
    // A 16.16 fixed number: 0x18000 is 98304, and 98304 / 65536 is 1.5.
    made[2] = {CPSZStringSuite::MakeRomanizationOfFixed(0x18000, 2, 1, 0, &out[2]), "1.5"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(made[i].result, 0);
        EXPECT_EQ(ZStringSuiteText(out[i]), made[i].text);
        (void)CPSZStringSuite::Release(out[i]);
    }
    ASZString stale = reinterpret_cast<ASZString>(&made);
    EXPECT_NE(CPSZStringSuite::MakeFromCString(nullptr, 3, &stale), 0);
    EXPECT_EQ(stale, nullptr);
    stale = reinterpret_cast<ASZString>(&made);
    EXPECT_NE(CPSZStringSuite::Copy(nullptr, &stale), 0);
    EXPECT_EQ(stale, nullptr);
    EXPECT_EQ(CPSZStringSuite::LiveCount(), live);
}

TEST(ColourSpaceSuites, ColoursAndTheirConversions)
{
    ColorID colour = nullptr;
    ASSERT_EQ(CPSColorSpaceSuite::Make(&colour), 0);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(std::memcmp(colour, std::vector<char>(kPSColorSize, 0).data(), kPSColorSize), 0);
    EXPECT_EQ(CPSColorSpaceSuite::Delete(&colour), 0);
    EXPECT_EQ(colour, nullptr);

    // Two colours of four bytes each, hence the count of 2 in the calls below.
    const uint8_t in[8] = {0, 1, 127, 128, 254, 255, 3, 4};
    uint16_t wide[8] = {};
    uint8_t back[8] = {};
    ASSERT_EQ(CPSColorSpaceSuite::Convert8to16(const_cast<uint8_t*>(in), wide, 2), 0);
    ASSERT_EQ(CPSColorSpaceSuite::Convert16to8(wide, back, 2), 0);
    EXPECT_EQ(std::memcmp(in, back, sizeof in), 0);
    // Full scale in 16 bits is 32768, not 65535: the 255 at index 5 becomes 32768.
    EXPECT_EQ(wide[5], 32768);

    uint8_t monitor[8] = {};
    EXPECT_EQ(CPSColorSpaceSuite::ConvertToMonitorRGB(0, const_cast<uint8_t*>(in), monitor, 2), 0);
    EXPECT_EQ(std::memcmp(in, monitor, sizeof in), 0);

    // What the host cannot work out is refused, never answered blank.
    ASZString name = reinterpret_cast<ASZString>(&colour);
    EXPECT_NE(CPSColorSpaceSuite::ExtractColorName(colour, &name), 0);
    EXPECT_EQ(name, nullptr);
    uint8_t c[4] = {};
    EXPECT_NE(CPSColorSpaceSuite::ExtractComponents(colour, 0, &c[0], &c[1], &c[2], &c[3], nullptr), 0);
    // Going from space 0 to space 2 is refused, while equal spaces, as in 3 to 3, succeed.
    EXPECT_NE(CPSColorSpaceSuite::Convert8(0, 2, monitor, 1), 0);
    EXPECT_EQ(CPSColorSpaceSuite::Convert8(3, 3, monitor, 1), 0);
}

TEST(ColourSpaceSuites, TheBasicSuiteHandsOutEverySuite)
{
    CPSFilter::InitializeSuiteStructures();
    SPBasicSuite* basic = CPSFilter::BasicSuite();
    for (const char* name : {kPSChannelPortsSuite, kASZStringSuite, kASZStringDictionarySuite, kPSColorSpaceSuite})
    {
        const void* suite = nullptr;
        EXPECT_EQ(basic->AcquireSuite(name, 1, &suite), 0) << name;
        EXPECT_NE(suite, nullptr) << name;
    }
    const void* suite = nullptr;
    // The name is known, but only version 1 was handed out above; asking for version 2 must fail.
    EXPECT_NE(basic->AcquireSuite(kASZStringSuite, 2, &suite), 0);
}

TEST(ColourSpaceSuites, ChoosingAColourDuringARunLeavesItAsItWas)
{
    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = 0;
    info.colorComponents[0] = 11;
    info.colorComponents[1] = 22;
    CPSFilter filter;
    // Kept for the last line of the test. The checks in between are EXPECTs, which carry on after
    // a failure; an ASSERT would return early and leave the static pointer aimed at a destroyed
    // local filter.
    CPSFilter* before = CPSFilter::m_pThisFilter;
    CPSFilter::m_pThisFilter = nullptr;
    EXPECT_EQ(CPSFilter::DirectCallback_ColorServices(&info), paramErr);
    CPSFilter::m_pThisFilter = &filter;
    EXPECT_EQ(CPSFilter::DirectCallback_ColorServices(&info), noErr);
    EXPECT_EQ(info.colorComponents[0], 11);
    EXPECT_EQ(info.colorComponents[1], 22);
    // A conversion the host cannot make is refused, not answered unchanged.
    info.selector = 1;
    info.sourceSpace = 0;
    info.resultSpace = 2;
    EXPECT_NE(CPSFilter::DirectCallback_ColorServices(&info), noErr);
    info.resultSpace = 0;
    EXPECT_EQ(CPSFilter::DirectCallback_ColorServices(&info), noErr);
    CPSFilter::m_pThisFilter = before;
}
