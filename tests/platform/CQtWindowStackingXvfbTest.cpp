// The order of the application's windows on an X server of the test's own,
// with no window manager: what the server lists is what this program asked
// for. The painting's window lies under the palettes, the palettes under a
// modal window, whichever of them is shown or raised, or pressed once
// another client raised it; every palette is transient for the painting's
// window; and a palette shown while a modal window is up leaves it the
// keyboard.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CAppWindow.h"
#include "CPaletteWindow.h"
#include "CQtWindowStacking.h"
#include "ImageBackdrop.h"
#include "QtTestSupport.h"
#include "XdotoolThread.h"
#include "XvfbDesktop.h"

namespace windowstackingxvfb
{
xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The windows of the list in the order the server stacks them, bottom to
// top; those not on screen are left out.
std::vector<xcb_window_t> ServerOrder(const std::vector<xcb_window_t>& ours)
{
    xcb_connection_t* c = Connection();
    std::vector<xcb_window_t> order;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return order;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int k = 0; k < xcb_query_tree_children_length(tree); ++k)
    {
        if (std::find(ours.begin(), ours.end(), children[k]) == ours.end())
            continue;
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[k]), nullptr);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            order.push_back(children[k]);
        free(attributes);
    }
    free(tree);
    return order;
}

xcb_window_t TransientFor(xcb_window_t window)
{
    xcb_connection_t* c = Connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t parent = XCB_WINDOW_NONE;
    if (reply && xcb_get_property_value_length(reply) == 4)
        parent = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    free(reply);
    return parent;
}

xcb_window_t InputFocus()
{
    xcb_connection_t* c = Connection();
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    free(reply);
    return focus;
}

class CWindowStackingXvfbTest : public CXvfbDesktop
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CXvfbDesktop::SetUp());
        m_pMain = NewWindow();
        ASSERT_TRUE(ShowCentred(m_pMain, new CImageBackdrop(0xFFFF0000), u"Painting"));
        CAppBase::m_pMainWnd = m_pMain;
    }
    void TearDown() override
    {
        for (CPaletteWindow* palette : m_aPalettes)
            (void)palette->DestroyWindow();
        CAppBase::m_pMainWnd = nullptr;
        if (m_pMain)
            (void)m_pMain->DestroyWindow();
        CXvfbDesktop::TearDown();
    }
    // A palette over the middle of the painting's window, all of them
    // overlapping, not shown yet.
    CPaletteWindow* Palette(long modal)
    {
        auto* palette = new CPaletteWindow;
        palette->SetModal(modal);
        const long shift = 30 * long(m_aPalettes.size());
        EXPECT_EQ(palette->MakeWindow(gCRect(600 + shift, 350 + shift, 800 + shift, 500 + shift), 0, 0), 1);
        m_aPalettes.push_back(palette);
        return palette;
    }
    static xcb_window_t Id(CQtWindow* window) { return xcb_window_t(window->m_pController->winId()); }
    static bool Exposed(CQtWindow* window)
    {
        QWindow* handle = window->m_pController->windowHandle();
        return handle && handle->isExposed();
    }

    CAppWindow* m_pMain = nullptr;
    std::vector<CPaletteWindow*> m_aPalettes;
};

TEST_F(CWindowStackingXvfbTest, PalettesLieOverThePaintingAndAModalWindowOverThemWhateverIsRaised)
{
    CPaletteWindow* a = Palette(0);
    CPaletteWindow* b = Palette(0);
    CPaletteWindow* prompt = Palette(1);
    const xcb_window_t main = Id(m_pMain), ia = Id(a), ib = Id(b), ip = Id(prompt);
    const std::vector<xcb_window_t> ours{main, ia, ib, ip};
    // Each step, then the order the server holds once it is done.
    struct SStep
    {
        const char* what;
        std::function<void()> step;
        std::vector<xcb_window_t> order;
    } steps[] = {
        {"the prompt shown first", [&] { (void)prompt->ShowWindow(1); }, {main, ip}},
        {"a palette shown after it", [&] { (void)a->ShowWindow(1); }, {main, ia, ip}},
        {"another palette", [&] { (void)b->ShowWindow(1); }, {main, ia, ib, ip}},
        {"the painting raised", [&] { (void)m_pMain->BringToFront(); }, {main, ia, ib, ip}},
        {"the lower palette raised", [&] { (void)a->BringToFront(); }, {main, ib, ia, ip}},
        {"a palette shown again", [&] { (void)b->ShowWindow(1); }, {main, ia, ib, ip}},
        {"the prompt gone", [&] { (void)prompt->ShowWindow(0); }, {main, ia, ib}},
        {"the painting raised without it", [&] { (void)m_pMain->BringToFront(); }, {main, ia, ib}},
    };
    for (const SStep& s : steps)
    {
        SCOPED_TRACE(s.what);
        s.step();
        EXPECT_TRUE(Eventually([&] { return ServerOrder(ours) == s.order; }));
    }
    for (const xcb_window_t palette : {ia, ib, ip})
        EXPECT_EQ(TransientFor(palette), main)
            << "a window manager keeps each palette with the painting's window";
}

TEST_F(CWindowStackingXvfbTest, PalettesAnotherClientBuriedGoBackOverThePaintingWhenItIsPressed)
{
    CPaletteWindow* a = Palette(0);
    CPaletteWindow* b = Palette(0);
    (void)a->ShowWindow(1);
    (void)b->ShowWindow(1);
    const xcb_window_t main = Id(m_pMain), ia = Id(a), ib = Id(b);
    const std::vector<xcb_window_t> ours{main, ia, ib};
    const auto comesTo = [&](const std::vector<xcb_window_t>& order)
    { return Eventually([&] { return ServerOrder(ours) == order; }); };
    ASSERT_TRUE(comesTo({main, ia, ib}));
    // Raised as a window manager or another program may raise it, past
    // this program.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(Connection(), main, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(Connection());
    ASSERT_TRUE(comesTo({ia, ib, main}));
    // A press where no palette lies over the painting: the palettes go
    // back over it in the order they lay.
    const gCRect client = m_pMain->ClientArea();
    CXdotool click("mousemove " + std::to_string(client.left + 10) + " " +
                   std::to_string(client.bottom - 10) + " click 1");
    EXPECT_TRUE(Eventually([&] { return click.Done(); }));
    EXPECT_TRUE(comesTo({main, ia, ib}));
}

TEST_F(CWindowStackingXvfbTest, APaletteShownUnderAModalWindowLeavesItTheKeyboard)
{
    CPaletteWindow* prompt = Palette(1);
    (void)prompt->ShowWindow(1);
    const xcb_window_t ip = Id(prompt);
    ASSERT_TRUE(Eventually([&] { return Exposed(prompt) && InputFocus() == ip; })) << "the prompt takes the keys";
    CPaletteWindow* late = Palette(0);
    (void)late->ShowWindow(1);
    ASSERT_TRUE(Eventually([&] { return Exposed(late); }));
    EXPECT_EQ(ServerOrder({Id(m_pMain), Id(late), ip}), (std::vector<xcb_window_t>{Id(m_pMain), Id(late), ip}));
    EXPECT_EQ(InputFocus(), ip) << "the prompt keeps the keys";

    // Gone, the prompt hands the keys on to the window under it.
    (void)prompt->ShowWindow(0);
    EXPECT_TRUE(Eventually([&] { return InputFocus() != ip && InputFocus() != XCB_WINDOW_NONE; }));
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
}

TEST_F(CWindowStackingXvfbTest, AnAlertQtShowsLiesOverThePalettesAndTakesTheKeyboard)
{
    CPaletteWindow* a = Palette(0);
    (void)a->ShowWindow(1);
    ASSERT_TRUE(Eventually([&] { return Exposed(a); }));
    QMessageBox box;
    box.setText(QStringLiteral("An alert"));
    CQtWindowStacking::PrepareDialog(box);
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "stays on top as the palettes do";
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(Eventually([&] { return box.windowHandle() && box.windowHandle()->isExposed(); }));
    const xcb_window_t alert = xcb_window_t(box.winId());
    EXPECT_TRUE(Eventually([&] { return InputFocus() == alert; })) << "the alert has the keys";
    EXPECT_TRUE(Eventually(
        [&]
        {
            return ServerOrder({Id(m_pMain), Id(a), alert}) ==
                   std::vector<xcb_window_t>{Id(m_pMain), Id(a), alert};
        }));
    // A palette raised under it stays under it.
    (void)a->BringToFront();
    EXPECT_TRUE(Eventually(
        [&]
        {
            return ServerOrder({Id(m_pMain), Id(a), alert}) ==
                   std::vector<xcb_window_t>{Id(m_pMain), Id(a), alert};
        }));
    box.hide();
}
} // namespace windowstackingxvfb
