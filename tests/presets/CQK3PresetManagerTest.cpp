// The tool preset manager: a collection per tool, the remembered choices in
// the settings store, importing and creating preset files, the preset menu
// and its input-effect toggles, and the toolbox.
#include "CFakeMenuManager.h"
#include "CMemBlock.h"
#include "CQK3MenuInfo.h"
#include "CQK4CreatePresetData.h"
#include "CQK4ToolboxFace.h"
#include "CTextList.h"
#include "PresetManagerTestSupport.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace presettest
{
namespace
{
// A toolbox that keeps the presets it is given, installed while it lives.
class CPresetToolbox : public gCCmdTarget, public CQK4ToolboxFace
{
public:
    CPresetToolbox() { m_pInstalled = this; }
    ~CPresetToolbox() override { m_pInstalled = nullptr; }
    long HasContent() const override { return 0; }
    long AddLayer(long) override { return 0; }
    long AddPresetObject(const CQK4CreatePresetData& request, long tool) override
    {
        m_aKept.push_back(Utf8(request.m_csCategory) + "/" + Utf8(request.m_csName));
        m_nTool = tool;
        return 0;
    }
    std::vector<std::string> m_aKept;
    long m_nTool = 0;
};

// The UTF-16 text of a tag-0 record of the block, line end and NUL dropped.
std::u16string RecordText(const gCMemFile& block, int64_t at, int64_t& length)
{
    const auto* bytes = static_cast<const uint8_t*>(block.GetBlock()->m_pData) + at;
    int32_t tag = -1;
    std::memcpy(&tag, bytes, 4);
    std::memcpy(&length, bytes + 4, 8);
    EXPECT_EQ(tag, 0);
    std::u16string text(size_t(length / 2), u'\0');
    std::memcpy(text.data(), bytes + 12, size_t(length / 2) * 2);
    return text;
}
} // namespace

class CQK3PresetManagerTest : public CPresetFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPresetFixture::SetUp());
        ASSERT_EQ(m_Locations.SetupManager(), 0);
    }
    // The settings-store block as the manager writes it, without its own
    // header.
    void Written(gCMemFile& payload)
    {
        gCMemFile stream;
        EXPECT_EQ(m_pManager->WritePersistencyData(&stream), 0);
        if (stream.Length() >= 12)
        {
            (void)stream.Rewind();
            int32_t tag = 0;
            int64_t size = 0;
            EXPECT_EQ(gCPersistencyUtils::ReadPersistencyHeader(&stream, tag, size), 0);
            EXPECT_EQ(uint32_t(tag), CQK3PresetManager::kPersistencyID);
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            EXPECT_EQ(stream.ReadBlock(bytes.data(), size), 0);
            EXPECT_EQ(payload.WriteBlock(bytes.data(), size), 0);
        }
    }
};

// One collection per tool, made once, with the shipped folder made on disk
// and the user's folder left for later; a tool type without a command has
// none.
TEST_F(CQK3PresetManagerTest, EachToolHasOneCollectionAndATypeWithoutCommandNone)
{
    CQK3ResourceCollection* first = m_pManager->GetCollectionForTool(kOilBrushCommand, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_pManager->GetCollectionForTool(kOilBrushCommand, 1), first);
    EXPECT_EQ(m_pManager->GetCollectionForTool(long(int32_t(kOilBrushCommand)), 0), first); // as a signed 32-bit id
    EXPECT_EQ(m_pManager->CollectionCount(), 1);
    EXPECT_TRUE(fs::is_directory(Shipped()));
    EXPECT_TRUE(Shipped().ends_with("/Tool Presets/Oil Brush/")) << Shipped();
    EXPECT_TRUE(Own().ends_with("/Oil Brush/")) << Own();
    EXPECT_EQ(m_pManager->GetCollectionForTool(kPencilCommand, 0), nullptr);

    Choose(4907, &m_Oil);
    EXPECT_EQ(m_pManager->ProcessData(msgSelectTool, nullptr, 4907, 1), 0);
    EXPECT_EQ(m_pManager->PresetToolCommand(), -1);
    EXPECT_EQ(m_pManager->GetCollectionForTool(-1, 1), nullptr);
    EXPECT_EQ(m_pManager->GetCollectionForTool(0x12345, 1), nullptr); // no name in the command table
    EXPECT_EQ(m_pManager->CollectionCount(), 1);
}

// Without the shipped folder's text no collection is made, and what needs
// one does nothing or answers 24.
TEST_F(CQK3PresetManagerTest, WithoutTheFolderTextNothingIsMade)
{
    gCStringTable empty;
    app.SetStringTable(&empty);
    EXPECT_EQ(m_pManager->GetCollectionForTool(kOilBrushCommand, 1), nullptr);
    EXPECT_EQ(m_pManager->ProcessData(msgSelectTool, nullptr, kOilBrush, 1), 0);
    EXPECT_EQ(m_pManager->AddCategory(G("Thick")), 24);
    EXPECT_EQ(m_pManager->ShowUserPresetsFolder(), 24);
    EXPECT_EQ(m_pManager->ImportPresetToCategory(1000), 24);
    EXPECT_EQ(m_pManager->PresetCount(), 0);
    CQK4CreatePresetData request(G("Thick"), G("Mine"), nullptr, 1, 0);
    EXPECT_EQ(m_pManager->CreatePreset(&request, 1, nullptr), 0);
    EXPECT_EQ(m_pManager->CreatePreset(nullptr, 1, nullptr), 6);
    EXPECT_EQ(m_pManager->CollectionCount(), 0);
    app.SetStringTable(&m_Strings);
}

// The block holds one text record per collection that remembers anything:
// the signed command, the category and the chosen file; it reads back, and
// a record whose category does not exist still gives the chosen file.
TEST_F(CQK3PresetManagerTest, RememberedChoicesWriteAndReadBack)
{
    WritePresetFile(Shipped("Thick/Impasto.toolpreset"), m_Oil);
    ASSERT_EQ(Oil()->RescanCollection(), 0);
    {
        gCMemFile none;
        Written(none);
        EXPECT_EQ(none.Length(), 0); // nothing remembered: nothing written
    }
    ASSERT_EQ(Oil()->UpdateSelectedItemData(CategoryOf("Thick"), 0L), 0);
    const std::string chosen = Utf8(Oil()->LastItem());
    ASSERT_FALSE(chosen.empty());

    gCMemFile block;
    Written(block);
    int64_t length = 0;
    const std::u16string text = RecordText(block, 0, length);
    EXPECT_EQ(Utf8(gCString(text.c_str())).substr(0, 12), "-1293967250|");
    const std::u16string expected = u"-1293967250|Thick|" + std::u16string(gCString(chosen.c_str()).c_str());
    EXPECT_EQ(length, int64_t(2 * (expected.size() + 3)));
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_EQ(text.substr(expected.size()), std::u16string(u"\r\n\0", 3));
    EXPECT_EQ(block.Length(), 12 + length);

    // A new manager as at the next start.
    CQK3PresetManager next;
    ASSERT_EQ(next.ReadPersistencyData(block), 0);
    CQK3ResourceCollection* oil = next.GetCollectionForTool(kOilBrushCommand, 0);
    ASSERT_NE(oil, nullptr);
    EXPECT_EQ(Utf8(oil->LastCategory()), "Thick");
    EXPECT_EQ(Utf8(oil->LastItem()), chosen);

    struct SCase
    {
        const char16_t* record;
        const char* category;
        const char* item;
    };
    const SCase cases[] = {
        {u"-1293967250|Thick|", "Thick", ""},         // an empty third field clears the choice
        {u"-1293967250|Gone|/x/y.toolpreset", "Thick", "/x/y.toolpreset"}, // no such category
        {u"-1293967250|Thick", "Thick", "/x/y.toolpreset"}, // two fields keep the choice
        {u"  -1293967250  ", "Thick", "/x/y.toolpreset"},   // the number alone names no category
    };
    for (const SCase& c : cases)
    {
        gCMemFile records;
        ASSERT_EQ(gCPersistencyUtils::WritePersistencyData(&records, 0, gCString(c.record)), 0);
        EXPECT_EQ(next.ReadPersistencyData(records), 0) << Utf8(gCString(c.record));
        EXPECT_EQ(Utf8(oil->LastCategory()), c.category) << Utf8(gCString(c.record));
        EXPECT_EQ(Utf8(oil->LastItem()), c.item) << Utf8(gCString(c.record));
    }
}

// A negative or overlong record length stops the walk with 2 and a report;
// the records before it have been read.
TEST_F(CQK3PresetManagerTest, DamagedBlockIsToldAndKeepsWhatCameBefore)
{
    WritePresetFile(Shipped("Thick/Impasto.toolpreset"), m_Oil);
    ASSERT_EQ(Oil()->RescanCollection(), 0);
    for (int64_t bad : {int64_t(-2), int64_t(1) << 40})
    {
        gCMemFile records;
        ASSERT_EQ(gCPersistencyUtils::WritePersistencyData(&records, 0, gCString(u"-1293967250|Thick|/a.toolpreset")), 0);
        const int32_t tag = 0;
        ASSERT_EQ(records.WriteBlock(&tag, 4), 0);
        ASSERT_EQ(records.WriteBlock(&bad, 8), 0);
        ASSERT_EQ(records.WriteBlock("xxxxxxxx", 8), 0);
        m_Alerts.Clear();
        CQK3PresetManager next;
        EXPECT_EQ(next.ReadPersistencyData(records), 2) << bad;
        CQK3ResourceCollection* oil = next.GetCollectionForTool(kOilBrushCommand, 0);
        ASSERT_NE(oil, nullptr);
        EXPECT_EQ(Utf8(oil->LastItem()), "/a.toolpreset");
        EXPECT_EQ(Alerts(), std::vector<std::string>{Report(16, CQK3PresetManager::kSettingsReadText)});
    }
}

// Importing copies a preset file of the served tool into the category and
// never over a file; a preset of another tool is refused naming that tool.
TEST_F(CQK3PresetManagerTest, ImportCopiesOnlyNewPresetsOfTheServedTool)
{
    ui.m_aCommandNames[kPencilCommand] = G("Pencil");
    fs::create_directories(Shipped("Thick"));
    ASSERT_EQ(Oil()->RescanCollection(), 0);
    const long thick = CategoryOf("Thick");
    WritePresetFile(m_Temp.Native("in/Sketchy.toolpreset"), m_Pencil);
    WritePresetFile(m_Temp.Native("in/Buttery.toolpreset"), m_Oil);

    m_Dialogs.QueueFiles({m_Temp.Path("in/Sketchy.toolpreset")});
    EXPECT_EQ(m_pManager->ImportPresetToCategory(thick), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{Report(6, m_Strings.GetString(CQK3PresetManager::kOtherToolText, 0) +
                                                              G("Pencil."))});
    EXPECT_FALSE(fs::exists(Own("Thick/Sketchy.toolpreset")));

    m_Alerts.Clear();
    m_Dialogs.QueueFiles({m_Temp.Path("in/Buttery.toolpreset")});
    EXPECT_EQ(m_pManager->ImportPresetToCategory(thick), 0);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(ReadFile(Own("Thick/Buttery.toolpreset")), ReadFile(m_Temp.Native("in/Buttery.toolpreset")));
    EXPECT_EQ(Oil()->CategoryByUID(thick)->ObjectCount(), 1);

    // The same name again, changed meanwhile: refused, the copy kept.
    WritePresetFile(m_Temp.Native("in/Buttery.toolpreset"), m_Oil, nullptr);
    std::ofstream(m_Temp.Native("in/Buttery.toolpreset"), std::ios::app) << "later";
    m_Dialogs.QueueFiles({m_Temp.Path("in/Buttery.toolpreset")});
    EXPECT_EQ(m_pManager->ImportPresetToCategory(thick), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{Report(16, CQK3PresetManager::kCopyExistsText)});
    EXPECT_EQ(ReadFile(Own("Thick/Buttery.toolpreset")).find("later"), std::string::npos);

    m_Alerts.Clear();
    m_Dialogs.QueueCancel();
    EXPECT_EQ(m_pManager->ImportPresetToCategory(thick), 0);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(m_pManager->ImportPresetToCategory(999999), 0); // no such category: no dialog
}

// A new preset of the current settings goes into the category (made when
// missing); a file of the name is replaced only with the overwrite flag,
// and a write that fails leaves the old file as it was.
TEST_F(CQK3PresetManagerTest, CreatingReplacesOnlyWhenAskedAndOnlyWhenWritten)
{
    gCFRef made;
    CQK4CreatePresetData first(G("Impasto"), G("Mine"), nullptr, 1, 0);
    EXPECT_EQ(m_pManager->CreatePreset(&first, 1, &made), 0);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(Utf8(first.m_csName), "Impasto.toolpreset");
    const std::string path = Own("Mine/Impasto.toolpreset");
    EXPECT_EQ(Utf8(made.FileReference()), path);
    const std::string written = ReadFile(path);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(Oil()->CategoryByName(G("Mine"))->ObjectCount(), 1);
    bool told = false;
    for (const auto& request : ui.m_aRequests)
        told |= request.m_nId == CQK3PresetManager::kPresetAdded && request.m_nValue == kOilBrushCommand;
    EXPECT_TRUE(told);

    m_Oil.SetToolSize(0.3f);
    CQK4CreatePresetData refused(G("Impasto"), G("Mine"), nullptr, 1, 0);
    EXPECT_EQ(m_pManager->CreatePreset(&refused, 0, nullptr), 0);
    EXPECT_EQ(Alerts().size(), 1u);
    EXPECT_NE(Alerts()[0].find("Impasto"), std::string::npos);
    EXPECT_EQ(ReadFile(path), written);

    m_Alerts.Clear();
    Choose(kOilBrush, nullptr); // no tool to take the settings from: the write fails
    CQK4CreatePresetData failing(G("Impasto"), G("Mine"), nullptr, 1, 0);
    EXPECT_EQ(m_pManager->CreatePreset(&failing, 1, nullptr), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{Report(24, CQK3PresetManager::kWriteFailedText)});
    EXPECT_EQ(ReadFile(path), written);
    EXPECT_EQ(std::distance(fs::directory_iterator(Own("Mine")), fs::directory_iterator()), 1); // no stray file

    m_Alerts.Clear();
    Choose(kOilBrush, &m_Oil);
    CQK4CreatePresetData replacing(G("Impasto"), G("Mine"), nullptr, 1, 0);
    EXPECT_EQ(m_pManager->CreatePreset(&replacing, 1, nullptr), 0);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_NE(ReadFile(path), written);
    CQK3ToolPreset check;
    gCFRef ref = File(path);
    ASSERT_EQ(check.ReadPreset(&ref, 0), 0);
    CTestTool fresh(kOilBrush);
    ASSERT_EQ(fresh.LoadToolData(*check.ToolData(), 1), 0);
    EXPECT_FLOAT_EQ(fresh.ToolSize(), 0.3f);
}

// The listing prepares one preset per valid file of the category and
// serves that tool from then on.
TEST_F(CQK3PresetManagerTest, ListingPreparesThePresetsOfTheCategory)
{
    WritePresetFile(Shipped("Thick/B.toolpreset"), m_Oil);
    WritePresetFile(Shipped("Thick/A.toolpreset"), m_Oil);
    std::ofstream(Shipped("Thick/notes.toolpreset")) << "not a preset";
    ASSERT_EQ(Oil()->RescanCollection(), 0);
    gCArray<CQK3ToolPreset*> listed;
    EXPECT_EQ(m_pManager->GetPresetsForTool(-1, CategoryOf("Thick"), &listed), 0);
    ASSERT_EQ(listed.GetSize(), 2);
    EXPECT_EQ(Utf8(listed[0]->Name()), "A");
    EXPECT_EQ(Utf8(listed[1]->Name()), "B");
    EXPECT_EQ(listed[0]->m_fLoaded, 0); // prepared, not read
    EXPECT_EQ(uint32_t(m_pManager->PresetToolCommand()), uint32_t(kOilBrushCommand));
    EXPECT_EQ(m_pManager->PresetCount(), 2);
    for (long k = 0; k < listed.GetSize(); ++k)
        delete listed[k];
    gCFRef missing = File(m_Temp.Native("none.toolpreset"));
    EXPECT_EQ(m_pManager->GetPresetForFileReference(&missing), nullptr);
}

// "Add Preset to Toolbox" stays disabled until a preset was chosen, and
// while there is no toolbox; choosing it keeps that preset in the toolbox.
TEST_F(CQK3PresetManagerTest, AddToToolboxWaitsForAChosenPresetAndAToolbox)
{
    WritePresetFile(Shipped("Thick/Impasto.toolpreset"), m_Oil);
    ASSERT_EQ(Oil()->RescanCollection(), 0);
    auto disabled = [this]
    {
        const CQK3MenuInfo& info = menus.m_aPopups.back().m_Info;
        return std::find(info.m_aDisabled.begin(), info.m_aDisabled.end(),
                         uint32_t(CQK3PresetManager::kCmdAddToToolbox)) != info.m_aDisabled.end();
    };
    CPresetToolbox toolbox;
    ASSERT_EQ(m_pManager->DoPresetPopupMenu(), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups.back().m_Info.m_nMenuID, CQK3PresetManager::kPopupMenuID);
    EXPECT_TRUE(disabled());
    CTextList* list = m_pManager->PopupList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(uint32_t(list->ID(7)), uint32_t(CQK3PresetManager::kCmdAddToToolbox));
    EXPECT_GT(list->GetCount(), 8); // the category's submenu follows
    // The menu shown takes its id from the list, and a choice comes back
    // with it: the fixed items' commands run only under the list's id.
    EXPECT_EQ(list->GetResourceID(), CQK3PresetManager::kPopupListID);

    // Chosen through the collection's menu: the preset applies and is
    // remembered.
    m_Oil.SetToolSize(0.2f);
    EXPECT_EQ(m_pManager->HandlePopupSelection(CategoryOf("Thick") + 100, 100), 2);
    EXPECT_FLOAT_EQ(m_Oil.ToolSize(), 0.7f);
    // A choice of a menu the manager did not show (the canvas's menu) is
    // left for its command to run, and changes no preset.
    m_Oil.SetToolSize(0.2f);
    EXPECT_EQ(m_pManager->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(100053)),
                                      int64_t(0xB2DFA053), 1),
              0);
    EXPECT_FLOAT_EQ(m_Oil.ToolSize(), 0.2f);
    m_Oil.SetToolSize(0.7f);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_FALSE(Oil()->LastItem().IsEmpty());
    ASSERT_EQ(m_pManager->DoPresetPopupMenu(), 0);
    EXPECT_FALSE(disabled());

    EXPECT_EQ(m_pManager->AddPresetToToolbox(), 0);
    EXPECT_EQ(toolbox.m_aKept, std::vector<std::string>{"Thick/Impasto"});
    EXPECT_EQ(uint32_t(toolbox.m_nTool), uint32_t(kOilBrushCommand));
}

TEST_F(CQK3PresetManagerTest, AddToToolboxIsDisabledWithoutAToolbox)
{
    WritePresetFile(Shipped("Thick/Impasto.toolpreset"), m_Oil);
    ASSERT_EQ(Oil()->RescanCollection(), 0);
    ASSERT_EQ(Oil()->UpdateSelectedItemData(CategoryOf("Thick"), 0L), 0);
    ASSERT_EQ(m_pManager->DoPresetPopupMenu(), 0);
    const CQK3MenuInfo& info = menus.m_aPopups.back().m_Info;
    EXPECT_NE(std::find(info.m_aDisabled.begin(), info.m_aDisabled.end(),
                        uint32_t(CQK3PresetManager::kCmdAddToToolbox)),
              info.m_aDisabled.end());
    EXPECT_EQ(m_pManager->AddPresetToToolbox(), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{Report(24, CQK3PresetManager::kToolboxRefusedText)});
}

// "Manage Presets" opens the served tool's own folder, made when missing,
// in the file browser.
TEST_F(CQK3PresetManagerTest, ManagePresetsOpensTheUsersFolder)
{
    fs::remove_all(Own());
    EXPECT_EQ(m_pManager->ProcessData(msgSelectTool, nullptr, kPencil, 1), 0);
    ASSERT_EQ(m_pManager->ShowUserPresetsFolder(), 0);
    CQK3ResourceCollection* pencil = m_pManager->GetCollectionForTool(kPencilCommand, 0);
    ASSERT_NE(pencil, nullptr);
    const std::string folder = Utf8(pencil->UserFolder()->Reference());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(folder.ends_with("/Pencil/")) << folder;
    const auto opened = m_Launcher.Opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(Utf8(opened[0].csTarget) + "/", folder);
    EXPECT_TRUE(Alerts().empty());
}

// An input-effect item toggles the effect: 0.5 becomes 0.0, then 1.0.
TEST_F(CQK3PresetManagerTest, InputEffectItemsToggle)
{
    const CToolBase::CStylusInputEffect effects[] = {{CToolBase::kSettingSize, 0.8f}, {CTestTool::kSettingSoftness, 0.5f}};
    ASSERT_EQ(m_Oil.SetSettingAffectedByInput(1, effects, 2), 0);
    const long item = (2L << 16) | 2L; // input type 1, entry 1
    // The record lives on the sender's stack: the backbone keeps a copy.
    m_Backbone.KeepPayload<CToolBase::SInputEffectRecord>(msgToolInputEffect);
    std::vector<float> sent;
    for (int k = 0; k < 2; ++k)
    {
        m_Backbone.m_aRequests.clear();
        EXPECT_EQ(m_pManager->HandlePopupSelection(CQK3PresetManager::kFirstInputMenu + 1, item), 2);
        for (const auto& request : m_Backbone.RequestsOf(msgToolInputEffect))
        {
            const auto* record = request.Payload<CToolBase::SInputEffectRecord>();
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->m_nToolType, kOilBrush);
            EXPECT_EQ(record->m_nInputType, 1);
            EXPECT_EQ(record->m_nSettingID, CTestTool::kSettingSoftness);
            sent.push_back(record->m_rAmount);
            ASSERT_EQ(m_Oil.SetInputEffect(1, record->m_nSettingID, record->m_rAmount), 0);
        }
    }
    EXPECT_EQ(sent, (std::vector<float>{0.0f, 1.0f}));
    // An index past the list takes the last entry; an empty list nothing.
    ASSERT_EQ(m_Oil.SetSettingAffectedByInput(2, nullptr, 0), 0);
    m_Backbone.m_aRequests.clear();
    EXPECT_EQ(m_pManager->HandlePopupSelection(CQK3PresetManager::kFirstInputMenu, (3L << 16) | 9L), 2);
    long toggles = 0;
    for (const auto& request : m_Backbone.m_aRequests)
        toggles += request.m_nId == msgToolInputEffect ? 1 : 0;
    EXPECT_EQ(toggles, 0);
}
} // namespace presettest
