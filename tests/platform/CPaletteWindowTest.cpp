// The palette window without a window system: its drag handlers on window
// doubles, and where its keys go.
#include <gtest/gtest.h>

#include <vector>

#include "AppDouble.h"
#include "CBackdrop.h"
#include "CPaletteWindow.h"
#include "CRecordingModule.h"
#include "CWindowDouble.h"
#include "MessageIds.h"

namespace
{
// The interface module, keeping the rectangle each report pointed at.
class CMoveLog : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        m_aRects.push_back(*reinterpret_cast<const gCRect*>(intptr_t(value)));
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (const CRequest& r : m_aRequests)
            ids.push_back(r.m_nId);
        return ids;
    }
    std::vector<gCRect> m_aRects;
};

// A main window that notes the keys it is given.
class CMainWindowDouble : public CWindowDouble
{
public:
    long OnKeyDown(uint32_t key) override
    {
        m_aKeys.push_back(key);
        return 0;
    }
    std::vector<uint32_t> m_aKeys;
};

// Takes the key 'a' only.
long TakeA(void*, CWidget* widget, CWidget*& handled, uint32_t key)
{
    if (key == 'a')
        handled = widget;
    return 0;
}
} // namespace

class CPaletteDragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPaletteWindow::ResetDragState();
        window = new CWindowDouble;
        window->m_rcClientArea = gCRect(300, 200, 400, 260);
        backdrop = new CBackdrop;
        window->AttachBackdrop(backdrop, 0);
        ASSERT_EQ(backdrop->SetSize(100, 60, 0), 0);
        handle = new CWidget;
        (void)handle->SetVisibility(1, 0);
        ASSERT_EQ(backdrop->AddChild(handle, 0), 0);
        app.m_ptCursor = gCPoint(320, 210);
        app.m_fLButtonDown = 1;
    }
    void TearDown() override { delete window; }

    CAppDouble app;
    CMoveLog log;
    CScopedUIModule m_Module{&log};
    CWindowDouble* window = nullptr;
    CBackdrop* backdrop = nullptr;
    CWidget* handle = nullptr;
};

TEST_F(CPaletteDragTest, HoldingTheButtonStillSendsOnlyTheBeginningAndTheEnd)
{
    app.m_aPointerScript = {{gCPoint(320, 210), 1}, {gCPoint(320, 210), 0}};
    CWidget* handled = nullptr;
    gCPoint point(20, 10);
    ASSERT_EQ(CPaletteWindow::DragHandler(nullptr, handle, handled, point), 0);
    EXPECT_EQ(log.Ids(), (std::vector<uint32_t>{msgPaletteDragBegins, msgPaletteDragEnded}));
    EXPECT_EQ(log.m_aRects, (std::vector<gCRect>{gCRect(300, 200, 400, 260), gCRect(300, 200, 400, 260)}));
    EXPECT_EQ(handled, handle);
    EXPECT_EQ(log.m_aRequests[0].m_pData, window);
}

TEST_F(CPaletteDragTest, ADragMovesTheWindowWithThePointer)
{
    app.m_aPointerScript = {{gCPoint(330, 215), 1}, {gCPoint(330, 215), 1}, {gCPoint(301, 250), 0}};
    CWidget* handled = nullptr;
    gCPoint point(20, 10);
    ASSERT_EQ(CPaletteWindow::DragHandler(nullptr, handle, handled, point), 0);
    EXPECT_EQ(log.Ids(), (std::vector<uint32_t>{msgPaletteDragBegins, msgPaletteMoved, msgPaletteDragEnded}));
    EXPECT_EQ(log.m_aRects[1], gCRect(310, 205, 410, 265));
    EXPECT_EQ(window->m_aBounds, std::vector<gCRect>{gCRect(310, 205, 410, 265)});
    EXPECT_EQ(log.m_aRects[2], gCRect(310, 205, 410, 265));
    // A refusal ends the drag at once and is returned.
    log.m_aAnswers[msgPaletteDragBegins] = 4;
    app.m_fLButtonDown = 1;
    EXPECT_EQ(CPaletteWindow::DragHandler(nullptr, handle, handled, point), 4);
}

// A press that became a drag only once the pointer had gone on (a control's
// slop, or moves a busy program took all at once): the window follows from
// the press, not from where the pointer was when the drag began.
TEST_F(CPaletteDragTest, ADragGivenItsPressFollowsThePointerFromThere)
{
    app.m_ptCursor = gCPoint(340, 230);
    app.m_aPointerScript = {{gCPoint(340, 230), 1}, {gCPoint(340, 230), 0}};
    CWidget* handled = nullptr;
    gCPoint point(40, 30);
    const gCPoint pressed(320, 210);
    ASSERT_EQ(CPaletteWindow::DragHandler(nullptr, handle, handled, point, [] { return true; }, &pressed), 0);
    EXPECT_EQ(log.Ids(), (std::vector<uint32_t>{msgPaletteDragBegins, msgPaletteMoved, msgPaletteDragEnded}));
    EXPECT_EQ(window->m_aBounds, std::vector<gCRect>{gCRect(320, 220, 420, 280)});
    EXPECT_EQ(log.m_aRects[2], gCRect(320, 220, 420, 280));
}

// A command run from a heartbeat may hide or destroy the window being
// dragged, or close what it shows: the drag ends on that beat. A destroyed
// window is neither moved nor reported again; any other end is reported
// where the window lies.
TEST_F(CPaletteDragTest, TheDragEndsOnTheBeatThatHidesOrDestroysTheWindow)
{
    enum EEnd
    {
        kHidden,
        kDestroyed,
        kOwnerGone,
    };
    struct
    {
        const char* what;
        EEnd end;
    } cases[] = {{"hidden", kHidden}, {"destroyed", kDestroyed}, {"owner gone", kOwnerGone}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!window)
            SetUp();
        log.m_aRequests.clear();
        log.m_aRects.clear();
        window->m_fVisible = 1;
        app.m_fLButtonDown = 1;
        app.m_aPointerScript = {{gCPoint(325, 210), 1}, {gCPoint(330, 210), 1}, {gCPoint(340, 210), 1},
                                {gCPoint(350, 210), 1}, {gCPoint(360, 210), 0}};
        bool ownerThere = true;
        int beats = 0;
        app.m_fnBeat = [&]
        {
            if (++beats != 2)
                return;
            switch (c.end)
            {
            case kHidden: window->m_fVisible = 0; break;
            case kDestroyed:
                (void)window->DestroyWindow();
                window = nullptr;
                break;
            case kOwnerGone: ownerThere = false; break;
            }
        };
        CWidget* handled = nullptr;
        gCPoint point(20, 10);
        EXPECT_EQ(CPaletteWindow::DragHandler(nullptr, handle, handled, point, [&] { return ownerThere; }), 0);
        app.m_fnBeat = nullptr;
        EXPECT_EQ(beats, 2);
        EXPECT_EQ(app.m_aPointerScript.size(), 3u);
        // The pointer had reached 325 when the window went.
        if (c.end == kDestroyed)
        {
            EXPECT_EQ(log.Ids(), (std::vector<uint32_t>{msgPaletteDragBegins, msgPaletteMoved}));
            continue;
        }
        EXPECT_EQ(log.Ids(), (std::vector<uint32_t>{msgPaletteDragBegins, msgPaletteMoved, msgPaletteDragEnded}));
        EXPECT_EQ(log.m_aRects.back(), gCRect(305, 200, 405, 260));
    }
}

TEST_F(CPaletteDragTest, AGestureMoveToTheSamePointSendsNothing)
{
    CWidget* handled = nullptr;
    gCPoint p(20, 10);
    ASSERT_EQ(CPaletteWindow::DragHandler(nullptr, handle, handled, p, CWidget::eGestureBegin), 0);
    ASSERT_EQ(CPaletteWindow::DragHandler(nullptr, handle, handled, p, CWidget::eGestureChange), 0);
    EXPECT_EQ(log.Ids(), std::vector<uint32_t>{msgPaletteDragBegins});
    gCPoint q(23, 14);
    ASSERT_EQ(CPaletteWindow::DragHandler(nullptr, handle, handled, q, CWidget::eGestureChange), 0);
    ASSERT_EQ(CPaletteWindow::DragHandler(nullptr, handle, handled, q, CWidget::eGestureEnd), 0);
    EXPECT_EQ(log.Ids(), (std::vector<uint32_t>{msgPaletteDragBegins, msgPaletteMoved, msgPaletteDragEnded}));
    EXPECT_EQ(log.m_aRects[1], gCRect(303, 204, 403, 264));
    EXPECT_EQ(handled, handle);
}

TEST(CPaletteWindowKeysTest, KeysThePaletteLeavesReachTheMainWindow)
{
    CAppDouble app;
    auto* main = new CMainWindowDouble;
    CAppBase::m_pMainWnd = main;
    auto* palette = new CPaletteWindow;
    auto* backdrop = new CBackdrop;
    palette->AttachBackdrop(backdrop, 0);
    ASSERT_EQ(backdrop->SetSize(100, 60, 0), 0);
    auto* field = new CWidget;
    (void)field->SetVisibility(1, 0);
    ASSERT_EQ(backdrop->AddChild(field, 0), 0);
    ASSERT_EQ(field->SetKeyDown(&TakeA, nullptr), 0);
    ASSERT_EQ(field->SetFocus(0), 0);
    ASSERT_EQ(palette->OnKeyDown('b'), 0);
    ASSERT_EQ(palette->OnKeyDown('a'), 0);
    EXPECT_EQ(main->m_aKeys, std::vector<uint32_t>{'b'});
    CAppBase::m_pMainWnd = nullptr;
    delete palette;
    delete main;
}
