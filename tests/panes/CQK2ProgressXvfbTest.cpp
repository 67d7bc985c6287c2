// The progress bar and the busy light on an X server of the test's own: the
// start-up makes both in windows of their own, and the server maps neither
// window until its progress shows. A window mapped while its pane is hidden
// shows, under a window manager that keeps palettes on top, as an empty
// frame over the painting.
#include <QWidget>

#include <set>

#include "CQK2Busy.h"
#include "CQK2Progress.h"
#include "PaneXvfbSupport.h"
#include "ProgressTestSupport.h"
#include "gCProgress.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace progressxvfb
{
using namespace panexvfbsupport;

class CProgressXvfbTest : public CPaneXvfbFixture
{
protected:
    int32_t PanelID() const override { return CQK2Progress::kPanelID; }
    uint32_t RecordID() const override { return 0; }
    CQK3UIManagerFace::PaneMaker Maker() const override
    {
        return []() -> CQK3PaneFace* { return new CQK2Progress; };
    }
    std::string Resources() const override { return progresstestsupport::PanesDescription(); }

    // Every window the server maps on the root from now on is heard of.
    void WatchMaps()
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_pConnection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_pConnection);
    }
    // Adds the windows mapped since the last call to m_aMapped.
    void ReadMaps()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_pConnection))
        {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY)
                m_aMapped.insert(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
            free(event);
        }
    }
    // Waits until the window is heard mapped: every map the server made
    // before it is heard of then too.
    bool HeardMapped(xcb_window_t window)
    {
        return Eventually(
            [&]
            {
                ReadMaps();
                return m_aMapped.count(window) != 0;
            });
    }
    std::set<xcb_window_t> m_aMapped;
};

TEST_F(CProgressXvfbTest, TheProgressAndBusyWindowsAreMappedOnlyWhileTheirProgressShows)
{
    WatchMaps();
    ASSERT_NO_FATAL_FAILURE(Start());
    auto* progress = dynamic_cast<CQK3Pane*>(m_pUI->ProgressPane());
    auto* busy = dynamic_cast<CQK3Pane*>(m_pUI->BusyPane());
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(busy, nullptr);
    ASSERT_NE(progress->PaletteWindow(), nullptr) << "a window of its own";
    ASSERT_NE(busy->PaletteWindow(), nullptr);

    // A window of the test's own, mapped once the start-up's work is done.
    QWidget probe(nullptr, Qt::Tool);
    probe.resize(20, 20);
    probe.show();
    ASSERT_TRUE(HeardMapped(xcb_window_t(probe.winId())));
    EXPECT_EQ(m_aMapped, std::set<xcb_window_t>{xcb_window_t(probe.winId())})
        << "nothing else was mapped";
    EXPECT_FALSE(progress->PaletteWindow()->IsWindowVisible());
    EXPECT_FALSE(busy->PaletteWindow()->IsWindowVisible());

    // Each maps as its kind of progress runs, and goes with it.
    for (auto [pane, mode] : {std::pair{progress, 0L}, std::pair{busy, 1L}})
    {
        SCOPED_TRACE(mode);
        {
            gCProgress running(10, gCString(u"Working"), mode);
            ASSERT_TRUE(pane->Visible());
            CPaletteWindow* window = pane->PaletteWindow();
            ASSERT_TRUE(HeardMapped(xcb_window_t(window->m_pController->winId())));
        }
        EXPECT_FALSE(pane->PaletteWindow()->IsWindowVisible());
    }
}
} // namespace progressxvfb
