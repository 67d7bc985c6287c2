#pragma once
// What the colour pickers' tests share: a backbone that keeps the user's
// colour record and answers the colour and tracing requests as the real one
// does (announcing each change to the interface), quarter-shaped image
// widgets like the pod picker's, the pane fixture on the resources built
// beside the program, and gesture events as controls report them.
#include <cmath>
#include <memory>
#include <vector>

#include "CColourHi.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3PodColourPicker.h"
#include "MessageIds.h"
#include "PodPaneTestSupport.h"

namespace colourtest
{
template <class T> int64_t At(T* object)
{
    return int64_t(reinterpret_cast<intptr_t>(object));
}

// The backbone's colour side: the record, the metallic value, auto trace and
// the tracing image. Every set is counted and announced to the interface as
// the backbone announces it (msgColourChanged with the record's address;
// msgSetCurrentMetallicity with the value's).
class CColourBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        m_pSender = data;
        void* at = reinterpret_cast<void*>(intptr_t(value));
        if (!at)
            return 0;
        CColourHi::CColourPoint& main = m_State.m_colMain;
        switch (id)
        {
        case msgColourState:
            if (!flag)
            {
                *static_cast<CColourHi*>(at) = m_State;
                return 0;
            }
            m_State = *static_cast<const CColourHi*>(at);
            ++m_nStateSets;
            return Announce();
        case msgCurrentColour:
            if (!flag)
                *static_cast<CColourHi::CColourPoint*>(at) = main;
            else
            {
                main = *static_cast<const CColourHi::CColourPoint*>(at);
                m_aMainSets.push_back(main);
            }
            return flag ? Announce() : 0;
        case msgSetCurrentColour:
        {
            float* rgb = static_cast<float*>(at);
            if (!flag)
            {
                rgb[0] = main.m_rRed, rgb[1] = main.m_rGreen, rgb[2] = main.m_rBlue;
                return 0;
            }
            main.SetRGB(rgb[0], rgb[1], rgb[2]);
            ++m_nRGBSets;
            return Announce();
        }
        case msgMainColourHLS:
        {
            float* hls = static_cast<float*>(at);
            if (!flag)
            {
                hls[0] = main.m_rHue, hls[1] = main.m_rLightness, hls[2] = main.m_rSaturation;
                return 0;
            }
            main.SetHLS(hls[0], hls[1], hls[2]);
            return Announce();
        }
        case msgMainColourPixel:
            if (!flag)
            {
                CPixel pixel = main.Pixel();
                pixel.SetAlpha(0xFF);
                *static_cast<CPixel*>(at) = pixel;
            }
            return 0;
        case msgSetCurrentMetallicity:
        {
            float* metal = static_cast<float*>(at);
            if (!flag)
            {
                *metal = m_State.m_rMetallic;
                return 0;
            }
            m_State.m_rMetallic = *metal > 0.0f ? std::min(*metal, 1.0f) : 0.0f;
            m_aMetallic.push_back(m_State.m_rMetallic);
            return gCCmdTarget::SetUIDataStatic(msgSetCurrentMetallicity, AnnouncedSender(),
                                                At(&m_State.m_rMetallic));
        }
        case msgTracingAutoTrace:
            if (flag)
                m_fAutoTrace = *static_cast<const int32_t*>(at);
            else
                *static_cast<int32_t*>(at) = m_fAutoTrace;
            return 0;
        case msgTracingImage:
            if (!flag)
                *static_cast<CImage**>(at) = m_pTracing;
            return 0;
        default:
            return 0;
        }
    }

    // Sets the main colour without announcing it.
    void SetMainHLS(float hue, float lightness, float saturation)
    {
        m_State.m_colMain.SetHLS(hue, lightness, saturation);
    }

    CColourHi m_State;
    int32_t m_fAutoTrace = 0;
    CImage* m_pTracing = nullptr; // not owned
    // Set: a change is announced with its sender as data, as the program's
    // backbone does; else with the backbone itself.
    bool m_fPassSender = false;
    // Every main colour set through msgCurrentColour, in order.
    std::vector<CColourHi::CColourPoint> m_aMainSets;
    long m_nStateSets = 0;
    long m_nRGBSets = 0;
    std::vector<float> m_aMetallic;

private:
    const void* AnnouncedSender() const { return m_fPassSender && m_pSender ? m_pSender : this; }
    long Announce() { return gCCmdTarget::SetUIDataStatic(msgColourChanged, AnnouncedSender(), At(&m_State)); }
    const void* m_pSender = nullptr;
};

// A picture of the size whose pixels are opaque black where their distance
// from the bottom-right pixel lies within inner .. outer (both included) and
// transparent elsewhere: the shape of a pod picker widget.
inline CImage* QuarterPicture(int32_t width, int32_t height, double inner, double outer)
{
    auto* image = new CImage(width, height);
    CImNav nav(image);
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
        {
            const double x = width - 1 - column, y = height - 1 - row;
            const double r2 = x * x + y * y;
            nav.Row(row)[column] =
                r2 >= inner * inner && r2 <= outer * outer ? CPixel(0xFF000000u) : CPixel(0u);
        }
    return image;
}

// An image widget holding such a picture, placed in the parent.
inline CImWidget* QuarterWidget(CWidget* parent, gCPoint at, int32_t size, double inner,
                                double outer)
{
    auto* widget = new CImWidget;
    (void)widget->SetImage(QuarterPicture(size, size, inner, outer), 1, 0);
    (void)widget->SetPosition(at, 0);
    (void)widget->SetVisibility(1, 0);
    if (parent)
        (void)parent->AddChild(widget, 0);
    return widget;
}

// The pane fixture on the built resources with the colour backbone behind
// the recording one.
class CColourPaneFixture : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        backbone.m_pForward = &colours;
    }

    // A gesture event of a control, as the control reports it: the point in
    // the control's widget's parent.
    long Gesture(gCCmdTarget* pane, CQK2Control* control, gCPoint point, int32_t state)
    {
        CQK3PodColourPicker::SButtonGesture event{point, state};
        return pane->ProcessData(msgControlGesture, control, At(&event), 1);
    }

    CColourBackbone colours;
};
} // namespace colourtest
