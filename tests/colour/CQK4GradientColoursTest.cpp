// The gradient editor's colours, menus and files, and the gradient control
// of the tool settings on the built resources.
#include <unistd.h>

#include <fstream>

#include "CImWidget.h"
#include "CExecutableRootsService.h"
#include "CFakePane.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CRootsService.h"
#include "gCFolderRef.h"
#include "CImage.h"
#include "CQK4AddToCategoryDialog.h"
#include "GradientEditorTestSupport.h"
#include "QtTestSupport.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace gradienteditortest
{
using CQKGradientPoint = CGradientManager::CQKGradientPoint;

// Adds two helpers to the common editor fixture. The tests drive the pane through the same calls
// and messages the interface sends, then look at the pane's gradient, its swatches and what the
// test doubles recorded.
class GradientColoursTest : public CGradientEditorFixture
{
protected:
    static gCFRef Ref(const std::filesystem::path& path) { return gCFRef(CTempFolder::Text(path.string())); }
    // The report of the code with the text, as the painter reads it.
    std::string Report(long code, uint32_t text) const
    {
        // The error's own words come first, then a newline, then the pane's text from the string
        // table. Comparing with the whole string therefore checks the error code, the text and
        // their order in one go.
        gCString words;
        GetErrorString(code, &words);
        return Narrow(words) + "\n" + Narrow(m_Strings.GetString(text, 0));
    }
};

// The click stores which sample was pressed, and the picked colour arrives later in a message that
// doesn't name a sample. The pane has to remember the sample in between, so the test checks
// SampleID before it sends the colour.
TEST_F(GradientColoursTest, APickedColourGoesWhereTheSampleThatOpenedThePickerSays)
{
    struct SCase
    {
        int32_t m_nSample;
        bool m_fSecondary; // the secondary interface colour changes
        bool m_fMain;
        bool m_fPoint; // the chosen colour point's own colour
    };
    const SCase cases[] = {
        {CQK4GradientPane::kSecondarySampleID, true, false, false},
        {CQK4GradientPane::kMainSampleID, false, true, false},
        {CQK4GradientPane::kPointSampleID, false, false, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_nSample);
        // Neither starting colour has any green and the picked colour is pure green, so a green of
        // 1 afterwards can only come from the pick. Setting both on each pass also removes what
        // the pass before left behind.
        editor.m_State.m_colMain.SetRGB(1.0f, 0.0f, 0.0f);
        editor.m_State.m_colSecondary.SetRGB(0.0f, 0.0f, 1.0f);
        // The counters run on through all passes, so each pass compares differences with these
        // starting values and not totals.
        const long secondarySets = editor.m_nSecondarySets, mainSets = editor.m_nRGBSets;
        const CQKGradient gradient = gradienttest::Make({{0.0f, 0.2f, 0.2f, 0.2f}, {1.0f, 0.8f, 0.8f, 0.8f}});
        CTestGradientPane* pane = Open(&gradient);
        // Cleared after opening, so that the single command expected below is the one the click
        // sent.
        toolUI.m_aCommands.clear();
        EXPECT_EQ(pane->HandleLocalButtonClick(pane->GetControl(c.m_nSample), 0), 2);
        ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
        EXPECT_EQ(toolUI.m_aCommands[0].m_nId, CQK4GradientPane::kCmdPreciseColour);
        EXPECT_EQ(toolUI.m_aCommands[0].m_pTarget, static_cast<gCCmdTarget*>(pane));
        EXPECT_EQ(pane->SampleID(), c.m_nSample);

        CColourHi::CColourPoint picked;
        picked.SetRGB(0.0f, 1.0f, 0.0f);
        // The floating picker's answer counts only when it names this pane.
        EXPECT_EQ(pane->ProcessData(msgColourPickedForSender, &target, At(&picked), 1), 0);
        // One sum covers both counters: as they only count up, an unchanged total means that
        // neither interface colour was set.
        EXPECT_EQ(editor.m_nSecondarySets + editor.m_nRGBSets, secondarySets + mainSets);
        EXPECT_EQ(pane->ProcessData(msgColourPicked, nullptr, At(&picked), 1), 0);
        EXPECT_EQ(editor.m_nSecondarySets - secondarySets, c.m_fSecondary ? 1 : 0);
        EXPECT_EQ(editor.m_nRGBSets - mainSets, c.m_fMain ? 1 : 0);
        if (c.m_fSecondary)
        {
            EXPECT_FLOAT_EQ(editor.m_State.m_colSecondary.m_rGreen, 1.0f);
        }
        // Opening chooses the first colour point, so index 0 is the point the point sample stands
        // for. With the other two samples it must keep its grey of 0.2.
        const CQKGradientPoint& first = pane->Gradient()->m_aColourPoints[0];
        EXPECT_EQ(first.m_Colour, c.m_fPoint ? C3RPoint(0.0f, 1.0f, 0.0f) : C3RPoint(0.2f, 0.2f, 0.2f));
        if (c.m_fPoint)
        {
            // Colours read as alpha, red, green, blue, one byte each, so opaque green is
            // 0xFF00FF00. The swatch on the strip and the sample are separate drawings, and both
            // have to follow the record.
            EXPECT_EQ(Colour(pane->ColourPoints()[0]->Swatch()), 0xFF00FF00u);
            EXPECT_EQ(SampleColour(pane, CQK4GradientPane::kPointSampleID), 0xFF00FF00u);
        }
    }
}

// Runs one pane through three states in order: both points following, the second frozen, then new
// interface colours. Each part depends on the selection and the sources left by the part before.
TEST_F(GradientColoursTest, PointsThatFollowAnInterfaceColourChangeWithItUntilFrozen)
{
    // An empty gradient is completed with one point that follows the main colour and one that
    // follows the secondary colour, which gives the test both kinds without setting a source by
    // hand.
    const CQKGradient empty = gradienttest::Make({});
    CTestGradientPane* pane = Open(&empty);
    // These pointers are used until the end of the test, so the pane must update its editor points
    // in place when a source or an interface colour changes. Making the points anew would leave
    // the pointers dangling.
    CQK4GradientPoint* main = pane->ColourPoints()[0].get();
    CQK4GradientPoint* secondary = pane->ColourPoints()[1].get();
    EXPECT_EQ(Colour(main->Swatch()), 0xFFFF0000u);
    EXPECT_EQ(Colour(secondary->Swatch()), 0xFF0000FFu);
    EXPECT_EQ(SampleColour(pane, CQK4GradientPane::kMainSampleID), 0xFFFF0000u);
    EXPECT_EQ(SampleColour(pane, CQK4GradientPane::kSecondarySampleID), 0xFF0000FFu);

    // The source menu shows the chosen point's source ticked.
    ASSERT_EQ(pane->SelectPoint(secondary, 0), 0);
    menus.m_aPopups.clear();
    EXPECT_EQ(pane->HandleLocalButtonClick(pane->GetControl(CQK4GradientPane::kColourSourceID), 0), 2);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, CQK4GradientPane::kSourceMenuID);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_aTicked, (std::vector<uint32_t>{CQK4GradientPane::kItemSecondaryColour}));
    // Own colour freezes the secondary colour it showed.
    EXPECT_EQ(pane->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(CQK4GradientPane::kSourceMenuID)),
                                CQK4GradientPane::kItemOwnColour, 1),
              0);
    // The editor point and the gradient's record share an ID. The lookup goes by that ID, so it
    // doesn't depend on where the record stands in the list.
    const CQKGradientPoint* frozen = pane->Gradient()->ColourPointWithID(uint32_t(secondary->UniqueID()));
    EXPECT_EQ(frozen->m_nColourSource, CQKGradientPoint::kOwnColour);
    EXPECT_EQ(frozen->m_Colour, C3RPoint(0.0f, 0.0f, 1.0f));

    // New interface colours: the samples and the point following the main
    // colour show them; the frozen one stays.
    editor.m_State.m_colMain.SetRGB(0.0f, 1.0f, 0.0f);
    // The secondary colour has to change too: if it stayed blue, the frozen point would show blue
    // whether it still followed or not. Yellow reads as 0xFFFFFF00 in the sample.
    editor.m_State.m_colSecondary.SetRGB(1.0f, 1.0f, 0.0f);
    EXPECT_EQ(pane->ProcessData(msgColourChanged, &editor, At(&editor.m_State), 1), 0);
    EXPECT_EQ(Colour(main->Swatch()), 0xFF00FF00u);
    EXPECT_EQ(Colour(secondary->Swatch()), 0xFF0000FFu);
    EXPECT_EQ(SampleColour(pane, CQK4GradientPane::kMainSampleID), 0xFF00FF00u);
    EXPECT_EQ(SampleColour(pane, CQK4GradientPane::kSecondarySampleID), 0xFFFFFF00u);
    // The frozen point is still the chosen one, so the point sample shows its blue and not the new
    // secondary colour.
    EXPECT_EQ(SampleColour(pane, CQK4GradientPane::kPointSampleID), 0xFF0000FFu);
}

// Time is simulated: each turn of the press moves the clock by a fixed step, so the limit between
// click and hold is tested exactly and without waiting.
TEST_F(GradientColoursTest, AShortPressOnASampleIsAClickAndAHeldOneOpensTheFloatingPicker)
{
    struct SCase
    {
        // Milliseconds the clock moves on each beat. Together with the number of turns it gives
        // the length of the press: 167 × 3 is 501 ms, one past the limit, while 250 × 2 lands
        // right on it.
        uint64_t m_nStep;
        size_t m_nTurns;
        long m_nAnswer;
    };
    // 2 × 250 ms is 500 ms, not more: a click; 3 × 167 ms is a hold.
    for (const SCase& c : {SCase{250, 2, 0}, SCase{167, 3, 2}})
    {
        SCOPED_TRACE(c.m_nStep);
        const CQKGradient empty = gradienttest::Make({});
    CTestGradientPane* pane = Open(&empty);
        toolUI.m_aCommands.clear();
        app.m_fnBeat = [&] { Advance(c.m_nStep); };
        CWidget* sample = pane->Contents()->FindByID(CQK4GradientPane::kSecondarySampleID);
        gCPoint at(3, 3);
        // The cursor is kept in desktop coordinates, so a point just inside the sample's corner
        // has to be converted before it is used.
        sample->LocalToDesktop(at);
        app.m_ptCursor = at;
        app.m_fLButtonDown = 1;
        // The script repeats one position, so the cursor rests on the sample and only the length
        // of the press differs between the cases. It must be in place before the button-down call,
        // which runs the whole press before it returns.
        app.m_aScript.assign(c.m_nTurns, at);
        EXPECT_EQ(pane->HandleLocalButtonDown(pane->GetControl(CQK4GradientPane::kSecondarySampleID), 0), c.m_nAnswer);
        // The lambda refers to this pass's loop variable and must not be called once the pass is
        // over.
        app.m_fnBeat = nullptr;
        EXPECT_NE(CBackdrop::TopModal(), sample) << "the press lets go of the sample";
        if (c.m_nAnswer)
        {
            ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
            EXPECT_EQ(toolUI.m_aCommands[0].m_nId, CQK4GradientPane::kCmdFloatingColour);
            EXPECT_EQ(pane->SampleID(), CQK4GradientPane::kSecondarySampleID);
        }
        else
            EXPECT_TRUE(toolUI.m_aCommands.empty());
    }
}

// Follows a save from the dialog's answer to the file and back. The name comes from the file name
// without its extension, and it is set both in the open gradient and in the written file.
TEST_F(GradientColoursTest, ASavedGradientReadsBackEqualUnderTheFilesName)
{
    // The values are uneven on purpose: a source of 2 on one point, a midpoint of 0.3 on the other
    // and opacities below 1, so that a field lost on the way to the file would show as a
    // difference.
    const CQKGradient gradient = gradienttest::Make({{0.0f, 0.1f, 0.2f, 0.3f, 0.5f, 2}, {0.4f, 0.9f, 0.8f, 0.7f, 0.3f}},
                                      {{0.2f, 0.6f}, {1.0f, 0.9f, 0.25f}});
    CTestGradientPane* pane = Open(&gradient);
    CQK4AddToCategoryDialog dialog;
    // The request ID is how the pane knows its own save. Both dialogs send the same message with
    // the same file, and only this number tells them apart.
    dialog.m_Setup.m_nRequestID = int32_t(CQK4GradientPane::kItemSave);
    CQK4AddToCategoryDialog other;
    other.m_Setup.m_nRequestID = 7;

    // Another request's answer writes nothing.
    gCFRef file = Ref(m_Dir / "Sunset.gradient");
    EXPECT_EQ(pane->ProcessData(msgCategoryFileChosen, &other, At(&file), 1), 0);
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "Sunset.gradient"));

    // The same file reference as in the refused call, so the dialog's request ID is the only thing
    // that changed between no file and a written one.
    EXPECT_EQ(pane->ProcessData(msgCategoryFileChosen, &dialog, At(&file), 1), 0);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    EXPECT_EQ(Narrow(pane->Gradient()->m_csName), "Sunset");
    CQKGradient read;
    {
        gCFile stream;
        ASSERT_EQ(stream.Open(&file, 1), 0);
        // The check and the read share one open stream and nothing rewinds it in between, so
        // IsQKGrad must leave the stream where InitialiseFromQKGrad can start.
        EXPECT_EQ(CQKGradient::IsQKGrad(&stream), 1);
        ASSERT_EQ(read.InitialiseFromQKGrad(&stream), 0);
        (void)stream.Close();
    }
    EXPECT_EQ(Narrow(read.m_csName), "Sunset");
    const CQKGradient& saved = *pane->Gradient();
    // Fatal checks, because the loops below index both gradients by the saved one's count and
    // would run past the end of a shorter list.
    ASSERT_EQ(read.m_aColourPoints.GetSize(), saved.m_aColourPoints.GetSize());
    ASSERT_EQ(read.m_aAlphaPoints.GetSize(), saved.m_aAlphaPoints.GetSize());
    for (long k = 0; k < saved.m_aColourPoints.GetSize(); ++k)
    {
        EXPECT_FLOAT_EQ(read.m_aColourPoints[k].m_rPosition, saved.m_aColourPoints[k].m_rPosition);
        EXPECT_FLOAT_EQ(read.m_aColourPoints[k].m_rMidpoint, saved.m_aColourPoints[k].m_rMidpoint);
        EXPECT_EQ(read.m_aColourPoints[k].m_nColourSource, saved.m_aColourPoints[k].m_nColourSource);
        EXPECT_EQ(read.m_aColourPoints[k].m_Colour, saved.m_aColourPoints[k].m_Colour);
    }
    for (long k = 0; k < saved.m_aAlphaPoints.GetSize(); ++k)
    {
        EXPECT_FLOAT_EQ(read.m_aAlphaPoints[k].m_rPosition, saved.m_aAlphaPoints[k].m_rPosition);
        EXPECT_FLOAT_EQ(read.m_aAlphaPoints[k].m_rOpacity, saved.m_aAlphaPoints[k].m_rOpacity);
    }

    // A save that fails is reported and leaves the gradient its name.
    gCFRef nowhere = Ref(m_Dir / "missing" / "Dusk.gradient");
    // The message is answered with 0 here as well. A failed save can be told only by the alert and
    // by the name, which must still be that of the last file written.
    EXPECT_EQ(pane->ProcessData(msgCategoryFileChosen, &dialog, At(&nowhere), 1), 0);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    EXPECT_EQ(LastAlert(), Report(14, CQK4GradientPane::kSaveFailedText)) << "the folder is missing";
    EXPECT_EQ(Narrow(pane->Gradient()->m_csName), "Sunset");
}

// Sends the pane a file that isn't a gradient and then a good one. The refused file must leave the
// gradient as it was, and the pane must still be able to load the next.
TEST_F(GradientColoursTest, AFileOfAnotherKindIsReportedAsAFailureAndTheGradientKept)
{
    {
        // The inner block closes the stream, so the text is on disk before the pane opens the
        // file.
        std::ofstream junk(m_Dir / "notes.gradient", std::ios::binary);
        junk << "These are not the points you are looking for.\n";
    }
    // Three points, one at 0.3, so the loaded gradient can't be taken for the completed empty one,
    // which has just the points 0 and 1.
    const CQKGradient good = gradienttest::Make({{0.0f, 0, 0, 0}, {0.3f, 1, 1, 1}, {1.0f, 0, 0, 0}});
    {
        gCFRef ref = Ref(m_Dir / "good.gradient");
        gCFile stream;
        ASSERT_EQ(stream.Open(&ref, 2), 0);
        ASSERT_EQ(good.ExportToQKGrad(&stream), 0);
        ASSERT_EQ(stream.Close(), 0);
    }
    const CQKGradient empty = gradienttest::Make({});
    CTestGradientPane* pane = Open(&empty);
    // The collection pane, open, as the one whose choice counts.
    CFakePane::s_nNextID = CQK4GradientPane::kCollectionPanel;
    CQK3UIManagerFace::RegisterPanelMaker(CQK4GradientPane::kCollectionPanel,
                                          [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
    // The registered maker builds a CFakePane, which gets its ID from s_nNextID. Both must
    // therefore be set before this call, or the pane wouldn't count as the collection's.
    CQK3PaneFace* collection = toolUI.GetPanel(CQK4GradientPane::kCollectionPanel, pane, 1, nullptr);
    CFakePane::s_nNextID = 0;
    // The maker and the next ID are shared by all tests in the process. They are put back before
    // the fatal check below, so that a failure there leaves nothing behind.
    CQK3UIManagerFace::RegisterPanelMaker(CQK4GradientPane::kCollectionPanel, nullptr);
    ASSERT_NE(collection, nullptr);
    gCFRef junk = Ref(m_Dir / "notes.gradient");
    // Only the collection pane's choice is taken.
    EXPECT_EQ(pane->ProcessData(msgCollectionFileChosen, &target, At(&junk), 1), 0);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    EXPECT_EQ(pane->ProcessData(msgCollectionFileChosen, collection, At(&junk), 1), 0);
    // Reported as a failure, not with the code of success.
    EXPECT_EQ(LastAlert(), Report(CQK4GradientPane::kNotAGradientFile, CQK4GradientPane::kReadFailedText));
    EXPECT_EQ(LastAlert().find("Success"), std::string::npos);
    // The two positions are those of the completed empty gradient, so nothing of the refused file
    // came in.
    EXPECT_EQ(Positions(*pane->Gradient()), (std::vector<float>{0.0f, 1.0f}));

    gCFRef file = Ref(m_Dir / "good.gradient");
    EXPECT_EQ(pane->ProcessData(msgCollectionFileChosen, collection, At(&file), 1), 0);
    EXPECT_EQ(Positions(*pane->Gradient()), (std::vector<float>{0.0f, 0.3f, 1.0f}));
    EXPECT_EQ(pane->ColourPoints().size(), 3u);
    (void)toolUI.RemovePanel(collection);
}

// --- The gradient control ---

class GradientControlTest : public CGradientEditorFixture
{
protected:
    // Builds the control in the order it needs: the row from the resources, its place in the
    // window, then the control over the editor's gradient manager, and last the link between
    // control and row.
    void SetUp() override
    {
        // A fatal failure inside the base SetUp leaves only that function. Without this wrapper
        // the lines below would go on with a fixture that is half built.
        ASSERT_NO_FATAL_FAILURE(CGradientEditorFixture::SetUp());
        m_pRow = CWidget::CreateFromRes(CQK4GradientControl::kRootResource, nullptr, nullptr);
        ASSERT_NE(m_pRow, nullptr);
        ASSERT_EQ(parent->AddChild(m_pRow, 0), 0);
        m_pControl = std::make_unique<CTestGradientControl>(&editor.m_Manager);
        ASSERT_EQ(m_pControl->SetupRoot(m_pRow, &target, 0, 150153), 0);
    }
    void TearDown() override
    {
        // The control refers to the manager and to the row, so it goes first, while what the base
        // fixture set up still stands.
        m_pControl.reset();
        CGradientEditorFixture::TearDown();
    }
    // Looked up anew on each call. The result is null if the row has no such child or if the child
    // isn't an image widget.
    CImWidget* Preview() const
    {
        return dynamic_cast<CImWidget*>(m_pRow->FindByID(uint32_t(CQK4GradientControl::kPreviewID)));
    }
    CWidget* m_pRow = nullptr;
    std::unique_ptr<CTestGradientControl> m_pControl;
};

// Covers both buttons and the drawing. The buttons send the same message, so the control has to
// tell them apart by the sender.
TEST_F(GradientControlTest, ThePreviewOpensTheEditorOnTheCurrentGradientAndDrawsIt)
{
    EXPECT_EQ(m_pControl->Kind(), CQK2Control::kKindGradient);
    ASSERT_NE(m_pControl->PreviewButton(), nullptr);
    ASSERT_NE(m_pControl->MenuButton(), nullptr);
    ASSERT_NE(Preview(), nullptr);
    ASSERT_NE(Preview()->Image(), nullptr);
    toolUI.m_aCommands.clear();
    EXPECT_EQ(m_pControl->ProcessData(msgControlClicked, m_pControl->PreviewButton(), 0, 1), 0);
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    EXPECT_EQ(toolUI.m_aCommands[0].m_nId, CQK4GradientControl::kCmdShowEditor);
    EXPECT_EQ(toolUI.m_aCommands[0].m_nValue, 0) << "the current gradient";
    // The menu button pops up the control's menu.
    menus.m_aPopups.clear();
    EXPECT_EQ(m_pControl->ProcessData(msgControlClicked, m_pControl->MenuButton(), 0, 1), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, CQK4GradientControl::kMenuID);

    // Drawn red to blue across the frame; reversed blue to red.
    editor.m_Manager.CurrentGradient() = gradienttest::Make({{0.0f, 1, 0, 0}, {1.0f, 0, 0, 1}}, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    // Drawn both ways from one gradient, with the check turned round for the reversed one, so a
    // flag that is ignored fails on the second pass.
    for (long reverse : {0L, 1L})
    {
        SCOPED_TRACE(reverse);
        EXPECT_EQ(m_pControl->RenderGradient(reverse, 0), 0);
        CImage* picture = Preview()->Image();
        // The picture may be held compressed after drawing, and its pixels can be read only once
        // it is decompressed.
        if (picture->IsCompressed())
        {
            ASSERT_EQ(picture->Decompress(), 0);
        }
        CImNav nav(picture);
        const int32_t mid = picture->GetHeight() / 2;
        // Both samples lie four pixels in from their edge: in a picture 100 wide, columns 4 and
        // 95. The colours are already a little blended there, so the limit is 200 and not 255.
        const CPixel left = nav.Row(mid)[4], right = nav.Row(mid)[picture->GetWidth() - 5];
        EXPECT_GT(reverse ? left.B() : left.R(), 200u);
        EXPECT_GT(reverse ? right.R() : right.B(), 200u);
    }
}

TEST_F(GradientControlTest, InactiveShowsAtHalfOpacity)
{
    EXPECT_EQ(m_pControl->Active(), 1);
    EXPECT_EQ(m_pControl->SetActive(0, 1, 0), 0);
    EXPECT_EQ(m_pControl->Active(), 0);
    // Half of 255 is 127.5 and shows as 128. The opacity is read from the row that holds the
    // control, not from its single buttons.
    EXPECT_EQ(m_pRow->Opacity(), 128u);
    EXPECT_EQ(m_pControl->SetActive(1, 0, 0), 0);
    EXPECT_EQ(m_pControl->Active(), 1);
    EXPECT_EQ(m_pRow->Opacity(), 255u);
}

TEST_F(GradientControlTest, ChosenGradientsBecomeCurrentUnlessTheFirstIsNone)
{
    // Written straight into the manager's gradient, which doesn't count as a set, so the counter
    // is still 0 at the check below.
    editor.m_Manager.CurrentGradient() = gradienttest::Make({{0.0f, 1, 0, 0}, {1.0f, 0, 0, 1}});
    CQKGradient chosen = gradienttest::Make({{0.0f, 0, 1, 0}, {0.5f, 1, 1, 1}, {1.0f, 0, 0, 0}});
    // A null entry comes first and a usable gradient second. The control must not skip ahead to
    // the second: a null at the front means that nothing was chosen.
    gCArray<CQKGradient*> none;
    ASSERT_EQ(none.Add(nullptr), 0);
    ASSERT_EQ(none.Add(&chosen), 0);
    EXPECT_EQ(m_pControl->ProcessData(msgGradientsChosen, &toolUI, At(&none), 1), 0);
    EXPECT_EQ(editor.m_nGradientSets, 0);
    EXPECT_EQ(Positions(editor.m_Manager.CurrentGradient()), (std::vector<float>{0.0f, 1.0f}));
    gCArray<CQKGradient*> first;
    ASSERT_EQ(first.Add(&chosen), 0);
    EXPECT_EQ(m_pControl->ProcessData(msgGradientsChosen, &toolUI, At(&first), 1), 0);
    EXPECT_EQ(editor.m_nGradientSets, 1);
    EXPECT_EQ(Positions(editor.m_Manager.CurrentGradient()), (std::vector<float>{0.0f, 0.5f, 1.0f}));
}

// Saves through the control and then loads through it. The manager's own gradient takes the role
// that the pane's copy has in the editor, so its name must change only after the file is written.
TEST_F(GradientControlTest, TheCurrentGradientIsSavedUnderTheFilesNameOnlyOnceWrittenAndAFileOfAnotherKindIsAFailure)
{
    editor.m_Manager.CurrentGradient() = gradienttest::Make({{0.0f, 1, 0, 0}, {0.4f, 0, 1, 0}, {1.0f, 0, 0, 1}});
    editor.m_Manager.CurrentGradient().m_csName = gCString(u"Before");
    CQK4AddToCategoryDialog dialog;
    dialog.m_Setup.m_nRequestID = int32_t(CQK4GradientControl::kItemSave);
    struct SCase
    {
        std::filesystem::path m_File;
        const char* m_pName; // the current gradient's afterwards
        bool m_fWritten;
    };
    // The failing case has to come first: it expects the name given above, which the second case
    // replaces with that of its file.
    const SCase cases[] = {
        {m_Dir / "missing" / "Dusk.gradient", "Before", false},
        {m_Dir / "Noon.gradient", "Noon", true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_File.string());
        m_Alerts.Clear();
        gCFRef file(CTempFolder::Text(c.m_File.string()));
        EXPECT_EQ(m_pControl->ProcessData(msgCategoryFileChosen, &dialog, At(&file), 1), 0);
        EXPECT_EQ(Narrow(editor.m_Manager.CurrentGradient().m_csName), c.m_pName);
        EXPECT_EQ(std::filesystem::exists(c.m_File), c.m_fWritten);
        // An alert and a written file exclude each other: the failed save shows an alert, the
        // successful one stays silent.
        EXPECT_EQ(m_Alerts.Shown().empty(), c.m_fWritten);
    }
    CQKGradient read;
    {
        gCFRef file(CTempFolder::Text((m_Dir / "Noon.gradient").string()));
        gCFile stream;
        ASSERT_EQ(stream.Open(&file, 1), 0);
        ASSERT_EQ(read.InitialiseFromQKGrad(&stream), 0);
        (void)stream.Close();
    }
    EXPECT_EQ(Narrow(read.m_csName), "Noon");
    EXPECT_EQ(Positions(read), (std::vector<float>{0.0f, 0.4f, 1.0f}));

    // The collection's choice of a file of another kind is reported as a
    // failure and changes nothing.
    {
        std::ofstream junk(m_Dir / "notes.gradient", std::ios::binary);
        junk << "not a gradient\n";
    }
    CFakePane::s_nNextID = CQK4GradientControl::kCollectionPanel;
    CQK3UIManagerFace::RegisterPanelMaker(CQK4GradientControl::kCollectionPanel,
                                          [] { return static_cast<CQK3PaneFace*>(new CFakePane); });
    CQK3PaneFace* collection = toolUI.GetPanel(CQK4GradientControl::kCollectionPanel, &toolUI, 1, nullptr);
    CFakePane::s_nNextID = 0;
    CQK3UIManagerFace::RegisterPanelMaker(CQK4GradientControl::kCollectionPanel, nullptr);
    ASSERT_NE(collection, nullptr);
    m_Alerts.Clear();
    // Taken after the saves, so that only the two choices from the collection count: none for the
    // junk file and one for the good file.
    const long sets = editor.m_nGradientSets;
    gCFRef junk(CTempFolder::Text((m_Dir / "notes.gradient").string()));
    EXPECT_EQ(m_pControl->ProcessData(msgCollectionFileChosen, collection, At(&junk), 1), 0);
    ASSERT_EQ(m_Alerts.Shown().size(), 1u);
    gCString words;
    GetErrorString(CQK4GradientControl::kNotAGradientFile, &words);
    // A search backwards from position 0 can match only at the very start, so the result is 0
    // exactly when the alert begins with the error's words.
    EXPECT_EQ(Narrow(m_Alerts.Shown()[0].message).rfind(Narrow(words), 0), 0u);
    EXPECT_EQ(editor.m_nGradientSets, sets);
    gCFRef noon(CTempFolder::Text((m_Dir / "Noon.gradient").string()));
    EXPECT_EQ(m_pControl->ProcessData(msgCollectionFileChosen, collection, At(&noon), 1), 0);
    EXPECT_EQ(editor.m_nGradientSets, sets + 1);
    (void)toolUI.RemovePanel(collection);
}

// A picture 20 high is refused and must keep its pixels, while 24 and 30 are accepted and drawn
// over. The marker colour shows which of the two happened.
TEST_F(GradientControlTest, APreviewOfAnotherHeightIsRefusedAndKeepsItsPicture)
{
    struct SCase
    {
        long m_nHeight;
        long m_nAnswer;
    };
    for (const SCase& c : {SCase{20, 22}, SCase{24, 0}, SCase{30, 0}})
    {
        SCOPED_TRACE(c.m_nHeight);
        CImWidget* preview = Preview();
        // The widget takes the new height before its picture is made, so the two agree in size and
        // the height alone decides the answer.
        ASSERT_EQ(preview->SetHeight(c.m_nHeight, 0), 0);
        auto* picture = new CImage(preview->Width(), int32_t(c.m_nHeight));
        {
            CImNav nav(picture);
            // The marker fills the whole picture, so a pixel that still has this value was not
            // drawn over.
            nav.Fill(CPixel(0x11223344u));
        }
        ASSERT_EQ(preview->SetImage(picture, 0, 0), 0);
        EXPECT_EQ(m_pControl->RebuildContents(0), c.m_nAnswer);
        // The rebuild has to draw into the picture it finds. If the widget had another one by now,
        // the pointer used below might no longer be valid.
        ASSERT_EQ(preview->Image(), picture);
        if (picture->IsCompressed())
        {
            ASSERT_EQ(picture->Decompress(), 0);
        }
        CImNav nav(picture);
        // Looks at a corner and at column 60 of the middle row, row 10 for a height of 20. Both
        // must hold the marker for the picture to count as kept, so one changed pixel is enough to
        // show a redraw.
        const bool kept = nav.Row(0)[0].Value() == 0x11223344u && nav.Row(int32_t(c.m_nHeight) / 2)[60].Value() == 0x11223344u;
        EXPECT_EQ(kept, c.m_nAnswer != 0);
    }
}
} // namespace gradienteditortest

namespace gradienteditortest
{
// The collection the gradient manager makes over the shipped gradients and a
// user folder of the test's own.
class GradientCollectionEditorTest : public CGradientEditorFixture
{
protected:
    // Points the application root at the built resources and both the support root and HOME at the
    // test's folder. The manager then finds the shipped gradients, while new files land in the
    // test's folder.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGradientEditorFixture::SetUp());
        m_Roots.SetApplicationRoot(
            CTempFolder::Text(std::filesystem::path(PIGMORA_BUILT_RESOURCES).parent_path().string() + "/"));
        m_Roots.SetSupportRoot(CTempFolder::Text(m_Dir.string() + "/"));
        // The user's own gradient folders live under the home.
        m_pHome = std::make_unique<CEnv>("HOME", m_Dir.string());
    }
    void TearDown() override
    {
        // HOME points into the test's folder, so it is released before the base fixture is torn
        // down.
        m_pHome.reset();
        CGradientEditorFixture::TearDown();
    }
    std::unique_ptr<CEnv> m_pHome;
    CExecutableRootsService m_Roots;
    // Declared after m_Roots because it keeps a pointer to it. Members are destroyed in reverse
    // order, so the service is withdrawn before the object behind it goes.
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
};

TEST_F(GradientCollectionEditorTest, AGradientSavedIntoACategoryIsListedThere)
{
    // Must come after SetUp has placed the roots and HOME, since the collection is built over the
    // folders they lead to.
    ASSERT_EQ(editor.m_Manager.Initialise(), 0);
    CQK3ResourceCollection* collection = editor.m_Manager.Collection();
    ASSERT_NE(collection, nullptr);
    CQK3ResourceCategory* essentials = collection->CategoryByName(CTempFolder::Text("Essentials"));
    ASSERT_NE(essentials, nullptr);
    // The number of shipped gradients isn't fixed here, so the test only asks for one more than it
    // found.
    const long shipped = essentials->ObjectCount();
    gCFolderRef* own = essentials->CategorySynonym(1);
    ASSERT_NE(own, nullptr);
    // A fatal check made before anything is written: if the category's folder lay outside the
    // test's own, the save below would put a file into real user data.
    ASSERT_EQ(Narrow(own->Reference()).rfind(m_Dir.string(), 0), 0u) << "a folder of the test's own";

    const CQKGradient gradient = gradienttest::Make({{0.0f, 0, 1, 0}, {1.0f, 1, 0, 1}});
    CTestGradientPane* pane = Open(&gradient);
    CQK4AddToCategoryDialog dialog;
    dialog.m_Setup.m_nRequestID = int32_t(CQK4GradientPane::kItemSave);
    gCFRef file(CTempFolder::Text(Narrow(own->Reference()) + "/Meadow.gradient"));
    EXPECT_EQ(pane->ProcessData(msgCategoryFileChosen, &dialog, At(&file), 1), 0);
    EXPECT_TRUE(m_Alerts.Shown().empty());
    // The test asks for no rescan, so the save itself must bring the category's list up to date.
    EXPECT_EQ(essentials->ObjectCount(), shipped + 1);
}
} // namespace gradienteditortest
