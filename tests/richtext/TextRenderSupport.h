#pragma once
// What the tests of fonts and renderers share: the headless font service with
// its synthetic fonts installed, an application whose pools (and, when
// given, resource file) the fonts use, and images read back as rows.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "AppDouble.h"
#include "CAlertService.h"
#include "CFontService.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessFontService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImNav8.h"
#include "CImage8.h"
#include "CScopedService.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"

namespace rendertest
{
// The application as the fonts need it: the pools, and a resource file
// with its index once one is opened.
class CFontTestApp : public CAppDouble
{
public:
    long Open(const std::string& path)
    {
        (void)m_File.Close(); // one opened before, or none
        m_Index.ClearContents();
        gCFRef ref(gCString(std::u16string(path.begin(), path.end()).c_str()));
        if (long r = m_File.Open(&ref, 1))
            return r;
        m_pfileResource = &m_File;
        m_pResourceIndex = &m_Index;
        return m_Index.SetupIndex(&m_File);
    }
    ~CFontTestApp() override
    {
        m_pfileResource = nullptr;
        m_pResourceIndex = nullptr;
    }

    gCFile m_File;
    gCResourceIndex m_Index;
};

// The headless services and an application, for one test.
class CFontTest : public ::testing::Test
{
protected:
    CHeadlessFontService m_Fonts;
    CScopedService<CFontService> m_InstallFonts{&m_Fonts};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CFontTestApp m_App;
};

// A row of an image: '#' where a pixel differs from `background`, '.' where
// it does not.
inline std::string Row(CImage& image, int32_t y, uint32_t background)
{
    CImNav nav(&image);
    std::string out;
    for (int32_t x = 0; x < nav.m_nWidth; ++x)
        out += uint32_t(nav.Row(y)[x]) != background ? '#' : '.';
    return out;
}

inline uint32_t Pixel(CImage& image, int32_t x, int32_t y)
{
    CImNav nav(&image);
    return uint32_t(nav.Row(y)[x]);
}
} // namespace rendertest
