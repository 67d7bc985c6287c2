/*
 * Checks the rule shared by the platform services: Current never leaves a caller without a
 * service, because the built-in one answers whenever nothing is installed. The same two tests run
 * for each service type through a typed suite, first with Install directly and then with nested
 * CScopedService objects. The slots are shared by the whole process, so every test has to leave
 * its slot as it found it, or later tests would start from the wrong service.
 */
#include <gtest/gtest.h>

#include "CAlertService.h"
#include "CAudioService.h"
#include "CClipboardService.h"
#include "CClockService.h"
#include "CDialogService.h"
#include "CExecutableRootsService.h"
#include "CFontService.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessAudioService.h"
#include "CHeadlessClipboardService.h"
#include "CHeadlessClockService.h"
#include "CHeadlessDialogService.h"
#include "CHeadlessFontService.h"
#include "CHeadlessImageCodecService.h"
#include "CHeadlessLauncherService.h"
#include "CHeadlessScreenService.h"
#include "CImageCodecService.h"
#include "CLauncherService.h"
#include "CNullAudioService.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CScreenService.h"

// Every platform service answers through its own slot: the built-in one until
// something is installed, the installed one until it is taken back.
namespace
{
// TBuiltIn is the class expected to answer by default, and TOther is the one the tests install.
// They may be the same class, because the tests tell the objects apart by address.
template <class TService, class TBuiltIn, class TOther> struct SKind
{
    using Service = TService;
    using BuiltIn = TBuiltIn;
    using Other = TOther;
};

using Kinds = ::testing::Types<SKind<CAlertService, CHeadlessAlertService, CHeadlessAlertService>,
                               SKind<CAudioService, CNullAudioService, CHeadlessAudioService>,
                               SKind<CClipboardService, CHeadlessClipboardService, CHeadlessClipboardService>,
                               SKind<CClockService, CHeadlessClockService, CHeadlessClockService>,
                               SKind<CDialogService, CHeadlessDialogService, CHeadlessDialogService>,
                               SKind<CFontService, CHeadlessFontService, CHeadlessFontService>,
                               SKind<CImageCodecService, CHeadlessImageCodecService, CHeadlessImageCodecService>,
                               SKind<CLauncherService, CHeadlessLauncherService, CHeadlessLauncherService>,
                               SKind<CRootsService, CExecutableRootsService, CExecutableRootsService>,
                               SKind<CScreenService, CHeadlessScreenService, CHeadlessScreenService>>;

// Holds no state of its own; it exists to run the tests once for each entry in Kinds.
template <class TKind> class EveryService : public ::testing::Test
{
};
TYPED_TEST_SUITE(EveryService, Kinds);

TYPED_TEST(EveryService, TheBuiltInAnswersUntilOneIsInstalledAndComesBackAfter)
{
    using Service = typename TypeParam::Service;
    // Assumes that nothing is installed when the test begins; otherwise this would not be the
    // built-in service.
    Service* builtIn = Service::Current();
    ASSERT_NE(builtIn, nullptr);
    EXPECT_NE(dynamic_cast<typename TypeParam::BuiltIn*>(builtIn), nullptr) << "the built-in is of its own kind";

    typename TypeParam::Other mine;
    EXPECT_EQ(Service::Install(&mine), builtIn) << "with none installed the built-in was the one before";
    EXPECT_EQ(Service::Current(), &mine);
    // Installing null empties the slot and returns what was there. It must happen before the test
    // ends, as the slot would otherwise point to a destroyed local.
    EXPECT_EQ(Service::Install(nullptr), &mine);
    EXPECT_EQ(Service::Current(), builtIn);
    EXPECT_EQ(Service::Current(), builtIn) << "the same built-in every time";
}

TYPED_TEST(EveryService, ScopesNestAndEachPutsBackWhatItFound)
{
    using Service = typename TypeParam::Service;
    Service* builtIn = Service::Current();
    // Declared outside the scopes that install them, so both services outlive their time in the
    // slot.
    typename TypeParam::Other outer, inner;
    {
        CScopedService<Service> installOuter(&outer);
        EXPECT_EQ(installOuter.Previous(), builtIn);
        EXPECT_EQ(Service::Current(), &outer);
        {
            CScopedService<Service> installInner(&inner);
            EXPECT_EQ(installInner.Previous(), &outer);
            EXPECT_EQ(Service::Current(), &inner);
        }
        EXPECT_EQ(Service::Current(), &outer);
        {
            // A scope that takes the service away gives the built-in.
            CScopedService<Service> none(nullptr);
            // Null does not fall back to the outer service: the built-in answers here, and outer
            // returns once this scope closes.
            EXPECT_EQ(Service::Current(), builtIn);
        }
        EXPECT_EQ(Service::Current(), &outer);
    }
    EXPECT_EQ(Service::Current(), builtIn);
}

TEST(CScopedService, AnExceptionLeavingTheScopeStillRestores)
{
    CHeadlessClockService clock(5);
    CClockService* before = CClockService::Current();
    try
    {
        CScopedService<CClockService> install(&clock);
        // Unwinding destroys the scoped object before the handler is entered, so the earlier
        // service is back by the time of the check.
        throw 1;
    }
    catch (int)
    {
    }
    EXPECT_EQ(CClockService::Current(), before);
}
} // namespace
