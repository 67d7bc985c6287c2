// The toolbox model: adding with the naming prompt, matching, the pinboard,
// the pinned swatches, the automatic removals, and what it announces.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CFakeUIManager.h"
#include "CHeadlessAlertService.h"
#include "CLayerBase.h"
#include "CQK3PresetManagerFace.h"
#include "CQK3PromptPane.h"
#include "CQK3PushButton.h"
#include "CQK4CreatePresetData.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxFileObject.h"
#include "CQK4ToolboxLayer.h"
#include "CQK4ToolboxPicker.h"
#include "CQK4ToolboxPreset.h"
#include "CQK4XYMeasure.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "ToolboxTestSupport.h"
#include "WorkbenchLibrary.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCStringTable.h"

namespace toolboxtest
{
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

std::string Utf8(const gCString& text)
{
    return std::string(text.Ascii());
}

// The naming prompt's answer as the prompt sends it: its custom data.
class CAnswer : public CQK3PromptPane
{
};

// The workbench's tool tray as far as the toolbox drives it: the objects
// it shows, following the pin and unpin notices.
class CTrayDouble : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        auto* object = reinterpret_cast<CQK4ToolboxObject*>(value);
        if (id == msgToolboxObjectPinned && object)
            m_aEntries.push_back(object);
        else if (id == msgToolboxObjectUnpinned)
            std::erase(m_aEntries, object);
        return 0;
    }
    std::vector<CQK4ToolboxObject*> m_aEntries;
};

// An object that tells when it goes.
template <class T> class CWatched : public T
{
public:
    explicit CWatched(int* deaths) : m_pDeaths(deaths) {}
    ~CWatched() override { ++*m_pDeaths; }

private:
    int* m_pDeaths;
};

// A stand-in for the guide kinds (stencil, reference) that the toolbox
// removes by their guide's unique id.
class CGuideObject : public CQK4ToolboxObject
{
public:
    CGuideObject(int32_t kind, uint32_t guide) : m_nGuide(guide) { m_nType = kind; }
    long ManagedByToolbox() override { return 1; }
    long LocalMatches(CQK4ToolboxObject* other) override
    {
        return static_cast<CGuideObject*>(other)->m_nGuide == m_nGuide ? 1 : 0;
    }
    uint32_t GuideUID() const override { return m_nGuide; }
    uint32_t m_nGuide;
};

class CFileThing : public CQK4ToolboxFileObject
{
public:
    long ManagedByToolbox() override { return 1; }
};

class CToolboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto& [id, text] : std::vector<std::pair<uint32_t, const char16_t*>>{
                 {CQK4ToolboxLayer::kDefaultNameText, u"Untitled"},
                 {CQK4Toolbox::kObjectFailedText, u"Not made."},
                 {CQK4Toolbox::kNamePromptText, u"Name it"}})
            ASSERT_EQ(m_Strings.AddEntry(id, gCString(text), gCString()), 0);
        m_App.SetStringTable(&m_Strings);
        ASSERT_EQ(ui.RegisterTarget(&tray), 0);
        ui.AdoptManager(CQK4ToolboxFace::kManagerKey, std::make_unique<CQK4Toolbox>());
        box = dynamic_cast<CQK4Toolbox*>(ui.Manager(CQK4ToolboxFace::kManagerKey));
        ui.m_fnOnCommand = [this](const CFakeUIManager::CCommand& command) {
            if (command.m_nId != CQK4Toolbox::kShowStringPrompt)
                return;
            const auto* setup = reinterpret_cast<const CQK3StringPromptSetup*>(command.m_nValue);
            m_aPromptTitles.push_back(setup->m_nID);
            m_aPromptTexts.push_back(Utf8(setup->m_sText));
            m_aPromptReportsCancel.push_back(setup->m_fReportCancel);
            m_aPromptCaptions.push_back(setup->m_nCaptionID);
            m_Prompt.m_aCustomData.RemoveAll();
            for (long k = 0; k < setup->m_aCustomData.GetSize(); ++k)
                (void)m_Prompt.m_aCustomData.Add(setup->m_aCustomData[k]);
        };
    }
    void TearDown() override { (void)ui.RemoveTarget(&tray); }

    long Sent(uint32_t id) const { return ui.CountOf(id); }
    void Forget()
    {
        ui.m_aRequests.clear();
        backbone.m_aRequests.clear();
        alerts.Clear();
    }
    // The prompt's answer: accepted with the text, or cancelled.
    void Answer(const char16_t* text, bool accepted = true)
    {
        const gCString typed(text);
        (void)box->ProcessData(accepted ? msgPromptAccepted : msgPromptCancelled,
                               static_cast<const CQK3PromptPane*>(&m_Prompt), At(&typed), 1);
    }
    std::vector<CQK4ToolboxObject*> Pinboard() const
    {
        std::vector<CQK4ToolboxObject*> pinned;
        for (long k = 0; k < box->PinnedCount(); ++k)
            pinned.push_back(box->PinnedObject(k));
        return pinned;
    }
    std::vector<int32_t> Slots(const std::vector<CQK4ToolboxObject*>& objects) const
    {
        std::vector<int32_t> pinSlots;
        for (CQK4ToolboxObject* object : objects)
            pinSlots.push_back(object->m_nPinboardSlot);
        return pinSlots;
    }
    // Three pickers added by the user, pinned in order.
    std::vector<CQK4ToolboxObject*> ThreePinned()
    {
        for (const char16_t* name : {u"a", u"b", u"c"})
            EXPECT_EQ(box->AddCustomPicker(gCString(u"Cat"), gCString(name)), 0);
        return Pinboard();
    }
    std::string Alert(long code, uint32_t text) const
    {
        gCString words;
        GetErrorString(code, &words);
        words += u'\n';
        words += m_Strings.GetString(text, 0);
        return Utf8(words);
    }
    std::vector<std::string> Alerts() const
    {
        std::vector<std::string> shown;
        for (const auto& alert : alerts.Shown())
            shown.push_back(Utf8(alert.message));
        return shown;
    }

    // Counts the watched objects' deaths; outlives the toolbox, which
    // deletes what it still holds at the end.
    int deaths = 0;
    CAppDouble m_App;
    gCStringTable m_Strings;
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_Alerts{&alerts};
    CFakeUIManager ui;
    CScopedUIModule m_UIModule{&ui};
    CLayerBackbone backbone;
    CScopedBackboneModule m_Backbone{&backbone};
    CTrayDouble tray;
    CQK4Toolbox* box = nullptr;
    CAnswer m_Prompt;
    std::vector<int32_t> m_aPromptTitles;
    std::vector<std::string> m_aPromptTexts;
    std::vector<int32_t> m_aPromptReportsCancel;
    std::vector<int32_t> m_aPromptCaptions;
};

CQK4ToolboxPreset* Preset(int* deaths, long tool, const char16_t* category, const char16_t* name)
{
    auto* preset = new CWatched<CQK4ToolboxPreset>(deaths);
    const CQK4CreatePresetData data(gCString(name), gCString(category), nullptr, 0, 0);
    EXPECT_EQ(preset->SetCreationData(&data, tool), 0);
    return preset;
}

// An object matching one held is dropped and deleted without notice; one
// that does not match is added. Presets match by tool, category and name
// (case ignored), pickers by category and name, empty ones too.
TEST_F(CToolboxTest, AnObjectMatchingOneHeldIsDeletedAndNotAnnounced)
{
    struct SCase
    {
        const char* what;
        CQK4ToolboxObject* (*first)(int*);
        CQK4ToolboxObject* (*second)(int*);
        bool matches;
    };
    const SCase cases[] = {
        {"the same preset in another case",
         [](int* d) -> CQK4ToolboxObject* { return Preset(d, 7, u"Oils", u"Thick"); },
         [](int* d) -> CQK4ToolboxObject* { return Preset(d, 7, u"OILS", u"thick"); }, true},
        {"the same preset of another tool",
         [](int* d) -> CQK4ToolboxObject* { return Preset(d, 7, u"Oils", u"Thick"); },
         [](int* d) -> CQK4ToolboxObject* { return Preset(d, 8, u"Oils", u"Thick"); }, false},
        {"another preset name",
         [](int* d) -> CQK4ToolboxObject* { return Preset(d, 7, u"Oils", u"Thick"); },
         [](int* d) -> CQK4ToolboxObject* { return Preset(d, 7, u"Oils", u"Thin"); }, false},
        {"two empty pickers", [](int* d) -> CQK4ToolboxObject* { return new CWatched<CQK4ToolboxPicker>(d); },
         [](int* d) -> CQK4ToolboxObject* { return new CWatched<CQK4ToolboxPicker>(d); }, true},
        {"a picker and a preset of the same names",
         [](int* d) -> CQK4ToolboxObject* {
             auto* picker = new CWatched<CQK4ToolboxPicker>(d);
             (void)picker->SetSourceData(gCString(u"Oils"), gCString(u"Thick"));
             return picker;
         },
         [](int* d) -> CQK4ToolboxObject* { return Preset(d, -1, u"Oils", u"Thick"); }, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        (void)box->ClearUserObjects(0);
        deaths = 0;
        ASSERT_EQ(box->AddUserObject(c.first(&deaths), 0, 0), 0);
        Forget();
        CQK4ToolboxObject* second = c.second(&deaths);
        ASSERT_EQ(box->AddUserObject(second, 0, 0), 0);
        EXPECT_EQ(box->UserObjectCount(), c.matches ? 1 : 2);
        EXPECT_EQ(deaths, c.matches ? 1 : 0);
        EXPECT_EQ(Sent(msgToolboxObjectAdded), c.matches ? 0 : 1);
        EXPECT_EQ(Sent(msgToolboxObjectPinned), c.matches ? 0 : 1);
        EXPECT_TRUE(ui.m_aCommands.empty()); // presets and pickers are not named by the user
    }
}

// A layer object asks for its name; cancelling drops it without the removal
// notice, but the tray that showed it pinned loses it; an empty answer keeps
// the layer's own name, a typed one stays even when the layer is renamed.
TEST_F(CToolboxTest, TheNamePromptNamesKeepsOrDropsANewLayerObject)
{
    CLayerBase& layer = backbone.AddLayer(u"Sky");
    backbone.AddLayer(u"Ground");

    ASSERT_EQ(box->AddLayer(0), 0);
    ASSERT_EQ(m_aPromptTitles, std::vector<int32_t>{int32_t(0xB2D060B2)});
    EXPECT_EQ(m_aPromptTexts, std::vector<std::string>{"Sky"});
    EXPECT_EQ(m_aPromptReportsCancel, std::vector<int32_t>{1});
    EXPECT_EQ(m_aPromptCaptions, std::vector<int32_t>{int32_t(0xB2D0617A)});
    ASSERT_EQ(box->UserObjectCount(), 1);
    CQK4ToolboxObject* object = box->GetUserObjectByIndex(0);
    EXPECT_EQ(Sent(msgToolboxObjectAdded), 0); // shown once named
    EXPECT_EQ(tray.m_aEntries, std::vector<CQK4ToolboxObject*>{object});

    Forget();
    Answer(u"", false);
    EXPECT_EQ(box->UserObjectCount(), 0);
    EXPECT_EQ(box->PinnedCount(), 0);
    EXPECT_EQ(Sent(msgToolboxObjectRemoved), 0);
    EXPECT_EQ(Sent(msgToolboxObjectUnpinned), 1);
    EXPECT_TRUE(tray.m_aEntries.empty());

    ASSERT_EQ(box->AddLayer(0), 0);
    Forget();
    Answer(u"");
    ASSERT_EQ(box->UserObjectCount(), 1);
    object = box->GetUserObjectByIndex(0);
    EXPECT_EQ(Sent(msgToolboxObjectAdded), 1);
    EXPECT_TRUE(object->m_csName.IsEmpty());
    layer.SetLayerName(gCString(u"Clouds"));
    EXPECT_EQ(Utf8(object->ObjectName()), "Clouds");

    ASSERT_EQ(box->AddLayer(1), 0);
    Answer(u"Horizon");
    ASSERT_EQ(box->UserObjectCount(), 2);
    CQK4ToolboxObject* named = box->GetUserObjectByIndex(1);
    backbone.m_aLayers[1]->SetLayerName(gCString(u"Earth"));
    EXPECT_EQ(Utf8(named->ObjectName()), "Horizon");
    EXPECT_EQ(Pinboard(), (std::vector<CQK4ToolboxObject*>{object, named}));
}

// Only replies that carry the toolbox's purpose (compared as the unsigned
// id, so a sign-extended one is another asker's) and name an object still
// held are acted on.
TEST_F(CToolboxTest, PromptRepliesOfOtherAskersOrForGoneObjectsAreIgnored)
{
    backbone.AddLayer(u"Sky");
    ASSERT_EQ(box->AddLayer(0), 0);
    const uint32_t uid = box->GetUserObjectByIndex(0)->m_nUID;
    struct SCase
    {
        const char* what;
        std::vector<CQK3StringPromptCustomData> data;
        bool acted;
    };
    const int64_t purpose = 0xB2D060B2;
    const int64_t signExtended = int64_t(int32_t(0xB2D060B2));
    const SCase cases[] = {
        {"no custom data", {}, false},
        {"no object", {{CQK4Toolbox::kPromptPurposeKey, purpose}}, false},
        {"no purpose", {{CQK4Toolbox::kPromptObjectKey, uid}}, false},
        {"a sign-extended purpose",
         {{CQK4Toolbox::kPromptPurposeKey, signExtended}, {CQK4Toolbox::kPromptObjectKey, uid}},
         false},
        {"another object",
         {{CQK4Toolbox::kPromptPurposeKey, purpose}, {CQK4Toolbox::kPromptObjectKey, int64_t(uid) + 1000}},
         false},
        {"an object id with upper bits set",
         {{CQK4Toolbox::kPromptPurposeKey, purpose}, {CQK4Toolbox::kPromptObjectKey, int64_t(uid) | (1LL << 40)}},
         false},
        {"the toolbox's own",
         {{CQK4Toolbox::kPromptPurposeKey, purpose}, {CQK4Toolbox::kPromptObjectKey, uid}},
         true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Prompt.m_aCustomData.RemoveAll();
        for (const CQK3StringPromptCustomData& entry : c.data)
            ASSERT_EQ(m_Prompt.m_aCustomData.Add(entry), 0);
        Forget();
        Answer(u"", false);
        EXPECT_EQ(box->UserObjectCount(), c.acted ? 0 : 1);
    }
}

// Quietly added objects are announced at once and neither named nor pinned.
TEST_F(CToolboxTest, AQuietAddNeitherPromptsNorPins)
{
    backbone.AddLayer(u"Sky");
    auto* layer = new CQK4ToolboxLayer;
    layer->m_nLayerUID = uint32_t(backbone.m_aLayers[0]->m_nLayerUID);
    ASSERT_EQ(box->AddUserObject(layer, 0, 1), 0);
    EXPECT_TRUE(ui.m_aCommands.empty());
    EXPECT_EQ(box->PinnedCount(), 0);
    EXPECT_EQ(layer->m_nPinboardSlot, -1);
    const auto added = ui.RequestsOf(msgToolboxObjectAdded);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].m_nValue, At(layer));
    EXPECT_EQ(added[0].m_pData, static_cast<const void*>(box));
}

// Pinning, unpinning and moving keep every slot equal to its index, mark
// the painting modified and announce the change; refusals send nothing.
TEST_F(CToolboxTest, ThePinboardKeepsSlotsInStepWithItsOrder)
{
    std::vector<CQK4ToolboxObject*> three = ThreePinned();
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(Slots(three), (std::vector<int32_t>{0, 1, 2}));

    Forget();
    ASSERT_EQ(box->UnpinObject(three[0]), 0);
    EXPECT_EQ(Slots({three[1], three[2]}), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(three[0]->m_nPinboardSlot, -1);
    EXPECT_EQ(Sent(msgToolboxObjectUnpinned), 1);
    EXPECT_EQ(backbone.CountOf(msgDocumentModified), 1);

    Forget();
    EXPECT_EQ(box->PinToBoard(three[1], -1), 6);
    EXPECT_EQ(box->PinToBoard(nullptr, -1), 6);
    EXPECT_EQ(box->UnpinObject(three[0]), 6);
    EXPECT_EQ(box->UnpinFromSlot(2), 2);
    EXPECT_EQ(box->UnpinFromSlot(-1), 2);
    EXPECT_EQ(box->MovePinnedItem(three[1], 2), 6);
    EXPECT_EQ(box->MovePinnedItem(three[0], 0), 6);
    EXPECT_TRUE(ui.m_aRequests.empty());
    EXPECT_TRUE(backbone.m_aRequests.empty());

    // Back in front, then the first moved to the end.
    ASSERT_EQ(box->PinToBoard(three[0], 0), 0);
    EXPECT_EQ(Pinboard(), three);
    Forget();
    ASSERT_EQ(box->MovePinnedItem(three[0], 2), 0);
    EXPECT_EQ(Pinboard(), (std::vector<CQK4ToolboxObject*>{three[1], three[2], three[0]}));
    EXPECT_EQ(Slots({three[1], three[2], three[0]}), (std::vector<int32_t>{0, 1, 2}));
    const auto moved = ui.RequestsOf(msgToolboxPinMoved);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].m_nValue, 2);
    // A slot below 0 counts as the first.
    ASSERT_EQ(box->MovePinnedItem(three[0], -5), 0);
    EXPECT_EQ(Pinboard(), three);
    ASSERT_EQ(box->UnpinFromSlot(1), 0);
    EXPECT_EQ(Pinboard(), (std::vector<CQK4ToolboxObject*>{three[0], three[2]}));
    EXPECT_TRUE(box->IsOnPinboard(three[2]->m_nUID));
    EXPECT_FALSE(box->IsOnPinboard(three[1]->m_nUID));
}

// The pinboard rebuilt from slots read from a file: collisions go to the
// end, gaps close, and a slot beyond any pinboard does not grow it to that
// size.
TEST_F(CToolboxTest, ThePinboardIsRebuiltFromStoredSlots)
{
    struct SCase
    {
        const char* what;
        std::vector<int32_t> stored;
        std::vector<int> order; // indexes into the objects
    };
    const SCase cases[] = {
        {"5, 1, 1", {5, 1, 1}, {1, 0, 2}},
        {"unpinned among them", {-1, 0, -1}, {1}},
        {"a slot far beyond", {0x7FFFFFFF, 0, 0x7FFFFFFF}, {1, 0, 2}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        (void)box->ClearUserObjects(0);
        std::vector<CQK4ToolboxObject*> objects;
        for (size_t k = 0; k < c.stored.size(); ++k)
        {
            auto* picker = new CQK4ToolboxPicker;
            (void)picker->SetSourceData(gCString(u"Cat"), gCString(u"p") + long(k));
            ASSERT_EQ(box->AddUserObject(picker, 0, 1), 0);
            picker->m_nPinboardSlot = c.stored[k];
            objects.push_back(picker);
        }
        Forget();
        ASSERT_EQ(box->SetupPinboardFromObjectArray(), 0);
        std::vector<CQK4ToolboxObject*> expected;
        for (int index : c.order)
            expected.push_back(objects[size_t(index)]);
        EXPECT_EQ(Pinboard(), expected);
        std::vector<int32_t> pinSlots;
        for (size_t k = 0; k < expected.size(); ++k)
            pinSlots.push_back(int32_t(k));
        EXPECT_EQ(Slots(expected), pinSlots);
        const auto rebuilt = ui.RequestsOf(msgToolboxObjectPinned);
        ASSERT_EQ(rebuilt.size(), 1u);
        EXPECT_EQ(rebuilt[0].m_nValue, 0);
    }
}

// Swatch ids are listed once; pinning and unpinning announce and mark the
// painting modified, an id not listed changes nothing.
TEST_F(CToolboxTest, PinnedSwatchesAreListedOnceAndUnpinnedOnlyWhenListed)
{
    ASSERT_EQ(box->PinSwatchToBoard(11, 1), 0);
    ASSERT_EQ(box->PinSwatchToBoard(long(0xB2D060B2u), 1), 0);
    Forget();
    ASSERT_EQ(box->PinSwatchToBoard(11, 1), 0);
    EXPECT_TRUE(ui.m_aRequests.empty());
    EXPECT_EQ(box->PinnedSwatchCount(), 2);
    EXPECT_EQ(box->PinboardSwatchByIndex(1), 0xB2D060B2u);
    EXPECT_EQ(box->PinboardSwatchByIndex(2), 0u);
    EXPECT_EQ(box->PinboardSwatchByIndex(-1), 0u);
    EXPECT_EQ(box->IsSwatchOnBoard(long(0xB2D060B2u)), 1);

    ASSERT_EQ(box->UnpinSwatchFromBoard(12), 0);
    EXPECT_TRUE(ui.m_aRequests.empty());
    EXPECT_TRUE(backbone.m_aRequests.empty());

    ASSERT_EQ(box->UnpinSwatchFromBoard(11), 0);
    EXPECT_EQ(box->IsSwatchOnBoard(11), 0);
    const auto unpinned = ui.RequestsOf(msgToolboxSwatchUnpinned);
    ASSERT_EQ(unpinned.size(), 1u);
    EXPECT_EQ(unpinned[0].m_nValue, 11);
    EXPECT_EQ(backbone.CountOf(msgDocumentModified), 1);
}

// Stencil and reference objects go by their guide's id, all of a kind with
// 0, each with the removal notice.
TEST_F(CToolboxTest, RemovingStencilsAndReferencesTakesTheirObjects)
{
    for (const auto& [kind, guide] : std::vector<std::pair<int32_t, uint32_t>>{
             {CQK4ToolboxObject::kStencil, 7}, {CQK4ToolboxObject::kStencil, 8}, {CQK4ToolboxObject::kReference, 7},
             {CQK4ToolboxObject::kReference, 9}})
        ASSERT_EQ(box->AddUserObject(new CGuideObject(kind, guide), 0, 0), 0);
    ASSERT_EQ(box->PinnedCount(), 4);
    auto kinds = [this]() {
        std::vector<int32_t> held;
        for (long k = 0; k < box->UserObjectCount(); ++k)
            held.push_back(box->GetUserObjectByIndex(k)->m_nType * 10 +
                           int32_t(static_cast<CGuideObject*>(box->GetUserObjectByIndex(k))->m_nGuide));
        return held;
    };
    Forget();
    (void)box->ProcessData(msgStencilRemoved, nullptr, 7, 1);
    EXPECT_EQ(kinds(), (std::vector<int32_t>{38, 47, 49}));
    EXPECT_EQ(Sent(msgToolboxObjectRemoved), 1);
    ASSERT_EQ(box->RemoveReference(0, 0), 0);
    EXPECT_EQ(kinds(), (std::vector<int32_t>{38}));
    ASSERT_EQ(box->RemoveStencil(0, 0), 0);
    EXPECT_EQ(box->UserObjectCount(), 0);
    EXPECT_EQ(box->PinnedCount(), 0);
    EXPECT_EQ(Sent(msgToolboxObjectRemoved), 4);
}

// When the layer stack changes, a pinned layer object whose layer is gone
// is removed, a pinned one whose layer stays is drawn again; an unpinned
// one stays, nameless and inert.
TEST_F(CToolboxTest, PinnedLayerObjectsOfDeletedLayersGoOnTheNextLayerChange)
{
    backbone.AddLayer(u"Keep");
    backbone.AddLayer(u"Pinned");
    backbone.AddLayer(u"Loose");
    for (long index : {0, 1, 2})
    {
        ASSERT_EQ(box->AddLayer(index), 0);
        Answer(u"");
    }
    CQK4ToolboxObject* kept = box->GetUserObjectByIndex(0);
    CQK4ToolboxObject* loose = box->GetUserObjectByIndex(2);
    ASSERT_EQ(box->UnpinObject(loose), 0);
    const uint32_t pinnedUID = box->GetUserObjectByIndex(1)->m_nUID;
    backbone.m_aLayers.resize(1);

    Forget();
    (void)box->ProcessData(msgCanvasRefresh, nullptr, 0, 1); // a re-render only
    EXPECT_EQ(box->UserObjectCount(), 3);
    (void)box->ProcessData(msgCanvasRefresh, nullptr, 1, 1);
    EXPECT_EQ(box->UserObjectCount(), 2);
    EXPECT_EQ(box->GetUserObjectWithID(pinnedUID), nullptr);
    EXPECT_EQ(Pinboard(), std::vector<CQK4ToolboxObject*>{kept});
    const auto removed = ui.RequestsOf(msgToolboxObjectRemoved);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].m_nValue, int64_t(pinnedUID));
    const auto redrawn = ui.RequestsOf(msgToolboxLayerRedraw);
    ASSERT_EQ(redrawn.size(), 1u);
    EXPECT_EQ(redrawn[0].m_nValue, At(kept));

    EXPECT_EQ(Utf8(loose->ObjectName()), "Untitled");
    EXPECT_EQ(loose->ActivateUserObject(), 0);
    EXPECT_TRUE(backbone.m_aActivated.empty());
    backbone.m_nActive = 3;
    EXPECT_EQ(kept->ActivateUserObject(), 0);
    EXPECT_EQ(backbone.m_aActivated, std::vector<long>{0});
}

// A null file leaves the source as it was; a file names the object, and
// two objects of the same file in another case match.
TEST_F(CToolboxTest, AFileObjectKeepsItsSourceWhenGivenNone)
{
    CFileThing object;
    gCFRef file(gCString(u"/tmp/traces/Sketch.png"));
    ASSERT_EQ(object.SetSourceFile(&file), 0);
    EXPECT_EQ(object.SetSourceFile(nullptr), 6);
    ASSERT_NE(object.Source(), nullptr);
    EXPECT_EQ(Utf8(object.Source()->FileReference()), "/tmp/traces/Sketch.png");
    EXPECT_EQ(Utf8(object.ObjectName()), "Sketch"); // the file name without its extension
    CFileThing same;
    gCFRef upper(gCString(u"/tmp/traces/SKETCH.png"));
    ASSERT_EQ(same.SetSourceFile(&upper), 0);
    CFileThing none;
    EXPECT_TRUE(object.Matches(&same));
    EXPECT_FALSE(object.Matches(&none));
    EXPECT_FALSE(none.Matches(&none));
}

// Null objects are refused with 6 and no message; what cannot be made is
// reported with code 24 and its text, a missing tracing image with 9, and
// nothing is added.
TEST_F(CToolboxTest, RefusalsAndFailuresAreAnsweredAndReported)
{
    backbone.AddLayer(u"Only");
    struct SCase
    {
        const char* what;
        long (*run)(CQK4Toolbox&);
        long result;
        bool reported;
    };
    const SCase cases[] = {
        {"a null object", [](CQK4Toolbox& b) { return b.AddUserObject(nullptr, 0, 0); }, 6, false},
        {"pinning none", [](CQK4Toolbox& b) { return b.PinToBoard(nullptr, 0); }, 6, false},
        {"unpinning none", [](CQK4Toolbox& b) { return b.UnpinObject(nullptr); }, 6, false},
        {"moving none", [](CQK4Toolbox& b) { return b.MovePinnedItem(nullptr, 0); }, 6, false},
        {"a layer index with no layer", [](CQK4Toolbox& b) { return b.AddLayer(3); }, 24, true},
        {"a negative layer index", [](CQK4Toolbox& b) { return b.AddLayer(-2); }, 24, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Forget();
        EXPECT_EQ(c.run(*box), c.result);
        EXPECT_EQ(box->UserObjectCount(), 0);
        EXPECT_TRUE(ui.m_aRequests.empty());
        EXPECT_EQ(Alerts(), c.reported ? std::vector<std::string>{Alert(24, CQK4Toolbox::kObjectFailedText)}
                                       : std::vector<std::string>{});
    }
    EXPECT_EQ(CQK4Toolbox::CreateObject(1, nullptr), nullptr);
    EXPECT_EQ(CQK4Toolbox::CreateObject(7, nullptr), nullptr);
    // Without a tracing image there is nothing to keep: told with error 9.
    Forget();
    EXPECT_EQ(box->AddTracingImage(), 9);
    EXPECT_EQ(box->UserObjectCount(), 0);
    ASSERT_EQ(alerts.Shown().size(), 1u);
    gCString missing;
    GetErrorString(9, &missing);
    EXPECT_EQ(Alerts()[0].substr(0, missing.GetLength()), Utf8(missing));
    for (long kind : {0L, 2L, 3L, 4L, 5L, 6L})
    {
        std::unique_ptr<CQK4ToolboxObject> made(CQK4Toolbox::CreateObject(kind, nullptr));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->m_nType, kind);
    }
}

// A custom picker from the picker pane becomes a picker object of the
// category and file, shown and pinned at once.
TEST_F(CToolboxTest, ACustomPickerIsKeptByCategoryAndName)
{
    ASSERT_EQ(box->AddCustomPicker(gCString(u"Mine"), gCString(u"Sunset")), 0);
    ASSERT_EQ(box->UserObjectCount(), 1);
    auto* picker = dynamic_cast<CQK4ToolboxPicker*>(box->GetUserObjectByIndex(0));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->m_nType, CQK4ToolboxObject::kPicker);
    EXPECT_EQ(Utf8(picker->m_csCollection), "Mine");
    EXPECT_EQ(Utf8(picker->ObjectName()), "Sunset");
    EXPECT_EQ(Sent(msgToolboxObjectAdded), 1);
    EXPECT_EQ(picker->m_nPinboardSlot, 0);
    EXPECT_EQ(box->HasContent(), 1);
    // The object's own pin calls reach this toolbox.
    ASSERT_EQ(picker->RemoveFromPinboard(), 0);
    EXPECT_EQ(box->PinnedCount(), 0);
    ASSERT_EQ(picker->PinToPinboard(), 0);
    EXPECT_EQ(box->PinnedCount(), 1);
}

class CPresetManagerDouble : public CQK3PresetManagerFace
{
public:
    long DoPresetPopupMenu() override { return 0; }
};

// A preset of another tool takes that tool up first, by its command id as
// the command table has it; without a preset manager nothing happens. The
// preset is found by its exact names and tool.
TEST_F(CToolboxTest, ActivatingAPresetSelectsItsToolFirst)
{
    const long tool = 0xB2DFA0A0;
    ASSERT_EQ(box->AddUserObject(Preset(&deaths, tool, u"Oils", u"Thick"), 0, 1), 0);
    CQK4ToolboxObject* preset = box->GetPresetObject(tool, gCString(u"Oils"), gCString(u"Thick"));
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(box->GetPresetObject(tool, gCString(u"oils"), gCString(u"Thick")), nullptr);
    EXPECT_EQ(box->GetPresetObject(tool + 1, gCString(u"Oils"), gCString(u"Thick")), nullptr);

    EXPECT_EQ(preset->ActivateUserObject(), 0);
    EXPECT_TRUE(ui.m_aCommands.empty());
    CPresetManagerDouble presets;
    ui.m_pPresetManager = &presets;
    EXPECT_EQ(preset->ActivateUserObject(), 0);
    ui.m_pPresetManager = nullptr;
    ASSERT_EQ(ui.m_aCommands.size(), 1u);
    EXPECT_EQ(ui.m_aCommands[0].m_nId, tool);
    EXPECT_EQ(backbone.CountOf(msgCurrentToolType), 1);
}

// Clearing (a new painting) deletes every object, pinned or not, keeps no
// pinboard pointer, and announces both steps; the toolbox's end deletes
// what it still holds.
TEST_F(CToolboxTest, ClearingAndTheEndDeleteEveryObject)
{
    ASSERT_EQ(box->AddUserObject(Preset(&deaths, 1, u"A", u"a"), 0, 0), 0);
    ASSERT_EQ(box->AddUserObject(Preset(&deaths, 1, u"A", u"b"), 0, 1), 0);
    Forget();
    (void)box->ProcessData(msgClearToolbox, nullptr, 0, 1);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(box->UserObjectCount(), 0);
    EXPECT_EQ(box->PinnedCount(), 0);
    EXPECT_EQ(box->PinnedObject(0), nullptr);
    EXPECT_EQ(Sent(msgToolboxCleared), 1);
    EXPECT_EQ(Sent(msgToolboxContentChanged), 1);
    EXPECT_EQ(box->HasContent(), 0);

    {
        CQK4Toolbox own;
        ASSERT_EQ(own.AddUserObject(Preset(&deaths, 1, u"A", u"a"), 0, 0), 0);
        ASSERT_EQ(own.AddUserObject(Preset(&deaths, 1, u"A", u"b"), 0, 1), 0);
        ASSERT_EQ(own.PinSwatchToBoard(3, 1), 0);
    }
    EXPECT_EQ(deaths, 4);
}

// The workbench library installs the toolbox's maker; it makes the one
// toolbox the UI manager keeps.
TEST(ToolboxRegistration, TheLibraryInstallsTheToolboxMaker)
{
    CQK3UIManagerFace::ForgetMakers();
    RegisterWorkbenchLibrary();
    const CQK3UIManagerFace::ManagerMaker maker = CQK3UIManagerFace::ToolboxMaker();
    ASSERT_NE(maker, nullptr);
    {
        CFakeUIManager ui;
        ASSERT_EQ(maker(ui), 0);
        auto* made = dynamic_cast<CQK4Toolbox*>(ui.Manager(CQK4ToolboxFace::kManagerKey));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(CQK4ToolboxFace::Installed(), made);
    }
    // Gone with the UI manager, and installed no longer.
    EXPECT_EQ(CQK4ToolboxFace::Installed(), nullptr);
    CQK3UIManagerFace::ForgetMakers();
    CQK4XYMeasureFace::RegisterMaker(nullptr);
}
} // namespace toolboxtest
