#pragma once
// What the transform widget's tests share: a backdrop in a window double,
// a recording interface module, and a picture widget with varied pixels for
// the container.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BackdropTestSupport.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CRecordingModule.h"
#include "CXFormWidget.h"
#include "MessageIds.h"

// An opaque picture of w × h with pixels that differ from their
// neighbours, so that any shift or blur shows.
inline CImage* VariedPicture(int32_t w, int32_t h, uint32_t seed = 1)
{
    auto* image = new CImage(w, h);
    CImNav nav(image);
    uint32_t s = seed;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            s = s * 1664525u + 1013904223u;
            nav.Row(y)[x] = CPixel(0xFF000000u | (s >> 8));
        }
    return image;
}

// An image widget showing a varied picture at a position.
inline CImWidget* PictureWidget(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t seed = 1)
{
    auto* widget = new CImWidget;
    (void)widget->SetVisibility(1, 0);
    (void)widget->SetImage(VariedPicture(w, h, seed), 1, 0);
    (void)widget->SetPosition(x, y, 0);
    return widget;
}

// The backdrop fixture with a transform widget in the backdrop and the
// interface module recording what it is told.
class CXFormFixture : public CBackdropFixture
{
protected:
    void SetUp() override
    {
        CBackdropFixture::SetUp();
        CXFormWidget::ResetGestureStatics();
        xform = new CXFormWidget;
        (void)xform->SetVisibility(1, 0);
        ASSERT_EQ(backdrop->AddChild(xform, 0), 0);
    }
    // A container of w × h holding one varied picture that fills it.
    void Fill(int32_t w, int32_t h)
    {
        ASSERT_EQ(xform->AddChild(PictureWidget(0, 0, w, h), 0), 0);
        ASSERT_EQ(xform->SetContainerSize(w, h, 0), 0);
    }
    long Count(uint32_t id) const { return module.CountOf(id); }

    CRecordingModule module;
    CScopedUIModule m_Module{&module};
    CXFormWidget* xform = nullptr;
};
