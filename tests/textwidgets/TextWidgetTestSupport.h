#pragma once
// What the text widgets' tests share: the backdrop fixture of the widget
// tests with the headless fonts (synthetic faces of exact metrics: each
// character 0.5 × the size wide, drawn as a box), a clock that
// moves only when told, an in-memory clipboard, and readers of a mask.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BackdropTestSupport.h"
#include "CClipboardService.h"
#include "CClockService.h"
#include "CFontService.h"
#include "CHeadlessClipboardService.h"
#include "CHeadlessClockService.h"
#include "CHeadlessFontService.h"
#include "CImNav8.h"
#include "CImage8.h"
#include "CScopedService.h"
#include "CTextRenderer.h"
#include "TextWidgetKinds.h"
#include "WidgetResourceSupport.h"
#include "gCStringTable.h"

namespace texttest
{
// The mask's rows as text: '#' where the coverage is above half, '.'
// elsewhere.
inline std::vector<std::string> Rows(CImage8* mask)
{
    std::vector<std::string> rows;
    if (!mask)
        return rows;
    CImNav8 nav(mask);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        std::string row;
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            row += nav.Row(y)[x] > 127 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

inline uint8_t At(CImage8* mask, int32_t x, int32_t y)
{
    CImNav8 nav(mask);
    return nav.Row(y)[x];
}

inline std::u16string U16(const gCString& s)
{
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}
} // namespace texttest

// The headless services, installed for a test's time; the clock stands at
// one second.
struct STextServices
{
    CHeadlessFontService fonts;
    CScopedService<CFontService> m_InstallFonts{&fonts};
    CHeadlessClockService clock{1000000};
    CScopedService<CClockService> m_InstallClock{&clock};
    CHeadlessClipboardService clipboard;
    CScopedService<CClipboardService> m_InstallClipboard{&clipboard};
};

// The backdrop of 200 × 100 in a window at (100, 50), with the services.
class CTextWidgetFixture : public CBackdropFixture, public STextServices
{
};

// A resource file for the text widgets: the widget kinds of both libraries
// registered, and a string table the application reads.
class CTextResFixture : public CWidgetResFixture, public STextServices
{
protected:
    void SetUp() override
    {
        CWidgetResFixture::SetUp();
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        ASSERT_EQ(table.AddEntry(700, gCString(u"Seven|Sieben"), gCString()), 0);
        app.SetStringTable(&table);
    }
    void TearDown() override
    {
        app.SetStringTable(nullptr);
        CWidgetResFixture::TearDown();
    }

    gCStringTable table;
};
