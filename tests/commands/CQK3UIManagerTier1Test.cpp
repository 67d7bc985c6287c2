// Tier 1's file, reference image, layer, tool, canvas and edit commands:
// what each hands to tier 2, to a file routine or to the backbone, what it
// records and what it answers; the layer a popup opened on, the steps'
// bounds, the view bracket and the centring of the painting.
#include <algorithm>
#include <cstring>
#include <memory>

#include "CBackdrop.h"
#include "CFakePane.h"
#include "CHeadlessMenuService.h"
#include "CMenuService.h"
#include "CQK3CommandRecords.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManager.h"
#include "CQK3ReferenceManagerFace.h"
#include "CQK3StringPromptSetup.h"
#include "CRefImageInfo.h"
#include "CTextList.h"
#include "CommandIds.h"
#include "MenuTestSupport.h"
#include "TierCommandTestSupport.h"

using namespace tiertest;

namespace
{
// A reference manager that keeps what it was asked.
class CFakeReferences : public CQK3ReferenceManagerFace
{
public:
    void UpdateSubCanvasReferences(CCanvas*, const gCRect&, long) override {}
    void UpdateSubCanvasResizeCanvas(CCanvas*) override {}
    // Keeps only the two arguments the tests compare, as a visible and position pair. The third
    // argument is dropped, so a change in what the commands pass there would go unnoticed.
    long SetReferenceVisibility(long visible, long position, long) override
    {
        m_aVisibility.emplace_back(visible, position);
        return 0;
    }
    // The info is copied, so its fields can be read after the call whatever becomes of the
    // caller's record. A null info is kept as a default CRefImageInfo, so the entry still counts
    // as one call made.
    long CreateScrapReference(CRefImageInfo* info, long) override
    {
        m_aMade.push_back({false, info ? *info : CRefImageInfo()});
        return 0;
    }
    // The stream pointer is kept as it came and is never read through. Null is a valid entry and
    // is the one the loading test expects.
    long LoadReferenceImage(gCStream* stream, long) override
    {
        m_aLoaded.push_back(stream);
        return 0;
    }
    long CreateSubCanvasReference(CRefImageInfo* info, long) override
    {
        m_aMade.push_back({true, info ? *info : CRefImageInfo()});
        return 0;
    }

    std::vector<gCStream*> m_aLoaded;
    std::vector<std::pair<long, long>> m_aVisibility;
    // The flag is true for an entry made by CreateSubCanvasReference and false for one made by
    // CreateScrapReference. Both share this list, so it also shows the order of the two calls.
    std::vector<std::pair<bool, CRefImageInfo>> m_aMade;
};

// The manager with the tier-2 calls, the file routines tier 1 calls and
// the reference manager in the test's hands. Tier 2 runs for real only
// when the test asks; otherwise the call answers m_nTier2Answer.
class CTier1UI : public CTierUI
{
public:
    // One tier-2 call as tier 1 made it. For some commands m_nValue is an address carried as an
    // integer, which may point at a local that is gone once the command returns; the number behind
    // it is therefore copied into m_rReal during the call.
    struct STier2
    {
        uint32_t m_nID;
        int64_t m_nValue;
        gCCmdTarget* m_pTarget;
        float m_rReal; // the real the value points at, for the commands taking one
    };

    // The call is noted before tier 2 runs, so the list holds it whether tier 2 runs for real or
    // not. With m_fRunTier2 set, the answer is the real one and m_nTier2Answer is ignored.
    long ExecuteTier2Command(uint32_t id, int64_t value, gCCmdTarget* target) override
    {
        float real = 0.0f;
        // Only these three commands have their value read as the address of a float. Any other
        // command that starts to pass one must be added here, or its m_rReal stays 0. A zero value
        // is not followed.
        if ((id == 0xB2DFA186 || id == 0xB2DFA187 || id == 0xB2DFA189) && value)
            std::memcpy(&real, reinterpret_cast<const void*>(static_cast<intptr_t>(value)),
                        sizeof real);
        m_aTier2.push_back({id, value, target, real});
        return m_fRunTier2 ? CTierUI::ExecuteTier2Command(id, value, target) : m_nTier2Answer;
    }
    long DoNewFile(long force) override { return Note("DoNewFile", force); }
    // The two expectations hold for every save made through this class: tier 1 must name no file
    // and must leave onlyIfNew at 0. Only saveAs is noted, which is what tells "DoSaveFile 0" from
    // "DoSaveFile 1" in the table. The bool pointer is not looked at.
    long DoSaveFile(long saveAs, const gCFRef* file, long onlyIfNew, bool*) override
    {
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(onlyIfNew, 0);
        return Note("DoSaveFile", saveAs);
    }
    long DoFileExport() override { return Note("DoFileExport", 0); }
    // The command's own id serves as the number, so the table can tell the two flips apart.
    long DoQuickCanvasFlip(uint32_t id) override { return Note("DoQuickCanvasFlip", long(id)); }
    CQK3ReferenceManagerFace* ReferenceManager() override { return m_pReferences; }

    std::vector<STier2> m_aTier2;
    bool m_fRunTier2 = false;
    long m_nTier2Answer = 0;
    CQK3ReferenceManagerFace* m_pReferences = nullptr;

private:
    // Every routine overridden here ends in this record and answers m_nAnswer, so a test sets one
    // number to make whichever routine runs fail.
    long Note(const char* name, long number)
    {
        m_aRoutines.push_back({name, nullptr, number});
        return m_nAnswer;
    }
};

// The layer stack, answering the layer property queries from its reals
// (the layer each was asked for kept) and keeping the view corner and
// rotation it is given.
class CTier1Stack : public CLayerStack
{
public:
    // A zero flag is a query and a non-zero one a set. A query for an id in m_aReals is answered
    // here, in the caller's own record, with m_nAnswer as the result. Everything else, the two
    // view sets included, goes on to CLayerStack.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        void* at = reinterpret_cast<void*>(static_cast<intptr_t>(value));
        // The id is looked for with count first, because indexing the map would insert a 0 for an
        // unknown id and answer queries the test never set up.
        if (!flag && at && m_aReals.count(id))
        {
            auto* property = static_cast<SLayerPropertyRecord*>(at);
            m_aAskedLayers.push_back(property->m_nLayer);
            property->SetRealValue(m_aReals[id]);
            return m_nAnswer;
        }
        // The corner and, below, the rotation are copied while the caller's data is still there.
        // The set then carries on to CLayerStack, so it is handled there as well.
        if (flag && at && id == msgSetViewOrigin)
            m_ptCorner = *static_cast<const gCPoint*>(at);
        if (flag && at && id == msgSetViewRotation)
            m_rRotation = *static_cast<const float*>(at);
        return CLayerStack::ProcessData(id, data, value, flag);
    }

    std::map<uint32_t, float> m_aReals;
    std::vector<int32_t> m_aAskedLayers;
    // The view resets can set 0, so the corner and rotation start at -7: a reset that sent nothing
    // would leave a value that no test expects.
    gCPoint m_ptCorner{-7, -7};
    float m_rRotation = -7.0f;
};

// Joins a tier-1 manager to a recording layer stack behind the backbone. m_Asker is a separate
// object from m_UI1, which lets the tests tell a command that passes its caller on as target from
// one that passes the manager.
class CTier1Test : public CTierTest
{
protected:
    CTier1Test()
    {
        m_Backbone.m_pForward = &m_Stack1;
        // Layer 5 has neighbours on both sides, so the next and previous layer commands give 6 and
        // 4. It also differs from 0 and -1, which other commands send as plain values.
        m_Stack1.m_nCurrentLayer = 5;
    }

    long Tier1(uint32_t id) { return m_UI1.ExecuteTier1Command(id, &m_Asker); }
    // Clears what was recorded, not what was set up. The stack's reals, corner, rotation and
    // current layer stay, and so do m_fRunTier2, m_nTier2Answer and m_nAnswer; a test that needs
    // other values must set them itself.
    void ForgetAll()
    {
        Forget();
        m_Stack1.m_aSeen.clear();
        m_Stack1.m_aAskedLayers.clear();
        m_UI1.m_aRoutines.clear();
        m_UI1.m_aTier2.clear();
    }

    CTier1Stack m_Stack1;
    CTier1UI m_UI1;
    gCCmdTarget m_Asker;
};

} // namespace

// Runs each row twice, once with its action answering 0 and once 9, and checks the answer, the one
// effect, the absence of the other kinds of effect and the script record.
TEST_F(CTier1Test, EachCommandHandsOnWhatItActsOnRecordsItselfAndAnswersAsItShould)
{
    // The current layer is 5 and no popup is open. A row names one effect:
    // a file routine with its number, a tier-2 command with its value and
    // target, or one set sent to the backbone with its data and value.
    enum class ETo
    {
        kRoutine,
        kTier2Asker,
        // The two backbone kinds differ only in the data pointer: the manager itself for
        // kBackboneUI, null for kBackboneNone.
        kBackboneUI,
        kBackboneNone,
        kNothing,
    };
    // The value column is read by the row's kind: the number noted for a routine, the value given
    // to a tier-2 command, or the value sent with a message. For instance 0xB2DFA065 acts on the
    // layer after the current one, so its value is 5 + 1 = 6.
    struct SRow
    {
        uint32_t command;
        ETo to;
        uint32_t what; // the tier-2 command or the message; unused for a routine
        const char* routine;
        int64_t value;
        const char* recorded; // "" for nothing
        // True when the command returns what its action answered, so 9 comes back as 9. False when
        // it answers 0 even though the action answered 9, as Undo does.
        bool answersItsAction;
    } const rows[] = {
        {0xB2DFA042, ETo::kRoutine, 0, "DoNewFile", 0, "", true},
        {0xB2DFA043, ETo::kTier2Asker, 0xB2DFA18E, nullptr, 0, "", true},
        {0xB2DFA044, ETo::kRoutine, 0, "DoSaveFile", 0, "", true},
        {0xB2DFA045, ETo::kRoutine, 0, "DoSaveFile", 1, "", true},
        {0xB2DFA046, ETo::kRoutine, 0, "DoFileImport", 0, "", true},
        {0xB2DFA047, ETo::kRoutine, 0, "DoFileExport", 0, "", true},
        {0xB2DFA048, ETo::kBackboneUI, msgPrint, nullptr, 0, "", true},
        {0xB2DFA049, ETo::kBackboneUI, msgPrint, nullptr, 1, "", true},
        {0xB2DFA04A, ETo::kBackboneUI, msgEmptyRecentFiles, nullptr, 0, "", true},
        {0xB2DFA04C, ETo::kTier2Asker, 0xB2DFA168, nullptr, 0, "", true},
        {0xB2DFA04F, ETo::kBackboneUI, msgDeleteReference, nullptr, 0, "Remove All References",
         false},
        {0xB2DFA053, ETo::kBackboneUI, msgLayerListChanged, nullptr, -1, "Add New Layer", false},
        {0xB2DFA054, ETo::kTier2Asker, 0xB2DFA16E, nullptr, 5, "", true},
        {0xB2DFA055, ETo::kTier2Asker, 0xB2DFA16F, nullptr, 5, "", true},
        {0xB2DFA056, ETo::kTier2Asker, 0xB2DFA175, nullptr, 5, "", true},
        {0xB2DFA057, ETo::kTier2Asker, 0xB2DFA170, nullptr, 5, "", true},
        {0xB2DFA058, ETo::kTier2Asker, 0xB2DFA171, nullptr, 5, "", true},
        {0xB2DFA059, ETo::kTier2Asker, 0xB2DFA16A, nullptr, 5, "", true},
        {0xB2DFA05A, ETo::kTier2Asker, 0xB2DFA16A, nullptr, -1, "", true},
        {0xB2DFA05B, ETo::kTier2Asker, 0xB2DFA172, nullptr, 5, "", true},
        {0xB2DFA05C, ETo::kTier2Asker, 0xB2DFA173, nullptr, 5, "", true},
        {0xB2DFA05D, ETo::kBackboneUI, msgMergeAllLayers, nullptr, 0, "Merge All Layers", false},
        {0xB2DFA05E, ETo::kTier2Asker, 0xB2DFA177, nullptr, 5, "", true},
        {0xB2DFA05F, ETo::kRoutine, 0, "DoLayerImport", 0, "", true},
        {0xB2DFA060, ETo::kTier2Asker, 0xB2DFA16B, nullptr, 5, "", true},
        {0xB2DFA061, ETo::kBackboneUI, msgLayerListChanged, nullptr, 2, "Add Layer Group", true},
        {0xB2DFA062, ETo::kTier2Asker, 0xB2DFA16D, nullptr, 5, "", true},
        {0xB2DFA063, ETo::kTier2Asker, 0xB2DFA179, nullptr, 5, "", true},
        {0xB2DFA064, ETo::kTier2Asker, 0xB2DFA17A, nullptr, 5, "", true},
        {0xB2DFA065, ETo::kTier2Asker, 0xB2DFA178, nullptr, 6, "", true},
        {0xB2DFA066, ETo::kTier2Asker, 0xB2DFA178, nullptr, 4, "", true},
        {0xB2DFA06E, ETo::kTier2Asker, 0xB2DFA185, nullptr, 4900, "", true},
        {0xB2DFA074, ETo::kTier2Asker, 0xB2DFA185, nullptr, 4902, "", true},
        {0xB2DFA07F, ETo::kTier2Asker, 0xB2DFA185, nullptr, 4910, "", true},
        {0xB2DFA082, ETo::kTier2Asker, 0xB2DFA185, nullptr, 4922, "", true},
        {0xB2DFA084, ETo::kTier2Asker, 0xB2DFA185, nullptr, 4923, "", true},
        {0xB2DFA080, ETo::kNothing, 0, nullptr, 0, "", false},
        {0xB2DFA081, ETo::kNothing, 0, nullptr, 0, "", false},
        {0xB2DFA08E, ETo::kBackboneUI, msgZoomIn, nullptr, 0, "", false},
        {0xB2DFA08F, ETo::kBackboneUI, msgZoomOut, nullptr, 0, "", false},
        {0xB2DFA093, ETo::kBackboneUI, msgFitView, nullptr, 0, "Canvas Reset All", false},
        {0xB2DFA097, ETo::kTier2Asker, 0xB2DFA18D, nullptr, 0, "", true},
        {0xB2DFA098, ETo::kRoutine, 0, "DoQuickCanvasFlip", 0xB2DFA098, "", false},
        {0xB2DFA099, ETo::kRoutine, 0, "DoQuickCanvasFlip", 0xB2DFA099, "", false},
        {0xB2DFA09C, ETo::kBackboneUI, msgUndo, nullptr, 0, "Undo", false},
        {0xB2DFA09D, ETo::kBackboneUI, msgRedo, nullptr, 0, "Redo", false},
        {0xB2DFA09E, ETo::kBackboneUI, msgClipboardCut, nullptr, 5, "Cut", false},
        {0xB2DFA09F, ETo::kBackboneUI, msgClipboardCopy, nullptr, 5, "Copy", false},
        {0xB2DFA0A0, ETo::kBackboneNone, msgClipboardPaste, nullptr, 0, "Paste", false},
        {0xB2DFA0A1, ETo::kBackboneNone, msgCropToSelection, nullptr, 0, "Crop To Selection",
         false},
        {0xB2DFA0A2, ETo::kBackboneUI, msgEraseSelection, nullptr, 5, "Clear", false},
        // Headings, the table's tier marker and ids past this group's end
        // that have no command yet.
        {0xB2DFA041, ETo::kNothing, 0, nullptr, 0, "", false},
        {0xB2DFA08D, ETo::kNothing, 0, nullptr, 0, "", false},
        {0xB2DFA167, ETo::kNothing, 0, nullptr, 0, "", false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.command);
        // An answer of 0 alone could not show whether a command passes its action's answer on or
        // always returns 0; the 9 tells the two apart.
        for (const long answer : {0L, 9L})
        {
            ForgetAll();
            m_UI1.m_nAnswer = answer;
            m_UI1.m_nTier2Answer = answer;
            // Cleared for each pass so that the 9 set for one row's message cannot reach another
            // row. A tier-2 row is skipped below because its what is a command and not a message;
            // its answer comes from m_nTier2Answer. Routine rows have no message and answer
            // through m_nAnswer.
            m_Backbone.m_aAnswers.clear();
            if (answer && row.what && row.to != ETo::kTier2Asker)
                m_Backbone.m_aAnswers[row.what] = answer;
            EXPECT_EQ(Tier1(row.command), row.answersItsAction ? answer : 0) << answer;

            std::vector<std::string> routines;
            // Name and number are joined into one string, such as "DoSaveFile 1", so a single
            // comparison checks the routine, its number and that it ran exactly once.
            for (const CTierUI::SRoutine& r : m_UI1.m_aRoutines)
                routines.push_back(r.m_sName + " " + std::to_string(r.m_nNumber));
            const auto sets = Sets();
            switch (row.to)
            {
            case ETo::kRoutine:
                EXPECT_EQ(routines, std::vector<std::string>{std::string(row.routine) + " " +
                                                             std::to_string(row.value)});
                EXPECT_TRUE(m_UI1.m_aTier2.empty());
                EXPECT_TRUE(sets.empty());
                break;
            case ETo::kTier2Asker:
                ASSERT_EQ(m_UI1.m_aTier2.size(), 1u);
                EXPECT_EQ(m_UI1.m_aTier2[0].m_nID, row.what);
                EXPECT_EQ(m_UI1.m_aTier2[0].m_nValue, row.value);
                EXPECT_EQ(m_UI1.m_aTier2[0].m_pTarget, &m_Asker);
                EXPECT_TRUE(routines.empty());
                EXPECT_TRUE(sets.empty());
                break;
            case ETo::kBackboneUI:
            case ETo::kBackboneNone:
                ASSERT_EQ(sets.size(), 1u);
                EXPECT_EQ(sets[0].m_nId, row.what);
                EXPECT_EQ(sets[0].m_pData,
                          row.to == ETo::kBackboneUI ? static_cast<const void*>(&m_UI1) : nullptr);
                EXPECT_EQ(sets[0].m_nValue, row.value);
                EXPECT_TRUE(m_UI1.m_aTier2.empty());
                EXPECT_TRUE(routines.empty());
                break;
            case ETo::kNothing:
                // Stricter than the other cases, which look only at sets: here every request
                // counts, so even a query to the backbone or the interface module fails the row.
                EXPECT_TRUE(m_Backbone.m_aRequests.empty());
                EXPECT_TRUE(m_Interface.m_aRequests.empty());
                EXPECT_TRUE(m_UI1.m_aTier2.empty());
                EXPECT_TRUE(routines.empty());
                break;
            }
            // "Add Layer Group" is recorded only when the group was made.
            const bool recorded = *row.recorded && !(row.command == 0xB2DFA061 && answer);
            // For the other recorded rows the text is expected with both answers: Undo is written
            // down even when its message answers 9. Only the layer group's record depends on
            // success.
            EXPECT_EQ(Recorded(), recorded ? std::vector<std::string>{row.recorded}
                                           : std::vector<std::string>{})
                << answer;
            // Checked for both answers, so tier 1 must show nothing of its own even when the
            // action answers 9.
            EXPECT_TRUE(Shown().empty());
        }
    }
}

// Uses a real menu manager and real tier-2 commands, so the layer number is followed from the
// popup's custom data to the message sent. The popup is on layer 3 and the current layer is 5,
// which makes it plain which of the two each command took.
TEST_F(CTier1Test, ALayerPopupsLayerWinsOverTheCurrentOneExceptForRevealingTheCurrentLayer)
{
    menutest::CInstalledMenus installed;
    CHeadlessMenuService& menus = installed.m_Service;
    CQK3MenuManager menuManager(&m_UI1);
    m_UI1.m_pMenuManager = &menuManager;
    m_UI1.m_fRunTier2 = true;
    auto* list = new CTextList; // the application's list pool keeps it
    list->SetResourceID(300031);
    list->SetName(Text("Layer Popup"));
    ASSERT_EQ(list->Add(Text("Delete Layer"), int32_t(0xB2DFA054)), 0);
    ASSERT_EQ(list->Add(Text("Reveal Current Layer"), int32_t(0xB2DFA062)), 0);
    ASSERT_EQ(m_App.GetPool(eResourcePoolLists)->Add(list), 0);
    CQK3MenuInfo popup;
    // The same number as the list's resource ID above; it ties the popup to the two items added
    // there.
    popup.m_nTextListID = 300031;
    popup.m_aCustomData.push_back({cidLayerKey, 3});

    // The person chooses both items while the popup on layer 3 is up; the
    // platform hands each to the menu manager. (The interface module here
    // is the test's recorder, so the headless Choose would find no
    // manager.)
    menus.m_fnWhileShown = [&](void* menu)
    {
        for (const uint32_t item : {0xB2DFA054u, 0xB2DFA062u})
            EXPECT_EQ(menuManager.HandleMenuMessage(menus.MenuID(menu), long(item),
                                                    menus.MenuHandler(menu)),
                      0);
    };
    ForgetAll();
    // The callback set above runs inside this call, while the popup is up. Both commands have
    // therefore finished when it returns, and the checks below read their results.
    EXPECT_EQ(menuManager.DoPopupMenu(&popup, &menuManager), 0);
    const auto deleted = m_Backbone.RequestsOf(msgDeleteLayer);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].m_nValue, 3);
    // The reveal goes to the interface module, while the delete went to the backbone. It carries
    // the current layer, 5, although the popup named 3.
    const auto revealed = m_Interface.RequestsOf(msgRevealLayer);
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0].m_nValue, 5);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"CID_DeleteSpecificLayer int32 3",
                                                    "CID_RevealSpecificLayer int32 5"}));

    // Once the popup is gone the current layer answers again.
    ForgetAll();
    EXPECT_EQ(Tier1(0xB2DFA054), 0);
    ASSERT_EQ(m_Backbone.RequestsOf(msgDeleteLayer).size(), 1u);
    EXPECT_EQ(m_Backbone.RequestsOf(msgDeleteLayer)[0].m_nValue, 5);

    // At the bottom of the stack the previous layer is -1; what becomes of
    // it is the selection's.
    m_Stack1.m_nCurrentLayer = 0;
    ForgetAll();
    // Tier 1 subtracts one and passes the result on without a limit: 0 - 1 = -1. The command still
    // answers 0.
    EXPECT_EQ(Tier1(0xB2DFA066), 0);
    ASSERT_EQ(m_UI1.m_aTier2.size(), 1u);
    EXPECT_EQ(m_UI1.m_aTier2[0].m_nValue, -1);
    // menuManager is a local and m_UI1 outlives it, so the pointer is dropped before the test
    // ends.
    m_UI1.m_pMenuManager = nullptr;
}

// Each toggle reads the layer's state, turns it over and hands the result to tier 2. Any non-zero
// state counts as on: 1 gives 0, 0 gives 1, and a visibility or lock of 0.5 gives 0, not 0.5.
TEST_F(CTier1Test, TheLayerTogglesTurnTheLayersStateOver)
{
    // In each row the query and the message are the same id, since a property is read and written
    // under one number and only the flag tells the two apart.
    struct SRow
    {
        uint32_t command;
        uint32_t query;
        uint32_t tier2;
        uint32_t message; // what tier 2 sends on
    } const rows[] = {
        {0xB2DFA067, msgLayerVisibility, 0xB2DFA17B, msgLayerVisibility},
        {0xB2DFA068, msgLayerLock, 0xB2DFA17C, msgLayerLock},
        {0xB2DFA069, msgLayerPaintLock, 0xB2DFA181, msgLayerPaintLock},
        {0xB2DFA06A, msgLayerPositionLock, 0xB2DFA182, msgLayerPositionLock},
        {0xB2DFA06B, msgLayerLockAll, 0xB2DFA183, msgLayerLockAll},
    };
    m_UI1.m_fRunTier2 = true;
    for (const SRow& row : rows)
        for (const auto& [now, then] :
             {std::pair{1.0f, 0.0f}, std::pair{0.0f, 1.0f}, std::pair{0.5f, 0.0f}})
        {
            SCOPED_TRACE(testing::Message() << std::hex << row.command << " from " << now);
            ForgetAll();
            // Replaces the whole map, so only this row's property is answered here. A toggle that
            // asked for another one would leave m_aAskedLayers empty and fail below.
            m_Stack1.m_aReals = {{row.query, now}};
            EXPECT_EQ(Tier1(row.command), 0);
            EXPECT_EQ(m_Stack1.m_aAskedLayers, std::vector<int32_t>{5});
            ASSERT_EQ(m_UI1.m_aTier2.size(), 1u);
            EXPECT_EQ(m_UI1.m_aTier2[0].m_nID, row.tier2);
            EXPECT_EQ(m_UI1.m_aTier2[0].m_pTarget, &m_Asker);
            const SLayerProp sent = m_Stack1.RecordOf(row.message);
            EXPECT_EQ(sent.m_nLayer, 5);
            EXPECT_EQ(sent.RealValue(), then);
        }
}

// Both settings move by a small or a large step and are then held to their range, 0 to 5 for size
// and 0 to 1 for pressure. A size of 4.95 plus 0.1 would be 5.05 and stops at 5; a pressure of
// 0.95 plus 0.1 stops at 1.
TEST_F(CTier1Test, TheSizeAndPressureStepsKeepWithinTheirBounds)
{
    struct SRow
    {
        uint32_t command;
        float start;
        float expected;
    } const rows[] = {
        {0xB2DFA085, 1.0f, 1.01f},
        {0xB2DFA086, 4.95f, 5.0f},
        {0xB2DFA086, 5.0f, 5.0f},
        {0xB2DFA087, 0.005f, 0.0f},
        {0xB2DFA088, 0.05f, 0.0f},
        {0xB2DFA088, 2.0f, 1.9f},
        // No tool answered: no negative size goes out.
        {0xB2DFA085, -1.0f, 0.0f},
    };
    m_UI1.m_fRunTier2 = true;
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.command << " at " << row.start);
        ForgetAll();
        // The start is stored under the message that tier 2 later sets, so the same setting holds
        // the start before the command and the result after it.
        m_Backbone.StoreSetting(msgToolSize, row.start);
        EXPECT_EQ(Tier1(row.command), 0);
        ASSERT_EQ(m_UI1.m_aTier2.size(), 1u);
        EXPECT_EQ(m_UI1.m_aTier2[0].m_nID, 0xB2DFA186u);
        EXPECT_EQ(m_UI1.m_aTier2[0].m_pTarget, &m_UI1) << "the manager, not the asker";
        // Compared with a tolerance, as sums such as 2.0 - 0.1 are not exact in a float.
        EXPECT_FLOAT_EQ(m_Backbone.Setting<float>(msgToolSize), row.expected);
    }

    const SRow pressures[] = {
        {0xB2DFA089, 1.0f, 1.0f},   {0xB2DFA08A, 0.95f, 1.0f}, {0xB2DFA08A, 0.5f, 0.6f},
        {0xB2DFA08B, 0.005f, 0.0f}, {0xB2DFA08C, 0.05f, 0.0f}, {0xB2DFA08C, 0.5f, 0.4f},
    };
    for (const SRow& row : pressures)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.command << " at " << row.start);
        ForgetAll();
        // The pressure is one of several values kept under a shared message, so it travels as a
        // record with a setting id. The checks below make sure the id comes through unchanged
        // along with the new value.
        m_Backbone.StoreSetting(msgToolProperty, SToolSettingRecord{0xB2D05E34, row.start});
        EXPECT_EQ(Tier1(row.command), 0);
        ASSERT_EQ(m_UI1.m_aTier2.size(), 1u);
        EXPECT_EQ(m_UI1.m_aTier2[0].m_nID, 0xB2DFA187u);
        EXPECT_EQ(m_UI1.m_aTier2[0].m_pTarget, &m_UI1);
        EXPECT_FLOAT_EQ(m_UI1.m_aTier2[0].m_rReal, row.expected);
        const auto setting = m_Backbone.Setting<SToolSettingRecord>(msgToolProperty);
        EXPECT_EQ(setting.m_nSettingID, 0xB2D05E34u);
        EXPECT_FLOAT_EQ(setting.m_rValue, row.expected);
    }
}

TEST_F(CTier1Test, ResettingTheToolResetsItThenTellsThePanes)
{
    EXPECT_EQ(Tier1(0xB2DFA06D), 0);
    const auto sets = Sets();
    // The order is the point: the reset must go out before the change is announced, or a pane that
    // reads the settings on the announcement would still find the old ones.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].m_nId, msgResetTool);
    EXPECT_EQ(sets[0].m_pData, &m_UI1);
    EXPECT_EQ(sets[1].m_nId, msgToolSettingsChanged);
    EXPECT_EQ(sets[1].m_pData, nullptr);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"Reset Current Tool"});
}

TEST_F(CTier1Test, RotateScaleAndZoomThroughExecuteCommandAsTheKeysAndMenusRunThem)
{
    m_UI1.m_fRunTier2 = true;
    // Rotate and Scale have tool types, yet choose no tool and send nothing.
    for (const uint32_t command : {0xB2DFA080u, 0xB2DFA081u})
    {
        ForgetAll();
        // Goes in through ExecuteCommand instead of straight to tier 1, because that is where a
        // command with a tool type could have been turned into a tool choice.
        EXPECT_EQ(m_UI1.ExecuteCommand(long(command), 0, nullptr, 1), 0);
        EXPECT_TRUE(BackboneSent().empty()) << std::hex << command;
        EXPECT_TRUE(Recorded().empty());
    }
    // The zoom steps zoom and are never written into the script.
    ForgetAll();
    EXPECT_EQ(m_UI1.ExecuteCommand(0xB2DFA08E, 0, nullptr, 1), 0);
    EXPECT_EQ(m_UI1.ExecuteCommand(0xB2DFA08F, 0, nullptr, 1), 0);
    EXPECT_EQ(m_Backbone.CountOf(msgZoomIn), 1);
    EXPECT_EQ(m_Backbone.CountOf(msgZoomOut), 1);
    EXPECT_TRUE(Recorded().empty());
    // A tool and undo run through tier 1 and are recorded.
    ForgetAll();
    EXPECT_EQ(m_UI1.ExecuteCommand(0xB2DFA06F, 0, nullptr, 1), 0);
    EXPECT_EQ(m_UI1.ExecuteCommand(0xB2DFA09C, 0, nullptr, 1), 0);
    ASSERT_EQ(m_Backbone.RequestsOf(msgSelectTool).size(), 1u);
    EXPECT_EQ(m_Backbone.RequestsOf(msgSelectTool)[0].m_nValue, 4901);
    EXPECT_EQ(m_Backbone.CountOf(msgUndo), 1);
    const auto recorded = Recorded();
    ASSERT_EQ(recorded.size(), 2u);
    // Finding the text at position 0 makes this a test of the beginning only; whatever follows the
    // tool's number in the record is left open.
    EXPECT_EQ(recorded[0].rfind("CID_ToolSelect ToolID 4901", 0), 0u) << recorded[0];
    EXPECT_EQ(recorded[1], "Undo");
}

TEST_F(CTier1Test, ResettingThePositionCentresThePaintingAtItsZoomInsideTheViewBracket)
{
    CBackdrop root;
    // Odd sizes, so that halving the free space leaves a remainder: 801 / 2 must give 400 and not
    // 401. The painting's 1000 by 600 counts as 500 by 300 at the zoom of 0.5 stored below.
    ASSERT_EQ(root.SetSize(1301, 901, 0), 0);
    m_UI1.SetBackdrop(&root);
    CProjectInfo painting(1000, 600, nullptr);
    m_Backbone.m_pProjectInfo = &painting;
    m_Backbone.StoreSetting(msgSetViewScale, 0.5f);

    EXPECT_EQ(Tier1(0xB2DFA092), 0);
    // 1301 - 500 = 801, halved toward zero; 901 - 300 = 601.
    EXPECT_EQ(m_Stack1.m_ptCorner.x, 400);
    EXPECT_EQ(m_Stack1.m_ptCorner.y, 300);
    std::vector<std::pair<uint32_t, int64_t>> backbone, interface;
    // The origin's value is the address of a point and differs from run to run, so it is replaced
    // by 0 here; the point itself was checked above through the stack.
    for (const auto& r : Sets())
        backbone.emplace_back(r.m_nId, r.m_nId == msgSetViewOrigin ? 0 : r.m_nValue);
    for (const auto& r : m_Interface.m_aRequests)
        interface.emplace_back(r.m_nId, r.m_nValue);
    // The view change is opened with 0 and closed with 1 around the new origin. The interface
    // module keeps its own list, so the order within each module is checked but not the order
    // between the two.
    EXPECT_EQ(backbone, (std::vector<std::pair<uint32_t, int64_t>>{
                            {msgViewChange, 0}, {msgSetViewOrigin, 0}, {msgViewChange, 1}}));
    EXPECT_EQ(interface, (std::vector<std::pair<uint32_t, int64_t>>{
                             {msgTransformOverlayVisible, 0}, {msgTransformOverlayVisible, 1}}));
    EXPECT_EQ(Recorded(), std::vector<std::string>{"Canvas Reset Position"});

    // The painting's description not given: the corner goes to the origin,
    // the request's failure is the answer and nothing is recorded.
    ForgetAll();
    // Makes the request for the painting fail. The corner still holds 400, 300 from the first
    // half, since ForgetAll leaves it, so finding 0, 0 afterwards proves that a new origin was
    // sent.
    m_Backbone.m_aAnswers[msgGetProjectInfo] = 9;
    EXPECT_EQ(Tier1(0xB2DFA092), 9);
    EXPECT_EQ(m_Stack1.m_ptCorner.x, 0);
    EXPECT_EQ(m_Stack1.m_ptCorner.y, 0);
    EXPECT_TRUE(Recorded().empty());
    // root is a local and is destroyed before the manager, which must not keep pointing at it.
    m_UI1.SetBackdrop(nullptr);
}

TEST_F(CTier1Test, TheScaleAndRotationResetsChangeTheViewInsideTheBracket)
{
    EXPECT_EQ(Tier1(0xB2DFA091), 0);
    EXPECT_EQ(m_Stack1.m_rRotation, 0.0f);
    std::vector<uint32_t> order;
    for (const auto& r : Sets())
        order.push_back(r.m_nId);
    EXPECT_EQ(order, (std::vector<uint32_t>{msgViewChange, msgSetViewRotation, msgViewChange}));
    EXPECT_EQ(m_Interface.CountOf(msgTransformOverlayVisible), 2);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"Canvas Reset Rotation"});

    ForgetAll();
    // Tier 2 does not run in this test, so the call simply answers 9. The counts of two below show
    // that the bracket is closed again even when the command inside it fails; otherwise the view
    // would be left in the middle of a change.
    m_UI1.m_nTier2Answer = 9;
    EXPECT_EQ(Tier1(0xB2DFA090), 9) << "the tier-2 command's answer";
    ASSERT_EQ(m_UI1.m_aTier2.size(), 1u);
    EXPECT_EQ(m_UI1.m_aTier2[0].m_nID, 0xB2DFA189u);
    EXPECT_EQ(m_UI1.m_aTier2[0].m_rReal, 1.0f);
    EXPECT_EQ(m_UI1.m_aTier2[0].m_pTarget, &m_Asker);
    EXPECT_EQ(m_Backbone.CountOf(msgViewChange), 2);
    EXPECT_EQ(m_Interface.CountOf(msgTransformOverlayVisible), 2);
}

TEST_F(CTier1Test, TheLightingToggleAndTheBackgroundColour)
{
    m_UI1.m_fRunTier2 = true;
    m_Backbone.StoreSetting(msgCanvasLighting, int32_t(1));
    EXPECT_EQ(Tier1(0xB2DFA094), 0);
    EXPECT_EQ(m_Backbone.Setting<int32_t>(msgCanvasLighting), 0);
    // The toggle passes the manager as target and not m_Asker, as the size and pressure steps do.
    EXPECT_EQ(m_UI1.m_aTier2.back().m_pTarget, &m_UI1);
    EXPECT_EQ(Tier1(0xB2DFA094), 0);
    EXPECT_EQ(m_Backbone.Setting<int32_t>(msgCanvasLighting), 1);

    // The backdrop shows the new colour at once.
    struct CCountingBackdrop : CBackdrop
    {
        // Counts the call and then lets CBackdrop do its normal work, so the backdrop behaves as
        // it would without the counter.
        long InvalidateClient(long redraw) override
        {
            ++m_nInvalidated;
            return CBackdrop::InvalidateClient(redraw);
        }
        int m_nInvalidated = 0;
    } backdrop;
    m_UI1.SetBackdrop(&backdrop);
    // Unanswered, the grey; else the current colour.
    EXPECT_EQ(Tier1(0xB2DFA09A), 0);
    EXPECT_EQ(backdrop.m_pxBackground.m_nValue, 0xFF535353u);
    // From here the backbone has an answer for the colour, so the second run takes it in place of
    // the grey.
    m_Backbone.StoreSetting(msgMainColourPixel, CPixel(0xFF112233u));
    EXPECT_EQ(Tier1(0xB2DFA09A), 0);
    EXPECT_EQ(backdrop.m_pxBackground.m_nValue, 0xFF112233u);
    // One invalidation for each of the two commands; putting the backdrop in place must not add
    // one.
    EXPECT_EQ(backdrop.m_nInvalidated, 2);
    m_UI1.SetBackdrop(nullptr);
}

// The same four commands run with a manager and without one. Both times they answer 0 and leave
// the same four records, so a missing manager is neither an error nor a reason to skip the script.
TEST_F(CTier1Test, TheReferenceCommandsReachTheManagerWhenThereIsOneAndAreRecordedEither)
{
    for (const bool withManager : {true, false})
    {
        SCOPED_TRACE(withManager);
        CFakeReferences references;
        m_UI1.m_pReferences = withManager ? &references : nullptr;
        ForgetAll();
        for (const uint32_t command : {0xB2DFA04Du, 0xB2DFA04Eu, 0xB2DFA050u, 0xB2DFA051u})
            EXPECT_EQ(Tier1(command), 0);
        EXPECT_EQ(Recorded(),
                  (std::vector<std::string>{"Hide All References", "Show All References",
                                            "Add Scrap", "Add View"}));
        EXPECT_TRUE(BackboneSent().empty());
        if (!withManager)
            continue;
        // Hiding sends 0 and showing sends 1, both with position -1 where a single reference would
        // be named.
        EXPECT_EQ(references.m_aVisibility, (std::vector<std::pair<long, long>>{{0, -1}, {1, -1}}));
        ASSERT_EQ(references.m_aMade.size(), 2u);
        EXPECT_FALSE(references.m_aMade[0].first);
        EXPECT_TRUE(references.m_aMade[1].first);
        // Neither command describes a picture or a place: image and stream are null and each
        // placement value is -1, which leaves those choices to the manager.
        for (const auto& [view, info] : references.m_aMade)
        {
            EXPECT_EQ(info.m_pImage, nullptr);
            EXPECT_EQ(info.m_pStream, nullptr);
            EXPECT_EQ(info.m_nPlacementA, -1);
            EXPECT_EQ(info.m_nPlacementB, -1);
            EXPECT_EQ(info.m_rPlacementA, -1.0f);
            EXPECT_EQ(info.m_rPlacementB, -1.0f);
            EXPECT_EQ(info.m_nPlacementC, -1);
            EXPECT_EQ(info.m_nPlacementD, -1);
        }
    }
    m_UI1.m_pReferences = nullptr;
}

TEST_F(CTier1Test, LoadingAReferenceImageLetsTheManagerAskForThePicture)
{
    CFakeReferences references;
    m_UI1.m_pReferences = &references;
    m_UI1.m_fRunTier2 = true;
    EXPECT_EQ(m_UI1.ExecuteCommand(0xB2DFA04C, 0, nullptr, 1), 0);
    // The command carries the value 0, which arrives as a null stream. The manager must still be
    // called, exactly once, since the null is what leaves the choice of picture to it.
    EXPECT_EQ(references.m_aLoaded, std::vector<gCStream*>{nullptr});
    EXPECT_TRUE(Shown().empty()) << "no stream is no failure";
    m_UI1.m_pReferences = nullptr;
}

TEST_F(CTier1Test, TheCategoryCommandsAskForANameWithTheCommandAsThePurpose)
{
    // The prompt pane made here writes what it was given into the global g_Prompt, which is why
    // each pass below empties it before running the command.
    CQK3UIManagerFace::RegisterPanelMaker(101000, &MakePromptPane);
    for (const uint32_t command : {0xB2DFA095u, 0xB2DFA096u, 0xB2DFA161u, 0xB2DFA163u})
    {
        SCOPED_TRACE(testing::Message() << std::hex << command);
        ForgetAll();
        g_Prompt = {};
        EXPECT_EQ(Tier1(command), 0);
        ASSERT_EQ(g_Prompt.m_nShows, 1);
        EXPECT_EQ(g_Prompt.m_nID, int32_t(CQK3UIManager::kCategoryNameTitleText));
        EXPECT_EQ(g_Prompt.m_sText, "");
        EXPECT_EQ(g_Prompt.m_nNumeric, CQK3StringPromptSetup::kAnyText);
        // One prompt serves all four commands, so the command's id travels with it as custom data;
        // it is what tells the manager which command a returned name belongs to.
        EXPECT_EQ(g_Prompt.m_aCustom, (std::vector<std::pair<int32_t, int64_t>>{
                                          {int32_t(cidPurposeKey), int64_t(command)}}));
        // The answer comes back to the manager.
        EXPECT_EQ(g_Prompt.m_pOwner, &m_UI1);
        // Only the question has been asked so far, so there is nothing to write into the script
        // yet.
        EXPECT_TRUE(Recorded().empty());
    }
}

TEST(Tier1TextsTest, TheBuiltEnglishTableHoldsTheCategoryPromptsTitle)
{
    // Reads the string table the build produced, so the resources must be built before this test
    // can pass. It checks the text behind the id that the category prompts use as their title.
    gCFRef ref(Text(std::string(PIGMORA_BUILT_RESOURCES) + "/Languages/EN/Pigmora.gsf"));
    gCFile file;
    ASSERT_EQ(file.Open(&ref, 1), 0);
    std::unique_ptr<gCStringTable> table(gCStringTable::CreateFromRes(&file, 0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Utf8(table->GetString(CQK3UIManager::kCategoryNameTitleText, 0)),
              "Name of the new category:");
}

TEST_F(CTier1Test, CloseApplicationQuitsAsClosingTheWindowDoes)
{
    CAppBase* const kept = CAppBase::m_pApp;
    {
        // The override only counts, so the command can be run without ending the test program.
        struct CQuitCounter : CCommandApp
        {
            void DoSystemQuit() override { ++m_nQuits; }
            int m_nQuits = 0;
        } app;
        EXPECT_EQ(Tier1(cidCloseApplication), 0);
        EXPECT_EQ(app.m_nQuits, 1);
    }
    // Put back after the inner block has destroyed the local application, so that tests running
    // later find the application that was there before.
    CAppBase::m_pApp = kept;
}
