// The GL widget's mode bookkeeping, against a surface service that claims
// an accelerated renderer, and its fall-back to an image widget without one.
#include <cstring>

#include "BackdropTestSupport.h"
#include "CGLSurfaceService.h"
#include "CGLWidget.h"
#include "CHeadlessGLSurfaceService.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace glwidgettest
{
constexpr uint32_t kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u;

CImage* Solid(int32_t w, int32_t h, uint32_t colour)
{
    auto* image = new CImage(w, h, 0);
    CImNav(image).Fill(CPixel(colour));
    return image;
}

class CGLWidgetTest : public CBackdropFixture
{
protected:
    void SetUp() override
    {
        CBackdropFixture::SetUp();
        surfaces.m_fAccelerated = 1;
        // A panel at (20, 10), so that the widget's rectangle is not in
        // window coordinates.
        panel = new CCoWidget;
        ASSERT_EQ(backdrop->AddChild(panel, 0), 0);
        ASSERT_EQ(panel->SetVisibility(1, 0), 0);
        ASSERT_EQ(panel->SetPosition(20, 10, 0), 0);
        ASSERT_EQ(panel->SetSize(120, 80, 0), 0);
        paint = new CTestWidget(kBlue, gCRect(0, 0, 60, 60));
        ASSERT_EQ(panel->AddChild(paint, 0), 0);
        gl = new CGLWidget;
        ASSERT_EQ(panel->AddChild(gl, 0), 0);
        ASSERT_EQ(gl->SetVisibility(1, 0), 0);
        ASSERT_EQ(gl->SetPosition(30, 20, 0), 0);
        ASSERT_EQ(gl->SetSize(40, 30, 0), 0);
    }

    CHeadlessGLSurfaceService surfaces;
    CScopedService<CGLSurfaceService> m_InstallSurfaces{&surfaces};
    CCoWidget* panel = nullptr;
    CTestWidget* paint = nullptr;
    CGLWidget* gl = nullptr;
};

TEST_F(CGLWidgetTest, TheModePlacesASurfaceOverTheWidgetAndSizesItOnlyWhenItMoved)
{
    EXPECT_EQ(gl->OpaqueBlit(), 1);
    EXPECT_EQ(gl->GLBackdropRect(), gCRect(-1, -1, -1, -1));
    ASSERT_EQ(gl->BeginOpenGLMode(nullptr), 0);
    EXPECT_EQ(gl->InOpenGLMode(), 1);
    EXPECT_EQ(gl->GLBackdropRect(), gCRect(50, 30, 90, 60));
    // The window double lies at (100, 50) on the desktop.
    EXPECT_EQ(surfaces.m_nSurfacesMade, 1);
    EXPECT_STREQ(gl->SurfaceSize(), "40 x 30");
    EXPECT_EQ(surfaces.m_nSizes, 1);
    EXPECT_EQ(gl->SetGLPosition(), 0);
    EXPECT_EQ(surfaces.m_nSizes, 1);
    EXPECT_EQ(surfaces.m_rcViewport, gCRect(0, 0, 40, 30));
    ASSERT_EQ(gl->SetPosition(35, 20, 0), 0);
    EXPECT_EQ(gl->SetGLPosition(), 0);
    EXPECT_EQ(surfaces.m_nSizes, 2);
    EXPECT_EQ(gl->GLBackdropRect(), gCRect(55, 30, 95, 60));
    EXPECT_EQ(gl->SwapBuffers(), 0);
    EXPECT_EQ(surfaces.m_nSwaps, 1);
    EXPECT_EQ(gl->ShowGLWindow(1), 0);
    EXPECT_EQ(surfaces.m_nShown, 1);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CGLWidgetTest, EndingWithACopyThatFailsAnswersTheFailureAndStaysInTheMode)
{
    // Outside any window there is no window content to copy.
    CGLWidget loose;
    ASSERT_EQ(loose.SetSize(40, 30, 0), 0);
    ASSERT_EQ(loose.BeginOpenGLMode(nullptr), 0);
    EXPECT_EQ(loose.EndOpenGLMode(1), 5);
    EXPECT_EQ(loose.InOpenGLMode(), 1);
    EXPECT_EQ(surfaces.m_nSurfacesDestroyed, 0);
    ASSERT_EQ(loose.EndOpenGLMode(0), 0);
    EXPECT_EQ(loose.InOpenGLMode(), 0);
    EXPECT_EQ(loose.GLBackdropRect(), gCRect(-1, -1, -1, -1));
    EXPECT_EQ(surfaces.m_nSurfacesDestroyed, 1);
    EXPECT_EQ(surfaces.m_nContextsDestroyed, 1);
}

TEST_F(CGLWidgetTest, EndingWithACopyTakesTheWindowContentAtTheWidgetsPlace)
{
    ASSERT_EQ(gl->SetImage(Solid(40, 30, kGreen), 0, 0), 0);
    ASSERT_EQ(backdrop->InvalidateClient(0), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    ASSERT_EQ(gl->BeginOpenGLMode(nullptr), 0);
    // What the GL surface showed is in the window at the widget's place
    // (50, 30 in the window, 30, 20 in the panel): red stands in for it.
    const gCRect painted(50, 30, 80, 70);
    CImNav(backdrop->m_imBackdrop, &painted).Fill(CPixel(kRed));
    ASSERT_EQ(gl->EndOpenGLMode(1), 0);
    CImNav picture(gl->Image());
    EXPECT_EQ(picture.Row(0)[0].Value(), kRed);
    EXPECT_EQ(picture.Row(29)[29].Value(), kRed);
    EXPECT_EQ(picture.Row(0)[30].Value(), kGreen); // the widget's own drawing beside it
}

TEST_F(CGLWidgetTest, WithoutARendererTheModeIsRefusedReportedAndThePictureDrawn)
{
    surfaces.m_fAccelerated = 0;
    ASSERT_EQ(gl->SetImage(Solid(40, 30, kGreen), 0, 0), 0);
    EXPECT_EQ(gl->BeginOpenGLMode(nullptr), 5);
    EXPECT_EQ(gl->InOpenGLMode(), 0);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_NE(Alerts()[0].find(u"Failed to build GL Object, insufficient GL resources"), std::u16string::npos);
    // The surface stays for the next attempt, hidden.
    EXPECT_EQ(surfaces.m_nSurfacesMade, 1);
    EXPECT_EQ(gl->BeginOpenGLMode(nullptr), 5);
    EXPECT_EQ(surfaces.m_nSurfacesMade, 1);
    ASSERT_EQ(backdrop->InvalidateClient(0), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    EXPECT_EQ(Pixel(60, 40), kGreen);
    // The kept surface has no context: it is never shown over the picture.
    EXPECT_EQ(gl->ShowGLWindow(1), 0);
    EXPECT_EQ(surfaces.m_nShown, 0);
    delete gl; // lets the kept surface go
    gl = nullptr;
    EXPECT_EQ(surfaces.m_nSurfacesDestroyed, 1);
}

} // namespace glwidgettest
