#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "CAppWindow.h"
#include "CBackdrop.h"
#include "CGradient.h"
#include "CImNav.h"
#include "CImage.h"
#include "CNativePath.h"
#include "CQtContentView.h"
#include "CQtWindowController.h"
#include "CWidgetConstructor.h"
#include "QtTestSupport.h"
#include "ResourceCompiler.h"
#include "WidgetResources.h"
#include "XvfbDesktop.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace
{
// A widget filled with one opaque colour: its own, or the low 24 bits of
// its user data word 0 when it was loaded from a resource.
class CColourFill : public CWidget
{
public:
    static constexpr uint32_t kType = 0x74737463; // 'tstc'

    CColourFill(uint32_t colour, const gCRect& rect) : m_nColour(colour)
    {
        (void)SetVisibility(1, 0);
        (void)SetPosition(rect.left, rect.top, 0);
        (void)SetSize(rect.Width(), rect.Height(), 0);
    }
    uint32_t TypeID() const override { return kType; }
    long RenderArea(const gCRect& rect, CImage* image, uint32_t) override
    {
        CImNav nav(image, &rect);
        nav.Fill(CPixel(m_nColour ? m_nColour : 0xFF000000u | GetUserData(0)));
        return 0;
    }
    static CWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
    {
        auto* w = new CColourFill(0, gCRect());
        if (w && w->GetFromRes(name, file, index))
        {
            delete w;
            return nullptr;
        }
        return w;
    }
    uint32_t m_nColour;
};

// Shows the window and waits until the screen holds its pixels at a point.
QImage Shot(CAppWindow* window, int x, int y, uint32_t colour)
{
    const gCRect client = window->ClientArea();
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shot;
    const bool shown = Eventually(
        [&]
        {
            shot = screen->grabWindow(0, client.left, client.top, client.Width(), client.Height()).toImage();
            return !shot.isNull() && shot.pixel(x, y) == colour;
        });
    EXPECT_TRUE(shown) << std::hex << "at " << x << "," << y << " " << (shot.isNull() ? 0 : shot.pixel(x, y));
    return shot;
}

TEST_F(CXvfbDesktop, AWindowShowsOverlappingWidgetsEachAtItsPlace)
{
    CAppWindow* window = NewWindow();
    auto* backdrop = new CBackdrop;
    // Red, green over it and blue apart, on the background.
    ASSERT_EQ(backdrop->AddChild(new CColourFill(0xFFFF0000, {20, 20, 120, 120}), 0), 0);
    ASSERT_EQ(backdrop->AddChild(new CColourFill(0xFF00FF00, {80, 60, 180, 160}), 0), 0);
    ASSERT_EQ(backdrop->AddChild(new CColourFill(0xFF0000FF, {200, 30, 280, 90}), 0), 0);
    ASSERT_TRUE(ShowCentred(window, backdrop, u"Widgets"));
    ASSERT_EQ(backdrop->m_imBackdrop->GetWidth(), 300);
    backdrop->CreationComplete();
    ASSERT_EQ(backdrop->PassRedraw(), 0);

    struct
    {
        int x, y;
        uint32_t colour;
        const char* what;
    } cases[] = {
        {30, 30, 0xFFFF0000, "red alone"},      {100, 100, 0xFF00FF00, "green over red"},
        {170, 150, 0xFF00FF00, "green alone"},  {240, 60, 0xFF0000FF, "blue"},
        {10, 190, 0xFF303050, "the background"}, {290, 10, 0xFF303050, "the background's far corner"},
        {119, 59, 0xFFFF0000, "red's last pixel above green"},
    };
    const QImage shot = Shot(window, 240, 60, 0xFF0000FF);
    for (const auto& c : cases)
        EXPECT_EQ(shot.pixel(c.x, c.y), c.colour) << c.what << std::hex << " " << shot.pixel(c.x, c.y);
    window->DestroyWindow();
}

// The regions the content view was asked to paint.
class CPaintRecorder : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_Painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion m_Painted;
};

TEST_F(CXvfbDesktop, AWindowBuiltFromItsResourceShowsItAndRepaintsOnlyWhatChanged)
{
    ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
    ASSERT_EQ(CWidgetConstructor::Register(
                  CColourFill::kType, &CColourFill::CreateFromRes,
                  [](int32_t, gCFile*, gCResourceIndex*) -> CWidget* { return nullptr; }, u"Fill create failed."),
              0);
    // The window's root: a vertical gradient from black to blue over the
    // whole height, at full opacity; a green square at (40, 40).
    const std::string grf = restest::TempPath("window.grf");
    ASSERT_TRUE(restest::Compile("widget bkdp 1 \"Window\"\n"
                        "string grad \"Night\"\n"
                        "int grop 255\n"
                        "hier tstc \"Square\"\n"
                        "widget tstc 2 \"Square\"\n"
                        "int vsbl 1\n"
                        "real xpos 40\nreal ypos 40\nreal xsiz 30\nreal ysiz 30\n"
                        "string usrd \"0|int|65280\"\n",
                        grf));
    {
        const rescomp::Bytes gradient = rescomp::GradientBlock(3, u"Night", {{0xFF000000, 0.0f}, {0xFF0000FF, 1.0f}});
        std::ofstream(grf, std::ios::binary | std::ios::app).write(gradient.data(), std::streamsize(gradient.size()));
    }
    gCString path;
    ASSERT_TRUE(CNativePath::ToString(grf.data(), grf.size(), path));
    gCFRef ref(path);
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    // The gradient is looked up in the application's resource file: an
    // application object that hands over this one.
    class CResourceApp : public CAppQt
    {
    public:
        explicit CResourceApp(gCFile* f) { m_pfileResource = f; }
        ~CResourceApp() override { m_pfileResource = nullptr; }
    };
    m_pApp.reset();
    m_pApp = std::make_unique<CResourceApp>(&file);

    CBackdrop* backdrop = CBackdrop::CreateFromRes(gCString(u"Window"), &file, nullptr);
    ASSERT_NE(backdrop, nullptr);
    CAppWindow* window = NewWindow();
    ASSERT_TRUE(ShowCentred(window, backdrop, u"Resource"));
    backdrop->CreationComplete();
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    const QImage shot = Shot(window, 50, 50, 0xFF00FF00);
    // Row y shows table entry y × 4096 / 200 of the black-to-blue ramp.
    for (int y : {0, 20, 100, 199})
    {
        const uint32_t expected = backdrop->m_pGradient->m_anLut[y * 4096 / 200] | 0xFF000000u;
        EXPECT_EQ(shot.pixel(200, y), expected) << "row " << y;
        EXPECT_EQ(shot.pixel(5, y), expected) << "row " << y;
    }
    EXPECT_GT(qBlue(shot.pixel(200, 199)), qBlue(shot.pixel(200, 0)) + 200);

    // The square turns red: only its rectangle is drawn again, once the
    // paints of showing and activating the window are over.
    CPaintRecorder recorder;
    window->m_pController->View()->installEventFilter(&recorder);
    for (int quiet = 0, k = 0; quiet < 30 && k < 300; ++k, ++quiet)
    {
        if (!recorder.m_Painted.isEmpty())
            quiet = 0;
        recorder.m_Painted = QRegion();
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    CWidget* square = backdrop->Child(0);
    ASSERT_EQ(square->SetUserData(0, 0xFF0000), 1);
    ASSERT_EQ(square->InvalidateTotal(1), 0);
    Shot(window, 50, 50, 0xFFFF0000);
    EXPECT_EQ(recorder.m_Painted, QRegion(40, 40, 30, 30));
    window->m_pController->View()->removeEventFilter(&recorder);
    CWidgetConstructor::Unregister(CColourFill::kType);
    window->DestroyWindow();
}
} // namespace
