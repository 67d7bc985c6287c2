/*
 * Checks the application base object through test doubles: what it sets up from the installed
 * roots, what it takes down when it is destroyed, how messages travel through it, and what the
 * window list, screen pixel reads and DoAssert answer. Much of what is checked is static state of
 * CAppBase, CThreadPool and CPlatformAudioManager, shared by the whole process, so the tests
 * destroy their windows and let the application go before they end. Roots have to be installed
 * before the application is built, because its names and pool already depend on them when the
 * constructor returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AppDouble.h"
#include "CExecutableRootsService.h"
#include "CHeadlessScreenService.h"
#include "CPlatformAudioManager.h"
#include "CScopedService.h"
#include "CScreenService.h"
#include "CTabletServices.h"
#include "CThreadPool.h"
#include "WindowDouble.h"
#include "gCResourceObject.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace appbasetest
{
using Log = std::vector<std::string>;

// Copies by the stored length and not up to a terminator, so a stray null character inside the
// text would show up as a difference.
std::u16string Text(const gCString& s)
{
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

// The application object with its names in view.
class CNamesApp : public CAppDouble
{
public:
    const gCString& ResourceFolder() const { return m_csResourceFolder; }
    const gCString& ResourceFileName() const { return m_csResourceFileName; }
    const gCString& StringFileName() const { return m_csStringFileName; }
    const gCString& FontFileName() const { return m_csFontFileName; }
};

// Installs roots for the time of a test.
class CRoots
{
public:
    // Members are built in the order of their declaration, so the service is already installed
    // when this body fills in the roots. On the way out m_Install is destroyed first, while the
    // service it points to still exists; swapping the two members would reverse that.
    CRoots(const char16_t* application, const char16_t* support)
    {
        m_Roots.SetApplicationRoot(gCString(application));
        m_Roots.SetSupportRoot(gCString(support));
    }

private:
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_Install{&m_Roots};
};

TEST(CAppBase, TakesItsRootsNamesItsResourcesAndMakesItsPoolOfTwentyThreads)
{
    // The second root lacks the closing slash and the application is expected to add it, so both
    // spellings end as /opt/pigmora/bin/.
    struct
    {
        const char16_t* root;
        const char16_t* expected;
    } cases[] = {
        {u"/opt/pigmora/bin/", u"/opt/pigmora/bin/"},
        {u"/opt/pigmora/bin", u"/opt/pigmora/bin/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.root)));
        // Declared before the application, so that the roots are in place when it is built and
        // outlast it at the end of each round.
        CRoots roots(c.root, u"/opt/pigmora/");
        CNamesApp app;
        EXPECT_EQ(CAppBase::m_pApp, &app);
        EXPECT_EQ(Text(app.GetApplicationRoot()), c.expected);
        EXPECT_EQ(Text(app.GetSupportRoot()), u"/opt/pigmora/");
        EXPECT_EQ(Text(app.ResourceFolder()), u"Resources");
        EXPECT_EQ(Text(app.ResourceFileName()), u"system.grf");
        EXPECT_EQ(Text(app.StringFileName()), u"system.gsf");
        EXPECT_TRUE(app.FontFileName().IsEmpty());
        EXPECT_EQ(app.MacType(), 0x3F3F3F3F);
        ASSERT_NE(app.GetThreadPool(), nullptr);
        EXPECT_EQ(app.GetThreadPool()->GetLimit(), 20u);
        EXPECT_EQ(CThreadPool::GetApplicationPool(), app.GetThreadPool());
    }
    // Each round's application is destroyed by now and must have cleared both static pointers, or
    // they would point at dead objects.
    EXPECT_EQ(CThreadPool::GetApplicationPool(), nullptr);
    EXPECT_EQ(CAppBase::m_pApp, nullptr);
}

TEST(CAppBase, WithoutRootsThereAreNoResourceNamesAndNoPool)
{
    CRoots roots(u"", u"");
    CNamesApp app;
    // The application registers itself even without a root, so code that reaches the pool through
    // m_pApp has to allow for a null pool.
    EXPECT_EQ(CAppBase::m_pApp, &app);
    EXPECT_TRUE(app.GetApplicationRoot().IsEmpty());
    EXPECT_TRUE(app.ResourceFileName().IsEmpty());
    EXPECT_EQ(app.GetThreadPool(), nullptr);
    EXPECT_EQ(CThreadPool::GetApplicationPool(), nullptr);
}

// The sleep keeps a job busy long enough that the application is normally being destroyed while it
// runs. The counter is atomic because several pool threads may add to it at once.
class CSleepJob : public CThreadPool::CJob
{
public:
    explicit CSleepJob(std::atomic<int>* done) : m_pDone(done) {}
    void Run(void*) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++*m_pDone;
    }

private:
    std::atomic<int>* m_pDone;
};

TEST(CAppBase, ItsPoolFinishesTheRunningJobsBeforeTheApplicationIsGone)
{
    // Lives outside the block because the jobs write to it through a pointer while the application
    // is being torn down.
    std::atomic<int> done{0};
    {
        CAppDouble app;
        CThreadPool* pool = app.GetThreadPool();
        ASSERT_NE(pool, nullptr);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(pool->Run(new CSleepJob(&done), nullptr, 1), 0);
    }
    // The block's end destroyed the application without any explicit wait. A count below 3 would
    // mean that its destructor returned while jobs were still sleeping.
    EXPECT_EQ(done.load(), 3);
}

// Gives itself tablet services as the start-up's service step does.
class CTabletApp : public CAppDouble
{
public:
    // Nothing in this class deletes the object: it is left to the application's own destruction,
    // which is what the test below exercises.
    CTabletApp() { m_pTabletServices = new CTabletServices; }
};

TEST(CAppBase, TheAudioManagerIsTheApplicationsAndTheTabletServicesGoWithIt)
{
    {
        CTabletApp app;
        EXPECT_EQ(CPlatformAudioManager::AppManager(), app.PlatformAudioManager());
        ASSERT_NE(app.TabletServices(), nullptr);
        EXPECT_EQ(app.TabletServices()->SetupServices(), 0);
    }
    // (The sanitizer build sees the tablet services deleted.)
    EXPECT_EQ(CPlatformAudioManager::AppManager(), nullptr);
}

// A message target that notes its turn in a shared log and gives a fixed answer. An answer of 0
// lets the message travel on, anything else stops it. The log is borrowed and must outlive the
// target.
class CAnswering : public gCCmdTarget
{
public:
    CAnswering(Log* log, const char* name, long answer) : m_pLog(log), m_sName(name), m_nAnswer(answer) {}
    long Message(uint32_t, void*, uint64_t) override
    {
        m_pLog->push_back(m_sName);
        return m_nAnswer;
    }

private:
    Log* m_pLog;
    std::string m_sName;
    long m_nAnswer;
};

TEST(CAppBase, AMessageGoesToTheHubThenToTheMainWindowsRootWidget)
{
    Log log;
    CAppDouble app;
    CAnswering first(&log, "first", 0), second(&log, "second", 0);
    app.AddMessageTarget(&first);
    app.AddMessageTarget(&second);
    auto* window = new CWindowDouble;
    auto* backdrop = new CBackdropDouble(&log);
    // Both hub targets answer 0, so the message gets as far as the backdrop, and its 7 is what
    // PassMessage returns.
    backdrop->m_nMessageAnswer = 7;
    window->AttachBackdrop(backdrop, 0);
    CAppBase::m_pMainWnd = window;
    EXPECT_EQ(app.PassMessage(42, nullptr, 0), 7);
    EXPECT_EQ(log, (Log{"first", "second", "message 42"}));

    // The first answer ends the chain.
    log.clear();
    CAnswering third(&log, "third", 3);
    // With the second target gone the order is first, third. The third's answer of 3 ends the
    // chain, so the backdrop must leave no "message 42" in the log this time.
    app.RemoveMessageTarget(&second);
    app.AddMessageTarget(&third);
    EXPECT_EQ(app.PassMessage(42, nullptr, 0), 3);
    EXPECT_EQ(log, (Log{"first", "third"}));
    window->DestroyWindow();
}

TEST(CAppBase, WndChangeStateRemovesEveryEntryOfAWindow)
{
    CAppDouble app;
    auto* a = new CWindowDouble;
    auto* b = new CWindowDouble;
    ASSERT_EQ(CAppBase::WndChangeState(a, 1), 0);
    // Windows enter the list when they are built, so a and b plus the extra entry for a make 3.
    // The list accepts duplicates, which is why removal has to take out both entries of a and
    // leave only b.
    ASSERT_EQ(CAppBase::m_awndWindows.GetSize(), 3);
    EXPECT_EQ(CAppBase::WndChangeState(a, 0), 0);
    ASSERT_EQ(CAppBase::m_awndWindows.GetSize(), 1);
    EXPECT_EQ(CAppBase::m_awndWindows[0], b);
    CAppBase::WndChangeState(a, 1); // the window leaves the list itself when it goes
    a->DestroyWindow();
    b->DestroyWindow();
    EXPECT_EQ(CAppBase::m_awndWindows.GetSize(), 0);
}

TEST(CAppBase, HidePalettesHidesAndShowsEveryWindowButTheMainWindow)
{
    CAppDouble app;
    auto* palette = new CWindowDouble;
    auto* main = new CWindowDouble;
    auto* other = new CWindowDouble;
    CAppBase::m_pMainWnd = main;
    EXPECT_EQ(CAppBase::HidePalettes(1), 0);
    CAppBase::HidePalettes(0);
    // Each window double records the values it was shown with: 0 from HidePalettes(1), then 1 from
    // HidePalettes(0). The name is narrower than the effect, since the other window is switched as
    // well.
    EXPECT_EQ(palette->m_aShown, (std::vector<long>{0, 1}));
    EXPECT_EQ(other->m_aShown, (std::vector<long>{0, 1}));
    EXPECT_TRUE(main->m_aShown.empty());
    other->DestroyWindow();
    main->DestroyWindow();
    palette->DestroyWindow();
    // Destroying the main window must also clear the static pointer to it.
    EXPECT_EQ(CAppBase::m_pMainWnd, nullptr);
}

gCResourceObject* MakeResource()
{
    return new gCResourceObject;
}

TEST(CAppBase, FactoriesAreListedUntilTheApplicationGoes)
{
    {
        CAppDouble app;
        EXPECT_EQ(CAppBase::RegisterFactory("CImage\x8A", MakeResource), 0);
        ASSERT_EQ(CAppBase::m_aObjectFactoryList.GetSize(), 1);
        // Byte 0x8A has to become U+00E4, as in Mac Roman. Widening the bytes one by one would
        // give U+008A instead.
        EXPECT_EQ(Text(CAppBase::m_aObjectFactoryList[0].csName), u"CImage\u00E4") << "8-bit text";
        EXPECT_EQ(CAppBase::m_aObjectFactoryList[0].pfnFactory, &MakeResource);
    }
    // The list is static and outlives the application, so its destruction has to empty it;
    // otherwise factories would pile up from one application to the next.
    EXPECT_EQ(CAppBase::m_aObjectFactoryList.GetSize(), 0);
}

TEST(CAppBase, TheBaseOperationsAnswerWhatNothingOfThePlatformGives)
{
    CAppDouble app;
    EXPECT_EQ(app.ExitApp(), 2);
    EXPECT_EQ(app.DoOSShutDown(), 0);
    EXPECT_EQ(app.AppWindowWillHide(), 0);
    EXPECT_EQ(app.OSCopy(static_cast<CImage*>(nullptr)), 2);
    EXPECT_EQ(app.OSPaste(static_cast<CImage*>(nullptr)), 2);
    EXPECT_EQ(app.GetOSLanguageID(), -1);
    EXPECT_EQ(app.NewWindow(), nullptr);
    EXPECT_EQ(app.Initialize(gCString()), 0);
    // The answer is the value just set, not the one it replaces.
    EXPECT_EQ(app.SetMacType(0x50494746), 0x50494746);
    EXPECT_EQ(app.MacType(), 0x50494746);
    // The count depends on the machine, so only its lower bound can be checked.
    EXPECT_GE(app.CalculateProcessorCount(), 1);
    EXPECT_EQ(app.IsAppClosing(), 0);
    app.DoSystemQuit();
    EXPECT_EQ(app.IsAppClosing(), 1);
}

// A screen pixel comes from the screen service, and only for a point on a
// screen: a point beside every screen is not even asked for. A pixel the
// platform cannot read, or a transparent one, is no colour.
TEST(CAppBase, ScreenPixelsAreReadOnlyOnTheScreens)
{
    CHeadlessScreenService screens;
    CScopedService<CScreenService> install(&screens);
    // The screens meet at x = 100 but differ in height. A point such as (150, 60) is therefore off
    // both, although the first one reaches down to y = 80.
    screens.m_aScreens = {gCRect(0, 0, 100, 80), gCRect(100, 0, 200, 50)};
    // Two of these pixels, at (150, 60) and (-1, 10), lie off the screens on purpose: if the
    // screen check were skipped, their colours would come back instead of 0.
    screens.m_Pixels = {{{10, 10}, 0xFF123456u}, {{150, 40}, 0xFFABCDEFu}, {{20, 20}, 0x00FFFFFFu},
                        {{150, 60}, 0xFF00FF00u}, {{-1, 10}, 0xFFFF0000u}};
    CAppDouble app;
    // The read count tells a 0 that the platform gave from a 0 returned without asking. In the
    // last case x is 2 to the power of 33, which cut to 32 bits becomes 0 and would wrongly land
    // on the first screen.
    const struct
    {
        long x, y;
        uint32_t pixel;
        long reads;
    } cases[] = {
        {10, 10, 0xFF123456u, 1},   {150, 40, 0xFFABCDEFu, 1}, // on either screen
        {20, 20, 0u, 1},                                        // transparent
        {30, 30, 0u, 1},                                        // nothing the platform lets us read
        {150, 60, 0u, 0},           {-1, 10, 0u, 0},           // beside the screens: not read
        {100, 80, 0u, 0},           {long(1) << 33, 10, 0u, 0}, // the far edges, a point beyond 32 bits
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        screens.m_nPixelReads = 0;
        EXPECT_EQ(app.GetScreenPixelAtPoint(c.x, c.y), c.pixel);
        EXPECT_EQ(screens.m_nPixelReads, c.reads);
    }
    // Without screens nothing is read at all.
    screens.m_aScreens.clear();
    screens.m_nPixelReads = 0;
    EXPECT_EQ(app.GetScreenPixelAtPoint(10, 10), 0u);
    EXPECT_EQ(screens.m_nPixelReads, 0);
}

TEST(DoAssert, GivesALengthPrefixedTextOfTheFileAndLine)
{
    const char* text = DoAssert("src/kernel/CAppBase.cpp", 42);
    EXPECT_EQ(text, g_GlobalErrorBuf);
    const std::string expected = "Debug Assert: File:  src/kernel/CAppBase.cpp   Line: 42\n";
    // The first byte holds the length, here 21 + 23 + 12 = 56 for the lead, the path and the line
    // part. The cast matters where char is signed, since 255 would otherwise read as -1.
    ASSERT_EQ(static_cast<unsigned char>(text[0]), expected.size());
    EXPECT_EQ(std::string(text + 1, expected.size()), expected);

    // A long path is cut to what the length byte can hold.
    const std::string path(400, 'p');
    text = DoAssert(path.c_str(), 7);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), 255);
    EXPECT_EQ(std::string(text + 1, 21), "Debug Assert: File:  ");
}

TEST(DoAssert, EachThreadWritesItsOwnBuffer)
{
    const char* mine = DoAssert("main.cpp", 1);
    const std::string expected = "Debug Assert: File:  main.cpp   Line: 1\n";
    std::string workerText;
    const char* workerBuffer = nullptr;
    std::thread worker(
        [&]
        {
            // The text is copied inside the worker because its buffer may vanish with the thread.
            // After the join the saved pointer is only compared, not read.
            const char* text = DoAssert("worker.cpp", 22);
            workerBuffer = text;
            workerText.assign(text + 1, static_cast<unsigned char>(text[0]));
        });
    worker.join();
    EXPECT_NE(workerBuffer, mine);
    EXPECT_EQ(workerText, "Debug Assert: File:  worker.cpp   Line: 22\n");
    // The worker's assertion left this thread's text as it was.
    ASSERT_EQ(static_cast<unsigned char>(mine[0]), expected.size());
    EXPECT_EQ(std::string(mine + 1, expected.size()), expected);
}
} // namespace appbasetest
