// Dropped files reach the subscribed pane under the pointer, or the UI
// manager when nobody takes them; the dialog asks what to do with dropped
// images and runs one command per image it acts on.
#include <fcntl.h>

#include <memory>
#include <string>
#include <vector>

#include "CBackdrop.h"
#include "CQK2Control.h"
#include "CQK3DropDialog.h"
#include "CQK3DropManager.h"
#include "CQK3DropManagerEvent.h"
#include "CTxWidget.h"
#include "CWindowDouble.h"
#include "DropTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace droptest
{
// A pane's drop well: takes a drop only over its own widget.
class CWellTarget : public CRecordingModule
{
public:
    // Notes each drop it is offered, claimed or not, so a test can tell a target that was passed
    // over from one that was never asked. Claiming is done by writing itself into the event's
    // m_pHandler; the return value plays no part, as the base class gives the answer either way.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgDropFiles)
        {
            // The event travels as an address in the integer argument. Only the widget pointer and
            // the file count are copied out, so nothing here relies on the event or its list after
            // the call.
            auto* event = reinterpret_cast<CQK3DropManagerEvent*>(intptr_t(value));
            m_aWidgets.push_back(event->m_pWidget);
            m_aCounts.push_back(event->m_pFiles->GetSize());
            // The test for a null m_pWell matters: a drop over no widget at all would otherwise
            // equal an unset well, and a target meant only to watch would claim it.
            if (m_pWell && event->m_pWidget == m_pWell)
                event->m_pHandler = this;
        }
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    CWidget* m_pWell = nullptr;
    std::vector<CWidget*> m_aWidgets;
    std::vector<long> m_aCounts;
};

class CQK3DropManagerTest : public CDropFixture
{
protected:
    // The window list is static and outlives the test, so the palette has to leave it before it is
    // destroyed; otherwise the list would keep a dangling pointer for the next test. Palettes are
    // looked for only when PaletteWithWell made one.
    void TearDown() override
    {
        if (m_pPalette)
        {
            // Runs from the end so that removing an entry does not shift those still to be looked
            // at.
            for (long k = CAppBase::m_awndWindows.GetSize() - 1; k >= 0; --k)
                if (CAppBase::m_awndWindows[k] == m_pPalette.get())
                    CAppBase::m_awndWindows.RemoveAt(k, 1);
            m_pPalette.reset();
        }
        CDropFixture::TearDown();
    }
    // A floating window at (600, 100), 100 × 80, holding a drop well over
    // its whole area; the pointer is in it.
    CWidget* PaletteWithWell()
    {
        m_pPalette = std::make_unique<CWindowDouble>();
        m_pPalette->m_rcClientArea = gCRect(600, 100, 700, 180);
        auto* root = new CBackdrop;
        m_pPalette->AttachBackdrop(root, 0);
        EXPECT_EQ(root->SetSize(100, 80, 0), 0);
        root->CreationComplete();
        (void)root->SetVisibility(1, 0);
        auto* well = new CWidget;
        (void)well->SetVisibility(1, 0);
        (void)well->EnableEvent(CWidget::kEventButtonL, 1);
        (void)well->SetSize(100, 80, 0);
        // Hit over its whole area, as a well drawn opaque is.
        (void)well->SetOpaqueThreshold(1);
        EXPECT_EQ(root->AddChild(well, 0), 0);
        EXPECT_EQ(CAppBase::m_awndWindows.Add(m_pPalette.get()), 0);
        // The middle of the palette: 650 - 600 = 50 of 100 across and 140 - 100 = 40 of 80 down.
        // The fixture's own window is marked as not holding the pointer, so that the palette is
        // the one window that does.
        app.m_ptCursor = gCPoint(650, 140);
        window->m_fMouseIn = 0;
        return well;
    }
    gCArray<gCString> Paths(const std::vector<std::string>& paths)
    {
        gCArray<gCString> list;
        for (const std::string& path : paths)
            EXPECT_EQ(list.Add(G(path)), 0);
        return list;
    }

    std::unique_ptr<CWindowDouble> m_pPalette;
    // Built anew for each test, as gtest makes a fixture per test, so no subscription carries
    // over.
    CQK3DropManager drops;
};

TEST_F(CQK3DropManagerTest, ADropOverASubscribedWellReachesThatTargetAndNeverTheUIManager)
{
    // Its m_pWell stays null, so it sees the drop and never claims it. Being subscribed first, it
    // shows that an unclaimed offer moves on to the next target.
    CWellTarget other;
    CWellTarget well;
    well.m_pWell = PaletteWithWell();
    ASSERT_EQ(drops.SubscribeDropTarget(&other), 0);
    ASSERT_EQ(drops.SubscribeDropTarget(&well), 0);
    const gCArray<gCString> paths = Paths({Image("a.png"), Image("b.png")});
    EXPECT_EQ(drops.HandleDropFiles(&paths), 0);
    // Offered in subscription order: the first target saw the well too, and
    // left it.
    ASSERT_EQ(other.m_aWidgets.size(), 1u);
    EXPECT_EQ(other.m_aWidgets[0], well.m_pWell);
    // One entry of 2, not two entries of 1: both files arrive in a single event.
    EXPECT_EQ(well.m_aCounts, std::vector<long>({2}));
    EXPECT_TRUE(ui.m_aDroppedFiles.empty());
}

TEST_F(CQK3DropManagerTest, WithNoTargetTakingThemTheFilesGoToTheUIManagerAndOnlyPlainFilesGo)
{
    CWellTarget bystander;
    ASSERT_EQ(drops.SubscribeDropTarget(&bystander), 0);
    const std::string image = Image("a.png");
    const std::string text = Text("notes.txt");
    // A pipe would hold the interface if it were opened; a folder and a
    // path that is not there are no files either.
    const gCArray<gCString> paths =
        Paths({Folder("sub"), image, Pipe("fifo"), (m_Folder / "absent.png").string(), text, "/dev/null"});
    EXPECT_EQ(drops.HandleDropFiles(&paths), 0);
    ASSERT_EQ(ui.m_aDroppedFiles.size(), 1u);
    // Of the six paths two are left, in the order they were dropped; the folder, the pipe, the
    // absent file and the device are gone.
    EXPECT_EQ(ui.m_aDroppedFiles[0], std::vector<gCString>({G(image), G(text)}));
    // The bystander is offered 2 files and not 6, so the sorting out happens before the targets
    // are asked, not just on the way to the UI manager.
    EXPECT_EQ(bystander.m_aCounts, std::vector<long>({2}));
    EXPECT_EQ(drops.HandleDropFiles(nullptr), 6);
}

TEST_F(CQK3DropManagerTest, SubscribingTwiceLeavesOneEntryAndUnsubscribingAnUnknownTargetAnswers0)
{
    CWellTarget a;
    CWellTarget b;
    EXPECT_EQ(drops.SubscribeDropTarget(&a), 0);
    // The repeat is answered with 0 like the first, so a caller can't tell them apart; the count
    // below shows that a single unsubscribe is enough to undo both.
    EXPECT_EQ(drops.SubscribeDropTarget(&a), 0);
    EXPECT_EQ(drops.TargetCount(), 1);
    EXPECT_EQ(drops.SubscribeDropTarget(nullptr), 6);
    EXPECT_EQ(drops.UnsubscribeDropTarget(&b), 0);
    EXPECT_EQ(drops.UnsubscribeDropTarget(nullptr), 6);
    EXPECT_EQ(drops.UnsubscribeDropTarget(&a), 0);
    EXPECT_EQ(drops.TargetCount(), 0);
    // Nobody is subscribed: the drop goes to the UI manager.
    const gCArray<gCString> paths = Paths({Image("a.png")});
    EXPECT_EQ(drops.HandleDropFiles(&paths), 0);
    EXPECT_EQ(a.m_aCounts.size(), 0u);
    EXPECT_EQ(ui.m_aDroppedFiles.size(), 1u);
}

// --- The drop dialog ---

class CQK3DropDialogTest : public CDropFixture
{
protected:
    // The references of the paths, owned by the test.
    gCArray<gCFRef*>& Refs(const std::vector<std::string>& paths)
    {
        // The list holds bare pointers and m_aHeld owns what they point to; growing that vector
        // moves the owners, not the references, so earlier entries stay valid. Paths are appended
        // to what the list already has, so a test that wants a fresh list empties m_aList first.
        for (const std::string& path : paths)
        {
            m_aHeld.push_back(std::make_unique<gCFRef>(G(path)));
            EXPECT_EQ(m_aList.Add(m_aHeld.back().get()), 0);
        }
        return m_aList;
    }
    static int64_t Address(gCArray<gCFRef*>& list) { return int64_t(reinterpret_cast<intptr_t>(&list)); }
    // The name of the file each command was given, in order; a new
    // painting is given the file's reference instead, which is not read.
    void RecordFiles()
    {
        // The name is copied while the command runs, so the checks afterwards don't depend on how
        // long the file object lives.
        ui.m_fnOnCommand = [this](const CFakeUIManager::CCommand& command)
        {
            if (command.m_nId == 0xB2DFA1CC)
                return;
            const auto* file = reinterpret_cast<const gCFile*>(intptr_t(command.m_nValue));
            m_aGiven.push_back(file ? file->GetFileName() : gCString(u"(none)"));
        };
    }
    std::vector<long> CommandIds() const
    {
        std::vector<long> ids;
        for (const auto& command : ui.m_aCommands)
            ids.push_back(command.m_nId);
        return ids;
    }
    // Sends the click message straight to the dialog, without going through the pointer. The
    // ASSERT leaves only this helper, so a caller goes on after a missing button.
    void Click(CQK3DropDialog* dialog, int32_t id)
    {
        CQK2Control* button = dialog->GetControl(id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(dialog->ProcessData(msgControlClicked, button, 0, 1), 0);
    }

    std::vector<std::unique_ptr<gCFRef>> m_aHeld;
    gCArray<gCFRef*> m_aList;
    std::vector<gCString> m_aGiven;
};

TEST_F(CQK3DropDialogTest, EachButtonActsOnTheImagesOrOnTheFirstThatOpens)
{
    const std::string a = Image("a.png");
    const std::string b = Image("b.png");
    const std::string third = Image("c.png");
    const struct
    {
        int32_t button;
        // The ids are above 0x7FFFFFFF, so these braces compile only where long has 64 bits.
        std::vector<long> commands;
        size_t given;
    } cases[] = {
        {CQK3DropDialog::kAsLayers, {0xB2DFA1CB, 0xB2DFA1CB, 0xB2DFA1CB}, 3},
        {CQK3DropDialog::kAsTracing, {0xB2DFA1C9}, 1},
        {CQK3DropDialog::kAsReferences, {0xB2DFA168, 0xB2DFA168, 0xB2DFA168}, 3},
        {CQK3DropDialog::kNewPainting, {0xB2DFA1CC}, 1},
        {CQK3DropDialog::kCancel, {}, 0},
    };
    RecordFiles();
    // One list serves all five cases, so the dialog must leave the list and its references usable
    // after each close.
    gCArray<gCFRef*>& list = Refs({a, b, third});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        ui.m_aCommands.clear();
        m_aGiven.clear();
        CQK3DropDialog* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->Show(0, 0, Address(list), &target), 0);
        EXPECT_EQ(dialog->m_aFiles.GetSize(), 3);
        Click(dialog, c.button);
        EXPECT_FALSE(dialog->Visible());
        EXPECT_EQ(CommandIds(), c.commands);
        if (c.button == CQK3DropDialog::kNewPainting)
            continue; // given the reference, not an open file
        // In the list's order.
        const std::vector<gCString> expected = {G(a), G(b), G(third)};
        // The first c.given names are expected: three for layers and references, a.png alone for
        // tracing, none for cancel.
        EXPECT_EQ(m_aGiven, std::vector<gCString>(expected.begin(), expected.begin() + long(c.given)));
    }
}

TEST_F(CQK3DropDialogTest, ReturnClosesWithoutActingAndEscapeToo)
{
    gCArray<gCFRef*>& list = Refs({Image("a.png")});
    for (uint32_t key : {13u, 3u, 27u})
    {
        CQK3DropDialog* dialog = Dialog();
        ASSERT_EQ(dialog->Show(0, 0, Address(list), &target), 0);
        CWidget* handled = nullptr;
        EXPECT_EQ(CQK3DropDialog::RootKey(dialog, dialog->Root(), handled, key), 0);
        EXPECT_FALSE(dialog->Visible()) << key;
    }
    // Checked once after all three keys, as the commands pile up in the UI manager: not one of
    // them may have set off a button.
    EXPECT_TRUE(ui.m_aCommands.empty());
}

TEST_F(CQK3DropDialogTest, OnlyImagesStayAndAFileThatCannotBeOpenedAnswers24KeepingThoseTaken)
{
    const std::string image = Image("a.png");
    const std::string text = Text("notes.txt");
    CQK3DropDialog* dialog = Dialog();
    ASSERT_EQ(dialog->PrepareForShow(0, 0, Address(Refs({text, image, Pipe("fifo"), Folder("sub")}))), 0);
    ASSERT_EQ(dialog->m_aFiles.GetSize(), 1);
    EXPECT_EQ(dialog->m_aFiles[0]->FileReference(), G(image));

    const std::string second = Image("b.png");
    std::string locked = Image("locked.png");
    // Mode 0 does not stop a privileged user, so the loop tries a real open on each candidate and
    // keeps the first that is refused.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // Whoever may read any file is still refused a write-only control file
    // of the kernel's.
    for (const char* candidate : {locked.c_str(), "/sys/bus/pci/rescan", "/sys/class/zram-control/hot_remove"})
        if (access(candidate, F_OK) == 0)
        {
            const int handle = open(candidate, O_RDONLY);
            if (handle >= 0)
                close(handle);
            else
            {
                locked = candidate;
                break;
            }
        }
    // If no candidate was refused, locked still names the image, which opens, and the case can't
    // be tested.
    if (const int handle = open(locked.c_str(), O_RDONLY); handle >= 0)
    {
        close(handle);
        GTEST_SKIP() << "no file here refuses to be read";
    }
    m_aList.RemoveAll();
    EXPECT_EQ(dialog->PrepareForShow(0, 0, Address(Refs({second, locked, image}))), 24);
    // The list is b.png, the locked file, a.png. The a.png held from before is replaced, b.png is
    // taken, and the refusal ends the walk before the last entry; a count of 2 would mean that one
    // of these failed.
    ASSERT_EQ(dialog->m_aFiles.GetSize(), 1);
    EXPECT_EQ(dialog->m_aFiles[0]->FileReference(), G(second));
    // No list keeps what the dialog has.
    EXPECT_EQ(dialog->PrepareForShow(0, 0, 0), 0);
    EXPECT_EQ(dialog->m_aFiles.GetSize(), 1);
}

TEST_F(CQK3DropDialogTest, TheMessageNamesTheImagesAndThePaneHoldsIt)
{
    CQK3DropDialog* dialog = Dialog();
    ASSERT_EQ(dialog->Show(0, 0, Address(Refs({Image("one.png"), Image("two.png")})), &target), 0);
    auto* message = dynamic_cast<CTxWidget*>(dialog->ControlRoot()->FindByID(CQK3DropDialog::kMessageID));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->String(), gCString(u"What now?\none.png, two.png"));
    // The pane's height follows from the message's bottom edge, so a longer list of names makes
    // the pane taller.
    EXPECT_EQ(dialog->ControlRoot()->Height(), message->ClientRect().bottom + CQK3DropDialog::kBelowMessage);
}
} // namespace droptest
