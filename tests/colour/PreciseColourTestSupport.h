#pragma once
// What the tests of the precise colour panes share: the colour pane fixture
// with panes made the way the program makes them (handed to the UI manager
// once hidden), the pointer scripted over their widgets, and the colours
// compared channel by channel.
#include <gtest/gtest.h>

#include <vector>

#include "CColourHi.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3PreciseColourPane.h"
#include "CQK4Slider.h"
#include "ColourPickerTestSupport.h"

namespace precisetest
{
using colourtest::At;

// An opaque colour from hue, lightness and saturation.
inline CColourHi::CColourPoint HLS(float hue, float lightness, float saturation, float alpha = 1.0f)
{
    CColourHi::CColourPoint point;
    point.SetHLS(hue, lightness, saturation);
    point.m_rAlpha = alpha;
    return point;
}

inline CColourHi::CColourPoint RGB(float red, float green, float blue, float alpha = 1.0f)
{
    CColourHi::CColourPoint point;
    point.SetRGB(red, green, blue);
    point.m_rAlpha = alpha;
    return point;
}

#define EXPECT_SAME_COLOUR(a, b)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        EXPECT_FLOAT_EQ((a).m_rRed, (b).m_rRed);                                                                       \
        EXPECT_FLOAT_EQ((a).m_rGreen, (b).m_rGreen);                                                                   \
        EXPECT_FLOAT_EQ((a).m_rBlue, (b).m_rBlue);                                                                     \
        EXPECT_FLOAT_EQ((a).m_rHue, (b).m_rHue);                                                                       \
        EXPECT_FLOAT_EQ((a).m_rLightness, (b).m_rLightness);                                                           \
        EXPECT_FLOAT_EQ((a).m_rSaturation, (b).m_rSaturation);                                                         \
        EXPECT_FLOAT_EQ((a).m_rAlpha, (b).m_rAlpha);                                                                   \
    } while (0)

class CPreciseFixture : public colourtest::CColourPaneFixture
{
protected:
    // The panes go to the UI manager, as the program's do once hidden.
    void TearDown() override
    {
        for (CQK3PaneFace* pane : m_aMade)
            (void)toolUI.RemovePanel(pane);
        toolUI.DeleteRemovedPanels();
        colourtest::CColourPaneFixture::TearDown();
    }
    template <class TPane> TPane* Make()
    {
        auto* pane = new TPane;
        m_aMade.push_back(pane);
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        return pane;
    }
    // The slider of the id's internal value.
    static float SliderValue(CQK3PreciseColourPane* pane, long id)
    {
        auto* slider = dynamic_cast<CQK4Slider*>(pane->GetControl(id));
        EXPECT_NE(slider, nullptr) << id;
        return slider ? slider->Value() : -1.0f;
    }
    // A slider reporting a new internal value to the pane, as it does.
    static long SlideTo(CQK3PreciseColourPane* pane, long id, float value)
    {
        return pane->ProcessData(msgControlValueChanged, pane->GetControl(id), At(&value), 1);
    }
    static gCPoint DesktopOf(CWidget* widget, gCPoint local)
    {
        widget->LocalToDesktop(local);
        return local;
    }
    // A press on the control with the pointer at the first point and moving
    // through the others, the button let go after the last.
    long Press(CQK3PreciseColourPane* pane, long id, std::vector<gCPoint> path)
    {
        app.m_ptCursor = path.front();
        app.m_fLButtonDown = 1;
        app.m_aScript.assign(path.begin() + 1, path.end());
        return pane->HandleLocalButtonDown(pane->GetControl(id), 0);
    }
    // The pixel's colour without its alpha.
    static uint32_t RGBAt(CImWidget* widget, int32_t column, int32_t row)
    {
        CImage* image = widget ? widget->Image() : nullptr;
        EXPECT_NE(image, nullptr);
        if (!image)
            return 0;
        CImNav nav(image);
        return nav.IsLocked() ? nav.Row(row)[column].Colour() : 0;
    }

    std::vector<CQK3PaneFace*> m_aMade;
};
} // namespace precisetest
