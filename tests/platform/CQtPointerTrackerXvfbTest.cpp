#include <functional>

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "CQtPointerTracker.h"
#include "XvfbDesktop.h"

// On a real X server, where the offscreen platform's free answers become
// round trips: what the idle step asks of the server while the pointer is
// in another program.
namespace
{
class CPointerTrackerXvfbTest : public CXvfbDesktop
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CXvfbDesktop::SetUp());
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_pConnection = x11 ? x11->connection() : nullptr;
        ASSERT_NE(m_pConnection, nullptr);
        m_pWindow = std::make_unique<QWidget>();
        m_pWindow->setGeometry(100, 100, 300, 200);
        ASSERT_TRUE(ShownOnScreen(*m_pWindow));
        m_pTracker = m_pApp->PointerTracker();
        ASSERT_NE(m_pTracker, nullptr);
    }
    void TearDown() override
    {
        m_pWindow.reset();
        CXvfbDesktop::TearDown();
    }
    // The requests the calls sent to the server on the application's own
    // connection: the sequence numbers of two requests around them.
    unsigned Sent(const std::function<void()>& calls)
    {
        const unsigned before = xcb_no_operation(m_pConnection).sequence;
        calls();
        return xcb_no_operation(m_pConnection).sequence - before - 1;
    }

    xcb_connection_t* m_pConnection = nullptr;
    std::unique_ptr<QWidget> m_pWindow;
    CQtPointerTracker* m_pTracker = nullptr;
};
} // namespace

TEST_F(CPointerTrackerXvfbTest, IdleStepsWithThePointerInAnotherProgramSendNothingToTheServer)
{
    QCursor::setPos(150, 160);
    ASSERT_TRUE(Eventually([&] { return m_pTracker->Followed(); })) << "the pointer entered the window";
    QCursor::setPos(5, 5);
    ASSERT_TRUE(Eventually([&] { return !m_pTracker->Followed(); })) << "the pointer left the window";
    // Asked afresh out here: the answer is new.
    ASSERT_EQ(m_pTracker->Position(), QPoint(5, 5));
    const long asked = m_pTracker->Asked();
    const unsigned sent = Sent(
        [&]
        {
            for (int k = 0; k < 100; ++k)
                EXPECT_EQ(m_pTracker->Position(true), QPoint(5, 5));
        });
    // Nothing but the tracker's own questions, one for every recheck period
    // the loop took however long that was, and each a request or two.
    EXPECT_LE(sent, 2 * unsigned(m_pTracker->Asked() - asked));

    // Coming back in is still told by the crossing, and seen at the next step.
    QCursor::setPos(200, 210);
    ASSERT_TRUE(Eventually([&] { return m_pTracker->Followed(); }));
    EXPECT_EQ(m_pTracker->Position(true), QPoint(200, 210));
}
