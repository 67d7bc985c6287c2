/*
 * Exercises the sharing manager with a scripted module in place of a real service. Data enters
 * through the manager's PostDataViaModule, which finds the module by type; the module then posts
 * at once or keeps the data pending until it is authorised. Modules that wait are listed in the
 * manager, and a later PostData with null sends what is pending. The tests pin the result codes,
 * and who owns the data after success and after failure.
 */
#include <gtest/gtest.h>

#include "CQK3SharingManager.h"
#include "CQK3SharingModule.h"
#include "CQK3SharingModuleData.h"
#include "gCMemFile.h"

namespace sharing_test
{
// Counts its instances, so a leak or a double delete shows.
struct CCountedString : CQK3SharingModuleDataObjectString
{
    CCountedString(const char16_t* name) : CQK3SharingModuleDataObjectString(gCString(name), gCString(u"v"))
    {
        ++s_nLive;
    }
    ~CCountedString() override { --s_nLive; }
    static inline int s_nLive = 0;
};

// A module whose answers the test sets.
class CModule : public CQK3SharingModule
{
public:
    explicit CModule(long type) { m_nType = type; }
    long LocalAuthorise() override
    {
        ++m_nAuthorisations;
        return m_nAuthoriseAnswer;
    }
    long IsAuthorised() override { return m_fAuthorised; }
    long LocalPostData() override
    {
        // Records -1 for a post without pending data, which keeps it apart from a post of an empty
        // collection, recorded as 0.
        m_nPostedObjects = m_pPendingData ? m_pPendingData->m_aObjects.GetSize() : -1;
        ++m_nPosts;
        return 0;
    }
    long WriteLocalPersistencyData(gCStream* stream) override
    {
        const char settings[] = "token";
        // The array is six bytes long with its terminator; only the five letters are written,
        // which is the size the stream test expects.
        return stream->WriteBlock(settings, 5);
    }
    long m_fAuthorised = 1;
    long m_nAuthoriseAnswer = 0;
    int m_nAuthorisations = 0;
    int m_nPosts = 0;
    long m_nPostedObjects = 0;
};

// A manager holding one module of type 7.
struct CSetup
{
    CSetup()
    {
        module = new CModule(7);
        // The module is tied to the manager before it is added, so that waiting and results can be
        // reported to that manager.
        EXPECT_EQ(module->SetupModule(&manager), 0);
        EXPECT_EQ(manager.m_aModules.Add(module), 0);
    }
    CQK3SharingManager manager;
    CModule* module = nullptr;
};

TEST(CQK3SharingManager, NoModuleTypesExist)
{
    CQK3SharingManager manager;
    EXPECT_EQ(manager.SetupManager(), 24);
    EXPECT_EQ(manager.CreateModule(1), nullptr);
    EXPECT_EQ(manager.CreateSharingMenu(), 24);
    EXPECT_EQ(CModule(1).SetupModule(nullptr), 6);
}

TEST(CQK3SharingManager, UnknownTypeOrNullDataTakesNothing)
{
    CSetup setup;
    CCountedString::s_nLive = 0;
    {
        // The data lives on the stack and must stay the test's own on both failures. The count of
        // 1 shows that its string survived the refused calls, and the 0 after the scope shows that
        // the data deletes its objects when it goes.
        CQK3SharingModuleData data;
        ASSERT_EQ(data.AddDataObject(new CCountedString(u"Title"), 1), 0);
        EXPECT_EQ(setup.manager.PostDataViaModule(8, &data), 6);
        EXPECT_EQ(setup.manager.PostDataViaModule(7, nullptr), 6);
        EXPECT_EQ(setup.module->m_pPendingData, nullptr);
        EXPECT_EQ(CCountedString::s_nLive, 1);
    }
    EXPECT_EQ(CCountedString::s_nLive, 0);
    EXPECT_EQ(setup.manager.IsValidModule(7), 1);
    EXPECT_EQ(setup.manager.IsValidModule(8), 0);
    EXPECT_EQ(setup.manager.SharingModuleSelected(8), 6);
    EXPECT_EQ(setup.manager.DeauthoriseModule(8), 6);
    EXPECT_EQ(setup.manager.DeauthoriseModule(7), 0);
}

TEST(CQK3SharingManager, NamesAreUniqueWithoutRegardToCase)
{
    CQK3SharingModuleData data;
    EXPECT_EQ(data.AddStringObject(gCString(u"Title"), gCString(u"first")), 0);
    // A name that differs only in case is refused with 2 and the first value stays, as the look-up
    // of "TITLE" shows below.
    EXPECT_EQ(data.AddStringObject(gCString(u"title"), gCString(u"second")), 2);
    EXPECT_EQ(data.AddIntObject(gCString(u"Count"), 3), 0);
    EXPECT_EQ(data.AddRealObject(gCString(u"Scale"), 0.5f), 0);
    ASSERT_EQ(data.m_aObjects.GetSize(), 3);
    auto* title = dynamic_cast<CQK3SharingModuleDataObjectString*>(data.Data(gCString(u"TITLE")));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->m_csValue == u"first");
    EXPECT_EQ(title->m_nType, 1);
    EXPECT_EQ(data.Data(gCString(u"count"))->m_nType, 2);
    EXPECT_EQ(data.Data(gCString(u"scale"))->m_nType, 3);
    EXPECT_EQ(data.Data(gCString(u"missing")), nullptr);
    EXPECT_EQ(data.AddDataObject(nullptr, 1), 6);
    // A duplicate handed in directly stays the caller's.
    CCountedString::s_nLive = 0;
    // The refused object is still alive after the call, so the caller has to delete it; a
    // successful add passes it to the data instead.
    auto* duplicate = new CCountedString(u"TITLE");
    EXPECT_EQ(data.AddDataObject(duplicate, 1), 2);
    EXPECT_EQ(CCountedString::s_nLive, 1);
    delete duplicate;
}

TEST(CQK3SharingManager, AuthorisationWaitsOnceAndPostsLater)
{
    CSetup setup;
    CModule& module = *setup.module;
    module.m_fAuthorised = 0;
    auto* data = new CQK3SharingModuleData;
    ASSERT_EQ(data->AddStringObject(gCString(u"Title"), gCString(u"x")), 0);
    EXPECT_EQ(setup.manager.PostDataViaModule(7, data), 0);
    EXPECT_EQ(module.m_pPendingData, data);
    EXPECT_EQ(module.m_nPosts, 0);
    // Posting has already asked for authorisation once, so this second request brings the count to
    // 2, yet the module stands in the waiting list only once.
    EXPECT_EQ(module.Authorise(), 0);
    EXPECT_EQ(module.m_nAuthorisations, 2);
    ASSERT_EQ(setup.manager.m_aAwaitingAuthorisation.GetSize(), 1);
    // The answer arrives: the pending data goes out.
    module.m_fAuthorised = 1;
    EXPECT_EQ(module.PostData(nullptr), 0);
    EXPECT_EQ(module.m_nPosts, 1);
    EXPECT_EQ(module.m_nPostedObjects, 1);
    EXPECT_EQ(module.m_pPendingData, nullptr);
    EXPECT_EQ(setup.manager.m_aAwaitingAuthorisation.GetSize(), 0);
    // The first null post used up the pending data, so a second one has nothing to send and
    // answers 6.
    EXPECT_EQ(module.PostData(nullptr), 6);
}

TEST(CQK3SharingManager, AuthorisationResults)
{
    // An answer of 2 is turned into success and 9 is passed on unchanged. Neither leaves the
    // module waiting, unlike the answer 0 in the test above.
    const struct
    {
        long answer;
        long result;
    } rows[] = {{2, 0}, {9, 9}};
    for (const auto& row : rows)
    {
        CSetup setup;
        setup.module->m_fAuthorised = 0;
        setup.module->m_nAuthoriseAnswer = row.answer;
        EXPECT_EQ(setup.module->Authorise(), row.result);
        EXPECT_EQ(setup.manager.m_aAwaitingAuthorisation.GetSize(), 0);
    }
}

TEST(CQK3SharingManager, AuthorisedModulePostsAtOnce)
{
    CSetup setup;
    // Allocated with new because a successful post takes the data over; the test does not touch
    // the pointer afterwards.
    auto* data = new CQK3SharingModuleData;
    ASSERT_EQ(data->AddIntObject(gCString(u"n"), 1), 0);
    EXPECT_EQ(setup.manager.PostDataViaModule(7, data), 0);
    EXPECT_EQ(setup.module->m_nPosts, 1);
    EXPECT_EQ(setup.module->m_pPendingData, nullptr);
    setup.manager.ReportPostDataResults(setup.module, gCString(), gCString(u"ignored"));
    setup.manager.ReportPostDataResults(setup.module, gCString(u"Posted"), gCString(u"done"));
    EXPECT_TRUE(setup.manager.m_csLastResult == u"done");
}

TEST(CQK3SharingManager, SettingsGoToTheGivenStream)
{
    CSetup setup;
    gCMemFile stream;
    EXPECT_EQ(setup.module->WritePersistencyData(&stream), 0);
    EXPECT_EQ(stream.GetSize(), 5u);
    EXPECT_EQ(setup.module->WritePersistencyData(nullptr), 6);
}

TEST(CQK3SharingManager, AwaitingListRemovesNullsAndRepeats)
{
    CSetup setup;
    CModule other(9);
    // Registering the same module twice or registering null still answers 0, but adds nothing:
    // four calls leave two entries.
    EXPECT_EQ(setup.manager.RegisterModuleAwaitingAuthorisation(setup.module), 0);
    EXPECT_EQ(setup.manager.RegisterModuleAwaitingAuthorisation(setup.module), 0);
    EXPECT_EQ(setup.manager.RegisterModuleAwaitingAuthorisation(nullptr), 0);
    EXPECT_EQ(setup.manager.RegisterModuleAwaitingAuthorisation(&other), 0);
    EXPECT_EQ(setup.manager.m_aAwaitingAuthorisation.GetSize(), 2);
    EXPECT_EQ(setup.manager.RemoveModuleAwaitingAuthorisation(setup.module), 0);
    ASSERT_EQ(setup.manager.m_aAwaitingAuthorisation.GetSize(), 1);
    EXPECT_EQ(setup.manager.m_aAwaitingAuthorisation[0], &other);
    // The local module is destroyed before the manager in setup, so it is taken off the list while
    // its address is still valid.
    EXPECT_EQ(setup.manager.RemoveModuleAwaitingAuthorisation(&other), 0);
}
} // namespace sharing_test
