/*
 * Builds small CRichText objects for tests and reads their state back as plain standard
 * containers, so that expectations can be compared in one line. Fill puts in the characters and
 * then the runs that StyleRun makes; the readers walk the property arrays in stored order, so a
 * wrong order or a leftover entry shows up.
 */
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CRichText.h"

// Small texts built the way a reader fills them: characters, then runs
// appended in order.
namespace richtext_test
{
// Only the start and the three flags are set; other fields stay as a default-constructed run has
// them.
inline CRichText::CCharProp StyleRun(int32_t first, uint8_t bold = 0, uint8_t italic = 0, uint8_t underline = 0)
{
    CRichText::CCharProp run;
    run.m_nFirstChar = first;
    run.m_fBold = bold;
    run.m_fItalic = italic;
    run.m_fUnderline = underline;
    return run;
}

inline CRichText::CParagraphProp Para(int32_t first, CRichText::EAlignment alignment = CRichText::eAlignLeft)
{
    CRichText::CParagraphProp prop;
    prop.m_nFirstChar = first;
    prop.m_eAlignment = alignment;
    return prop;
}

// Returns void because ASSERT_EQ needs it. A failed step leaves only this function, so the calling
// test runs on with a partly filled text.
inline void Fill(CRichText& text, const char16_t* characters, std::initializer_list<CRichText::CCharProp> runs)
{
    text.Reset();
    ASSERT_EQ(text.Insert(characters, 0), 0);
    for (const CRichText::CCharProp& run : runs)
        ASSERT_EQ(text.AddCharacterProperty(run, 0), 0);
}

inline std::vector<int32_t> RunStarts(const CRichText& text)
{
    std::vector<int32_t> starts;
    for (long k = 0; k < text.m_aCharProps.GetSize(); ++k)
        starts.push_back(text.m_aCharProps.GetData()[k].m_nFirstChar);
    return starts;
}

inline std::vector<int32_t> ParaStarts(const CRichText& text)
{
    std::vector<int32_t> starts;
    for (long k = 0; k < text.m_aParagraphProps.GetSize(); ++k)
        starts.push_back(text.m_aParagraphProps.GetData()[k].m_nFirstChar);
    return starts;
}

inline std::u16string Chars(const CRichText& text)
{
    // Text() may be null, from which no string can be constructed, so that case reads as empty.
    return text.Text() ? std::u16string(text.Text()) : std::u16string();
}

// "B", "I", "U" for the flags set, "-" for none: enough to tell runs apart.
inline std::string Flags(const CRichText::CCharProp& run)
{
    std::string flags;
    if (run.m_fBold)
        flags += 'B';
    if (run.m_fItalic)
        flags += 'I';
    if (run.m_fUnderline)
        flags += 'U';
    return flags.empty() ? "-" : flags;
}

inline std::vector<std::string> RunFlags(const CRichText& text)
{
    std::vector<std::string> flags;
    for (long k = 0; k < text.m_aCharProps.GetSize(); ++k)
        flags.push_back(Flags(text.m_aCharProps.GetData()[k]));
    return flags;
}

// The position is an index into the font table and is not checked, so it must be below the table's
// size.
inline std::u16string FontName(const CRichText& text, long position)
{
    return std::u16string(text.m_aFontTable.GetData()[position].m_csName.c_str());
}
} // namespace richtext_test
