/*
 * Checks the Qt clock against the system's own time and drives the Qt alert service through real
 * message boxes without a user. The box tests go through one helper, which makes the application,
 * lets a polling timer find the modal box, copies what it shows into a record and presses a
 * button, while the test body waits inside the alert call. Each call of the helper has its own
 * QApplication, so the last test can run with none and look at standard error instead.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "CAppBase.h"
#include "CQtAlertService.h"
#include "CQtClockService.h"
#include "CScopedService.h"
#include "gCErrors.h"
#include "gCString.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace qtservicestest
{
TEST(CQtClockService, RunsForwardFromTheReferenceDate)
{
    CQtClockService clock;
    const uint64_t first = clock.MicroSeconds();
    // Somewhere after 2020 and in step with the calendar clock.
    EXPECT_GT(first, uint64_t(19) * 365 * 86400 * 1000000);
    const int64_t calendar = clock.CalendarSeconds();
    EXPECT_LE(std::llabs(calendar - int64_t(std::time(nullptr))), 1);
    // The clock's microseconds, cut to seconds and moved by the reference date, must give calendar
    // time. Two seconds are allowed because of the truncation and the time between the two
    // readings.
    EXPECT_LE(std::llabs(int64_t(first / 1000000) + CClockService::kReferenceDate - calendar), 2);
    uint64_t last = first;
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t now = clock.MicroSeconds();
        // Equal readings pass, since two calls may fall within the same microsecond; only a step
        // back fails.
        ASSERT_GE(now, last);
        last = now;
    }
}

struct SSeen
{
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    // Also the guard that makes the poll act on the first box alone, so each run needs a fresh
    // record.
    bool shown = false;
};

// Runs the body with a Qt application; the first message box that opens is
// read into `seen` and answered by pressing the button with the given text
// (or its default button). A box that never closes fails instead of blocking.
void WithAnsweredBox(const QString& press, SSeen& seen, const std::function<void()>& body)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // QApplication keeps references to argc and argv, so both are declared before it and outlive
    // it.
    QApplication application(argc, argv);
    QTimer poll;
    // The alert call blocks in the box's own event loop, which still delivers timer events; that
    // is how this code runs while the body waits.
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                         if (!box || seen.shown)
                             return;
                         // Read before the click, which ends the box's loop and may take the box
                         // with it.
                         seen = {box->windowTitle(), box->text(), box->textFormat(), true};
                         // The default button stands when `press` is empty or matches no button's
                         // text.
                         QAbstractButton* button = box->defaultButton();
                         for (QAbstractButton* b : box->buttons())
                             if (!press.isEmpty() && b->text() == press)
                                 button = b;
                         ASSERT_NE(button, nullptr);
                         button->click();
                     });
    poll.start(10);
    // With the poll timer as context, this shot dies when the function returns and cannot fire in
    // a later test.
    QTimer::singleShot(5000, &poll,
                       []
                       {
                           if (QWidget* w = QApplication::activeModalWidget())
                               w->close();
                           ADD_FAILURE() << "the message box was not answered";
                       });
    body();
}

TEST(CQtAlertService, AMessageBoxShowsTitleAndTextAsTheyStand)
{
    SSeen seen;
    CQtAlertService alerts;
    long answer = -1;
    WithAnsweredBox({}, seen,
                    [&] {
                        answer = alerts.MessageBox(gCString(u"50% of <b>%s</b>\nsecond line"),
                                                   gCString(u"Note"));
                    });
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QStringLiteral("Note"));
    EXPECT_EQ(seen.text, QStringLiteral("50% of <b>%s</b>\nsecond line"));
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(answer, 1);
}

TEST(CQtAlertService, AYesNoBoxAnswersOneForYesAndZeroForNo)
{
    // An empty `press` takes the default button, so the first case also pins Yes as the default.
    struct
    {
        QString press;
        long answer;
    } cases[] = {{{}, 1}, {QStringLiteral("Yes"), 1}, {QStringLiteral("No"), 0}};
    for (const auto& c : cases)
    {
        SSeen seen;
        CQtAlertService alerts;
        long answer = -1;
        WithAnsweredBox(
            c.press, seen,
            [&] { answer = alerts.YesNoBox(gCString(u"Replace the file?"), gCString(u"Save")); });
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.title, QStringLiteral("Save"));
        EXPECT_EQ(answer, c.answer) << c.press.toStdString();
    }
}

TEST(CQtAlertService, ReportErrorReachesTheScreenThroughTheInstalledService)
{
    SSeen seen;
    CQtAlertService alerts;
    {
        // The inner scope ends the installation before the checks and before the service itself
        // goes.
        CScopedService<CAlertService> install(&alerts);
        WithAnsweredBox({}, seen, [&] { ReportError(23, gCString(u"system.grf")); });
    }
    EXPECT_EQ(seen.title, QStringLiteral("Error."));
    EXPECT_EQ(
        seen.text,
        QStringLiteral("An error occurred reading data from a binary resource file.\nsystem.grf"));
}

TEST(CQtAlertService, WithoutAnApplicationTheAlertGoesToStandardError)
{
    CQtAlertService alerts;
    ::testing::internal::CaptureStderr();
    // Without a box nobody can answer, so both calls return 0, which for the yes/no question is
    // the same as No.
    EXPECT_EQ(alerts.MessageBox(gCString(u"A file could not be located."), gCString(u"Error.")), 0);
    EXPECT_EQ(alerts.YesNoBox(gCString(u"Go on?"), gCString(u"Question")), 0);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Error.: A file could not be located."), std::string::npos);
    EXPECT_NE(printed.find("Question: Go on?"), std::string::npos);
}
} // namespace qtservicestest
