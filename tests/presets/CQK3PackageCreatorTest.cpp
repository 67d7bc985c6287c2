// The package creator pane over the built resources: groups and files with
// their checks, drops, templates read into the pane and written from it, the
// missing-file list, and the create button that writes nothing.
#include <algorithm>

#include "CQK3PackageCreator.h"
#include "CQK3FrisketManager.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK2Control.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CFakeScriptManager.h"
#include "CStickerGun.h"
#include "CStickerSheet.h"
#include "MessageIds.h"
#include "StickerRequests.h"
#include "CQK3DropManagerEvent.h"
#include "CTxWidget.h"
#include "PackageTemplateTestSupport.h"
#include "PackageTestSupport.h"
#include "gCFTypeList.h"
#include "gCFile.h"

namespace packagetest
{
using Creator = CQK3PackageCreator;
// Both numbers stand for the same tool: presets are written with a tool made from the first, while
// groups are keyed by the second. The test that sends a preset to another tool's group depends on
// the two matching.
constexpr long kAirbrush = 4914;
constexpr long kAirbrushCommand = 0xB2DFA071;
constexpr long kStencils = CQK3PackageFileGroup::kStencils;
constexpr long kToolPresets = CQK3PackageFileGroup::kToolPresets;

// A test may open several panes, and each begins empty. The helpers make the files the pane is
// given, and Rows turns its row list into text that can be compared at once.
class CQK3PackageCreatorTest : public CPackageFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPackageFixture::SetUp());
        // PNG files are the pictures here; the format list is made afresh
        // from this codec.
        CImageCodecService::SImageType png;
        png.csDescription = G("PNG image");
        png.csMime = G("image/png");
        png.csExtension = G("png");
        m_Codec.SetImageTypes({png}, {png});
        // The format list is static and so shared by the tests in the process. It is cleared so
        // that a list built with other formats cannot decide what counts as a picture here.
        gCFTypeList::ClearOSImageTypeList();
    }
    void TearDown() override
    {
        // The panes go before the base fixture takes down the target and parent they were set up
        // with.
        m_aPanes.clear();
        CPackageFixture::TearDown();
    }

    // The vector holds the panes by unique_ptr, so a pointer returned earlier stays good when a
    // later call makes the vector grow. Loops over cases use this to get an empty pane each time.
    Creator* Pane()
    {
        auto pane = std::make_unique<Creator>();
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        EXPECT_EQ(pane->PrepareForShow(0, 0, 0), 0);
        m_aPanes.push_back(std::move(pane));
        return m_aPanes.back().get();
    }
    // A picture file (any picture suits a stencil group).
    std::string Picture(const std::string& name)
    {
        // The contents are the same grey picture whatever the name, so two files from here differ
        // by path alone. Asking twice for one name overwrites the copy instead of failing.
        const std::string path = m_Temp.Root() + "/files/" + name;
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(std::string(PIGMORA_TEST_DATA) + "/stickers/grey.png", path,
                      fs::copy_options::overwrite_existing);
        return path;
    }
    std::string Plain(const std::string& name)
    {
        // The bytes are plain words under whatever extension is asked for, so such a file serves
        // both as a non-picture and as a script known by its suffix.
        const std::string path = m_Temp.Root() + "/files/" + name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "just words";
        return path;
    }
    // The tool passed in decides which tool the preset belongs to; the file name plays no part.
    std::string Preset(const std::string& name, CTestTool& tool)
    {
        const std::string path = m_Temp.Root() + "/files/" + name;
        WritePresetFile(path, tool);
        return path;
    }
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // on return. Calls that use the default name replace the earlier template, which is fine as
    // long as it has been read by then.
    std::string Place(const CTemplateBytes& bytes, const std::string& name = "t.pigtemplate")
    {
        const std::string path = m_Temp.Root() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes.Bytes();
        return path;
    }
    static long ReadInto(Creator* pane, const std::string& path)
    {
        gCFRef ref = File(path);
        return pane->ReadTemplateFrom(ref);
    }
    // The rows as "group name" for headers and "  file name" for files.
    static std::vector<std::string> Rows(Creator* pane)
    {
        // A file row's name is its full path, cut here after the last slash: ".../files/leaf.png"
        // becomes "  leaf.png". Without a slash rfind gives npos, npos + 1 is 0, and the whole
        // name is kept. The two spaces tell files from headers.
        std::vector<std::string> rows;
        for (long k = 0; k < pane->m_aRows.GetSize(); ++k)
        {
            CWidget* row = pane->m_aRows[k];
            const std::string name = Utf8(row->GetName());
            rows.push_back(Creator::IsHeader(row) ? name
                                                  : "  " + name.substr(name.rfind('/') + 1));
        }
        return rows;
    }
    static long Tool(CWidget* header) { return Creator::RowTool(header); }

    // The oil brush tool comes from the base fixture; this second tool lets a preset belong to a
    // different one.
    CTestTool m_Airbrush{kAirbrush};
    std::vector<std::unique_ptr<Creator>> m_aPanes;
};

TEST_F(CQK3PackageCreatorTest, AnEmptyPaneOffersNothingToCreate)
{
    Creator* pane = Pane();
    EXPECT_TRUE(pane->IsEmpty());
    EXPECT_EQ(pane->m_pListContent->ChildCount(), 0);
    CQK2Control* create = pane->GetControl(Creator::kOKID);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->Active(), 0);
    EXPECT_EQ(Utf8(create->m_csTip), Text(Creator::kCreateTipText));
    // Rows or none, this version writes no package: the button stays off
    // and clicking it neither writes nor closes.
    ASSERT_NE(pane->AddGroup(kStencils, G("Marks"), 0, -1), nullptr);
    // Adding a group makes the pane no longer empty, yet the button must not become active because
    // of it.
    EXPECT_EQ(create->Active(), 0);
    EXPECT_EQ(pane->CloseModalPane(Creator::kOKID), 0);
    EXPECT_EQ(pane->WritePackageFile(), 0);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CQK3PackageCreatorTest, GroupsAreOnePerTypeNameAndTool)
{
    // Names are compared without regard to case: asking for "SOFT" hands back the very row made
    // for "Soft". The same name under another tool is a separate group, hence two rows after three
    // calls.
    Creator* pane = Pane();
    CWidget* soft = pane->AddGroup(kToolPresets, G("Soft"), 0, kOilBrushCommand);
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(pane->AddGroup(kToolPresets, G("SOFT"), 0, kOilBrushCommand), soft);
    CWidget* airSoft = pane->AddGroup(kToolPresets, G("Soft"), 0, kAirbrushCommand);
    ASSERT_NE(airSoft, nullptr);
    EXPECT_NE(airSoft, soft);
    EXPECT_EQ(pane->m_aRows.GetSize(), 2);
    // Had the repeated request used up a number, the second group would be two ahead of the first
    // and not one.
    EXPECT_EQ(Creator::GroupNumber(airSoft), Creator::GroupNumber(soft) + 1);
    auto* title = dynamic_cast<CTxWidget*>(soft->FindByID(uint32_t(Creator::kTitleID)));
    ASSERT_NE(title, nullptr);
    // The title shows the name formatted with its type and tool, while the row's own name stays
    // the bare text, as the check on "Firm" below shows.
    EXPECT_EQ(Utf8(title->String()),
              Utf8(CQK3PackageFileGroup::FormattedGroupName(kToolPresets, kOilBrushCommand, G("Soft"))));
    EXPECT_EQ(pane->m_fModified, 1);

    // Renaming to a name the type and tool already have, its own included,
    // is refused.
    EXPECT_EQ(pane->SetGroupName(soft, G("Soft"), 1, 0), 24);
    EXPECT_EQ(pane->SetGroupName(soft, G("soft"), 1, 0), 24);
    // Both refusals are reported, the exact name and the one that differs in case; the accepted
    // rename adds no alert.
    ASSERT_EQ(Alerts().size(), 2u);
    EXPECT_EQ(Alerts()[0], Report(24, Creator::kDuplicateGroupText));
    EXPECT_EQ(pane->SetGroupName(soft, G("Firm"), 1, 0), 0);
    EXPECT_EQ(Utf8(soft->GetName()), "Firm");
}

// A group name becomes a folder of the installer and a field of the
// template's "name|type|tool" text: one that could not come back is refused
// when made and when renamed.
TEST_F(CQK3PackageCreatorTest, GroupNamesThatCouldNotComeBackAreRefused)
{
    // In the text "a|b|3|-1" the extra bar would shift the fields, so that "b" stood where the
    // type belongs. A slash would split the folder in two, and "." and ".." already mean other
    // folders.
    Creator* pane = Pane();
    CWidget* marks = pane->AddGroup(kStencils, G("Marks"), 0, -1);
    ASSERT_NE(marks, nullptr);
    for (const gCString& name : {G("a/b"), G("a|b"), G("."), G("..")})
    {
        EXPECT_EQ(pane->AddGroup(kStencils, name, 0, -1), nullptr) << Utf8(name);
        EXPECT_EQ(pane->SetGroupName(marks, name, 1, 0), 6) << Utf8(name);
    }
    // Neither the refused groups nor the refused renames leave a trace: one row, still called
    // "Marks".
    EXPECT_EQ(pane->m_aRows.GetSize(), 1);
    EXPECT_EQ(Utf8(marks->GetName()), "Marks");
    EXPECT_FALSE(Alerts().empty());
    EXPECT_EQ(Alerts().back(), Report(6, Creator::kBadGroupNameText));
}

TEST_F(CQK3PackageCreatorTest, FilesAreCheckedAgainstTheirGroup)
{
    // AddFile's last argument chooses who hears of a refusal. With 0 the caller gets 2 and no
    // alert is shown; with 1 the user gets an alert and the caller gets 0.
    Creator* pane = Pane();
    CWidget* marks = pane->AddGroup(kStencils, G("Marks"), 0, -1);
    CWidget* languages = pane->AddGroup(CQK3PackageFileGroup::kLanguageResources, G("Words"), 0, -1);
    ASSERT_TRUE(marks && languages);
    const std::string leaf = Picture("leaf.png");
    EXPECT_EQ(pane->AddFile(marks, G(leaf), 0), 0);
    EXPECT_EQ(pane->AddFile(marks, G(leaf), 0), 2) << "already there";
    EXPECT_EQ(pane->AddFile(marks, G(Plain("notes.txt")), 0), 2) << "no picture";
    EXPECT_EQ(pane->AddFile(languages, G(leaf), 0), 2) << "language groups take nothing";
    EXPECT_TRUE(Alerts().empty()) << "quiet callers hear of nothing";
    // This 0 does not mean that the file was added: it is still the repeated leaf.png, and the
    // refusal has gone to the alert list instead.
    EXPECT_EQ(pane->AddFile(marks, G(leaf), 1), 0);
    EXPECT_EQ(pane->AddFile(nullptr, G(leaf), 1), 0);
    EXPECT_EQ(Alerts(), (std::vector<std::string>{Report(16, Creator::kInGroupText),
                                                  Report(24, Creator::kNoGroupText)}));
    // A file goes to the end of its own group's files.
    EXPECT_EQ(pane->AddFile(marks, G(Picture("stone.png")), 0), 0);
    // "Words" was made before stone.png was added, yet the file lands above it: files are inserted
    // after the last file of their own group, not at the end of the list.
    EXPECT_EQ(Rows(pane), (std::vector<std::string>{"Marks", "  leaf.png", "  stone.png", "Words"}));
    // Group number -1 asks whether the file is in any group; a real number limits the question to
    // that group.
    EXPECT_EQ(pane->FileInGroup(-1, G(leaf)), 1);
    EXPECT_EQ(pane->FileInGroup(Creator::GroupNumber(languages), G(leaf)), 0);
}

// Swatches and gradients are told by their contents, scripts by the script
// recorder; each group takes only its own kind.
TEST_F(CQK3PackageCreatorTest, SwatchGradientAndScriptGroupsTakeOnlyTheirOwnFiles)
{
    const std::string built = PIGMORA_BUILT_RESOURCES;
    // Copies go under new names with the neutral extension ".dat", so that a check by file name
    // would refuse even the right files.
    auto copy = [&](const std::string& from, const std::string& name)
    {
        const std::string path = m_Temp.Root() + "/files/" + name;
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(from, path, fs::copy_options::overwrite_existing);
        return path;
    };
    // The names say nothing: the contents decide.
    const std::string swatches = copy(built + "/Swatches/Palettes/Earth Tones.swatches", "earth.dat");
    const std::string gradient = copy(built + "/Gradients/Essentials/Sunset.gradient", "sunset.dat");
    const std::string picture = Picture("leaf.png");
    const std::string script = Plain("walk.pigscript");
    CFakeScriptManager recorder;
    // The fake recorder knows a script by this suffix, so the plain words inside walk.pigscript do
    // not matter.
    recorder.m_sScriptSuffix = u".pigscript";
    constexpr long kSwatches = CQK3PackageFileGroup::kSwatches;
    constexpr long kGradients = CQK3PackageFileGroup::kGradients;
    constexpr long kScripts = CQK3PackageFileGroup::kScripts;
    struct Case
    {
        long m_nType;
        std::string m_sPath;
        bool m_fRecorder;
        long m_nAnswer; // 0 added, 2 refused
    };
    // Each kind of group is offered its own file and some foreign ones. The last case repeats the
    // good script without a recorder: with nobody to recognise it, it is refused.
    const Case cases[] = {
        {kSwatches, swatches, false, 0}, {kSwatches, gradient, false, 2}, {kSwatches, picture, false, 2},
        {kGradients, gradient, false, 0}, {kGradients, swatches, false, 2}, {kGradients, picture, false, 2},
        {kScripts, script, true, 0},      {kScripts, swatches, true, 2},    {kScripts, script, false, 2},
    };
    for (const Case& c : cases)
    {
        // The recorder is put in place, or taken away, before the pane is made and the file added,
        // so the answer depends on this case alone.
        m_Backbone.m_pScript = c.m_fRecorder ? &recorder : nullptr;
        Creator* pane = Pane();
        CWidget* group = pane->AddGroup(c.m_nType, G("Mine"), 0, -1);
        ASSERT_NE(group, nullptr);
        const std::string what = std::to_string(c.m_nType) + " " + c.m_sPath + (c.m_fRecorder ? "" : " alone");
        EXPECT_EQ(pane->AddFile(group, G(c.m_sPath), 0), c.m_nAnswer) << what;
        // The group's header is one row; an accepted file makes it two.
        EXPECT_EQ(pane->m_aRows.GetSize(), c.m_nAnswer ? 1 : 2) << what;
    }
    // The recorder is local to this test while the backbone belongs to the fixture, so the pointer
    // is cleared before the recorder goes.
    m_Backbone.m_pScript = nullptr;
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CQK3PackageCreatorTest, APresetOfAnotherToolGoesToThatToolsGroupOfTheSameName)
{
    Creator* pane = Pane();
    CWidget* soft = pane->AddGroup(kToolPresets, G("Soft"), 0, kOilBrushCommand);
    ASSERT_NE(soft, nullptr);
    // The file is offered to the oil brush group, but the preset inside was written by the
    // airbrush.
    const std::string air = Preset("Mist.toolpreset", m_Airbrush);
    EXPECT_EQ(pane->AddFile(soft, G(air), 0), 0);
    CWidget* airSoft = pane->GetGroup(kToolPresets, G("Soft"), kAirbrushCommand);
    ASSERT_NE(airSoft, nullptr);
    // The airbrush group did not exist before: adding the file made it, below the oil brush group,
    // and put the file there. The group the file was offered to stays empty.
    EXPECT_EQ(Rows(pane), (std::vector<std::string>{"Soft", "Soft", "  Mist.toolpreset"}));
    EXPECT_EQ(pane->FileInGroup(Creator::GroupNumber(airSoft), G(air)), 1);
    EXPECT_EQ(pane->FileInGroup(Creator::GroupNumber(soft), G(air)), 0);
    // An oil brush preset stays in the oil brush group.
    EXPECT_EQ(pane->AddFile(soft, G(Preset("Thick.toolpreset", m_Oil)), 0), 0);
    // The oil brush preset goes straight under the first header and pushes the airbrush group
    // down.
    EXPECT_EQ(Rows(pane)[1], "  Thick.toolpreset");
}

TEST_F(CQK3PackageCreatorTest, DroppedFilesThatAreRefusedAreReportedOnce)
{
    // The three dropped files cover a repeat, a good new one and one that is no picture. The good
    // one must be added although the file before it was refused.
    Creator* pane = Pane();
    CWidget* marks = pane->AddGroup(kStencils, G("Marks"), 0, -1);
    const std::string leaf = Picture("leaf.png");
    ASSERT_EQ(pane->AddFile(marks, G(leaf), 0), 0);
    gCFRef first = File(leaf), second = File(Picture("stone.png")), third = File(Plain("a.txt"));
    // The array and the event hold pointers to these locals, so all of them have to live until the
    // drop has been processed.
    gCArray<gCFRef*> files;
    ASSERT_EQ(files.Add(&first), 0);
    ASSERT_EQ(files.Add(&second), 0);
    ASSERT_EQ(files.Add(&third), 0);
    CQK3DropManagerEvent event;
    // The drop lands on a child of the header and not on the header itself, so the pane has to
    // work out the group from a widget inside the row.
    event.m_pFiles = &files;
    // Dropped on the title of the group's header row.
    event.m_pWidget = marks->FindByID(uint32_t(Creator::kTitleID));
    ASSERT_NE(event.m_pWidget, nullptr);
    EXPECT_EQ(pane->ProcessContentData(msgDropFiles, nullptr, int64_t(reinterpret_cast<intptr_t>(&event)), 1), 0);
    // The pane enters itself as the handler, which is how the event tells who took the drop.
    EXPECT_EQ(event.m_pHandler, pane);
    EXPECT_EQ(Rows(pane), (std::vector<std::string>{"Marks", "  leaf.png", "  stone.png"}));
    // Two of the three files were refused, but there is one alert and not two.
    EXPECT_EQ(Alerts(), (std::vector<std::string>{Report(16, Creator::kNotAddedText)}));
}

TEST_F(CQK3PackageCreatorTest, AddingToACollapsedGroupOpensIt)
{
    Creator* pane = Pane();
    CWidget* marks = pane->AddGroup(kStencils, G("Marks"), 0, -1);
    ASSERT_EQ(pane->AddFile(marks, G(Picture("leaf.png")), 0), 0);
    // The second argument 0 closes the group: its files stay in m_aRows but are hidden, and the
    // header carries the collapsed mark.
    ASSERT_EQ(pane->SetGroupVisibility(Creator::GroupNumber(marks), 0, 0), 0);
    EXPECT_EQ(marks->GetUserData(Creator::valueCollapsed), 1u);
    EXPECT_EQ(pane->m_aRows[1]->Visible(), 0);
    // The hidden file takes no room: what is left is the header and the one pixel that follows a
    // row.
    EXPECT_EQ(pane->m_pListContent->Height(), marks->Height() + 1);
    ASSERT_EQ(pane->AddFile(marks, G(Picture("stone.png")), 0), 0);
    // Opening the group must show the older file as well as the new one, or the list would not
    // match the cleared mark.
    EXPECT_EQ(marks->GetUserData(Creator::valueCollapsed), 0u);
    EXPECT_EQ(pane->m_aRows[1]->Visible(), 1);
    EXPECT_EQ(pane->m_aRows[2]->Visible(), 1);
    // Visible rows stack a pixel apart.
    EXPECT_EQ(long(pane->m_aRows[2]->Positioner()->m_rY),
              long(pane->m_aRows[1]->Positioner()->m_rY) + pane->m_aRows[1]->Height() + 1);
}

// A new row is brought into view by scrolling the list the least that
// shows it whole; a row in view moves nothing.
TEST_F(CQK3PackageCreatorTest, NewRowsAreScrolledIntoView)
{
    Creator* pane = Pane();
    CWidget* view = pane->m_pListView;
    CWidget* content = pane->m_pListContent;
    // This gives a row's top as seen from the view: the content's own offset, negative once
    // scrolled, plus the row's place in the content. With the content at -60, a row at 60 gives 0,
    // the view's top edge.
    auto top = [&](CWidget* row) { return long(content->ClientRect().top) + long(row->ClientRect().top); };
    // Both edges count as inside, so a row that ends exactly on the view's bottom is in view; the
    // checks below need that.
    auto inView = [&](CWidget* row) { return top(row) >= 0 && top(row) + row->Height() <= view->Height(); };
    CWidget* first = pane->AddGroup(kStencils, G("G0"), 0, -1);
    ASSERT_NE(first, nullptr);
    // If a single row were higher than the view, it could not be shown whole and the checks after
    // this would say nothing.
    ASSERT_GT(view->Height(), first->Height());
    CWidget* last = first;
    // Rows are added until the content is more than two headers higher than the view, so that the
    // first row is surely scrolled out. Each new row has to be in view at once, not just the last.
    for (long k = 1; content->Height() <= view->Height() + 2 * first->Height(); ++k)
    {
        last = pane->AddGroup(kStencils, G("G" + std::to_string(k)), 0, -1);
        ASSERT_NE(last, nullptr);
        ASSERT_TRUE(inView(last)) << k;
    }
    // The newest row sits on the view's bottom edge.
    EXPECT_EQ(top(last) + last->Height(), view->Height());
    EXPECT_FALSE(inView(first));

    // A file of the first group is shown from the top of the view.
    ASSERT_EQ(pane->AddFile(first, G(Picture("leaf.png")), 0), 0);
    CWidget* leaf = pane->m_aRows[1];
    EXPECT_EQ(top(leaf), 0);
    EXPECT_TRUE(inView(leaf));

    const long scrolled = long(content->ClientRect().top);
    // Row 2 is the second group's header, directly under the file just shown, so it is in view
    // already and the offset must not change.
    EXPECT_EQ(pane->EnsureItemVisible(pane->m_aRows[2], 1), 0);
    EXPECT_EQ(long(content->ClientRect().top), scrolled);
    // No row to show is an error with code 6, not a silent success.
    EXPECT_EQ(pane->EnsureItemVisible(nullptr, 1), 6);
}

TEST_F(CQK3PackageCreatorTest, GroupNumbersKeepGrowingAcrossClearsAndReads)
{
    // The numbers run 0 and 1, then 2 after the clear and 3 after the read. Because clearing does
    // not start them again, a number kept from before cannot meet a newer group.
    Creator* pane = Pane();
    EXPECT_EQ(Creator::GroupNumber(pane->AddGroup(kStencils, G("A"), 0, -1)), 0);
    EXPECT_EQ(Creator::GroupNumber(pane->AddGroup(kStencils, G("B"), 0, -1)), 1);
    ASSERT_EQ(pane->ClearContents(0), 0);
    EXPECT_TRUE(pane->IsEmpty());
    EXPECT_EQ(Creator::GroupNumber(pane->AddGroup(kStencils, G("A"), 0, -1)), 2);
    ASSERT_EQ(ReadInto(pane, Place(CTemplateBytes().Text(4, "C|3|-1"))), 0);
    // One row shows that reading replaced the contents: group "A", made just before, is gone.
    ASSERT_EQ(pane->m_aRows.GetSize(), 1);
    EXPECT_EQ(Creator::GroupNumber(pane->m_aRows[0]), 3);
}

// A template read into the pane: groups are made or reused, existing files
// that suit are added, unsuitable and repeated ones are passed over
// silently, and only files that are not there are listed as missing.
TEST_F(CQK3PackageCreatorTest, ATemplateRebuildsThePane)
{
    // Records are read in order and a file belongs to the group record before it. The second
    // leaf.png is a repeat, notes.txt exists but is no picture, and "marks" reuses "Marks" despite
    // its case. The group without a name is not made, and the file after it is dropped too.
    Creator* pane = Pane();
    ASSERT_NE(pane->AddGroup(kStencils, G("Old"), 0, -1), nullptr);
    const std::string leaf = Picture("leaf.png");
    const std::string thick = Preset("Thick.toolpreset", m_Oil);
    const std::string path = Place(CTemplateBytes()
                                       .Version(2)
                                       .Text(1, "Garden")
                                       .Text(2, "Ann")
                                       .Text(3, "Leaves")
                                       .Text(4, "Marks|3|-1")
                                       .Text(5, leaf)
                                       .Text(5, Plain("notes.txt"))
                                       .Text(5, leaf)
                                       .Text(5, m_Temp.Root() + "/gone/stone.png")
                                       .Text(4, "Soft|2|4900")
                                       .Text(5, thick)
                                       .Text(4, "|3|-1")
                                       .Text(5, m_Temp.Root() + "/gone/dropped.png")
                                       .Text(4, "marks|3|-1")
                                       .Text(5, Picture("stone.png")));
    ASSERT_EQ(ReadInto(pane, path), 0);
    // stone.png comes last in the template but stands in the first group, because the reused group
    // takes it. "Old" is gone, since the pane starts over.
    EXPECT_EQ(Rows(pane), (std::vector<std::string>{"Marks", "  leaf.png", "  stone.png", "Soft",
                                                    "  Thick.toolpreset"}));
    // The template gives the tool as 4900, while the row holds the command that goes with it; a
    // group without a tool keeps -1.
    EXPECT_EQ(Tool(pane->m_aRows[3]), kOilBrushCommand);
    EXPECT_EQ(Tool(pane->m_aRows[0]), -1);
    EXPECT_EQ(Utf8(pane->m_csName), "Garden");
    EXPECT_EQ(Utf8(pane->m_csAuthor), "Ann");
    EXPECT_EQ(Utf8(pane->m_csComment), "Leaves");
    // One entry is left: the unsuitable file exists, so it is not missing, and the file under the
    // nameless group is not counted although it does not exist.
    ASSERT_EQ(pane->m_aMissingFiles.GetSize(), 1);
    EXPECT_EQ(Utf8(pane->m_aMissingFiles[0]), m_Temp.Root() + "/gone/stone.png");
    // Filling the pane from a template does not count as a change, so closing it right afterwards
    // has nothing to ask about.
    EXPECT_EQ(pane->m_fModified, 0);
    ASSERT_NE(pane->m_pTemplateFile, nullptr);
    EXPECT_EQ(Utf8(pane->m_pTemplateFile->FileReference()), path);
    EXPECT_TRUE(Alerts().empty());
    // The missing files were asked about.
    ASSERT_FALSE(ui.m_aCommands.empty());
    EXPECT_EQ(ui.m_aCommands.back().m_nId, Creator::kShowYesNoDialog);
}

TEST_F(CQK3PackageCreatorTest, RefusedTemplatesLeaveThePaneAsItWas)
{
    struct Case
    {
        const char* m_pWhat;
        CTemplateBytes m_Bytes;
        std::string m_sReport;
    };
    // In each case the name "New" comes with the template, and twice it stands before the damaged
    // record. A reader that applied records as it met them would leave "New" behind.
    const Case cases[] = {
        {"version 3", CTemplateBytes().Version(3).Text(1, "New"), Report(6, Creator::kTooNewText)},
        {"negative length", CTemplateBytes().Text(1, "New").Raw(4, -3, std::string(24, 'x')),
         Report(24, Creator::kNotReadText)},
        {"undecodable preview", CTemplateBytes().Text(1, "New").Record(0, "no picture at all"),
         Report(24, Creator::kNotReadText)},
    };
    for (const Case& c : cases)
    {
        Creator* pane = Pane();
        ASSERT_EQ(pane->SetName(G("Mine"), 1, 0), 0);
        ASSERT_NE(pane->AddGroup(kStencils, G("Marks"), 0, -1), nullptr);
        // Alerts from setting up the pane are dropped, so that the list compared below holds the
        // report of this read and nothing else.
        m_Alerts.Clear();
        (void)ReadInto(pane, Place(c.m_Bytes));
        EXPECT_EQ(Alerts(), (std::vector<std::string>{c.m_sReport})) << c.m_pWhat;
        EXPECT_EQ(Utf8(pane->m_csName), "Mine") << c.m_pWhat;
        EXPECT_EQ(Rows(pane), (std::vector<std::string>{"Marks"})) << c.m_pWhat;
        // A refused file must not become the pane's template, or a later save would overwrite it.
        EXPECT_EQ(pane->m_pTemplateFile, nullptr) << c.m_pWhat;
    }
}

TEST_F(CQK3PackageCreatorTest, SevenMissingFilesAreListedAndMoreAreCounted)
{
    // Seven is the last count listed in full and eight the first that is cut, so both sides of the
    // limit are tried.
    for (long missing : {7L, 8L})
    {
        Creator* pane = Pane();
        CTemplateBytes bytes;
        bytes.Text(4, "Marks|3|-1");
        for (long k = 0; k < missing; ++k)
            bytes.Text(5, m_Temp.Root() + "/gone/" + std::to_string(k) + ".png");
        ASSERT_EQ(ReadInto(pane, Place(bytes)), 0);
        // The limit applies to the message alone; the list itself keeps all the files, so saving
        // it loses none.
        ASSERT_EQ(pane->m_aMissingFiles.GetSize(), missing);
        std::string expected = Utf8(m_Strings.GetString(Creator::kMissingText, 0)) + "\n";
        // With eight files, numbers 0 to 6 are named, then the second text says that there are
        // more, and number 7 does not appear. A blank line separates the opening text, the paths
        // and each text after them.
        for (long k = 0; k < 7; ++k)
            expected += "\n" + m_Temp.Root() + "/gone/" + std::to_string(k) + ".png";
        if (missing > 7)
            expected += "\n\n" + Utf8(m_Strings.GetString(Creator::kMissingText, 1));
        expected += "\n\n" + Utf8(m_Strings.GetString(Creator::kMissingText, 2));
        EXPECT_EQ(Utf8(pane->MissingFilesMessage()), expected) << missing;
    }
}

// Written over an older, longer list, the new list leaves none of it.
TEST_F(CQK3PackageCreatorTest, TheMissingListIsSavedWholeAsUtf16Lines)
{
    Creator* pane = Pane();
    ASSERT_EQ(ReadInto(pane, Place(CTemplateBytes()
                                       .Text(4, "Marks|3|-1")
                                       .Text(5, "/gone/a.png")
                                       .Text(5, "/gone/b.png"))),
              0);
    const std::string path = m_Temp.Root() + "/missing.txt";
    // 4096 bytes are more than the three lines need, so a file that was opened without being cut
    // would still end in x.
    std::ofstream(path, std::ios::binary) << std::string(4096, 'x');
    gCFRef ref = File(path);
    ASSERT_EQ(pane->SaveMissingFiles(ref), 0);
    // The expected bytes are built by hand: no mark at the start, each line followed by a carriage
    // return and a line feed, and each unit low byte first. A slash, 0x2F, becomes the bytes 2F
    // 00.
    std::string expected;
    for (const std::string& line :
         {Utf8(m_Strings.GetString(Creator::kMissingText, 0)), std::string("/gone/a.png"),
          std::string("/gone/b.png")})
    {
        const gCString text = G(line);
        std::u16string units(text.c_str(), size_t(text.GetLength()));
        units += u"\r\n";
        for (char16_t unit : units)
            expected += {char(unit & 0xFF), char(unit >> 8)};
    }
    EXPECT_EQ(ReadFile(path), expected);
}

// What the pane writes it reads back the same; a file removed in between is
// reported missing.
TEST_F(CQK3PackageCreatorTest, AWrittenTemplateRebuildsTheSameContents)
{
    Creator* pane = Pane();
    // The odd size of 5 x 3 would show swapped sides after the round trip.
    CImage picture(5, 3);
    ASSERT_TRUE(picture.HasPixels());
    {
        void* pixels = nullptr;
        ASSERT_EQ(picture.Lock(pixels), 0);
        // Multiplying by 0x10203 gives each pixel k, 2k and 3k in its three channels: k = 14 makes
        // 0x0E1C2A, that is 14, 28 and 42. No two pixels are alike, so a moved pixel or a swapped
        // channel is found.
        for (int k = 0; k < 15; ++k)
            static_cast<uint32_t*>(pixels)[k] = 0xFF000000u | uint32_t(k * 0x10203);
        (void)picture.Unlock();
    }
    ASSERT_EQ(pane->SetPreview(0, &picture), 0);
    ASSERT_EQ(pane->SetName(G("Garden"), 1, 0), 0);
    ASSERT_EQ(pane->SetAuthor(G("Ann Maker"), 1, 0), 0);
    ASSERT_EQ(pane->SetComment(G("Leaves and stones"), 1, 0), 0);
    CWidget* marks = pane->AddGroup(kStencils, G("Marks"), 0, -1);
    CWidget* soft = pane->AddGroup(kToolPresets, G("Soft"), 0, kOilBrushCommand);
    const std::string leaf = Picture("leaf.png"), stone = Picture("stone.png");
    const std::string thick = Preset("Thick.toolpreset", m_Oil);
    // The files are added to the two groups in turn, so the order of adding differs from the order
    // of the rows; the template has to follow the rows.
    ASSERT_EQ(pane->AddFile(marks, G(leaf), 0), 0);
    ASSERT_EQ(pane->AddFile(soft, G(thick), 0), 0);
    ASSERT_EQ(pane->AddFile(marks, G(stone), 0), 0);
    const std::vector<std::string> rows = Rows(pane);
    const std::string path = m_Temp.Root() + "/garden.pigtemplate";
    gCFRef ref = File(path);
    ASSERT_EQ(pane->WriteTemplateTo(ref), 0);

    // A second pane does the reading, so nothing can be left over from the one that wrote.
    Creator* fresh = Pane();
    ASSERT_EQ(ReadInto(fresh, path), 0);
    EXPECT_EQ(Rows(fresh), rows);
    // Row 3 is the "Soft" header, after "Marks" and its two pictures.
    EXPECT_EQ(Tool(fresh->m_aRows[3]), kOilBrushCommand);
    EXPECT_EQ(Utf8(fresh->m_csName), "Garden");
    EXPECT_EQ(Utf8(fresh->m_csAuthor), "Ann Maker");
    EXPECT_EQ(Utf8(fresh->m_csComment), "Leaves and stones");
    ASSERT_NE(fresh->Preview(), nullptr);
    EXPECT_EQ(Pixels(*fresh->Preview()), Pixels(picture));
    EXPECT_EQ(fresh->m_aMissingFiles.GetSize(), 0);

    // The same template is read again into the same pane. The rows must be replaced and not
    // doubled, and stone.png moves from the rows to the missing list.
    fs::remove(stone);
    ASSERT_EQ(ReadInto(fresh, path), 0);
    EXPECT_EQ(Rows(fresh), (std::vector<std::string>{"Marks", "  leaf.png", "Soft", "  Thick.toolpreset"}));
    ASSERT_EQ(fresh->m_aMissingFiles.GetSize(), 1);
    EXPECT_EQ(Utf8(fresh->m_aMissingFiles[0]), stone);
}

// Closing a pane whose contents changed asks whether to write the template
// first: writing closes it once written, declining closes it, and a
// dismissed question keeps it.
TEST_F(CQK3PackageCreatorTest, ClosingAChangedPaneOffersToWriteItsTemplate)
{
    // The hook notes the question's number while the command is being sent and keeps no pointer to
    // the setup record.
    std::vector<int32_t> asked;
    ui.m_fnOnCommand = [&asked](const CFakeUIManager::CCommand& command)
    {
        if (command.m_nId == Creator::kShowYesNoDialog)
            asked.push_back(reinterpret_cast<const CQK3YesNoDialogSetup*>(intptr_t(command.m_nValue))->m_nQuestionID);
    };
    const std::string path = m_Temp.Root() + "/garden.pigtemplate";
    struct Case
    {
        const char* m_sWhat;
        bool m_fChanged;
        long m_nAnswer; // -1: not asked
        bool m_fClosed;
        bool m_fWritten;
    };
    // Answer 1 writes and closes, 0 closes without writing, and 2 is the dismissed question, after
    // which the pane stays open and nothing is written.
    const Case cases[] = {
        {"unchanged", false, -1, true, false},
        {"written first", true, 1, true, true},
        {"not written", true, 0, true, false},
        {"dismissed", true, 2, false, false},
    };
    for (const Case& c : cases)
    {
        // The file may be left from the case before, and the last check asks whether this case
        // wrote it.
        fs::remove(path);
        Creator* pane = Pane();
        ASSERT_EQ(pane->SetName(G("Garden"), 1, 0), 0);
        // SetName marks the pane as changed, so the unchanged case has to take the mark back.
        if (!c.m_fChanged)
            pane->m_fModified = 0;
        // The pane is given a template file, so the written case has a known path to look at.
        pane->m_pTemplateFile = new gCFRef(File(path));
        // The pane was prepared but not shown. The flag is set by hand, because its fall to 0 is
        // how closing is noticed.
        pane->m_fShown = 1;
        asked.clear();
        (void)pane->CloseModalPane(Creator::kCancelID);
        if (c.m_nAnswer >= 0)
        {
            EXPECT_EQ(asked, std::vector<int32_t>{int32_t(Creator::kSaveTemplateQuestion)}) << c.m_sWhat;
            // CloseModalPane returns while the question is still open, so the pane must not close
            // until the answer arrives as a message of its own.
            EXPECT_EQ(pane->m_fShown, 1) << c.m_sWhat << ": open while asking";
            // The answer is matched to its question by the number in the dialog, so a bare dialog
            // with that number is enough to stand for the user.
            CQK3YesNoDialog dialog;
            dialog.m_nQuestionID = int32_t(Creator::kSaveTemplateQuestion);
            (void)pane->ProcessContentData(msgYesNoAnswer, &dialog, c.m_nAnswer, 1);
        }
        else
            EXPECT_TRUE(asked.empty()) << c.m_sWhat;
        EXPECT_EQ(pane->m_fShown == 0, c.m_fClosed) << c.m_sWhat;
        EXPECT_EQ(fs::exists(path), c.m_fWritten) << c.m_sWhat;
    }
    // The hook refers to the local vector, so it is removed before that vector goes.
    ui.m_fnOnCommand = nullptr;
    EXPECT_TRUE(Alerts().empty());
}

// Long titles shrink a point at a time down to 9 points and sit lower as
// they shrink; a rename starts again from 16 points.
TEST_F(CQK3PackageCreatorTest, LongGroupTitlesShrinkToNinePointsAtMost)
{
    Creator* pane = Pane();
    auto title = [](CWidget* header)
    { return dynamic_cast<CTxWidget*>(header->FindByID(uint32_t(Creator::kTitleID))); };
    // The size is rounded to the nearest point first. Then 9 and 10 give 8, 11 and 12 give 7, 13
    // and 14 give 6, and 15 and 16 give 5: each two points lost move the title down by one pixel.
    auto expectedY = [](float points)
    {
        const long size = long(points + 0.5f);
        return size <= 10 ? 8L : size <= 12 ? 7L : size <= 14 ? 6L : 5L;
    };
    // The lengths run from one that fits at full size to one that cannot fit even at the smallest,
    // with two in between that may stop anywhere on the way.
    const std::string names[] = {"A", std::string(20, 'm'), std::string(30, 'm'), std::string(200, 'm')};
    std::vector<float> sizes;
    for (const std::string& name : names)
    {
        CWidget* header = pane->AddGroup(kStencils, G(name), 0, -1);
        ASSERT_NE(header, nullptr);
        CTxWidget* text = title(header);
        ASSERT_NE(text, nullptr);
        const float points = text->FontPointHeight();
        sizes.push_back(points);
        EXPECT_GE(points, 9.0f) << name.size();
        EXPECT_LE(points, 16.0f) << name.size();
        // A title above 9 points stopped shrinking because it fitted, so it must leave 100 pixels
        // free at the right. At 9 points shrinking ends whether it fits or not, so nothing is
        // asked of its width.
        if (points > 9.0f)
        {
            EXPECT_LE(long(text->Positioner()->m_rX) + text->Width(), header->Width() - 100)
                << name.size();
        }
        EXPECT_EQ(long(text->Positioner()->m_rY), expectedY(points)) << name.size();
    }
    EXPECT_EQ(sizes.front(), 16.0f);
    EXPECT_EQ(sizes.back(), 9.0f);
    // Reading the sizes backwards in rising order means that a longer name never has a larger
    // title than a shorter one.
    EXPECT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend()));

    // A rename starts from 16 points and fits against the rename button.
    CWidget* longest = pane->m_aRows[pane->m_aRows.GetSize() - 1];
    // The last row is the title of 200 letters, now at 9 points. If fitting began from the current
    // size, the short name would stay small.
    ASSERT_EQ(pane->SetGroupName(longest, G("B"), 1, 0), 0);
    EXPECT_EQ(title(longest)->FontPointHeight(), 16.0f);
    EXPECT_EQ(long(title(longest)->Positioner()->m_rY), 5);
}

// The pane menu offers what the contents allow, and its entries act.
TEST_F(CQK3PackageCreatorTest, ThePaneMenuOffersWhatTheContentsAllow)
{
    using Entries = std::vector<uint32_t>;
    Creator* pane = Pane();
    EXPECT_EQ(pane->DisabledPaneMenuEntries(),
              (Entries{Creator::kExpandAllItem, Creator::kCollapseAllItem, Creator::kSaveTemplateItem,
                       Creator::kSaveTemplateAsItem, Creator::kClearItem}));
    // A name alone is enough to save or clear, but there are no groups yet to open or close.
    ASSERT_EQ(pane->SetName(G("Garden"), 1, 0), 0);
    EXPECT_EQ(pane->DisabledPaneMenuEntries(),
              (Entries{Creator::kExpandAllItem, Creator::kCollapseAllItem}));
    CWidget* marks = pane->AddGroup(kStencils, G("Marks"), 0, -1);
    ASSERT_EQ(pane->AddFile(marks, G(Picture("leaf.png")), 0), 0);
    EXPECT_EQ(pane->DisabledPaneMenuEntries(), Entries{});
    // Without changes only the plain save is turned off; saving under another name stays on offer.
    pane->m_fModified = 0;
    EXPECT_EQ(pane->DisabledPaneMenuEntries(), Entries{Creator::kSaveTemplateItem});

    // An entry the pane acted on gives 2, while the foreign menu further down gives 0, which tells
    // the two apart.
    EXPECT_EQ(pane->HandlePopupSelection(Creator::kPaneMenuID, Creator::kCollapseAllItem), 2);
    EXPECT_EQ(pane->m_aRows[1]->Visible(), 0);
    EXPECT_EQ(pane->HandlePopupSelection(Creator::kPaneMenuID, Creator::kExpandAllItem), 2);
    EXPECT_EQ(pane->m_aRows[1]->Visible(), 1);
    EXPECT_EQ(pane->HandlePopupSelection(Creator::kPaneMenuID, Creator::kClearItem), 2);
    EXPECT_TRUE(pane->IsEmpty());
    // Menus the pane did not make are not its business.
    EXPECT_EQ(pane->HandlePopupSelection(4242, 1), 0);
    EXPECT_TRUE(Alerts().empty());
}

// Browsing for a language resource asks nothing; a group from another
// pane's number takes nothing from a collection.
TEST_F(CQK3PackageCreatorTest, NothingIsBrowsedForOrTakenWithoutAGroup)
{
    Creator* pane = Pane();
    EXPECT_TRUE(pane->GetFileForGroupType(0).IsEmpty());
    EXPECT_TRUE(pane->GetFileForGroupType(12).IsEmpty());
    // No group has number 99, so the call fails with 24 and the alert says that there is no group.
    EXPECT_EQ(pane->AddFileFromCollection(99, 1, 0, 1), 24);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], Report(24, Creator::kNoGroupText));
    CWidget* sizes = pane->AddGroup(CQK3PackageFileGroup::kSizePresets, G("Sizes"), 0, -1);
    ASSERT_NE(sizes, nullptr);
    // Here the group exists, but nothing is taken for it: the answer is 0, no further alert is
    // expected, and the header remains the only row.
    EXPECT_EQ(pane->AddFileFromCollection(Creator::GroupNumber(sizes), 1, 0, 1), 0);
    EXPECT_EQ(pane->m_aRows.GetSize(), 1);
}

// A stencil group's add-file menu offers the stencil collection's
// categories, and a stencil chosen there joins the group.
TEST_F(CQK3PackageCreatorTest, AStencilGroupTakesStencilsFromTheirCollection)
{
    CWidget root; // no stencil host: only the collection is wanted
    auto owned = std::make_unique<CQK3FrisketManager>();
    // The plain pointer is kept because the ownership moves to the fake UI manager, where the pane
    // can look the stencil manager up by its key.
    CQK3FrisketManager* stencils = owned.get();
    ASSERT_EQ(stencils->SetupRoot(&root), 0);
    ASSERT_NE(stencils->Collection(), nullptr);
    ui.AdoptManager(CQK3FrisketManagerFace::kManagerKey, std::move(owned));
    const std::string own = Utf8(stencils->Collection()->UserFolder()->Reference());
    fs::create_directories(own + "/Shapes");
    fs::copy_file(Picture("Star.png"), own + "/Shapes/Star.png");
    // The picture was copied into the folder after the manager was set up, so the collection has
    // to be read again before the category can be found by name.
    ASSERT_EQ(stencils->RescanStencils(), 0);
    const long shapes = stencils->Collection()->CategoryUIDByName(G("Shapes"));
    ASSERT_GT(shapes, 0);

    Creator* pane = Pane();
    CWidget* marks = pane->AddGroup(kStencils, G("Marks"), 0, -1);
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(pane->CollectionForGroup(marks), stencils->Collection());
    menus.m_aPopups.clear();
    // The selection handled below names a menu and an entry but no group, so the popup has to be
    // opened for the group first.
    ASSERT_EQ(pane->DoFilePopupForGroup(marks), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    // The menu of the category, its first entry.
    EXPECT_EQ(pane->HandlePopupSelection(shapes + 100, 100), 0);
    EXPECT_EQ(Rows(pane), (std::vector<std::string>{"Marks", "  Star.png"}));
    EXPECT_TRUE(Alerts().empty());
}

// The backbone's sticker manager answers for one sheet.
class CPackageSheetBackbone : public CFakeBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // The value is the address of a record, and the message number decides which type it
        // points to. A message outside the three sheet requests goes on to the ordinary fake.
        void* record = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        case msgStickerSheetCount:
            *static_cast<int32_t*>(record) = 1;
            return 0;
        case msgStickerSheetName:
        {
            auto* info = static_cast<CStickerSheetNameInfo*>(record);
            info->m_nIndex = 0;
            std::memcpy(info->m_aID, m_pSheet->m_aID, 16);
            info->m_csName = m_pSheet->m_csName;
            return 0;
        }
        case msgStickerSheetRef:
        {
            auto* info = static_cast<CStickerSheetRefInfo*>(record);
            // The sheet can be asked for by its 16-byte ID or by index 0. Any other request leaves
            // the record as it came, so the asker finds no sheet filled in.
            if (std::memcmp(info->m_aID, m_pSheet->m_aID, 16) == 0 || info->m_nIndex == 0)
            {
                info->m_pSheet = m_pSheet;
                // The ID is written back so that a request by index also learns which sheet it
                // got.
                std::memcpy(info->m_aID, m_pSheet->m_aID, 16);
            }
            return 0;
        }
        default:
            return CFakeBackbone::ProcessData(id, data, value, flag);
        }
    }
    // The test owns the sheet and sets this before any request arrives, since the name and sheet
    // answers read through it unchecked.
    CStickerSheet* m_pSheet = nullptr;
};

// A sticker spray preset brings the sheet it sprays into a sticker-sheet
// group of its group's name, unless the sheet is in the pane already or
// was made from a brush tip.
TEST_F(CQK3PackageCreatorTest, ASprayPresetBringsItsSheet)
{
    const std::string sheetPath = m_Temp.Root() + "/files/Leaves.stk";
    fs::create_directories(fs::path(sheetPath).parent_path());
    CStickerSheet sheet;
    // The ID is the link in this test: the sprayed preset is given the same 16 bytes below, and by
    // them the backbone finds the sheet.
    std::memset(sheet.m_aID, 0x5A, 16);
    sheet.m_csName = G("Leaves");
    sheet.m_ptSize = gCPoint(8, 8);
    {
        gCFRef ref = File(sheetPath);
        gCFile out;
        ASSERT_EQ(out.Open(&ref, 3), 0);
        ASSERT_EQ(sheet.SaveData(out, 0), 0); // a sheet without the header is a sheet too
        ASSERT_EQ(out.Close(), 0);
    }
    // The sheet in memory is told its own path, because the pane adds a file and has to learn from
    // the sheet where that file is.
    ASSERT_EQ(sheet.m_File.SetFileReference(G(sheetPath)), 0);
    CPackageSheetBackbone backbone;
    backbone.m_pSheet = &sheet;
    // It is declared after the backbone it points to, so it is undone first and the backbone
    // outlives its use.
    CScopedBackboneModule scope{&backbone};

    CStickerGun sprayed;
    sprayed.SetCurrentID(sheet.m_aID);
    const std::string preset = m_Temp.Root() + "/files/Leafy.toolpreset";
    WritePresetFile(preset, sprayed);
    // A spray whose sheet was made from a brush tip carries that sheet in
    // its settings: there is no sheet file to bring, and the backbone's
    // sheet is not the spray's.
    CStickerGun brushMade;
    auto* tip = new CImage(8, 8);
    ASSERT_TRUE(tip->HasPixels());
    CImNav(tip).Fill(CPixel(0xFF336699u));
    ASSERT_EQ(brushMade.SetBitmapHead(tip, G("Tip")), 0);
    // If no sheet had been made from the tip, the brush case below would pass without testing
    // anything.
    ASSERT_NE(brushMade.BitmapSheet(), nullptr);
    const std::string brushPreset = m_Temp.Root() + "/files/Brushy.toolpreset";
    {
        // The sheet's maps are kept as PNG, which the tests' own format is
        // not.
        CQtImageCodecService platform;
        // The block limits the other codec to this one preset; the fixture's own is back before
        // the panes are tried.
        CScopedService<CImageCodecService> usePlatform{&platform};
        WritePresetFile(brushPreset, brushMade);
    }

    struct Case
    {
        const char* m_sWhat;
        std::string m_sPreset;
        bool m_fSheetFirst;
        std::vector<std::string> m_aRows;
    };
    // In the first case a second "Soft" appears, the sheet group named after the preset's group.
    // In the second the sheet is already in "Garden", a group of another name, and that is enough
    // to keep it from being added again.
    const Case cases[] = {
        {"the sheet comes along", preset, false,
         {"Soft", "  Leafy.toolpreset", "Soft", "  Leaves.stk"}},
        {"a sheet in the pane already", preset, true,
         {"Garden", "  Leaves.stk", "Soft", "  Leafy.toolpreset"}},
        {"a sheet made from a brush tip", brushPreset, false, {"Soft", "  Brushy.toolpreset"}},
    };
    for (const Case& c : cases)
    {
        Creator* pane = Pane();
        if (c.m_fSheetFirst)
        {
            CWidget* garden = pane->AddGroup(CQK3PackageFileGroup::kStickerSheets, G("Garden"), 0, -1);
            ASSERT_EQ(pane->AddFile(garden, G(sheetPath), 0), 0) << c.m_sWhat;
        }
        CWidget* soft = pane->AddGroup(kToolPresets, G("Soft"), 0, long(Creator::kStickerSprayCommand));
        ASSERT_NE(soft, nullptr);
        // Refusals would be reported here and not returned, so the empty alert list at the end is
        // part of the check.
        EXPECT_EQ(pane->AddFile(soft, G(c.m_sPreset), 1), 0) << c.m_sWhat;
        std::vector<std::string> rows = Rows(pane);
        // The sheet's group comes first when it was made on the way.
        EXPECT_EQ(std::is_permutation(rows.begin(), rows.end(), c.m_aRows.begin(), c.m_aRows.end()), true)
            << c.m_sWhat << ": " << ::testing::PrintToString(rows);
    }
    EXPECT_TRUE(Alerts().empty());
}
} // namespace packagetest
