/*
 * Puts headless objects in the place of the process-wide clock and alert services and checks what
 * callers then see. Installing a clock returns the one it replaces, while the scoped installer for
 * alerts takes its object out at the end of its block. The headless objects live on each test's
 * stack, so none may still be installed when its test ends.
 */
#include <gtest/gtest.h>

#include "CAlertService.h"
#include "CClockService.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessClockService.h"
#include "CScopedService.h"
#include "gCString.h"

namespace
{
TEST(CClockService, ThereIsAlwaysAClockAndInstallingOneCanBeUndone)
{
    CClockService* builtIn = CClockService::Current();
    ASSERT_NE(builtIn, nullptr);
    CHeadlessClockService mine(5);
    EXPECT_EQ(CClockService::Install(&mine), builtIn);
    EXPECT_EQ(CClockService::Current(), &mine);
    // Null brings the built-in clock back instead of leaving no clock.
    EXPECT_EQ(CClockService::Install(nullptr), &mine);
    EXPECT_EQ(CClockService::Current(), builtIn);
}

TEST(CHeadlessClockService, CalendarSecondsMoveWithTheMicrosecondClock)
{
    CHeadlessClockService clock;
    EXPECT_EQ(clock.MicroSeconds(), 0u);
    EXPECT_EQ(clock.CalendarSeconds(), CClockService::kReferenceDate);
    clock.AdvanceMilliSeconds(2500);
    EXPECT_EQ(clock.MicroSeconds(), 2500000u);
    // Only whole seconds count: 2500 ms are 2500000 microseconds, and the half second is dropped.
    EXPECT_EQ(clock.CalendarSeconds(), CClockService::kReferenceDate + 2);
    clock.SetCalendarSeconds(1700000000);
    EXPECT_EQ(clock.CalendarSeconds(), 1700000000);
    EXPECT_EQ(clock.MicroSeconds(), uint64_t(1700000000 - CClockService::kReferenceDate) * 1000000);
    clock.SetCalendarSeconds(0); // before the reference date
    // The distance from the reference date would be negative, so the unsigned counter stops at 0.
    EXPECT_EQ(clock.MicroSeconds(), 0u);
}

TEST(CHeadlessAlertService, RecordsAlertsAndAnswersFromItsScript)
{
    CHeadlessAlertService alerts;
    {
    CScopedService<CAlertService> install(&alerts);
    EXPECT_EQ(CAlertService::Current(), &alerts);

    alerts.QueueAnswer(0);
    EXPECT_EQ(CAlertService::Current()->YesNoBox(gCString(u"Replace it?"), gCString(u"Save")), 0);
    // The one queued answer is used up, so an empty queue answers 1.
    EXPECT_EQ(CAlertService::Current()->YesNoBox(gCString(u"Again?"), gCString(u"Save")), 1);
    alerts.QueueAnswer(7);
    // The queued 7 does not come back as it is: the box answers 1.
    EXPECT_EQ(CAlertService::Current()->YesNoBox(gCString(u"Any?"), gCString(u"")), 1);
    EXPECT_EQ(CAlertService::Current()->MessageBox(gCString(u"Done."), gCString(u"Message")), 1);

    ASSERT_EQ(alerts.Shown().size(), 4u);
    EXPECT_EQ(alerts.Shown()[0].kind, CHeadlessAlertService::kYesNoBox);
    EXPECT_TRUE(alerts.Shown()[0].message == u"Replace it?");
    EXPECT_TRUE(alerts.Shown()[0].title == u"Save");
    EXPECT_EQ(alerts.Shown()[3].kind, CHeadlessAlertService::kMessageBox);
    EXPECT_TRUE(alerts.Shown()[3].title == u"Message");
    }
    EXPECT_NE(CAlertService::Current(), &alerts);
}
} // namespace
