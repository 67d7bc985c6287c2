#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "CAlertService.h"
#include "CDialogService.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessDialogService.h"
#include "CRefImageInfo.h"
#include "CStartupUIManager.h"
#include "CTempFolder.h"
#include "ReferenceTestSupport.h"

// The reference manager over real panels: made from streams and from the
// blocks of a painting file, listed by position, found by id, removed one
// by one and all together, shown and hidden, and what it records.
namespace reftest
{
using Ref = CQK2Reference;
using Manager = CQK3ReferenceManager;

class ReferenceManagerTest : public CReferenceFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CReferenceFixture::SetUp());
        // The create command comes back to the manager, as the command
        // system sends it round.
        toolUI.m_fnOnCommand = [this](const CFakeUIManager::CCommand& command)
        {
            if (uint32_t(command.m_nId) == Manager::kCreateFromStreamCommand)
                m_nCreated = manager.ProcessData(msgCreateReferenceFromStream, nullptr, command.m_nValue, 1);
        };
    }
    // A block of a painting file holding the picture and the unique id, as
    // the reader hands it on: the stream at its items, and their length.
    static int64_t Block(gCMemFile& file, int32_t w, int32_t h, uint32_t id)
    {
        auto png = Png(w, h);
        std::vector<unsigned char> bytes(size_t(png->Length()));
        EXPECT_EQ(png->ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
        EXPECT_EQ(file.WriteUint32(Ref::kTagSource), 0);
        EXPECT_EQ(file.WriteUint64(bytes.size()), 0);
        EXPECT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
        EXPECT_EQ(file.WriteUint32(Ref::kTagUniqueID), 0);
        EXPECT_EQ(file.WriteUint64(4), 0);
        EXPECT_EQ(file.WriteUint32(id), 0);
        const int64_t length = file.GetFilePos();
        EXPECT_EQ(file.Rewind(), 0);
        return length;
    }
    long LoadBlock(int32_t w, uint32_t id)
    {
        gCMemFile file;
        const int64_t length = Block(file, w, 30, id);
        return manager.ProcessData(msgLoadReference, &file, length, 1);
    }
    int32_t Count()
    {
        int32_t n = -1;
        (void)manager.ProcessData(msgReferenceCount, nullptr, At(&n), 0);
        return n;
    }
    // The source widths of the listed panels, in order.
    std::vector<int32_t> Widths() const
    {
        std::vector<int32_t> w;
        for (long k = 0; k < manager.ReferenceCount(); ++k)
            w.push_back(manager.ReferenceByIndex(k)->m_pSourceImage->GetWidth());
        return w;
    }
    long m_nCreated = -1;
};

TEST_F(ReferenceManagerTest, BlocksArePlacedInOrderAndARemovalShiftsTheRest)
{
    for (int32_t w : {40, 50, 60})
        ASSERT_EQ(LoadBlock(w, uint32_t(w)), 0);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Widths(), (std::vector<int32_t>{40, 50, 60}));
    EXPECT_EQ(spine.CountOf(msgDocumentModified), 0) << "loading changes nothing";
    // A fourth, made from a picture the user chose.
    auto png = Png(70, 30);
    ASSERT_EQ(manager.LoadReferenceImage(png.get(), 0), 0);
    EXPECT_EQ(m_nCreated, 0);
    EXPECT_EQ(Widths(), (std::vector<int32_t>{40, 50, 60, 70}));
    EXPECT_EQ(manager.ReferenceIndex(manager.ReferenceByIndex(3)), 3);
    EXPECT_EQ(spine.CountOf(msgDocumentModified), 1);
    // The one at 1 goes; the last two move up.
    Ref* second = manager.ReferenceByIndex(1);
    EXPECT_EQ(manager.ProcessData(msgDeleteReference, nullptr, At(static_cast<CQK3ReferencePanelFace*>(second)), 1),
              0);
    EXPECT_EQ(Widths(), (std::vector<int32_t>{40, 60, 70}));
    EXPECT_EQ(manager.ReferenceIndex(second), -1);
    EXPECT_FALSE(second->Visible());
    EXPECT_EQ(toolUI.RemovedPanelCount(), 1) << "the UI manager deletes it";
    // Asked by position: the count itself answers nothing.
    for (int32_t k : {0, 2, 3, -1})
    {
        SReferenceAtIndex ask;
        ask.m_nIndex = k;
        EXPECT_EQ(manager.ProcessData(msgReferenceAtIndex, nullptr, At(&ask), 0), 0);
        EXPECT_EQ(ask.m_pPanel, k == 0 || k == 2 ? manager.ReferenceByIndex(k) : nullptr) << k;
    }
}

// The picture the user picks in the file dialog: a cancelled dialog is no
// failure and tells nothing, a file that is no picture tells so, and a
// picture becomes a panel.
TEST_F(ReferenceManagerTest, WhatThePictureDialogAnswersDecidesThePanelAndTheFailureTold)
{
    // The interface's own manager, with its file kinds, its preferences in
    // a folder of the test's.
    CTempFolder temp;
    // Puts back what the test changed, however it ends.
    struct SPutBack
    {
        ~SPutBack()
        {
            for (const auto& [name, value] : homes)
                if (value)
                    setenv(name, value->c_str(), 1);
                else
                    unsetenv(name);
        }
        std::vector<std::pair<const char*, std::optional<std::string>>> homes;
    } putBack;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_PICTURES_DIR"})
    {
        const char* value = std::getenv(name);
        putBack.homes.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        const std::string folder = temp.Native(name);
        std::filesystem::create_directories(folder);
        setenv(name, folder.c_str(), 1);
    }
    CHeadlessDialogService dialogs;
    CScopedService<CDialogService> installDialogs(&dialogs);
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> installAlerts(&alerts);
    CStartupUIManager startup;
    ASSERT_EQ(startup.Setup(), 0);
    ASSERT_NE(startup.FileLocationManager(), nullptr);
    // The fixture's interface again before this one goes.
    struct SUIBack
    {
        ~SUIBack() { slot = was; }
        CQK3UIManagerFace*& slot;
        CQK3UIManagerFace* was;
    } uiBack{app.m_pUIManager, app.m_pUIManager};
    app.m_pUIManager = &startup;

    {
        std::ofstream(temp.Native("notes.png")) << "not a picture at all";
        auto png = Png(70, 30);
        std::vector<unsigned char> bytes(size_t(png->Length()));
        ASSERT_EQ(png->ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
        std::ofstream(temp.Native("picture.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const struct
    {
        const char* name;
        const char* chosen; // null: the dialog is cancelled
        long answer;        // the text the command tells, 0 for none
        int32_t panels;
    } cases[] = {
        {"cancelled", nullptr, 0, 0},
        {"no picture", "notes.png", Manager::kNotAnImageText, 0},
        {"a picture", "picture.png", 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dialogs.Clear();
        toolUI.m_aCommands.clear();
        m_nCreated = -1;
        if (c.chosen)
            dialogs.QueueFiles({temp.Path(c.chosen)});
        else
            dialogs.QueueCancel();
        EXPECT_EQ(manager.LoadReferenceImage(nullptr, 0), c.answer);
        EXPECT_EQ(dialogs.Shown().size(), 1u) << "the user was asked";
        EXPECT_TRUE(alerts.Shown().empty()) << "the manager itself tells nothing";
        EXPECT_EQ(toolUI.m_aCommands.size(), size_t(c.panels)) << "the panel is made through the command system";
        EXPECT_EQ(m_nCreated, c.panels ? 0 : -1);
        EXPECT_EQ(manager.ReferenceCount(), c.panels);
        (void)manager.DeletePanels();
    }

}

TEST_F(ReferenceManagerTest, ALoadedPanelIsFoundByItsSavedIDAndByItsNewOne)
{
    ASSERT_EQ(LoadBlock(40, 7001u), 0);
    ASSERT_EQ(LoadBlock(50, 7002u), 0);
    Ref* second = manager.ReferenceByIndex(1);
    EXPECT_EQ(manager.ReferenceByLastUID(7002u), second);
    EXPECT_EQ(manager.ReferenceByUID(second->m_nUniqueID), second);
    EXPECT_EQ(manager.ReferenceByUID(7002), nullptr);
    EXPECT_EQ(manager.ReferenceByLastUID(uint32_t(second->m_nUniqueID)), nullptr);
    EXPECT_EQ(manager.ReferenceByLastUID(1234u), nullptr);
}

TEST_F(ReferenceManagerTest, ATextFileIsNoPictureAndMakesNoPanel)
{
    gCMemFile text;
    ASSERT_EQ(text.WriteAsciiString(gCString("not a picture at all"), 1), 0);
    ASSERT_EQ(text.Rewind(), 0);
    EXPECT_EQ(manager.LoadReferenceImage(&text, 0), Manager::kNotAnImageText);
    EXPECT_EQ(manager.ReferenceCount(), 0);
    EXPECT_TRUE(toolUI.m_aCommands.empty());
    // A description whose stream holds none fails to make its panel.
    CRefImageInfo info;
    info.m_pStream = &text;
    EXPECT_EQ(manager.ProcessData(msgCreateReferenceFromStream, nullptr, At(&info), 1), Manager::kNotMadeText);
    EXPECT_EQ(manager.ReferenceCount(), 0);
    // Without a document there is nothing for a view to show.
    EXPECT_EQ(manager.CreateSubCanvasReference(&info), 6);
    EXPECT_EQ(manager.ReferenceCount(), 0);
}

TEST_F(ReferenceManagerTest, RecordingWritesOneLinePerActionAndOneForRemovingAll)
{
    script.m_nState = CScriptManagerFace::kRecording;
    // Hiding all on an empty list only records.
    EXPECT_EQ(manager.SetReferenceVisibility(0, -1), 0);
    auto png = Png(70, 30);
    ASSERT_EQ(manager.LoadReferenceImage(png.get(), 0), 0);
    for (int32_t w : {40, 50})
        ASSERT_EQ(LoadBlock(w, 1u), 0);
    EXPECT_EQ(manager.SetReferenceVisibility(0, 1), 0);
    EXPECT_FALSE(manager.ReferenceByIndex(1)->Visible());
    EXPECT_TRUE(manager.ReferenceByIndex(0)->Visible());
    EXPECT_EQ(toolUI.RemovedPanelCount(), 0) << "a hidden panel stays";
    EXPECT_EQ(manager.SetReferenceVisibility(1, -1), 0);
    EXPECT_TRUE(manager.ReferenceByIndex(1)->Visible());
    EXPECT_EQ(manager.ProcessData(msgDeleteReference, nullptr, 0, 1), 0);
    EXPECT_EQ(manager.ReferenceCount(), 0);
    EXPECT_EQ(toolUI.RemovedPanelCount(), 3);
    EXPECT_EQ(script.m_aRefLines,
              (std::vector<std::string>{"ShowReferenceImage -1 0", "LoadReferenceImage 0", "ShowReferenceImage 1 0",
                                        "ShowReferenceImage -1 1", "DeleteReferenceImage -1"}));
    // A recording that fails stops the removal before anything goes.
    ASSERT_EQ(LoadBlock(40, 1u), 0);
    script.m_nResult = 16;
    EXPECT_EQ(manager.RemoveReferenceImage(nullptr, 0), 16);
    EXPECT_EQ(manager.ReferenceCount(), 1);
}

TEST_F(ReferenceManagerTest, ANewPaintingDeletesEveryPanelAtOnce)
{
    for (int32_t w : {40, 50})
        ASSERT_EQ(LoadBlock(w, 1u), 0);
    EXPECT_EQ(manager.ProcessData(msgCloseReferences, nullptr, 0, 1), 0);
    EXPECT_EQ(manager.ReferenceCount(), 0);
    EXPECT_EQ(toolUI.RemovedPanelCount(), 0);
    EXPECT_TRUE(script.m_aRefLines.empty());
}
} // namespace reftest
