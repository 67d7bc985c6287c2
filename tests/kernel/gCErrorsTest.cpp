/*
 * Checks that error codes map to their texts and that ReportError shows one alert at a time
 * without disturbing the application around it. A report goes to the installed alert service,
 * which here records the alert instead of drawing it; a callback set with SetWhileOpen runs while
 * the alert counts as open and samples the state, and the test compares that with the state once
 * ReportError has returned. The reporting flag, the alert service and the registered application
 * object are shared by the whole process, so the tests keep services and applications in scopes
 * and leave the flag at 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "AppDouble.h"
#include "CAppBase.h"
#include "CHeadlessAlertService.h"
#include "CScopedService.h"
#include "gCErrors.h"
#include "gCProgress.h"
#include "gCString.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace errorstest
{
// Builds the copy from pointer and length rather than up to a terminator, so a wrong GetLength
// shows up in the comparison too.
std::u16string Text(const gCString& s)
{
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

// The application object as far as the error report sees it: a heartbeat
// switch and two cursors that behave like the platform's.
using CTestApp = CAppDouble;

// Gives each test its own recording service. The order of the members matters: m_Install is
// declared after alerts, so it is destroyed first and never holds a pointer to a service that is
// already gone.
class ReportErrorTest : public ::testing::Test
{
protected:
    CHeadlessAlertService alerts;

private:
    CScopedService<CAlertService> m_Install{&alerts};
};

TEST(GetErrorString, GivesTheTextOfACodeAndGenericFailureOutsideTheTable)
{
    // The table holds codes 0 to 31. Codes 31 and 32 below therefore sit on either side of its
    // end, and -5 checks the lower bound.
    EXPECT_EQ(kErrorStringCount, 32);
    struct
    {
        long code;
        std::u16string text;
    } cases[] = {
        {0, u"Success!"},
        {1, u"Generic Failure."},
        {4, u"User has cancelled operation."},
        {22, u"A requested resource was not found."},
        {26, u"Whatever you did, it was in really bad taste,\nwe implore you to reconsider."},
        {29, u"An object which has a key value that's already present in the dictionary "
             u"cannot be inserted."},
        {31, u"An action that required a valid key to be found failed due to no key of that "
             u"value being present in the dictionary."},
        {32, u"Generic Failure."},
        {1000, u"Generic Failure."},
        {-5, u"Generic Failure."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "code " << c.code);
        // Starts with text in it, to show that the call replaces the contents and does not append
        // to them.
        gCString text(u"old contents");
        GetErrorString(c.code, &text);
        EXPECT_EQ(Text(text), c.text) << "code " << c.code;
    }
    GetErrorString(22, nullptr); // nothing to fill: nothing happens
}

TEST_F(ReportErrorTest, ShowsTheCodesTextAndTheMessageOnASecondLine)
{
    // An empty message must add no line break: code 22 gives its text alone, while code 23 with a
    // message gives text, line break, message.
    struct
    {
        long code;
        const char16_t* message;
        std::u16string shown;
    } cases[] = {
        {22, u"", u"A requested resource was not found."},
        {23, u"system.grf",
         u"An error occurred reading data from a binary resource file.\nsystem.grf"},
        {32, u"", u"Generic Failure."},
        {1000, u"", u"Generic Failure."},
        {-5, u"", u"Generic Failure."},
        // Shown as it stands: no format expansion.
        {6, u"100% of %s", u"Bad parameter has been passed.\n100% of %s"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "code " << c.code);
        // One service serves the whole loop, so alerts of the previous case have to go before the
        // count of 1 means anything.
        alerts.Clear();
        ReportError(c.code, gCString(c.message));
        ASSERT_EQ(alerts.Shown().size(), 1u) << "code " << c.code;
        EXPECT_EQ(alerts.Shown()[0].kind, CHeadlessAlertService::kMessageBox);
        EXPECT_EQ(Text(alerts.Shown()[0].message), c.shown);
        EXPECT_EQ(Text(alerts.Shown()[0].title), u"Error.");
    }
    alerts.Clear();
    // Leaving the message out must look the same as passing an empty one.
    ReportError(22);
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(alerts.Shown()[0].message), u"A requested resource was not found.");
}

TEST_F(ReportErrorTest, AReportMadeWhileAnotherIsOpenIsDropped)
{
    // Neither 0 nor 1, so the check below also fails if the callback never ran.
    long flagWhileOpen = -1;
    alerts.SetWhileOpen(
        [&](const CHeadlessAlertService::SAlert&)
        {
            flagWhileOpen = g_fReportingError.load();
            // Comes from inside the open alert on the same thread. If it were shown, it would add
            // a second entry to Shown.
            ReportError(5, gCString(u"nested"));
        });
    ReportError(22);
    EXPECT_EQ(flagWhileOpen, 1);
    EXPECT_EQ(g_fReportingError.load(), 0);
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(alerts.Shown()[0].message), u"A requested resource was not found.");

    // Once the alert is gone, the next report is shown again.
    alerts.SetWhileOpen(nullptr);
    // The list was not cleared, so the first report and this one make 2.
    ReportError(5);
    EXPECT_EQ(alerts.Shown().size(), 2u);
}

TEST_F(ReportErrorTest, AReportFromAnotherThreadWhileOneIsOpenIsDroppedAndLeavesTheFlagAlone)
{
    long flagAfterOther = -1;
    alerts.SetWhileOpen(
        [&](const CHeadlessAlertService::SAlert&)
        {
            // Joined inside the callback, so the second report begins and ends while the first is
            // still open. A report that waited for its turn instead of being dropped would hang
            // here.
            std::thread other([] { ReportError(5, gCString(u"from a worker")); });
            other.join();
            // The refused report must not give back a flag it never took.
            flagAfterOther = g_fReportingError.load();
        });
    ReportError(22);
    EXPECT_EQ(flagAfterOther, 1);
    EXPECT_EQ(g_fReportingError.load(), 0);
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(alerts.Shown()[0].message), u"A requested resource was not found.");
}

TEST_F(ReportErrorTest, StopsTheHeartbeatWhileOpenAndRestoresItAfterwards)
{
    // Both starting states are needed: a heartbeat that was off must stay off, so restarting it
    // after each alert would fail the second round.
    for (long beating : {1L, 0L})
    {
        CTestApp app;
        if (beating)
            app.StartHeartbeat();
        long beatingWhileOpen = -1;
        alerts.SetWhileOpen([&](const CHeadlessAlertService::SAlert&)
                            { beatingWhileOpen = app.IsBeating(); });
        ReportError(14);
        EXPECT_EQ(beatingWhileOpen, 0);
        EXPECT_EQ(app.IsBeating(), beating);
    }
}

TEST_F(ReportErrorTest, ShowsTheSystemCursorWhileOpenAndPutsBothCursorsBack)
{
    // The third case starts with a hide count of 2: the report must bring the system cursor up
    // from more than one hide and still leave it hidden afterwards.
    struct
    {
        const char* before;
        long systemHides;
        long fenwixShown;
    } cases[] = {
        {"system cursor", 0, 0},
        {"framework cursor", 1, 1},
        {"no cursor", 2, 0},
    };
    for (const auto& c : cases)
    {
        CTestApp app;
        app.m_nSystemHides = c.systemHides;
        app.m_fFenwixShown = c.fenwixShown;
        // Taken through the same queries as the later checks, before the report changes anything.
        const long systemBefore = app.IsSystemCursorVisible();
        const long fenwixBefore = app.IsFenwixCursorVisible();
        long systemWhileOpen = -1, fenwixWhileOpen = -1;
        alerts.SetWhileOpen(
            [&](const CHeadlessAlertService::SAlert&)
            {
                systemWhileOpen = app.IsSystemCursorVisible();
                fenwixWhileOpen = app.IsFenwixCursorVisible();
            });
        ReportError(1);
        EXPECT_EQ(systemWhileOpen, 1) << c.before;
        EXPECT_EQ(fenwixWhileOpen, 0) << c.before;
        EXPECT_EQ(app.IsSystemCursorVisible(), systemBefore) << c.before;
        EXPECT_EQ(app.IsFenwixCursorVisible(), fenwixBefore) << c.before;
    }
}

TEST_F(ReportErrorTest, WithoutAnApplicationObjectTheAlertIsStillShown)
{
    // A precondition: an application object left registered by another test would turn this into a
    // different case.
    ASSERT_EQ(CAppBase::m_pApp, nullptr);
    ReportError(24, gCString(u"early"));
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_EQ(Text(alerts.Shown()[0].message),
              u"An error occurred on attempting to create an object.\nearly");
    EXPECT_EQ(g_fReportingError.load(), 0);
}

TEST_F(ReportErrorTest, AProgressShownForTheWorkThatFailedClosesBeforeTheAlert)
{
    // The panes that show progress, as the application's message chain
    // reaches them: each counts the closes it was sent.
    class CDisplay : public gCCmdTarget
    {
    public:
        // The comparison adds 1 for a close and 0 for other messages, so progress updates do not
        // disturb the count.
        long Message(uint32_t id, void*, uint64_t) override
        {
            m_nCloses += id == gCProgress::kClose;
            return 0;
        }
        long m_nCloses = 0;
    };
    CTestApp app;
    CDisplay bar, busy;
    ASSERT_EQ(app.AddMessageTarget(&bar), 0);
    ASSERT_EQ(app.AddMessageTarget(&busy), 0);
    long closedBeforeTheAlert = -1;
    alerts.SetWhileOpen([&](const CHeadlessAlertService::SAlert&)
                        { closedBeforeTheAlert = bar.m_nCloses + busy.m_nCloses; });
    {
        // Lives only in this block. By the check after it, bar has received one close from the
        // report and one from the end of this object, which makes 2.
        gCProgress reading(100, gCString(u"Reading File"), 0);
        ReportError(16, gCString(u"truncated.psd"));
        EXPECT_EQ(closedBeforeTheAlert, 2) << "each display was told to close before the alert showed";
    }
    // The indicator's own close at its end still comes: a pane already
    // hidden has nothing to do with it.
    EXPECT_EQ(bar.m_nCloses, 2);
    ASSERT_EQ(alerts.Shown().size(), 1u);
}

TEST(CAppBase, RegistersItselfWhileItLivesAndOffersNoLocalisedMessage)
{
    EXPECT_EQ(CAppBase::m_pApp, nullptr);
    {
        // The block ends the object's life, so the last check sees that destruction takes the
        // registration back.
        CTestApp app;
        EXPECT_EQ(CAppBase::m_pApp, &app);
        EXPECT_EQ(app.IsBeating(), 0);
        EXPECT_EQ(app.ShowErrorMessage(22, gCString(u"x")), 0);
        app.HideCursor(); // both cursors
        EXPECT_EQ(app.IsSystemCursorVisible(), 0);
        EXPECT_EQ(app.IsFenwixCursorVisible(), 0);
    }
    EXPECT_EQ(CAppBase::m_pApp, nullptr);
}
} // namespace errorstest
