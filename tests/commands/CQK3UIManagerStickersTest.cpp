// The floating sticker sheets: one pane per sheet, found by the sheet's id,
// shown, toggled and made anew, with what goes wrong told to the user.
#include <array>
#include <memory>
#include <vector>

#include "CQK3FloatingStickerSheetFace.h"
#include "CQK4WorkbenchFace.h"
#include "CStickerManagerFace.h"
#include "CommandTestSupport.h"
#include "CWindowDouble.h"
#include "MessageIds.h"

using namespace commandtest;

namespace
{
using SheetBytes = std::array<uint8_t, 16>;

constexpr SheetBytes SheetOf(uint8_t n)
{
    SheetBytes id{};
    for (size_t k = 0; k < id.size(); ++k)
        id[k] = uint8_t(n + k);
    return id;
}

// A floating sheet that goes when hidden, as the real one does.
class CFakeFloatingSheet : public CQK3FloatingStickerSheetFace
{
public:
    CFakeFloatingSheet() { ++s_nLiving; }
    ~CFakeFloatingSheet() override { --s_nLiving; }
    int32_t PanelID() const override { return kPanelID; }
    long SetupRoot(gCCmdTarget* target, CWidget*, int64_t value) override
    {
        m_pTarget = target;
        m_nSetupValue = value;
        // The set-up reads the sheet's id through the address it is given.
        if (value)
            m_Sheet = *reinterpret_cast<const SheetBytes*>(value);
        return s_nSetupAnswer;
    }
    void SetDockOwner(gCCmdTarget*) override {}
    long Show(long, long, int64_t, gCCmdTarget*) override
    {
        ++m_nShows;
        m_fVisible = 1;
        return 0;
    }
    long Hide(long, long, int64_t) override
    {
        ++m_nHides;
        m_fVisible = 0;
        if (auto* ui = CQK3UIManagerFace::Current())
            (void)ui->RemovePanel(this);
        return 0;
    }
    long Visible() const override { return m_fVisible; }
    CWindowBase* PaneWindow() const override { return m_pWindow; }
    long TemporaryHide(long) override { return 0; }
    long TemporaryShow(long) override { return 0; }
    const uint8_t* SheetID() const override { return m_Sheet.data(); }

    gCCmdTarget* m_pTarget = nullptr;
    CWindowBase* m_pWindow = nullptr;
    int64_t m_nSetupValue = 0;
    SheetBytes m_Sheet{};
    long m_fVisible = 0;
    int m_nShows = 0;
    int m_nHides = 0;
    static inline int s_nLiving = 0;
    static inline long s_nSetupAnswer = 0;
};

// A sticker manager whose sheets are the ids the test gives; a sheet's
// address is that of its id.
class CFakeStickers : public CStickerManagerFace
{
public:
    CStickerSheet* StickerSheetFromID(const uint8_t* id) override
    {
        for (SheetBytes& sheet : m_aSheets)
            if (std::equal(sheet.begin(), sheet.end(), id))
                return reinterpret_cast<CStickerSheet*>(&sheet);
        return nullptr;
    }
    long LoadSheet(CStickerSheet*) override
    {
        ++m_nLoads;
        return m_nLoadAnswer;
    }
    std::vector<SheetBytes> m_aSheets = {SheetOf(1), SheetOf(40)};
    long m_nLoadAnswer = 0;
    int m_nLoads = 0;
};

// The backbone hands out the sticker manager the test holds, or none.
class CStickerBackbone : public CFakeBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgStickerManager)
        {
            *reinterpret_cast<CStickerManagerFace**>(value) = m_pStickers;
            return 0;
        }
        return CFakeBackbone::ProcessData(id, data, value, flag);
    }
    CStickerManagerFace* m_pStickers = nullptr;
};

class CStickerSheetsTest : public CCommandTest
{
protected:
    CStickerSheetsTest()
    {
        CFakeFloatingSheet::s_nLiving = 0;
        CFakeFloatingSheet::s_nSetupAnswer = 0;
        CQK3UIManager::m_pfnFloatingSheetMaker = []() -> CQK3FloatingStickerSheetFace*
        { return new CFakeFloatingSheet; };
        m_Backbone.m_pStickers = &m_Stickers;
        m_App.Add(CQK3UIManagerFace::kPanelNotMadeText, "no such pane");
    }
    ~CStickerSheetsTest() override { CQK3UIManager::m_pfnFloatingSheetMaker = nullptr; }

    CFakeFloatingSheet* Open(const SheetBytes& id)
    {
        return static_cast<CFakeFloatingSheet*>(m_UI.FindFloatingSheet(id.data()));
    }

    CFakeStickers m_Stickers;
    CStickerBackbone m_Backbone;
    CScopedBackboneModule m_StickerModule{&m_Backbone};
    CScopedUIModule m_UIModule{&m_UI};
};
} // namespace

TEST_F(CStickerSheetsTest, ToggledTwiceASheetShowsThenGoes)
{
    const SheetBytes sheet = SheetOf(40);
    EXPECT_EQ(m_UI.ToggleFloatingStickerSheetVisibility(sheet.data()), 0);
    CFakeFloatingSheet* pane = Open(sheet);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->m_nShows, 1);
    EXPECT_EQ(pane->m_pTarget, &m_UI);
    // The sheet's address, all 64 bits of it.
    EXPECT_EQ(pane->m_nSetupValue, int64_t(reinterpret_cast<intptr_t>(&m_Stickers.m_aSheets[1])));
    EXPECT_EQ(m_Stickers.m_nLoads, 1);
    EXPECT_EQ(m_UI.ToggleFloatingStickerSheetVisibility(sheet.data()), 0);
    EXPECT_EQ(pane->m_nHides, 1);
    EXPECT_EQ(Open(sheet), nullptr);
    m_UI.DeleteRemovedPanels();
    EXPECT_EQ(CFakeFloatingSheet::s_nLiving, 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CStickerSheetsTest, TwoSheetsFloatAtOnceAndTheFactoryFindsTheFirst)
{
    ASSERT_EQ(m_UI.ShowFloatingStickerSheet(SheetOf(1).data()), 0);
    ASSERT_EQ(m_UI.ShowFloatingStickerSheet(SheetOf(40).data()), 0);
    // Shown again, an open sheet is not made twice.
    ASSERT_EQ(m_UI.ShowFloatingStickerSheet(SheetOf(1).data()), 0);
    EXPECT_EQ(CFakeFloatingSheet::s_nLiving, 2);
    CFakeFloatingSheet* first = Open(SheetOf(1));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(Open(SheetOf(40)), first);
    EXPECT_EQ(m_UI.GetPanel(CQK3FloatingStickerSheetFace::kPanelID, nullptr, 1, nullptr), first);
    // The factory makes no floating sheet.
    EXPECT_EQ(m_UI.CreatePanel(CQK3FloatingStickerSheetFace::kPanelID, &m_UI, nullptr), nullptr);
    EXPECT_EQ(CFakeFloatingSheet::s_nLiving, 2);
    EXPECT_EQ(m_UI.HideFloatingStickerSheet(SheetOf(1).data()), 0);
    EXPECT_EQ(Open(SheetOf(1)), nullptr);
    EXPECT_NE(Open(SheetOf(40)), nullptr);
}

TEST_F(CStickerSheetsTest, WhatGoesWrongIsToldOnceAndOnlyAnUnreadSheetIsAnswered)
{
    struct SRow
    {
        const char* what;
        bool stickers;
        SheetBytes sheet;
        long load;
        bool maker;
        long setup;
        long result;
        size_t told;
    } const rows[] = {
        {"no sticker manager", false, SheetOf(1), 0, true, 0, 0, 1},
        {"no such sheet", true, SheetOf(9), 0, true, 0, 0, 1},
        {"the sheet cannot be read", true, SheetOf(1), 16, true, 0, 16, 0},
        {"nothing makes floating sheets", true, SheetOf(1), 0, false, 0, 0, 1},
        {"the pane's set-up fails", true, SheetOf(1), 0, true, 24, 0, 1},
    };
    for (const SRow& row : rows)
    {
        m_Alerts.Clear();
        m_Backbone.m_pStickers = row.stickers ? &m_Stickers : nullptr;
        m_Stickers.m_nLoadAnswer = row.load;
        CQK3UIManager::m_pfnFloatingSheetMaker =
            row.maker ? +[]() -> CQK3FloatingStickerSheetFace* { return new CFakeFloatingSheet; } : nullptr;
        CFakeFloatingSheet::s_nSetupAnswer = row.setup;
        EXPECT_EQ(m_UI.ShowFloatingStickerSheet(row.sheet.data()), row.result) << row.what;
        EXPECT_EQ(m_Alerts.Shown().size(), row.told) << row.what;
        if (row.told)
        {
            EXPECT_NE(Shown()[0].find("no such pane"), std::string::npos) << row.what;
        }
        EXPECT_EQ(m_UI.PanelCount(), 0) << row.what;
        EXPECT_EQ(CFakeFloatingSheet::s_nLiving, 0) << row.what;
    }
    EXPECT_EQ(m_UI.ShowFloatingStickerSheet(nullptr), 6);
}

TEST_F(CStickerSheetsTest, ASheetWhoseContentsChangedIsShownAnew)
{
    SheetBytes sheet = SheetOf(40);
    ASSERT_EQ(m_UI.ShowFloatingStickerSheet(sheet.data()), 0);
    EXPECT_EQ(m_UI.ProcessData(msgStickerSheetChanged, nullptr, int64_t(reinterpret_cast<intptr_t>(&sheet)), 1), 0);
    CFakeFloatingSheet* pane = Open(sheet);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->m_nShows, 1) << "a new pane, read anew";
    EXPECT_EQ(m_Stickers.m_nLoads, 2);
    m_UI.DeleteRemovedPanels();
    EXPECT_EQ(CFakeFloatingSheet::s_nLiving, 1);
    // A sheet that does not float stays closed.
    SheetBytes other = SheetOf(1);
    EXPECT_EQ(m_UI.ProcessData(msgStickerSheetChanged, nullptr, int64_t(reinterpret_cast<intptr_t>(&other)), 1), 0);
    EXPECT_EQ(Open(other), nullptr);
}

namespace
{
// A window that counts the times it is brought to the front.
class CFrontWindow : public CWindowDouble
{
public:
    long BringToFront() override
    {
        ++m_nFronts;
        return 0;
    }
    int m_nFronts = 0;
};

// The workbench's bar, showing or not as the test says.
class CFakeBench : public CQK4WorkbenchFace
{
public:
    CWidget* ControlRoot() override { return nullptr; }
    long DoBarLayout(long, long) override { return 0; }
    long Show(long, long) override { return 0; }
    long SetRetracted(long, long) override { return 0; }
    long Retracted() const override { return 0; }
    long ShowPopupPanel(CQK2Button*) override { return 0; }
    long BarVisible() const override { return s_fShowing; }
    static inline long s_fShowing = 0;
};
} // namespace

// A sheet in a window of its own that was put away without going (the
// workbench's view hides the panes over the painting) shows again when it
// is asked for while the workbench shows, and then belongs to the view no
// longer; without the workbench showing it stays put away. A visible one
// comes to the front, and one without a window of its own is left alone.
TEST_F(CStickerSheetsTest, AHiddenSheetComesBackWhenAskedForFromTheWorkbench)
{
    CQK3UIManager::m_pfnWorkbenchMaker = []() -> CQK4WorkbenchFace* { return new CFakeBench; };
    ASSERT_NE(m_UI.Workbench(1), nullptr);
    CQK3UIManager::m_pfnWorkbenchMaker = nullptr;
    const SheetBytes sheet = SheetOf(40);
    ASSERT_EQ(m_UI.ShowFloatingStickerSheet(sheet.data()), 0);
    CFakeFloatingSheet* pane = Open(sheet);
    ASSERT_NE(pane, nullptr);
    CFrontWindow window;
    pane->m_pWindow = &window;

    const struct
    {
        const char* what;
        bool windowed;
        long visible, benchShowing;
        int shows, fronts;
        long visibleAfter;
    } rows[] = {
        {"visible", true, 1, 1, 0, 1, 1},
        {"put away, the workbench hidden", true, 0, 0, 0, 0, 0},
        {"put away, the workbench showing", true, 0, 1, 1, 0, 1},
        {"no window of its own", false, 0, 1, 0, 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        pane->m_pWindow = row.windowed ? &window : nullptr;
        pane->m_fVisible = row.visible;
        pane->m_nShows = 0;
        window.m_nFronts = 0;
        CFakeBench::s_fShowing = row.benchShowing;
        EXPECT_EQ(m_UI.ShowFloatingStickerSheet(sheet.data()), 0);
        EXPECT_EQ(pane->m_nShows, row.shows);
        EXPECT_EQ(window.m_nFronts, row.fronts);
        EXPECT_EQ(pane->m_fVisible, row.visibleAfter);
        EXPECT_EQ(Open(sheet), pane) << "never made twice";
    }
    EXPECT_EQ(m_Stickers.m_nLoads, 1);
    EXPECT_TRUE(Shown().empty());
    CFakeBench::s_fShowing = 0;
}

namespace
{
// An import dialog that counts itself and the messages passed to it.
class CFakeImportDialog : public gCCmdTarget
{
public:
    CFakeImportDialog() { ++s_nMade; }
    long ProcessData(uint32_t id, const void*, int64_t, long) override
    {
        m_aMessages.push_back(id);
        return s_nAnswer;
    }
    std::vector<uint32_t> m_aMessages;
    static inline int s_nMade = 0;
    static inline long s_nAnswer = 0;
};
} // namespace

TEST_F(CStickerSheetsTest, TheImportDialogIsMadeOnceAndAnswersItsMessage)
{
    CFakeImportDialog::s_nMade = 0;
    CFakeImportDialog::s_nAnswer = 0;
    // Without a maker the message fails, and a later one tries again.
    CQK3UIManager::m_pfnStickerImportDialogMaker = nullptr;
    EXPECT_EQ(m_UI.ProcessData(msgStickerImport, nullptr, 0, 1), 5);
    EXPECT_EQ(m_UI.StickerImportDialog(), nullptr);
    CQK3UIManager::m_pfnStickerImportDialogMaker = []() -> gCCmdTarget* { return new CFakeImportDialog; };
    EXPECT_EQ(m_UI.ProcessData(msgStickerImport, nullptr, 0, 1), 0);
    CFakeImportDialog::s_nAnswer = 16;
    EXPECT_EQ(m_UI.ProcessData(msgStickerImport, nullptr, 0, 1), 16);
    EXPECT_EQ(CFakeImportDialog::s_nMade, 1);
    auto* dialog = dynamic_cast<CFakeImportDialog*>(m_UI.StickerImportDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->m_aMessages, (std::vector<uint32_t>{msgStickerImport, msgStickerImport}));
    CQK3UIManager::m_pfnStickerImportDialogMaker = nullptr;
}

// The Window menu's "Import Sticker Sheet…" runs its command as any menu item
// does, through tier 1; the command opens the dialog through its message
// and answers what the dialog answered, so that a dialog that cannot be
// made or built is told to the painter.
TEST_F(CStickerSheetsTest, TheImportCommandOpensTheDialogThroughItsMessage)
{
    constexpr uint32_t kImportStickerSheet = 0xB2DFA0B7;
    EXPECT_EQ(m_UI.ExecuteCommand(long(kImportStickerSheet), 0, nullptr, 0), 0);
    ASSERT_EQ(m_UI.m_aCalls.size(), 1u);
    EXPECT_EQ(m_UI.m_aCalls[0].m_nTier, 1);
    EXPECT_EQ(m_UI.m_aCalls[0].m_nID, kImportStickerSheet);

    // The real handler, past the test's stand-in for the tiers.
    const auto run = [&] { return m_UI.CQK3UIManager::ExecuteTier1Command(kImportStickerSheet, nullptr); };
    CFakeImportDialog::s_nMade = 0;
    CFakeImportDialog::s_nAnswer = 0;
    CQK3UIManager::m_pfnStickerImportDialogMaker = nullptr;
    EXPECT_EQ(run(), 5) << "no dialog can be made";
    CQK3UIManager::m_pfnStickerImportDialogMaker = []() -> gCCmdTarget* { return new CFakeImportDialog; };
    EXPECT_EQ(run(), 0);
    CFakeImportDialog::s_nAnswer = 16;
    EXPECT_EQ(run(), 16) << "the dialog's failure";
    EXPECT_EQ(CFakeImportDialog::s_nMade, 1);
    auto* dialog = dynamic_cast<CFakeImportDialog*>(m_UI.StickerImportDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->m_aMessages, (std::vector<uint32_t>{msgStickerImport, msgStickerImport}));
    EXPECT_TRUE(Shown().empty()) << "the command shows nothing itself";
    CQK3UIManager::m_pfnStickerImportDialogMaker = nullptr;
    CFakeImportDialog::s_nAnswer = 0;
}
