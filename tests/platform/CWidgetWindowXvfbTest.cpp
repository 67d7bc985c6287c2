/*
 * Shows widget trees in real windows and compares the screen's pixels with the colours the widgets
 * should have painted. Each test fills a CBackdrop, shows it in a window, calls CreationComplete
 * and PassRedraw, and then grabs the screen through Shot, which retries because the pixels arrive
 * with a delay. Expected colours come from the widgets' rectangles, from blending a source picture
 * or from the gradient's own table. Mouse events are sent straight to the content view, and a
 * paint recorder on that view tells which region was drawn again.
 */
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "CAppWindow.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CGradient.h"
#include "CImNav.h"
#include "CImage.h"
#include "CNativePath.h"
#include "CQtContentView.h"
#include "CQtWindowController.h"
#include "CWidgetConstructor.h"
#include "PamPicture.h"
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
        // A zero m_nColour hands the choice to user data word 0. The alpha is or-ed in because the
        // word carries only the colour: 0xFF0000 is filled as 0xFFFF0000.
        nav.Fill(CPixel(m_nColour ? m_nColour : 0xFF000000u | GetUserData(0)));
        return 0;
    }
    static CWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
    {
        auto* w = new CColourFill(0, gCRect());
        // A nonzero result from GetFromRes means failure: the half-loaded widget is deleted here
        // and the caller gets null.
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
    // Every try overwrites shot, so after a timeout the message can still name the colour found
    // last, and the caller gets that grab.
    const bool shown = Eventually(
        [&]
        {
            // Window id 0 stands for the whole screen, cropped here to the client area, so x and y
            // count from the client's top-left corner.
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
    // Added after red, so it covers red where the two overlap, at x 80 to 119 and y 60 to 119. The
    // point (100, 100) lies in that part and must be green.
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
    // All the cases read this one grab, taken once the blue pixel has arrived.
    const QImage shot = Shot(window, 240, 60, 0xFF0000FF);
    for (const auto& c : cases)
        EXPECT_EQ(shot.pixel(c.x, c.y), c.colour) << c.what << std::hex << " " << shot.pixel(c.x, c.y);
    window->DestroyWindow();
}

// Counts the left presses a widget takes.
long TakePress(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    // The context is the address given to SetButtonDownL, so it must point to an int that lives as
    // long as presses can arrive.
    ++*static_cast<int*>(context);
    handled = widget;
    return 0;
}

TEST_F(CXvfbDesktop, AnImageWidgetShowsWhatLiesBeneathItsTransparentCornersAndLetsPressesThrough)
{
    CAppWindow* window = NewWindow();
    auto* backdrop = new CBackdrop;
    auto* colour = new CCoWidget;
    (void)colour->SetClientColour(CPixel(0xFFFF0000), 0);
    (void)colour->SetVisibility(1, 0);
    (void)colour->SetPosition(20, 20, 0);
    (void)colour->SetSize(100, 100, 0);
    // The disc above it, 64 × 64 at (40, 40), hit where its alpha reaches 128.
    CImage* disc = new CImage;
    ASSERT_TRUE(LoadPam(WidgetDataPath("disc.pam"), *disc));
    CImage picture;
    // A second copy of the picture, kept apart from the one handed to the widget, supplies the
    // expected pixels.
    ASSERT_TRUE(LoadPam(WidgetDataPath("disc.pam"), picture));
    auto* image = new CImWidget;
    (void)image->SetVisibility(1, 0);
    ASSERT_EQ(image->SetImage(disc, 1, 0), 0);
    (void)image->SetPosition(40, 40, 0);
    (void)image->SetOpaqueThreshold(128);
    ASSERT_EQ(backdrop->AddChild(colour, 0), 0);
    ASSERT_EQ(backdrop->AddChild(image, 0), 0);
    int colourPresses = 0, imagePresses = 0;
    ASSERT_EQ(colour->SetButtonDownL(&TakePress, &colourPresses), 0);
    ASSERT_EQ(image->SetButtonDownL(&TakePress, &imagePresses), 0);
    ASSERT_TRUE(ShowCentred(window, backdrop, u"Picture"));
    backdrop->CreationComplete();
    ASSERT_EQ(backdrop->PassRedraw(), 0);

    // A soft edge pixel of the disc, blended over the red by its alpha.
    int32_t ex = 0, ey = 0;
    // Walks the picture row by row to the first partly transparent pixel; k = 1285 is column 5 of
    // row 20. If none turns up, both stay 0 and the assertion below looks at the corner pixel.
    for (int32_t k = 0; k < 64 * 64 && (ex == 0 && ey == 0); ++k)
    {
        const uint32_t a = CImNav(&picture).Row(k / 64)[k % 64].A();
        if (a > 0 && a < 255)
            ex = k % 64, ey = k / 64;
    }
    const CPixel source = CImNav(&picture).Row(ey)[ex];
    ASSERT_GT(source.A(), 0u) << "the disc's edge is soft";
    // Starts from the opaque red beneath and blends the disc's pixel over it. The comparison is
    // exact, so the widget's drawing must round as Blend255 does.
    CPixel blended(0xFFFF0000);
    blended.Blend255(source.A(), source);
    const QImage shot = Shot(window, 72, 72, 0xFF2040E0);
    EXPECT_EQ(shot.pixel(72, 72), 0xFF2040E0u) << "the disc's middle";
    EXPECT_EQ(shot.pixel(41, 41), 0xFFFF0000u) << "red through the disc's corner";
    EXPECT_EQ(shot.pixel(40 + ex, 40 + ey), blended.Value()) << "the soft edge";
    EXPECT_EQ(shot.pixel(150, 150), 0xFF303050u) << "the background beside both";

    QWidget* view = window->m_pController->View();
    auto press = [&](int x, int y)
    {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        {
            const QPointF at(x, y);
            // The buttons argument is the state after the event: left held for the press, nothing
            // for the release.
            QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            // sendEvent delivers before it returns, so the event may live on the stack and the
            // counters can be read right after.
            QCoreApplication::sendEvent(view, &event);
        }
    };
    // This is (2, 2) within the disc's picture, where the alpha is below the threshold of 128, so
    // the press goes to the colour widget beneath.
    press(42, 42);
    EXPECT_EQ(colourPresses, 1) << "a transparent corner lets the press through";
    EXPECT_EQ(imagePresses, 0);
    QThread::msleep(150); // beyond the filter of presses that follow too closely
    press(72, 72);
    EXPECT_EQ(imagePresses, 1);
    EXPECT_EQ(colourPresses, 1);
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
        // False passes the event on, so the view still paints while its regions are added up.
        return false;
    }
    QRegion m_Painted;
};

TEST_F(CXvfbDesktop, AWindowBuiltFromItsResourceShowsItAndRepaintsOnlyWhatChanged)
{
    ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
    // The resource below names a tstc child, so its factory must be registered before the backdrop
    // is loaded.
    ASSERT_EQ(CWidgetConstructor::Register(
                  CColourFill::kType, &CColourFill::CreateFromRes,
                  [](int32_t, gCFile*, gCResourceIndex*) -> CWidget* { return nullptr; }, u"Fill create failed."),
              0);
    // The window's root: a vertical gradient from black to blue over the
    // whole height, at full opacity; a green square at (40, 40).
    const std::string grf = restest::TempPath("window.grf");
    // The parts are linked by name: the grad string must match the gradient block appended below,
    // and the hier line the tstc widget. The usrd entry puts 65280, which is 0x00FF00, into word
    // 0, so the square starts green.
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
        // Appending keeps the compiled widgets. The temporary stream closes at the end of this
        // statement, so the block is written before the file is opened for reading.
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
        // The application object outlives the test body's local file. Clearing the pointer keeps
        // the base destructor from using a file that is already gone.
        ~CResourceApp() override { m_pfileResource = nullptr; }
    };
    // Without this reset the new application object would be constructed while the old one still
    // lived.
    m_pApp.reset();
    m_pApp = std::make_unique<CResourceApp>(&file);

    // Must follow the exchange of the application object, through which the gradient is found.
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
        // Row 100 reads entry 2048 and row 199 entry 4075. Columns 200 and 5 both lie clear of the
        // square, which spans 40 to 69.
        const uint32_t expected = backdrop->m_pGradient->m_anLut[y * 4096 / 200] | 0xFF000000u;
        EXPECT_EQ(shot.pixel(200, y), expected) << "row " << y;
        EXPECT_EQ(shot.pixel(5, y), expected) << "row " << y;
    }
    // The expected rows come from the loaded table itself, so this separate check proves that the
    // ramp really rises from black to blue.
    EXPECT_GT(qBlue(shot.pixel(200, 199)), qBlue(shot.pixel(200, 0)) + 200);

    // The square turns red: only its rectangle is drawn again, once the
    // paints of showing and activating the window are over.
    CPaintRecorder recorder;
    window->m_pController->View()->installEventFilter(&recorder);
    QElapsedTimer settling;
    settling.start();
    // Waits for about 30 passes of 10 ms in a row without a paint. A recorded paint restarts the
    // count, and the elapsed time bounds the wait if paints keep coming.
    for (int quiet = 0; quiet < 30 && settling.elapsed() < kXvfbPatienceMs; ++quiet)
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
    // Called for its wait alone: once red is on the screen, the repaint has been recorded.
    Shot(window, 50, 50, 0xFFFF0000);
    // The recorder holds the union of all regions, so a paint reaching beyond the square would
    // make this fail.
    EXPECT_EQ(recorder.m_Painted, QRegion(40, 40, 30, 30));
    window->m_pController->View()->removeEventFilter(&recorder);
    // The registration is not tied to this test's objects and would otherwise remain for later
    // tests.
    CWidgetConstructor::Unregister(CColourFill::kType);
    window->DestroyWindow();
}
} // namespace
