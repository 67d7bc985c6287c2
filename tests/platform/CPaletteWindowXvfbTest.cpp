// Palette windows on an X server of the test's own: where the window system
// puts them (asked of the server through xcb), how they move, and a
// transform widget that sizes its floating window.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CPaletteWindow.h"
#include "CXFormWidget.h"
#include "XvfbDesktop.h"
#include "gCMemory.h"

namespace
{
// The client area of a window as the X server has it, in root coordinates.
gCRect ServerRect(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!g)
        return gCRect();
    const xcb_window_t root = g->root;
    const int w = g->width, h = g->height;
    free(g);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (!t)
        return gCRect();
    const gCRect r(t->dst_x, t->dst_y, t->dst_x + w, t->dst_y + h);
    free(t);
    return r;
}

// Whether the window asks the window system for no decorations: the Motif
// hints with the decorations flag and no decoration.
bool Undecorated(xcb_connection_t* c, xcb_window_t window)
{
    const char* name = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return false;
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_ANY, 0, 5), nullptr);
    free(atom);
    bool undecorated = false;
    if (p && xcb_get_property_value_length(p) >= 12)
    {
        const auto* hints = static_cast<const uint32_t*>(xcb_get_property_value(p));
        undecorated = (hints[0] & 2u) && hints[2] == 0;
    }
    free(p);
    return undecorated;
}

class CPaletteXvfbTest : public CXvfbDesktop
{
protected:
    void SetUp() override
    {
        CXvfbDesktop::SetUp();
        m_pConnection = ConnectToX(std::getenv("DISPLAY")).release();
        ASSERT_FALSE(xcb_connection_has_error(m_pConnection));
    }
    void TearDown() override
    {
        xcb_disconnect(m_pConnection);
        CXvfbDesktop::TearDown();
    }
    // Shows the palette and waits until the server holds it at the rectangle.
    bool ShownAt(CPaletteWindow* palette, const gCRect& rect)
    {
        const auto id = xcb_window_t(palette->m_pController->winId());
        return Eventually([&] { return ServerRect(m_pConnection, id) == rect; });
    }

    xcb_connection_t* m_pConnection = nullptr;
};

// Fails every allocation of one size, as when memory runs out for one
// kind of object.
size_t g_nFailSize = 0;
void* FailOneSize(unsigned long size)
{
    return size == g_nFailSize ? nullptr : gCMemory::MallocProc(size);
}
} // namespace

TEST_F(CPaletteXvfbTest, APaletteIsFramelessAtItsExactClientRectangleAndMovesExactly)
{
    auto* palette = new CPaletteWindow;
    ASSERT_EQ(palette->MakeWindow(gCRect(123, 77, 333, 207), 42, 0), 1);
    EXPECT_EQ(palette->m_nCreatorValue, 42);
    auto* backdrop = dynamic_cast<CBackdrop*>(palette->GetBackdrop());
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->m_fTransparentWindow, 1);
    EXPECT_EQ(backdrop->Width(), 210);
    EXPECT_EQ(backdrop->Height(), 130);
    EXPECT_TRUE(palette->m_pController->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(palette->m_pController->testAttribute(Qt::WA_TranslucentBackground));
    (void)palette->ShowWindow(1);
    ASSERT_TRUE(ShownAt(palette, gCRect(123, 77, 333, 207)));
    EXPECT_TRUE(Undecorated(m_pConnection, xcb_window_t(palette->m_pController->winId())));
    EXPECT_EQ(palette->ClientArea(), gCRect(123, 77, 333, 207));

    ASSERT_EQ(palette->SetQtBounds(gCRect(401, 299, 551, 389)), 0);
    EXPECT_TRUE(ShownAt(palette, gCRect(401, 299, 551, 389)));
    // The backdrop takes the new size when Qt delivers the server's answer,
    // which may come after the server already holds the window there.
    EXPECT_TRUE(Eventually([&] { return backdrop->Width() == 150 && backdrop->Height() == 90; }))
        << backdrop->Width() << " x " << backdrop->Height();
    (void)palette->DestroyWindow();
}

TEST_F(CPaletteXvfbTest, ATransformWidgetSizesItsFloatingWindowToItsBounds)
{
    auto* palette = new CPaletteWindow;
    ASSERT_EQ(palette->MakeWindow(gCRect(500, 400, 700, 600), 0, 0), 1);
    auto* backdrop = dynamic_cast<CBackdrop*>(palette->GetBackdrop());
    backdrop->m_pxBackground = CPixel(0);
    auto* xform = new CXFormWidget;
    (void)xform->SetVisibility(1, 0);
    ASSERT_EQ(backdrop->AddChild(xform, 0), 0);
    auto* red = new CCoWidget;
    (void)red->SetClientColour(CPixel(0xFFFF0000u), 0);
    (void)red->SetVisibility(1, 0);
    (void)red->SetSize(80, 60, 0);
    ASSERT_EQ(xform->AddChild(red, 0), 0);
    ASSERT_EQ(xform->SetContainerSize(80, 60, 0), 0);
    ASSERT_EQ(xform->SetManagePaletteWindow(1, 0), 0);
    // In window mode the origin is the centre's place in the window: on its
    // top left, the box of the grown container, 82 × 62, lies about
    // (500, 400).
    ASSERT_EQ(xform->SetOrigin(gCRPoint(0.0f, 0.0f), 1, 0), 0);
    const gCRect bounds(500 - 41 - 1, 400 - 31 - 1, 500 + 41 + 2, 400 + 31 + 2);
    EXPECT_EQ(xform->PendingWindowBounds(), bounds);
    backdrop->CreationComplete();
    ASSERT_EQ(xform->DoPostConstruction(1), 0);
    EXPECT_EQ(palette->ClientArea(), bounds);
    EXPECT_EQ(backdrop->Width(), bounds.Width());
    (void)palette->ShowWindow(1);
    ASSERT_TRUE(ShownAt(palette, bounds));
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    // Only opaque pixels: without a compositor the clear ones show whatever
    // lies beneath.
    QScreen* screen = QGuiApplication::primaryScreen();
    const bool shown = Eventually(
        [&]
        {
            const QImage shot = screen->grabWindow(0, bounds.left, bounds.top, bounds.Width(), bounds.Height()).toImage();
            return !shot.isNull() && shot.pixel(42, 32) == 0xFFFF0000u && shot.pixel(10, 10) == 0xFFFF0000u;
        });
    EXPECT_TRUE(shown);
    (void)palette->DestroyWindow();
}

TEST_F(CPaletteXvfbTest, AFailedMakeWindowLeavesTheHeartbeatRunning)
{
    m_pApp->StartHeartbeat();
    auto* palette = new CPaletteWindow;
    g_nFailSize = sizeof(CBackdrop);
    gCMemory::m_pAllocProc = &FailOneSize;
    const long made = palette->MakeWindow(gCRect(10, 10, 60, 60), 0, 1);
    gCMemory::ResetProcs();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(m_pApp->IsBeating(), 1);
    EXPECT_EQ(palette->m_fCreated, 0);
    delete palette;
}

TEST_F(CPaletteXvfbTest, PalettesHideWhileTheApplicationIsInactiveAndComeBackWithIt)
{
    auto* shown = new CPaletteWindow;
    auto* hidden = new CPaletteWindow;
    ASSERT_EQ(shown->MakeWindow(gCRect(10, 10, 60, 60), 0, 0), 1);
    ASSERT_EQ(hidden->MakeWindow(gCRect(100, 10, 150, 60), 0, 0), 1);
    (void)shown->ShowWindow(1);
    CPaletteWindow::ApplicationStateChanged(0);
    EXPECT_EQ(shown->IsWindowVisible(), 0);
    EXPECT_EQ(hidden->IsWindowVisible(), 0);
    CPaletteWindow::ApplicationStateChanged(1);
    EXPECT_EQ(shown->IsWindowVisible(), 1);
    // One the creator had hidden stays hidden.
    EXPECT_EQ(hidden->IsWindowVisible(), 0);
    (void)shown->DestroyWindow();
    (void)hidden->DestroyWindow();
}
