/*
 * Runs the keyboard shortcuts pane against real panel classes and a real shortcut manager, with
 * the file dialog, alerts and command dispatch scripted. SetUp points the data folder at a
 * temporary one, loads the texts, registers the panel makers and only then creates the manager. A
 * test usually calls SetTable and Open, then drives the pane with Click, Add and Press. A command
 * that asks a question comes back through toolUI's callback, which notes it in m_aAsked and shows
 * its dialog, where AssignDialog or Question finds it. TearDown undoes this while the fixture is
 * still whole.
 */
#pragma once
// What the tests of the keyboard shortcuts pane and the assign-shortcut
// dialog share: the panes built from the resources built beside the
// program, the command names of its English table, a shortcut manager (with
// its handler) that the test fills, the data folder in a folder of the
// test's own, and the questions the pane asks shown as the program shows
// them, so that the test answers them with the dialogs' own buttons and
// keys.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "CHeadlessAlertService.h"
#include "CQK2Control.h"
#include "CNativePath.h"
#include "CQK3AssignShortcutDialog.h"
#include "CQK3KeyboardShortcutsPane.h"
#include "CQK3ShortcutHandler.h"
#include "CQK3ShortcutManager.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CScopedService.h"
#include "CText.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "PodPaneTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCStringTable.h"

namespace shortcutspanetest
{
namespace fs = std::filesystem;

constexpr long kFileCommands = 0xB2DFA041, kFileNew = 0xB2DFA042, kFileSave = 0xB2DFA044, kFileSaveAs = 0xB2DFA045,
               kClearRecent = 0xB2DFA04A, kUndo = 0xB2DFA09C, kRedo = 0xB2DFA09D, kMove = 0xB2DFA07F,
               kChalk = 0xB2DFA077, kRotate = 0xB2DFA080, kScale = 0xB2DFA081;
// Plain keys use their ASCII codes and the function keys count up from kF1, so kF15 is 0xFFFFFF08
// + 14 = 0xFFFFFF16.
constexpr uint32_t kBackspace = 8, kDelete = 127, kReturn = 13, kEscape = 27, kF1 = 0xFFFFFF08,
                   kF15 = 0xFFFFFF16;

// Lossy beyond ASCII: each 16-bit unit from 0x80 up becomes one '?', so expected strings must be
// written with '?' in those places.
inline std::string Utf8(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
        out += text[k] < 0x80 ? char(text[k]) : '?';
    return out;
}

// The step through unsigned char keeps a byte above 127 from being sign-extended: 0xE9 becomes
// 0x00E9, not 0xFFE9.
inline gCString Text(const std::string& ascii)
{
    gCString text;
    for (char c : ascii)
        text += char16_t(static_cast<unsigned char>(c));
    return text;
}

// Messages carry pointers as 64-bit values. Nothing is copied, so the object must outlive the call
// that receives the address.
inline int64_t Address(const void* at)
{
    return int64_t(reinterpret_cast<intptr_t>(at));
}

// Ctrl is stored in m_fCommand and Alt in m_fOption. The menu equivalent is not set here, and SRow
// leaves it out of comparisons.
inline CShortcutKeyData Key(uint32_t key, long command, int32_t ctrl = 0, int32_t shift = 0, int32_t alt = 0)
{
    CShortcutKeyData record;
    record.SetKeyCode(key);
    record.m_nCommandID = uint32_t(command);
    record.m_fCommand = ctrl;
    record.m_fShift = shift;
    record.m_fOption = alt;
    return record;
}

// (key, Ctrl, Shift, Alt, command): a record as a row.
using SRow = std::tuple<uint32_t, int32_t, int32_t, int32_t, uint32_t>;
// Rows hold values, not pointers, so a snapshot taken before a change can still be compared after
// the table's records are deleted.
inline std::vector<SRow> Rows(const gCArray<CShortcutKeyData*>& table)
{
    std::vector<SRow> rows;
    for (long k = 0; k < table.GetSize(); ++k)
        rows.push_back({table[k]->m_nKeyCode, table[k]->m_fCommand, table[k]->m_fShift, table[k]->m_fOption,
                        table[k]->m_nCommandID});
    return rows;
}
inline std::vector<SRow> Rows(const CQK3ShortcutManager& manager)
{
    std::vector<SRow> rows;
    for (long k = 0; k < manager.Count(); ++k)
    {
        const CShortcutKeyData* r = manager.At(k);
        rows.push_back({r->m_nKeyCode, r->m_fCommand, r->m_fShift, r->m_fOption, r->m_nCommandID});
    }
    return rows;
}

// A pane whose file dialog the test answers.
class CTestShortcutsPane : public CQK3KeyboardShortcutsPane
{
public:
    // Nonzero is returned as the dialog's result and leaves the file reference alone; 0 means that
    // s_sChosen was picked. Both are static because the pane is made by a maker that captures
    // nothing. SetUp does not reset them, so a value set by one test carries over to the next in
    // the same process.
    static inline long s_nAnswer = 2;
    static inline std::string s_sChosen;

protected:
    long AskForShortcutFile(long, gCFRef* ref) override
    {
        if (s_nAnswer)
            return s_nAnswer;
        gCString path;
        // A chosen path that cannot be converted is answered with 24, so the pane sees a failure
        // and not an empty reference.
        if (!CNativePath::ToString(s_sChosen.data(), s_sChosen.size(), path))
            return 24;
        *ref = gCFRef(path);
        return 0;
    }
};

class CShortcutsPaneFixture : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        // The process id and the test name keep test processes running side by side out of each
        // other's folders.
        m_Home = fs::temp_directory_path() /
                 ("pigmora-shortcuts-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Home);
        fs::create_directories(m_Home / "data");
        fs::create_directories(m_Home / "config");
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        {
            // The old value is copied before setenv runs, as the pointer from getenv may not
            // survive it. The flag tells a variable that was unset from one that was set but
            // empty.
            const char* before = std::getenv(name);
            m_aBefore.push_back({name, before ? before : "", before != nullptr});
        }
        setenv("XDG_DATA_HOME", (m_Home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_Home / "config").c_str(), 1);

        // An ASSERT inside a helper returns from that helper only; the wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(LoadCommandNames(std::string(PIGMORA_BUILT_RESOURCES) + "/Languages/EN/Commands.gsf"));
        // The words of the shortcut file, which the built table leaves to
        // ImmutableStrings.
        ASSERT_NO_FATAL_FAILURE(AddImmutableStrings());

        // Panes show and hide at once, as with the animation preference off.
        toolUI.SetPanelAnimation(0);
        CQK3UIManagerFace::ForgetMakers();
        CQK3UIManagerFace::RegisterPanelMaker(CQK3KeyboardShortcutsPane::kPanelID,
                                              []() -> CQK3PaneFace* { return new CTestShortcutsPane; });
        CQK3UIManagerFace::RegisterPanelMaker(CQK3AssignShortcutDialog::kPanelID,
                                              []() -> CQK3PaneFace* { return new CQK3AssignShortcutDialog; });
        CQK3UIManagerFace::RegisterPanelMaker(CQK3YesNoDialog::kPanelID,
                                              []() -> CQK3PaneFace* { return new CQK3YesNoDialog; });
        // The questions show as the UI manager's commands show them.
        toolUI.m_fnOnCommand = [this](const CFakeUIManager::CCommand& c) {
            if (c.m_nId == CQK3KeyboardShortcutsPane::kCmdShowAssignShortcut ||
                c.m_nId == CQK3KeyboardShortcutsPane::kCmdShowYesNo)
            {
                // The command's value is the address of the setup record. The message is copied
                // into m_aAsked as text, so it stays readable after the record is gone.
                const auto* setup = reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(c.m_nValue));
                m_aAsked.push_back({setup->m_nQuestionID, Utf8(setup->m_sMessage), c.m_pTarget});
                const long id = c.m_nId == CQK3KeyboardShortcutsPane::kCmdShowYesNo ? CQK3YesNoDialog::kPanelID
                                                                                      : CQK3AssignShortcutDialog::kPanelID;
                EXPECT_EQ(toolUI.ShowPanel(id, c.m_nValue, c.m_pTarget, 0, 0, parent), 0);
            }
        };

        // The raw pointer is taken before ownership moves to toolUI; m_pManager never deletes the
        // manager.
        auto manager = std::make_unique<CQK3ShortcutManager>(&toolUI);
        m_pManager = manager.get();
        (void)m_pManager->SetupShortcuts(); // no file yet: reported, and the table stays empty
        toolUI.AdoptManager(CQK3ShortcutManager::kManagerKey, std::move(manager));
        // Drops the alert about the missing shortcut file, so that AlertTexts starts empty for the
        // test.
        m_Alerts.Clear();
    }
    void TearDown() override
    {
        // The callback captures this fixture, so it goes first; deleting the panels can then no
        // longer reach it.
        toolUI.m_fnOnCommand = nullptr;
        toolUI.DeleteAllPanels();
        CQK3UIManagerFace::ForgetMakers();
        // A variable that was unset before is removed again, not left as an empty string.
        for (const SEnv& e : m_aBefore)
            if (e.m_fHad)
                setenv(e.m_sName.c_str(), e.m_sValue.c_str(), 1);
            else
                unsetenv(e.m_sName.c_str());
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not stop the base class's TearDown.
        fs::remove_all(m_Home, error);
        podpanetest::CBuiltPaneFixture::TearDown();
    }

    void LoadCommandNames(const std::string& file)
    {
        gCString path;
        ASSERT_TRUE(CNativePath::ToString(file.data(), file.size(), path));
        gCFRef ref(path);
        gCFile strings;
        ASSERT_EQ(strings.Open(&ref, 1), 0);
        gCStringTable names;
        ASSERT_EQ(names.GetFromRes(&strings), 0);
        (void)strings.Close();
        // Both ends are included: 0x1FF - 0x040 + 1 gives 448 ids asked for.
        for (uint32_t id = 0xB2DFA040; id <= 0xB2DFA1FF; ++id)
        {
            const gCString name = names.GetString(id, 0);
            // A text beginning with "%%" is not taken as a name, and its id gets no entry. The
            // length is tested first so that both characters exist when they are read.
            if (!(name.GetLength() >= 2 && name[0] == u'%' && name[1] == u'%'))
                toolUI.m_aCommandNames[long(id)] = name;
        }
    }
    void AddImmutableStrings()
    {
        const std::string file = std::string(PIGMORA_BUILT_RESOURCES) + "/Languages/ImmutableStrings.gsf";
        gCString path;
        ASSERT_TRUE(CNativePath::ToString(file.data(), file.size(), path));
        gCFRef ref(path);
        gCFile strings;
        ASSERT_EQ(strings.Open(&ref, 1), 0);
        gCStringTable immutable;
        ASSERT_EQ(immutable.GetFromRes(&strings), 0);
        (void)strings.Close();
        for (long k = 0; k < immutable.GetCount(); ++k)
        {
            // Removing first lets this text replace one already loaded under the id. The result is
            // ignored because there may be none.
            const uint32_t id = immutable.GetIDByIndex(k);
            (void)m_Strings.RemoveEntry(id);
            ASSERT_EQ(m_Strings.AddEntry(id, immutable.GetStringByIndex(k), gCString()), 0);
        }
    }

    // The manager's table becomes the records.
    void SetTable(const std::vector<CShortcutKeyData>& records)
    {
        // The local array owns its copies and deletes them after the call; the caller's records
        // are untouched.
        gCArray<CShortcutKeyData*> table;
        for (const CShortcutKeyData& r : records)
            ASSERT_EQ(table.Add(new CShortcutKeyData(r)), 0);
        EXPECT_EQ(m_pManager->ReplaceShortcuts(&table), 0);
        for (long k = 0; k < table.GetSize(); ++k)
            delete table[k];
    }

    // The pane as "Set Keyboard Shortcuts" opens it.
    CQK3KeyboardShortcutsPane* Open()
    {
        // When the panel fails to show, the newest alert's text is added to the failure message.
        // The search then runs from the last panel down, so with several panes of the class the
        // one at the highest index is returned.
        EXPECT_EQ(toolUI.ShowPanel(CQK3KeyboardShortcutsPane::kPanelID, 0, &toolUI, 0, 0, parent), 0)
            << (AlertTexts().empty() ? std::string() : AlertTexts().back());
        // A control pane is known by its frame's id: found by its class.
        for (long k = toolUI.PanelCount() - 1; k >= 0; --k)
            if (auto* pane = dynamic_cast<CQK3KeyboardShortcutsPane*>(toolUI.GetPanelFromArray(k)))
                return pane;
        return nullptr;
    }
    template <class T> T* Shown(long id)
    {
        // Null stands for three cases: no such panel, a panel of another class, or one that exists
        // but is hidden. A test can therefore check for null to see that a dialog has closed.
        auto* pane = dynamic_cast<T*>(toolUI.GetPanel(id, nullptr, 0, nullptr));
        return pane && pane->Visible() ? pane : nullptr;
    }
    CQK3AssignShortcutDialog* AssignDialog() { return Shown<CQK3AssignShortcutDialog>(CQK3AssignShortcutDialog::kPanelID); }
    CQK3YesNoDialog* Question() { return Shown<CQK3YesNoDialog>(CQK3YesNoDialog::kPanelID); }

    // A click on a control of a row or block, as the control reports it.
    static long Click(CQK3KeyboardShortcutsPane* pane, CWidget* holder, gCPoint at = gCPoint())
    {
        auto* control = holder ? dynamic_cast<CQK2Control*>(holder->GetUserObject(CQK3KeyboardShortcutsPane::kButtonSlot))
                               : nullptr;
        EXPECT_NE(control, nullptr);
        // The point is passed by address and lives in this call's own parameter, which lasts until
        // ProcessData returns. Without a control the test fails and the result is -1.
        return control ? pane->ProcessData(msgControlClicked, control, Address(&at), 1) : -1;
    }
    // Keys as the window hands them to the shortcut handler.
    long Press(uint32_t key, long ctrl = 0, long shift = 0, long alt = 0)
    {
        // The handler takes Shift before Ctrl, the reverse of this method: Press(kF1, 1) becomes
        // ProcessShortcut(kF1, 0, 1, 0).
        return m_pManager->Handler()->ProcessShortcut(key, shift, ctrl, alt);
    }
    // The add button of the command's row: the capture opens.
    CQK3AssignShortcutDialog* Add(CQK3KeyboardShortcutsPane* pane, long command)
    {
        CWidget* row = pane->GetWidgetForCommandID(command);
        EXPECT_NE(row, nullptr);
        (void)Click(pane, row);
        // Click's result is dropped; what counts is whether the dialog is now showing, and null
        // means it is not.
        return AssignDialog();
    }
    // The block's edit area of the command's shortcut.
    static CWidget* Block(CQK3KeyboardShortcutsPane* pane, long command, long index)
    {
        CWidget* row = pane->GetWidgetForCommandID(command);
        CWidget* column = row ? row->FindByID(CQK3KeyboardShortcutsPane::kColumnID) : nullptr;
        // The index counts from 0 among the column's children: with two blocks, 2 gives null.
        return column && index < column->ChildCount() ? column->Child(index) : nullptr;
    }
    static gCPoint CentreOf(CWidget* block, int32_t area)
    {
        CWidget* button = block ? block->FindByID(CQK3KeyboardShortcutsPane::kBlockButtonID) : nullptr;
        CWidget* widget = button ? button->FindByID(uint32_t(area)) : nullptr;
        EXPECT_NE(widget, nullptr);
        if (!widget)
            return gCPoint();
        const gCRect& r = widget->ClientRect();
        // The midpoint of the area's client rectangle, meant as Click's point: edges at 10 and 30
        // give 20.
        return gCPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static std::string BlockText(CWidget* block)
    {
        auto* text = block ? dynamic_cast<CTxWidget*>(block->FindByID(CQK3KeyboardShortcutsPane::kBlockTextID)) : nullptr;
        // "(none)" marks a missing block or text widget, which keeps it apart from a block whose
        // text is empty.
        return text && text->Text() ? Utf8(text->Text()->m_csText) : "(none)";
    }
    std::vector<std::string> AlertTexts() const
    {
        std::vector<std::string> shown;
        for (const auto& alert : m_Alerts.Shown())
            shown.push_back(Utf8(alert.message));
        return shown;
    }
    // SetUp creates only the data folder, so this file and its parent folder are absent until
    // something writes them.
    fs::path CurrentFile() const { return m_Home / "data" / "Pigmora" / "currentshortcuts.sck"; }

    struct SAsked
    {
        int32_t m_nQuestion;
        std::string m_sMessage;
        gCCmdTarget* m_pTarget;
    };
    struct SEnv
    {
        std::string m_sName, m_sValue;
        bool m_fHad;
    };
    // Declared before its installer, so it is destroyed after the installer and outlives its own
    // installation.
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CQK3ShortcutManager* m_pManager = nullptr;
    std::vector<SAsked> m_aAsked;
    fs::path m_Home;
    std::vector<SEnv> m_aBefore;
};
} // namespace shortcutspanetest
