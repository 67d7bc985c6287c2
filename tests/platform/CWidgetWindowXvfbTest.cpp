#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>

#include "CAppWindow.h"
#include "CBackdrop.h"
#include "CImNav.h"
#include "CImage.h"
#include "QtTestSupport.h"
#include "XvfbDesktop.h"

namespace
{
// A widget filled with one opaque colour.
class CColourFill : public CWidget
{
public:
    CColourFill(uint32_t colour, const gCRect& rect) : m_nColour(colour)
    {
        (void)SetVisibility(1, 0);
        (void)SetPosition(rect.left, rect.top, 0);
        (void)SetSize(rect.Width(), rect.Height(), 0);
    }
    uint32_t TypeID() const override { return 0x74737466; } // 'tstf'
    long RenderArea(const gCRect& rect, CImage* image, uint32_t) override
    {
        CImNav nav(image, &rect);
        nav.Fill(CPixel(m_nColour));
        return 0;
    }
    uint32_t m_nColour;
};

// A root whose image is its tree composited whole at every size; the redraw
// pass that will keep it up to date is the root's own, still to come.
class CCompositedBackdrop : public CBackdrop
{
public:
    long SetSize(long width, long height, long redraw) override
    {
        if (long r = CBackdrop::SetSize(width, height, redraw))
            return r;
        if (long r = m_Image.SetSize(int32_t(width), int32_t(height)))
            return r;
        m_pImage = &m_Image;
        return CompositeArea(gCRect(0, 0, int32_t(width), int32_t(height)), this, &m_Image);
    }
    CImage m_Image;
};

TEST_F(CXvfbDesktop, AWindowShowsOverlappingWidgetsEachAtItsPlace)
{
    CAppWindow* window = NewWindow();
    auto* backdrop = new CCompositedBackdrop;
    // A grey ground as wide and high as the window, then red, green over it
    // and blue apart.
    auto* ground = new CColourFill(0xFF808080, gCRect());
    *ground->Positioner() = CWidget::CPositioner{.m_fWidthRelative = 1, .m_fHeightRelative = 1};
    ASSERT_EQ(backdrop->AddChild(ground, 0), 0);
    ASSERT_EQ(backdrop->AddChild(new CColourFill(0xFFFF0000, {20, 20, 120, 120}), 0), 0);
    ASSERT_EQ(backdrop->AddChild(new CColourFill(0xFF00FF00, {80, 60, 180, 160}), 0), 0);
    ASSERT_EQ(backdrop->AddChild(new CColourFill(0xFF0000FF, {200, 30, 280, 90}), 0), 0);
    ASSERT_TRUE(ShowCentred(window, backdrop, u"Widgets"));
    ASSERT_EQ(backdrop->m_Image.GetWidth(), 300);

    const gCRect client = window->ClientArea();
    QScreen* screen = QGuiApplication::primaryScreen();
    struct
    {
        int x, y;
        uint32_t colour;
        const char* what;
    } cases[] = {
        {30, 30, 0xFFFF0000, "red alone"},      {100, 100, 0xFF00FF00, "green over red"},
        {170, 150, 0xFF00FF00, "green alone"},  {240, 60, 0xFF0000FF, "blue"},
        {10, 190, 0xFF808080, "the ground"},    {290, 10, 0xFF808080, "the ground's far corner"},
        {119, 59, 0xFFFF0000, "red's last pixel above green"},
    };
    QImage shot;
    ASSERT_TRUE(Eventually(
        [&]
        {
            shot = screen->grabWindow(0, client.left, client.top, 300, 200).toImage();
            return !shot.isNull() && shot.pixel(240, 60) == 0xFF0000FFu;
        }));
    for (const auto& c : cases)
        EXPECT_EQ(shot.pixel(c.x, c.y), c.colour) << c.what << std::hex << " " << shot.pixel(c.x, c.y);
    window->DestroyWindow();
}
} // namespace
