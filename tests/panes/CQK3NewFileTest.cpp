// The new-painting pane on the resources built beside the program: the
// size entry it offers, the paper it starts from, the tracing image chosen,
// shown, asked for by the measure and cleared, the canvas picker and the
// preset menu, and what closing it hands the backbone, with a painting
// that cannot be made (by the backbone, or for want of memory) leaving the
// current one and the pane's state as they were.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CAlertService.h"
#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CCrayonNew.h"
#include "CFakeBackbone.h"
#include "CHeadlessAlertService.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CProxyCanvas.h"
#include "CQK2Control.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3MenuInfo.h"
#include "CQK3NewFile.h"
#include "CQK3YesNoDialog.h"
#include "CQK4CanvasControlsFace.h"
#include "CScopedService.h"
#include "PodPaneTestSupport.h"
#include "XYMeasureTestSupport.h"
#include "gCFRef.h"
#include "FailingMemory.h"
#include "gCMemory.h"

namespace newfiletest
{
using measuretest::CTestMeasure;

// The checks count on this image being 40 by 10 pixels, with kTracingColour at its middle.
const std::string kTracing = std::string(PIGMORA_TEST_DATA) + "/panes/tracing-40x10.png";
const std::string kNotAnImage = std::string(PIGMORA_TEST_DATA) + "/panes/not-an-image.png";
constexpr uint32_t kTracingColour = 0xFF2050C0u;

// What the backbone keeps of the painting and hands out, and the new
// paintings it was asked for (copied while the request lasts).
class CPaintingBackbone : public CFakeBackbone
{
public:
    // The fields of a request the checks read: a record is never copied
    // whole.
    struct SProject
    {
        int32_t m_nWidth;
        int32_t m_nHeight;
        float m_rResolution;
        int32_t m_nUnits;
        gCString m_csName;
        gCString m_csTracingFile;
    };
    // One request as it came in. The paper is kept by value beside the canvas, since the canvas
    // reaches it through a pointer that belongs to the request. m_fPaperAttached tells a request
    // without a paper from one whose paper holds default values.
    struct SMade
    {
        SProject m_Project;
        CCanvasInfo m_Canvas;
        CColouredPaperInfo m_Paper;
        bool m_fPaperAttached = false;
    };
    // The messages this class answers from its own members; the others go on to CFakeBackbone.
    static bool Answers(uint32_t id)
    {
        return id == msgGetProjectInfo || id == msgModified || id == msgCanvasInfo ||
               id == msgColouredPaper || id == msgCreateProject;
    }
    // For most of these messages the value carries a pointer and the flag its direction: 0 fills
    // what it points to, anything else takes from it. The canvas info differs, as its record comes
    // in through the data pointer.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // An answer scripted in m_aAnswers goes before the members here, so that a test can make
        // even a message this class knows fail, as with the 16 for msgGetProjectInfo.
        if (m_aAnswers.count(id) || !Answers(id))
            return CFakeBackbone::ProcessData(id, data, value, flag);
        // Recorded before the arguments are looked at, so a request that gets nothing back still
        // counts.
        Record(id, data, value, flag);
        void* at = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        case msgGetProjectInfo:
            // The pane gets the address of the live record, not a copy, so what a test writes into
            // m_Painting is what the pane reads next.
            if (at && !flag)
                *static_cast<CProjectInfo**>(at) = &m_Painting;
            return 0;
        case msgModified:
            if (at)
            {
                if (flag)
                    m_nModified = *static_cast<int32_t*>(at);
                else
                    *static_cast<int32_t*>(at) = m_nModified;
            }
            return 0;
        case msgCanvasInfo:
            // The data pointer is const in the signature, yet this message answers through it,
            // hence the cast. The document's canvas is handed out only for the value -1.
            if (data && !flag && value == -1)
                *static_cast<CCanvasInfo*>(const_cast<void*>(data)) = m_Canvas;
            return 0;
        case msgColouredPaper:
            if (at && !flag)
                *static_cast<CColouredPaperInfo*>(at) = m_Paper;
            return 0;
        case msgCreateProject:
            if (auto* project = static_cast<CProjectInfo*>(at); project && flag)
            {
                // The request is copied field by field while it lasts, because a test reads it
                // after the pane has closed and the record may be gone.
                SMade made{{project->m_nWidth, project->m_nHeight, project->m_rResolution, project->m_nUnits,
                            project->m_csName, project->m_csTracingFile},
                           project->m_pCanvasInfo ? *project->m_pCanvasInfo : CCanvasInfo(),
                           {},
                           false};
                if (project->m_pCanvasInfo && project->m_pCanvasInfo->m_pColouredPaper)
                {
                    made.m_Paper = *project->m_pCanvasInfo->m_pColouredPaper;
                    made.m_fPaperAttached = true;
                }
                m_aMade.push_back(made);
                // A refused request is already in m_aMade, but m_Painting is not touched. That is
                // how a test tells an attempt that failed (one entry, width still 800) from one
                // that was not made (no entry).
                if (m_nCreateAnswer)
                    return m_nCreateAnswer;
                m_Painting.m_nWidth = project->m_nWidth;
                m_Painting.m_nHeight = project->m_nHeight;
            }
            return m_nCreateAnswer;
        default:
            return 0;
        }
    }
    CProjectInfo m_Painting{800, 600, nullptr};
    // 1 stands for a painting with unsaved changes. The tests set it to 0 while the pane is open
    // to see whether the pane puts it back.
    int32_t m_nModified = 1;
    CCanvasInfo m_Canvas;
    CColouredPaperInfo m_Paper;
    long m_nCreateAnswer = 0;
    std::vector<SMade> m_aMade;
};

// The canvas preset manager: a current preset when the test gives one, its
// menu shown, and preset files read (each a paper colour) or refused.
class CTestPresetManager : public gCCmdTarget, public CQK3CanvasPresetManagerFace
{
public:
    long AddPreset(long) override { return 0; }
    long LoadCanvasGrain(gCStream*) override { return 0; }
    const CQK3CanvasPreset* CurrentPreset() const override { return m_pCurrent; }
    long DoCanvasPresetPopupMenu(long menuID, gCCmdTarget* target) override
    {
        // The menu is noted and not run. A test passes the choice to the pane's
        // HandleLocalPopupSelection() itself.
        m_aMenus.push_back({menuID, target});
        return 0;
    }
    long ReadPresetFile(const gCFRef* file, CQK3CanvasPreset* preset) override
    {
        // Missing arguments are refused with 6, then a scripted failure is returned. The colour is
        // written on success alone, so after a failure the preset is as it came in. The file
        // itself is not opened, so its path need not exist.
        if (!file || !preset)
            return 6;
        if (m_nReadAnswer)
            return m_nReadAnswer;
        preset->CanvasInfo().m_pxPaperColour = CPixel(m_nFileColour);
        return 0;
    }
    const CQK3CanvasPreset* m_pCurrent = nullptr;
    std::vector<std::pair<long, gCCmdTarget*>> m_aMenus;
    long m_nReadAnswer = 0;
    uint32_t m_nFileColour = 0xFF445566u;
};

// The canvas picker as the workbench's would be, on a root the built
// resources have: it keeps the paper it was given.
class CTestPicker : public CQK4CanvasControlsFace
{
public:
    CTestPicker() { m_nPanelID = CQK3YesNoDialog::kPanelID; }
    long SetLocalCanvasInfo(const CQK3CanvasPreset* preset) override
    {
        if (!preset)
            return 6;
        // A copy, so that later changes to the pane's own preset do not show in m_Given. The count
        // tells a picker that was given the paper again from one that was merely shown.
        m_Given = *preset;
        ++m_nGiven;
        return 0;
    }
    // The user confirms the paper.
    long Confirm(CQK3CanvasPreset& chosen)
    {
        // The address of the caller's preset travels in the value, so it has to live until this
        // returns. The picker passes itself as the sender, which is what the pane goes by to
        // accept the choice.
        return m_pTarget ? m_pTarget->ProcessData(msgCanvasPickerChoice, this,
                                                  int64_t(intptr_t(&chosen)), 1)
                         : 0;
    }
    CQK3CanvasPreset m_Given;
    int m_nGiven = 0;
    static inline CTestPicker* s_pLast = nullptr;
};

// The pane with the open dialog scripted: each choice is a result and the
// path chosen.
class CTestNewFile : public CQK3NewFile
{
public:
    std::vector<std::pair<long, std::string>> m_aChoices;
    int m_nAsked = 0;

protected:
    long ChooseTracingFile(gCFRef& file) override
    {
        ++m_nAsked;
        // With no choice queued the dialog answers 2, the result for a cancelled dialog, so a test
        // that only counts the questions need not queue anything.
        if (m_aChoices.empty())
            return 2;
        const auto [result, path] = m_aChoices.front();
        m_aChoices.erase(m_aChoices.begin());
        // The file is filled in on success only. A case that pairs a failure with a good path
        // therefore shows that the result decides, not the path.
        if (!result)
            file = gCFRef(gCString(path.c_str()));
        return result;
    }
};

// The crayon the paper preview draws with, as the backbone makes it.
CToolBaseFace* MakeCrayon(long type)
{
    // Any other tool type gets null, so a preview that asked for something else than the crayon
    // would have nothing to draw with.
    if (type != CProxyCanvas::kCrayonType)
        return nullptr;
    auto* crayon = new CCrayonNew;
    crayon->InitializeTool();
    return crayon;
}

// Memory that runs out for any block of a gigabyte or more.
void* SmallBlocksOnly(unsigned long size)
{
    // At four bytes a pixel, 32000 by 32000 would take 4,096,000,000 bytes in one block and get
    // null, while 1024 by 768 takes 3,145,728 and passes through to the usual allocator.
    return size >= (1ul << 30) ? nullptr : gCMemory::MallocProc(size);
}

class CQK3NewFileTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        // Without animation a panel is shown or hidden by the time the call returns, and the tests
        // read Visible() straight afterwards.
        toolUI.SetPanelAnimation(0);
        CQK4XYMeasureFace::RegisterMaker([]() -> CQK4XYMeasureFace* { return new CTestMeasure; });
        // These values are set here so that a check can tell what was taken from the document. The
        // paper opacity of 128 is one the pane is expected not to keep: it starts from 255.
        painting.m_Painting.m_rResolution = 150.0f;
        painting.m_Painting.m_nUnits = 2;
        painting.m_Canvas.m_pxPaperColour = CPixel(0xFF112233u);
        painting.m_Canvas.m_rPaperTextureScale = 0.7f;
        painting.m_Canvas.m_nPaperOpacity = 128;
        painting.m_Paper.m_rOpacity = 0.25f;
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave SmallBlocksOnly installed, so the
        // allocator is put back before anything else is taken down.
        gCMemory::ResetProcs();
        // The pane goes first, while the interface and the parent it was set up on still exist.
        // Hiding it can leave its canvas picker among the removed panels, which is why those are
        // deleted after it.
        m_pPane.reset();
        toolUI.DeleteRemovedPanels();
        // The makers are registered for the whole program, so they are cleared here or the next
        // test would find them still in place.
        CQK4XYMeasureFace::RegisterMaker(nullptr);
        CQK4CanvasControlsFace::RegisterLocalMaker(nullptr);
        CBuiltPaneFixture::TearDown();
    }
    // The pane as the UI manager makes and shows it; the test owns it, so
    // that what it holds can be read after it is hidden.
    CTestNewFile* Shown()
    {
        // A test that calls this again in a loop replaces the pane of the pass before. References
        // to the old pane, its measure or its widgets must not be used after that.
        m_pPane = std::make_unique<CTestNewFile>();
        m_pPane->m_fDestroyOnHide = 0;
        EXPECT_EQ(m_pPane->SetupRoot(&toolUI, parent, 0), 0);
        EXPECT_EQ(m_pPane->Show(0, 0, 0, nullptr), 0);
        EXPECT_NE(CTestMeasure::s_pLast, nullptr);
        return m_pPane.get();
    }
    // Usable only after Shown(), as it refers to the measure made last.
    CTestMeasure& Measure() { return *CTestMeasure::s_pLast; }
    CWidget* Widget(int32_t id) { return m_pPane->ControlRoot()->FindByID(uint32_t(id)); }
    // A left click on the widget's middle, passed down the main backdrop's
    // tree as a person's click arrives.
    void Click(int32_t id)
    {
        CWidget* widget = Widget(id);
        ASSERT_NE(widget, nullptr) << id;
        // The point goes from the widget's own coordinates to the desktop's and then to the
        // backdrop's, converted in place. The cursor position has to be stored between the two
        // steps, while the point is still in desktop coordinates.
        gCPoint at(widget->Width() / 2, widget->Height() / 2);
        widget->LocalToDesktop(at);
        app.m_ptCursor = at;
        backdrop->DesktopToLocal(at);
        CWidget* found = nullptr;
        // The rollover test takes its point by reference, so it works on a copy and the press
        // below still lands where it was aimed. The rollover comes before the press, as it does
        // when a pointer moves onto a widget first.
        gCPoint probe = at;
        (void)backdrop->PassRolloverTest(found, probe);
        (void)backdrop->PassRolloverTest();
        app.m_aScript.clear();
        // The button counts as down for as long as the press is being handled, and is released
        // before the test goes on.
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        (void)backdrop->PassButtonDownL(handled, at);
        app.m_fLButtonDown = 0;
    }
    long Key(uint32_t key)
    {
        CWidget* handled = nullptr;
        return backdrop->PassKeyDown(handled, key);
    }
    void ChooseTracing(const std::string& path, long result = 0)
    {
        // The choice is queued before the click, because the click opens the dialog and has its
        // answer before it returns.
        m_pPane->m_aChoices.push_back({result, path});
        Click(CQK3NewFile::kTracingPreviewID);
    }
    // What the measure's trace button hears from the pane.
    std::pair<long, gCPoint> AskedByMeasure()
    {
        // Both start from -1, which is not among the answers expected, so a question the pane did
        // not answer cannot pass for "no image", which is 0 and a size of (0, 0).
        long available = -1;
        gCPoint size(-1, -1);
        (void)Measure().Ask(msgMeasureTrace, &available);
        (void)Measure().Ask(msgMeasureSourceSize, &size);
        return {available, size};
    }
    uint32_t TracingPixel(int32_t x, int32_t y)
    {
        auto* preview = dynamic_cast<CImWidget*>(Widget(CQK3NewFile::kTracingPreviewID));
        // A missing preview or image gives 0, which differs from kTracingColour. The position
        // asked for must lie inside the preview's image, as it indexes the row directly.
        if (!preview || !preview->Image())
            return 0;
        CImNav nav(preview->Image());
        return nav.Row(y)[x];
    }
    CTestPresetManager& AddPresetManager()
    {
        auto manager = std::make_unique<CTestPresetManager>();
        // The plain pointer is taken before the move, since the unique_ptr is empty afterwards.
        // The interface owns the manager from then on, and the reference is good for as long as it
        // keeps it.
        CTestPresetManager* kept = manager.get();
        toolUI.AdoptManager(CQK3CanvasPresetManagerFace::kManagerKey, std::move(manager));
        return *kept;
    }
    bool RedrawPrevented() const { return backdrop->RedrawPrevented(); }

    // Members are destroyed in reverse order, so the pane goes before the services it uses, and
    // each scoped installation is undone before the object it points to disappears.
    CPaintingBackbone painting;
    CScopedBackboneModule m_Painting{&painting};
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
    std::unique_ptr<CTestNewFile> m_pPane;
};

TEST_F(CQK3NewFileTest, TheSizeEntryOffers50To32000FromThePaintingsSizeResolutionAndUnits)
{
    {
        // The defaults are read from a pane that was not set up, because Shown() turns
        // m_fDestroyOnHide off for its own use.
        const CQK3NewFile fresh;
        EXPECT_EQ(fresh.m_fModal, 1);
        EXPECT_EQ(fresh.m_fDestroyOnHide, 1);
    }
    for (int32_t units : {2, 0})
    {
        painting.m_Painting.m_nUnits = units;
        Shown();
        const CQK4XYMeasureSetup& setup = Measure().Setup();
        EXPECT_EQ(setup.m_nWidth, 800);
        EXPECT_EQ(setup.m_nHeight, 600);
        EXPECT_EQ(setup.m_nMinWidth, 50);
        EXPECT_EQ(setup.m_nMinHeight, 50);
        EXPECT_EQ(setup.m_nMaxWidth, 32000);
        EXPECT_EQ(setup.m_nMaxHeight, 32000);
        EXPECT_EQ(setup.m_rResolution, 150.0f);
        // Pixels are no unit of their own: the measure keeps its default.
        EXPECT_EQ(setup.m_nUnits, units ? units : -1);
        // In the order listed, the position fields, the toggle and its state are off, while the
        // size mode, the trace button and the editable resolution are on. One comparison of the
        // lists shows every option at once when it fails.
        const int32_t options[] = {setup.m_fPositionFields, setup.m_fToggle,
                                   setup.m_nToggleState,    setup.m_fSizeMode,
                                   setup.m_fTrace,          setup.m_fResolutionEditable};
        EXPECT_EQ(std::vector<int32_t>(std::begin(options), std::end(options)),
                  (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
        EXPECT_EQ(Measure().m_nFocused, 1);
        // The sections lie one below the other under the measure, and the
        // pane ends with the button row.
        CWidget* holder = Widget(CQK3NewFile::kMeasureID);
        CWidget* rule = Widget(CQK3NewFile::kBelowMeasureID);
        CWidget* section = Widget(CQK3NewFile::kPaperSectionID);
        CWidget* row = Widget(CQK3NewFile::kButtonRowID);
        EXPECT_EQ(rule->ClientRect().top, holder->ClientRect().bottom);
        EXPECT_EQ(section->ClientRect().top, rule->ClientRect().bottom);
        EXPECT_EQ(m_pPane->ControlRoot()->Height(), section->ClientRect().bottom + row->Height());
    }
}

TEST_F(CQK3NewFileTest, WithoutAMeasureOrAPaintingThePaneIsNotMade)
{
    CQK4XYMeasureFace::RegisterMaker(nullptr);
    auto pane = std::make_unique<CQK3NewFile>();
    // The 24 is the answer when no measure can be made. With the measure back, the 16 scripted for
    // the project info comes out of SetupRoot() unchanged, so the caller learns the backbone's own
    // error.
    EXPECT_EQ(pane->SetupRoot(&toolUI, parent, 0), 24);
    CQK4XYMeasureFace::RegisterMaker([]() -> CQK4XYMeasureFace* { return new CTestMeasure; });
    painting.m_aAnswers[msgGetProjectInfo] = 16;
    auto second = std::make_unique<CQK3NewFile>();
    EXPECT_EQ(second->SetupRoot(&toolUI, parent, 0), 16);
}

TEST_F(CQK3NewFileTest, ThePaperIsTheCurrentPresetsElseTheDocumentsOwn)
{
    enum EManager
    {
        kNone,
        kNoCurrent,
        kCurrent
    };
    CQK3CanvasPreset current;
    current.CanvasInfo().m_pxPaperColour = CPixel(0xFF998877u);
    current.ColouredPaperInfo().m_rOpacity = 0.5f;
    // The pass without a manager has to come first: the interface keeps a manager once it has been
    // added, so a later pass could not be without one.
    for (EManager kind : {kNone, kNoCurrent, kCurrent})
    {
        painting.m_aRequests.clear();
        if (kind != kNone)
            AddPresetManager().m_pCurrent = kind == kCurrent ? &current : nullptr;
        Shown();
        const CQK3CanvasPreset& paper = *m_pPane->m_pCanvasPreset;
        const auto asked = painting.RequestsOf(msgCanvasInfo);
        if (kind == kCurrent)
        {
            // A current preset settles the paper by itself, so the document's canvas is not even
            // asked for.
            EXPECT_EQ(asked.size(), 0u);
            EXPECT_EQ(uint32_t(paper.CanvasInfo().m_pxPaperColour), 0xFF998877u);
            EXPECT_EQ(paper.ColouredPaperInfo().m_rOpacity, 0.5f);
            continue;
        }
        ASSERT_EQ(asked.size(), 1u) << kind;
        EXPECT_EQ(asked[0].m_nValue, -1) << kind;
        EXPECT_EQ(painting.CountOf(msgColouredPaper), 1) << kind;
        EXPECT_EQ(uint32_t(paper.CanvasInfo().m_pxPaperColour), 0xFF112233u) << kind;
        EXPECT_EQ(paper.CanvasInfo().m_rPaperTextureScale, 0.7f) << kind;
        // The document's paper opacity is 128, yet the pane starts from a fully opaque paper. The
        // colour, the texture scale and the coloured paper's own opacity are taken over as they
        // are.
        EXPECT_EQ(paper.CanvasInfo().m_nPaperOpacity, 255) << kind;
        EXPECT_EQ(paper.ColouredPaperInfo().m_rOpacity, 0.25f) << kind;
        EXPECT_NE(m_pPane->m_pPreviewCanvas, nullptr) << kind;
    }
}

TEST_F(CQK3NewFileTest, ATracingImageIsShownAskedForByTheMeasureAndClearedAgain)
{
    Shown();
    CWidget* note = Widget(CQK3NewFile::kNoTracingNoteID);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->Visible());
    EXPECT_EQ(AskedByMeasure(), (std::pair<long, gCPoint>{0, gCPoint(0, 0)}));

    ChooseTracing(kTracing);
    EXPECT_EQ(m_pPane->m_nAsked, 1);
    EXPECT_EQ(m_pPane->m_nTracingWidth, 40);
    EXPECT_EQ(m_pPane->m_nTracingHeight, 10);
    EXPECT_EQ(AskedByMeasure(), (std::pair<long, gCPoint>{1, gCPoint(40, 10)}));
    ASSERT_FALSE(Measure().m_aTraceActive.empty());
    EXPECT_EQ(Measure().m_aTraceActive.back(), 1);
    EXPECT_FALSE(note->Visible());
    // Small enough to sit unscaled in the middle of the preview's ground.
    CWidget* preview = Widget(CQK3NewFile::kTracingPreviewID);
    const int32_t cx = int32_t(preview->Width() / 2), cy = int32_t(preview->Height() / 2);
    EXPECT_EQ(TracingPixel(cx, cy), kTracingColour);
    // The image reaches 20 pixels to either side of the middle and 5 above and below it. A point
    // 25 to the left or 8 above is therefore outside it and must show the ground; an image scaled
    // up to fill the preview would fail here.
    EXPECT_EQ(TracingPixel(cx - 25, cy), CQK3NewFile::kTracingGround);
    EXPECT_EQ(TracingPixel(cx, cy - 8), CQK3NewFile::kTracingGround);

    // The tracing menu: its clear item is disabled only without an image.
    Click(CQK3NewFile::kTracingMenuButtonID);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, CQK3NewFile::kTracingMenuID);
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, m_pPane.get());
    EXPECT_TRUE(menus.m_aPopups[0].m_Info.m_aDisabled.empty());
    // The 2 says that the choice was one of the pane's own. At the end of this test the same item
    // under menu 4 gets 0 instead.
    EXPECT_EQ(m_pPane->HandleLocalPopupSelection(CQK3NewFile::kTracingMenuID,
                                                 CQK3NewFile::kClearTracingItem),
              2);

    // The pane marks a missing image with -1 in both sizes, but it still tells the measure (0, 0),
    // as the question further down shows.
    EXPECT_EQ(m_pPane->m_nTracingWidth, -1);
    EXPECT_EQ(m_pPane->m_nTracingHeight, -1);
    EXPECT_EQ(m_pPane->m_pTracingFile, nullptr);
    EXPECT_EQ(Measure().m_aTraceActive.back(), 0);
    EXPECT_TRUE(note->Visible());
    EXPECT_EQ(TracingPixel(cx, cy), CQK3NewFile::kTracingGround);
    EXPECT_EQ(AskedByMeasure(), (std::pair<long, gCPoint>{0, gCPoint(0, 0)}));
    Click(CQK3NewFile::kTracingMenuButtonID);
    ASSERT_EQ(menus.m_aPopups.size(), 2u);
    EXPECT_EQ(menus.m_aPopups[1].m_Info.m_aDisabled,
              (std::vector<uint32_t>{CQK3NewFile::kClearTracingItem}));
    // The menu's other item opens the dialog; other menus are not the pane's.
    EXPECT_EQ(m_pPane->HandleLocalPopupSelection(CQK3NewFile::kTracingMenuID,
                                                 CQK3NewFile::kChooseTracingItem),
              2);
    // No choice is queued here, so the scripted dialog answers as cancelled. The count alone
    // proves that the menu item opened it.
    EXPECT_EQ(m_pPane->m_nAsked, 2);
    EXPECT_EQ(m_pPane->HandleLocalPopupSelection(4, CQK3NewFile::kChooseTracingItem), 0);
}

TEST_F(CQK3NewFileTest, ATracingImageThatCannotBeHadIsShownAndKeepsTheOneBefore)
{
    // The dialog column is the result the scripted dialog gives, and shown is how many errors the
    // user should see. Cancelling is no error, so it stays silent, while a failed dialog and an
    // unreadable file are reported once each.
    const struct
    {
        const char* name;
        long dialog;
        const std::string* path;
        long shown;
    } cases[] = {
        {"cancelled", 2, &kTracing, 0},
        {"the dialog failed", 16, &kTracing, 1},
        {"not an image", 0, &kNotAnImage, 1},
    };
    for (const auto& c : cases)
    {
        app.m_aErrors.clear();
        app.m_aErrorTexts.clear();
        Shown();
        // A good image is chosen first, so that there is something to lose when the second choice
        // fails.
        ChooseTracing(kTracing);
        ASSERT_NE(m_pPane->m_pTracingFile, nullptr) << c.name;
        ChooseTracing(*c.path, c.dialog);
        ASSERT_EQ(long(app.m_aErrors.size()), c.shown) << c.name;
        if (c.shown)
        {
            EXPECT_EQ(app.m_aErrorTexts[0], m_Strings.GetString(CQK3NewFile::kTracingFailedText, 0))
                << c.name;
        }
        // The dialog's own error is passed on as it is. For the file that is not an image only the
        // text is checked, as the code comes from reading it.
        if (c.dialog == 16)
        {
            EXPECT_EQ(app.m_aErrors[0], 16) << c.name;
        }
        ASSERT_NE(m_pPane->m_pTracingFile, nullptr) << c.name;
        EXPECT_EQ(m_pPane->m_pTracingFile->FileReference(), gCString(kTracing.c_str())) << c.name;
        EXPECT_EQ(m_pPane->m_nTracingWidth, 40) << c.name;
        EXPECT_FALSE(Widget(CQK3NewFile::kNoTracingNoteID)->Visible()) << c.name;
    }
}

TEST_F(CQK3NewFileTest, ClosingMakesThePaintingOrPutsTheModifiedFlagBack)
{
    enum EClose
    {
        kReturn,
        kOK,
        kEscape,
        kCancel
    };
    // Return and OK make the painting, Escape and Cancel do not. Both outcomes are tried with and
    // without a tracing image.
    const struct
    {
        EClose how;
        bool tracing;
        bool made;
    } cases[] = {
        {kReturn, true, true}, {kOK, false, true}, {kEscape, true, false}, {kCancel, false, false}};
    for (const auto& c : cases)
    {
        painting.m_aMade.clear();
        painting.m_aRequests.clear();
        toolUI.m_aRequests.clear();
        painting.m_nModified = 1;
        Shown();
        if (c.tracing)
            ChooseTracing(kTracing);
        // The values set from here on differ from the document's own (opacity 0.25, 800 by 600,
        // 150 and units 2), so the request can match them only if the pane reads its preset and
        // the measure when it closes.
        m_pPane->m_pCanvasPreset->ColouredPaperInfo().m_rOpacity = 0.75f;
        Measure().Type(1024, 768);
        Measure().m_rResolution = 300.0f;
        Measure().m_nUnits = 1;
        // Whatever asked for the new painting may have cleared the flag
        // meanwhile.
        painting.m_nModified = 0;
        switch (c.how)
        {
        case kReturn:
            EXPECT_EQ(Key(CQK3NewFile::kKeyReturn), 0);
            break;
        case kEscape:
            EXPECT_EQ(Key(CQK3NewFile::kKeyEscape), 0);
            break;
        case kOK:
            Click(CQK3NewFile::kOKID);
            break;
        case kCancel:
            Click(CQK3NewFile::kCancelID);
            break;
        }
        EXPECT_FALSE(m_pPane->Visible()) << c.how;
        ASSERT_EQ(painting.m_aMade.size(), c.made ? 1u : 0u) << c.how;
        EXPECT_FALSE(RedrawPrevented()) << c.how;
        if (!c.made)
        {
            // The flag was 1 when the pane opened and 0 just before it closed, so a 1 here was put
            // back by the pane. When a painting is made it stays at 0.
            EXPECT_EQ(painting.m_nModified, 1) << c.how;
            EXPECT_EQ(toolUI.CountOf(msgNewDocumentPending), 0) << c.how;
            continue;
        }
        EXPECT_EQ(painting.m_nModified, 0) << c.how;
        const CPaintingBackbone::SProject& made = painting.m_aMade[0].m_Project;
        EXPECT_EQ(made.m_nWidth, 1024);
        EXPECT_EQ(made.m_nHeight, 768);
        EXPECT_EQ(made.m_rResolution, 300.0f);
        EXPECT_EQ(made.m_nUnits, 1);
        EXPECT_EQ(made.m_csName, gCString(u"Untitled"));
        // The tracing image's path is the file the dialog gave, and only
        // that.
        EXPECT_EQ(made.m_csTracingFile, c.tracing ? gCString(kTracing.c_str()) : gCString())
            << c.how;
        EXPECT_TRUE(painting.m_aMade[0].m_fPaperAttached);
        EXPECT_EQ(painting.m_aMade[0].m_Paper.m_rOpacity, 0.75f);
        EXPECT_EQ(uint32_t(painting.m_aMade[0].m_Canvas.m_pxPaperColour), 0xFF112233u);
        // The interface hears of it before the painting is replaced.
        EXPECT_EQ(toolUI.CountOf(msgNewDocumentPending), 1) << c.how;
        // Closing with a painting made releases the preview and the tracing image. That can be
        // read here because the test owns the pane and hiding does not destroy it.
        EXPECT_EQ(m_pPane->m_pPreviewCanvas, nullptr) << c.how;
        EXPECT_EQ(m_pPane->m_pTracingFile, nullptr) << c.how;
        EXPECT_EQ(m_pPane->m_nTracingWidth, -1) << c.how;
    }
}

TEST_F(CQK3NewFileTest, APaintingThatCannotBeMadeKeepsTheCurrentOneAndThePanesState)
{
    // Room is refused in two ways: by an allocator that gives no large block, and by the amount
    // the system reports. 1 << 20 is 1,048,576 bytes, less than the 3,145,728 that 1024 by 768
    // takes at four bytes a pixel, while 1 << 30 is plenty. Both refusals give 5 without a request
    // to the backbone, whereas the backbone's own 24 comes after one.
    const struct
    {
        const char* name;
        int32_t width;
        int32_t height;
        bool smallBlocksOnly;
        // What the system says it can give (-1: it does not say).
        int64_t available;
        long backboneAnswer;
        long requests;
        long error;
        uint32_t text;
    } cases[] = {
        {"the backbone refuses it", 1024, 768, false, -1, 24, 1, 24, CQK3NewFile::kNewPaintingFailedText},
        {"too large for memory", 32000, 32000, true, -1, 0, 0, 5, CQK3NewFile::kNoRoomText},
        {"more than the system has left", 1024, 768, false, 1 << 20, 0, 0, 5, CQK3NewFile::kNoRoomText},
        {"small enough", 1024, 768, true, int64_t(1) << 30, 0, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        app.m_aErrors.clear();
        app.m_aErrorTexts.clear();
        painting.m_aMade.clear();
        toolUI.m_aRequests.clear();
        painting.m_nCreateAnswer = c.backboneAnswer;
        // A pass that succeeds changes the painting's width, so it is set back to keep the passes
        // independent of their order.
        painting.m_Painting.m_nWidth = 800;
        painting.m_nModified = 1;
        Shown();
        ChooseTracing(kTracing);
        Measure().Type(c.width, c.height);
        painting.m_nModified = 0;
        // The allocator is swapped only now, after the pane and its tracing image have been set up
        // with ordinary memory, so closing is the one step that can run short.
        if (c.smallBlocksOnly)
            gCMemory::m_pAllocProc = &SmallBlocksOnly;
        {
            CAvailableMemory available(c.available);
            EXPECT_EQ(Key(CQK3NewFile::kKeyReturn), 0) << c.name;
        }
        gCMemory::ResetProcs();
        EXPECT_EQ(long(painting.m_aMade.size()), c.requests) << c.name;
        EXPECT_FALSE(RedrawPrevented()) << c.name;
        if (!c.error)
        {
            EXPECT_TRUE(app.m_aErrors.empty()) << c.name;
            EXPECT_EQ(painting.m_Painting.m_nWidth, c.width) << c.name;
            continue;
        }
        ASSERT_EQ(app.m_aErrors.size(), 1u) << c.name;
        EXPECT_EQ(app.m_aErrors[0], c.error) << c.name;
        EXPECT_EQ(app.m_aErrorTexts[0], m_Strings.GetString(c.text, 0)) << c.name;
        // If the text were missing from the resources, the comparison above could still hold with
        // the same useless string on both sides, so the text itself is looked at too.
        EXPECT_FALSE(app.m_aErrorTexts[0].IsEmpty() || app.m_aErrorTexts[0][0] == u'%') << c.name;
        // The interface is told of a new painting just as often as the backbone is asked for one:
        // a lack of memory is found before either of them hears of it.
        EXPECT_EQ(toolUI.CountOf(msgNewDocumentPending), c.requests) << c.name;
        // The painting on the canvas stays, still marked as changed.
        EXPECT_EQ(painting.m_Painting.m_nWidth, 800) << c.name;
        EXPECT_EQ(painting.m_nModified, 1) << c.name;
        EXPECT_NE(m_pPane->m_pPreviewCanvas, nullptr) << c.name;
        // Unlike after a painting that was made, the preview and the tracing image are still held,
        // so the user can change the size and try again.
        ASSERT_NE(m_pPane->m_pTracingFile, nullptr) << c.name;
        EXPECT_EQ(m_pPane->m_nTracingWidth, 40) << c.name;
    }
}

TEST_F(CQK3NewFileTest, TheCanvasPickerOpensFromThePaperPreviewAndItsChoiceBecomesThePaper)
{
    // No picker yet: a click on the paper preview does nothing.
    Shown();
    Click(CQK3NewFile::kPaperPreviewID);
    EXPECT_EQ(m_pPane->m_pCanvasPicker, nullptr);

    CQK4CanvasControlsFace::RegisterLocalMaker([]() -> CQK4CanvasControlsFace*
                                               { return CTestPicker::s_pLast = new CTestPicker; });
    // The colour is changed after the pane was shown, so that the picker must be given the pane's
    // present paper and not the one it opened with.
    m_pPane->m_pCanvasPreset->CanvasInfo().m_pxPaperColour = CPixel(0xFF010203u);
    Click(CQK3NewFile::kPaperPreviewID);
    auto* picker = dynamic_cast<CTestPicker*>(m_pPane->m_pCanvasPicker);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->m_nGiven, 1);
    EXPECT_EQ(uint32_t(picker->m_Given.CanvasInfo().m_pxPaperColour), 0xFF010203u);
    EXPECT_TRUE(picker->Visible());
    EXPECT_EQ(picker->m_fModal, 1);
    // The picker must outlive being hidden, because the pane hands the same one out again when it
    // is next asked for.
    EXPECT_EQ(picker->m_fDestroyOnHide, 0);

    CQK3CanvasPreset chosen;
    chosen.CanvasInfo().m_pxPaperColour = CPixel(0xFFAABBCCu);
    // A choice from anything but the pane's own picker is not the pane's.
    EXPECT_EQ(m_pPane->ProcessData(msgCanvasPickerChoice, &toolUI, int64_t(intptr_t(&chosen)), 1),
              0);
    EXPECT_EQ(uint32_t(m_pPane->m_pCanvasPreset->CanvasInfo().m_pxPaperColour), 0xFF010203u);
    (void)picker->Confirm(chosen);
    EXPECT_EQ(uint32_t(m_pPane->m_pCanvasPreset->CanvasInfo().m_pxPaperColour), 0xFFAABBCCu);

    // The same picker comes back from the preset menu's picker item, and
    // goes with the pane.
    (void)picker->Hide(0, 0, 0);
    EXPECT_EQ(m_pPane->HandleLocalPopupSelection(CQK3NewFile::kPresetMenuID,
                                                 CQK3CanvasPresetManagerFace::kPickerItem),
              2);
    EXPECT_EQ(m_pPane->m_pCanvasPicker, picker);
    EXPECT_EQ(picker->m_nGiven, 2);
    EXPECT_TRUE(picker->Visible());
    EXPECT_EQ(m_pPane->Hide(0, 1, 0), 0);
    // The pane lets go of the picker, but the object is still there to be asked: it waits among
    // the interface's removed panels, the one counted below, until TearDown() deletes them.
    EXPECT_EQ(m_pPane->m_pCanvasPicker, nullptr);
    EXPECT_FALSE(picker->Visible());
    EXPECT_EQ(toolUI.RemovedPanelCount(), 1);
}

TEST_F(CQK3NewFileTest, ThePresetMenuGivesAPresetFileThatIsReadOrReported)
{
    // Without a preset manager the menu button does nothing.
    Shown();
    Click(CQK3NewFile::kPresetMenuButtonID);
    CTestPresetManager& presets = AddPresetManager();
    Click(CQK3NewFile::kPresetMenuButtonID);
    // Exactly one menu, from the second click. The first click had no manager to go to and must
    // not be made up for later.
    ASSERT_EQ(presets.m_aMenus.size(), 1u);
    EXPECT_EQ(presets.m_aMenus[0],
              (std::pair<long, gCCmdTarget*>{CQK3NewFile::kPresetMenuID, m_pPane.get()}));

    const uint32_t before = m_pPane->m_pCanvasPreset->CanvasInfo().m_pxPaperColour;
    gCFRef file(gCString(u"/presets/Rough.cnv"));
    // A file that cannot be read leaves the paper as it was and shows one alert. The message is
    // searched for the pane's text rather than compared with it, so it may say more than that.
    presets.m_nReadAnswer = 16;
    EXPECT_EQ(
        m_pPane->ProcessData(msgCanvasPresetFileChosen, &presets, int64_t(intptr_t(&file)), 1), 0);
    EXPECT_EQ(uint32_t(m_pPane->m_pCanvasPreset->CanvasInfo().m_pxPaperColour), before);
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_NE(
        alerts.Shown()[0].message.Find(m_Strings.GetString(CQK3NewFile::kPresetFailedText, 0)), -1);

    presets.m_nReadAnswer = 0;
    EXPECT_EQ(
        m_pPane->ProcessData(msgCanvasPresetFileChosen, &presets, int64_t(intptr_t(&file)), 1), 0);
    EXPECT_EQ(uint32_t(m_pPane->m_pCanvasPreset->CanvasInfo().m_pxPaperColour),
              presets.m_nFileColour);
    // Still the one alert from the failed attempt: reading a preset successfully says nothing to
    // the user.
    EXPECT_EQ(alerts.Shown().size(), 1u);
}

TEST_F(CQK3NewFileTest, ThePaperPreviewShowsACrayonStrokeOnThePaperChosen)
{
    // Set before the pane is shown, because the preview is drawn during the set-up and needs the
    // crayon by then.
    painting.m_fnMakeTool = MakeCrayon;
    Shown();
    ASSERT_NE(m_pPane->m_pPreviewCanvas, nullptr);
    CProxyCanvas& preview = *m_pPane->m_pPreviewCanvas;
    CWidget* widget = Widget(CQK3NewFile::kPaperPreviewID);
    EXPECT_EQ(preview.Type(), CQK3NewFile::kPaperPreviewCanvas);
    // The canvas and its widget must be of one size, since the positions below are worked out from
    // the widget and looked up in the canvas.
    ASSERT_EQ(preview.DocumentWidth(), int32_t(widget->Width()));
    ASSERT_EQ(preview.DocumentHeight(), int32_t(widget->Height()));
    auto paperColour = [&]()
    {
        CCanvasInfo now;
        EXPECT_EQ(preview.HandleCanvasInfoRequest(&now, 0), 0);
        return uint32_t(now.m_pxPaperColour);
    };
    // The crayon runs down from 20 right of the middle, in its colour.
    auto crayonCells = [&]()
    {
        auto* layer = dynamic_cast<CLayer*>(preview.LayerManager()->m_aLayers[0]);
        CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
        const int32_t start = int32_t(widget->Width() / 2) + 20;
        long painted = 0;
        // The 17 columns from 12 left of the stroke's start to 4 right of it are searched in row
        // 40. With a widget 200 wide the start is 120 and the search runs from 108 to 124, which
        // leaves room for the stroke to drift to the left.
        for (int32_t x = start - 12; x <= start + 4; ++x)
            if (const CPaintCell* cell = nav.GetRandomCell(x, 40); cell && cell->m_pxColour.A() > 0)
            {
                ++painted;
                // The alpha is masked out, as cells of a stroke may be covered to different
                // degrees while their colour stays the crayon's.
                EXPECT_EQ(cell->m_pxColour.m_nValue & 0xFFFFFF,
                          CQK3NewFile::kCrayonColour & 0xFFFFFF);
            }
        // A cell far to the left has to be empty. Otherwise a layer filled with the crayon's
        // colour from edge to edge would pass as a stroke. A cell that does not exist counts as
        // empty.
        const CPaintCell* far = nav.GetRandomCell(10, 40);
        EXPECT_TRUE(!far || far->m_pxColour.A() == 0);
        return painted;
    };
    EXPECT_EQ(paperColour(), 0xFF112233u);
    EXPECT_GT(crayonCells(), 0);

    CQK4CanvasControlsFace::RegisterLocalMaker([]() -> CQK4CanvasControlsFace*
                                               { return new CTestPicker; });
    // Without a renderer the preview's composite stays clear, and presses
    // pass through clear pixels: the button is pressed as its click would.
    EXPECT_EQ(m_pPane->HandleButton(m_pPane->GetControl(CQK3NewFile::kPaperPreviewID)), 0);
    auto* picker = dynamic_cast<CTestPicker*>(m_pPane->m_pCanvasPicker);
    ASSERT_NE(picker, nullptr);
    CQK3CanvasPreset chosen;
    chosen.CanvasInfo().m_pxPaperColour = CPixel(0xFFAABBCCu);
    (void)picker->Confirm(chosen);
    // The new paper must reach the preview and the stroke must still be on it, so neither a stale
    // preview nor one cleared for the new colour passes.
    EXPECT_EQ(paperColour(), 0xFFAABBCCu);
    EXPECT_GT(crayonCells(), 0);
}
} // namespace newfiletest
