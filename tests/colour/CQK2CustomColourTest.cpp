// The capture frame of custom colour pickers, in a window of 1000 x 700
// whose picture below the frame is a pattern of known pixels: where it
// sits, what Save asks the add-to-category dialog, the dialog's answers it
// takes and ignores, and the picture it writes for each place of the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2CustomColour.h"
#include "CQK3CustomPickerManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3ResourceCollection.h"
#include "CQK4AddToCategoryDialog.h"
#include "CQK4AddToCategorySetup.h"
#include "CTempFolder.h"
#include "PodPaneTestSupport.h"
#include "gCFRef.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace customcolourtest
{
namespace fs = std::filesystem;
using Pane = CQK2CustomColour;

template <class T> int64_t At(T* object)
{
    return int64_t(reinterpret_cast<intptr_t>(object));
}

// The window's picture under the frame: red follows x and green y (both
// wrapping at 256), blue is fixed, so every pixel tells where it was.
CPixel PatternAt(long x, long y)
{
    return CPixel(0xFF, uint8_t(x & 0xFF), uint8_t(y & 0xFF), 0x40);
}

// The custom picker manager as the UI manager holds it: the collection of
// the test's folders.
class CTestPickers : public gCCmdTarget, public CQK3CustomPickerManagerFace
{
public:
    CQK3ResourceCollection* Collection() override { return m_pCollection.get(); }
    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
};

long AnyFileIsPicker(gCFile*, CQK3ResourceCategory*)
{
    return 1;
}

class CCustomColourTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        toolUI.SetPanelAnimation(0);
        // Below the frame: the pattern over the whole window.
        auto* pattern = new CImage(1000, 700);
        {
            CImNav nav(pattern);
            ASSERT_TRUE(nav.IsLocked());
            for (int32_t y = 0; y < 700; ++y)
                for (int32_t x = 0; x < 1000; ++x)
                    nav.Row(y)[x] = PatternAt(x, y);
        }
        auto* below = new CImWidget;
        ASSERT_EQ(below->SetImage(pattern, 1, 0), 0);
        (void)below->SetVisibility(1, 0);
        ASSERT_EQ(parent->AddChild(below, 0), 0);

        fs::create_directories(m_Folders.Native("app/Mine"));
        fs::create_directories(m_Folders.Native("user/Mine"));
        auto pickers = std::make_unique<CTestPickers>();
        pickers->m_pCollection = std::make_unique<CQK3ResourceCollection>();
        (void)pickers->m_pCollection->SetValidityProc(&AnyFileIsPicker);
        const gCFolderRef appRoot(m_Folders.Path("app/")), userRoot(m_Folders.Path("user/"));
        ASSERT_EQ(pickers->m_pCollection->SetupCollection(0, pickers.get(), &appRoot, &userRoot, 1, -1), 0);
        m_pCollection = pickers->m_pCollection.get();
        toolUI.AdoptManager(CQK3CustomPickerManagerFace::kManagerKey, std::move(pickers));

        m_pPane = MakePane<Pane>();
        ASSERT_NE(m_pPane, nullptr);
        toolUI.m_fnOnCommand = [this](const CFakeUIManager::CCommand& command)
        {
            if (command.m_nId == Pane::kShowAddItemToCategory && command.m_nValue)
                m_aRequests.push_back(*reinterpret_cast<const CQK4AddToCategorySetup*>(command.m_nValue));
            if (command.m_nId == Pane::kActivateCustomPickerFromImage && command.m_nValue)
                m_aActivated.push_back(std::make_unique<CImage>(reinterpret_cast<CImage*>(command.m_nValue)));
        };
    }

    // Shown for the category "Mine", or for none.
    void ShowFrame(bool withCategory = true)
    {
        const gCFolderRef category(m_Folders.Path("user/Mine/"));
        ASSERT_EQ(m_pPane->Show(0, 1, withCategory ? At(&category) : 0, nullptr), 0);
        ASSERT_TRUE(m_pPane->Visible());
    }

    // Moves the frame so that its root's top-left corner lies at (x, y) of
    // the window.
    void PlaceFrame(long x, long y)
    {
        CWidget* root = m_pPane->m_pRoot;
        ASSERT_EQ(m_pPane->Root()->SetOrigin(gCRPoint(float(x) + float(root->Width()) / 2.0f,
                                                      float(y) + float(root->Height()) / 2.0f),
                                             1, 0),
                  0);
        gCRect box(0, 0, root->Width(), root->Height());
        root->LocalToBackdrop(box);
        ASSERT_EQ(box, gCRect(x, y, x + 286, y + 252));
    }

    CQK2Control* Button(long id) const { return CQK2Control::FindInList(m_pPane->m_aControls, id); }
    long Click(long id) { return m_pPane->ProcessData(msgControlClicked, Button(id), 0, 1); }

    // The dialog's answer for a file of the category, with the request id.
    long Answer(const std::string& name, int32_t requestID = Pane::kRequestID, bool withFile = true)
    {
        CQK4AddToCategoryDialog dialog;
        dialog.m_Setup.m_nRequestID = requestID;
        gCFRef file(m_Folders.Path("user/Mine/" + name));
        return m_pPane->ProcessData(msgCategoryFileChosen, &dialog, withFile ? At(&file) : 0, 1);
    }

    // Save, then the dialog's answer: the frame hides and captures.
    void SaveAs(const std::string& name)
    {
        ASSERT_EQ(Click(Pane::kSaveID), 0);
        ASSERT_EQ(Answer(name), 0);
    }

    std::vector<long> SoloModes() const
    {
        std::vector<long> modes;
        for (const auto& command : toolUI.m_aCommands)
            if (command.m_nId == Pane::kSetPanelSoloMode)
                modes.push_back(long(command.m_nValue));
        return modes;
    }

    std::vector<std::string> Files(const std::string& folder = "user/Mine") const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Folders.Native(folder)))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::unique_ptr<CImage> ReadBack(const std::string& name) const
    {
        auto image = std::make_unique<CImage>();
        gCFRef file(m_Folders.Path("user/Mine/" + name));
        EXPECT_EQ(gCImageIO::ReadImage(file, *image), 0);
        return image;
    }

    CTempFolder m_Folders;
    CQK3ResourceCollection* m_pCollection = nullptr;
    Pane* m_pPane = nullptr;
    std::vector<CQK4AddToCategorySetup> m_aRequests;
    std::vector<std::unique_ptr<CImage>> m_aActivated;
};

// The largest difference of one channel between the pixel and the pattern
// at the point.
int Distance(CPixel a, CPixel b)
{
    return std::max({std::abs(int(a.R()) - int(b.R())), std::abs(int(a.G()) - int(b.G())),
                     std::abs(int(a.B()) - int(b.B())), std::abs(int(a.A()) - int(b.A()))});
}

TEST_F(CCustomColourTest, ShownItCentresTheCapturedMiddleAndShowsItAlone)
{
    ShowFrame();
    // 286 x 252 in 1000 x 700: x = 500 − 256 / 2 − 14, y = 350 − 192 / 2 − 44.
    gCRect root(0, 0, 286, 252);
    m_pPane->m_pRoot->LocalToBackdrop(root);
    EXPECT_EQ(root, gCRect(358, 210, 644, 462));
    gCRect area;
    ASSERT_TRUE(m_pPane->CaptureArea(area));
    EXPECT_EQ(area, gCRect(372, 254, 628, 446));
    EXPECT_EQ(SoloModes(), std::vector<long>({1}));
    ASSERT_NE(Button(Pane::kSaveID), nullptr);
    ASSERT_NE(Button(Pane::kCancelID), nullptr);
    // The frame takes presses, its clear middle lets them through.
    gCPoint onFrame(5, 100), inMiddle(140, 140);
    EXPECT_NE(m_pPane->Platter()->OpaquePixel(onFrame), 0);
    EXPECT_EQ(m_pPane->Platter()->OpaquePixel(inMiddle), 0);
}

TEST_F(CCustomColourTest, SaveAsksTheDialogForAFileOfTheCategoryShownWith)
{
    for (const bool withCategory : {true, false})
    {
        SCOPED_TRACE(withCategory);
        m_aRequests.clear();
        ShowFrame(withCategory);
        ASSERT_EQ(Click(Pane::kSaveID), 0);
        ASSERT_EQ(m_aRequests.size(), 1u);
        const CQK4AddToCategorySetup& request = m_aRequests[0];
        EXPECT_EQ(request.m_pCollection, m_pCollection);
        EXPECT_EQ(request.m_nRequestID, int32_t(0xB2D05F7B));
        EXPECT_EQ(request.m_csTitle, m_Strings.GetString(Pane::kTitleText, 0));
        EXPECT_FALSE(request.m_csTitle.IsEmpty());
        EXPECT_TRUE(request.m_csName.IsEmpty());
        EXPECT_EQ(request.m_csExtension, gCString(u".png"));
        EXPECT_EQ(request.m_csCategory, withCategory ? gCString(u"Mine") : gCString());
        // Asking hides nothing: the frame waits for the answer.
        EXPECT_TRUE(m_pPane->Visible());
        (void)Click(Pane::kCancelID);
    }
}

TEST_F(CCustomColourTest, ReturnSavesAndEscapeCancelsFromTheKeyboard)
{
    ShowFrame();
    CWidget* handled = nullptr;
    (void)backdrop->PassKeyDown(handled, 13);
    EXPECT_EQ(m_aRequests.size(), 1u);
    EXPECT_TRUE(m_pPane->Visible());
    handled = nullptr;
    (void)backdrop->PassKeyDown(handled, 27);
    EXPECT_FALSE(m_pPane->Visible());
    EXPECT_EQ(SoloModes(), std::vector<long>({1, 0}));
}

TEST_F(CCustomColourTest, CancelWritesNothingAndEndsTheSoloMode)
{
    ShowFrame();
    ASSERT_EQ(Click(Pane::kCancelID), 0);
    EXPECT_FALSE(m_pPane->Visible());
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(SoloModes(), std::vector<long>({1, 0}));
    EXPECT_TRUE(m_aActivated.empty());
    EXPECT_EQ(toolUI.CountOf(msgSwatchFileAdded), 0);
    EXPECT_TRUE(app.m_aErrors.empty());
}

TEST_F(CCustomColourTest, AnAnswerOfAnotherRequestOrWithoutAFileIsIgnored)
{
    ShowFrame();
    ASSERT_EQ(Click(Pane::kSaveID), 0);
    const struct
    {
        int32_t request;
        bool withFile;
    } ignored[] = {{0, true}, {1, true}, {-1, true}, {Pane::kRequestID, false}};
    for (const auto& answer : ignored)
    {
        EXPECT_EQ(Answer("Ignored.png", answer.request, answer.withFile), 0);
        EXPECT_TRUE(m_pPane->Visible());
    }
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(SoloModes(), std::vector<long>({1}));
}

TEST_F(CCustomColourTest, SavedTheWindowInsideTheFrameBecomesTheActivePicker)
{
    ShowFrame();
    PlaceFrame(100, 50);
    SaveAs("Captured.png");
    EXPECT_FALSE(m_pPane->Visible());
    ASSERT_EQ(Files(), std::vector<std::string>({"Captured.png"}));
    const std::unique_ptr<CImage> written = ReadBack("Captured.png");
    ASSERT_EQ(written->GetWidth(), 256);
    ASSERT_EQ(written->GetHeight(), 192);
    {
        CImNav nav(written.get());
        ASSERT_TRUE(nav.IsLocked());
        int worst = 0;
        for (int32_t y = 0; y < 192; ++y)
            for (int32_t x = 0; x < 256; ++x)
                worst = std::max(worst, Distance(nav.Row(y)[x], PatternAt(114 + x, 94 + y)));
        EXPECT_EQ(worst, 0);
    }
    // Every picker pane lists its group again, and the picture is the
    // active picker; then the other panels come back.
    const auto added = toolUI.RequestsOf(msgSwatchFileAdded);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].m_nValue, -1);
    EXPECT_EQ(added[0].m_pData, static_cast<const void*>(static_cast<gCCmdTarget*>(m_pPane)));
    ASSERT_EQ(m_aActivated.size(), 1u);
    EXPECT_EQ(m_aActivated[0]->GetWidth(), 256);
    EXPECT_EQ(m_aActivated[0]->GetHeight(), 192);
    EXPECT_EQ(SoloModes(), std::vector<long>({1, 0}));
    EXPECT_EQ(toolUI.m_aCommands.back().m_nId, Pane::kSetPanelSoloMode);
    EXPECT_TRUE(app.m_aErrors.empty());
}

TEST_F(CCustomColourTest, AFramePartlyOffTheWindowStretchesWhatIsOnIt)
{
    // The middle's left half lies off the window's left edge: the 128
    // columns on it fill the 256 of the picture.
    ShowFrame();
    PlaceFrame(-14 - 128, 300);
    SaveAs("Half.png");
    const std::unique_ptr<CImage> written = ReadBack("Half.png");
    ASSERT_EQ(written->GetWidth(), 256);
    ASSERT_EQ(written->GetHeight(), 192);
    CImNav nav(written.get());
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y : {0, 95, 191})
        for (int32_t x = 0; x < 256; ++x)
        {
            // Column x shows window column x / 2 (red = x / 2, give or
            // take the filter's blend of neighbours), rows as they were.
            const CPixel got = nav.Row(y)[x];
            EXPECT_LE(std::abs(int(got.R()) - x / 2), 1) << x << "," << y;
            EXPECT_EQ(got.G(), (344 + y) & 0xFF) << x << "," << y;
            EXPECT_EQ(got.A(), 0xFF);
        }
    EXPECT_EQ(SoloModes(), std::vector<long>({1, 0}));
}

TEST_F(CCustomColourTest, AFrameWhollyOffTheWindowWritesAndSaysNothing)
{
    ShowFrame();
    PlaceFrame(1200, 100);
    SaveAs("Outside.png");
    EXPECT_FALSE(m_pPane->Visible());
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(app.m_aErrors.empty());
    EXPECT_TRUE(m_aActivated.empty());
    EXPECT_EQ(toolUI.CountOf(msgSwatchFileAdded), 0);
    EXPECT_EQ(SoloModes(), std::vector<long>({1, 0}));
}

TEST_F(CCustomColourTest, AFrameNoLargerThanItsMarginsIsRefused)
{
    // 14 + 16 across and 44 + 16 down leave nothing to capture.
    for (const auto& [width, height] : {std::pair{30L, 200L}, std::pair{200L, 60L}, std::pair{10L, 10L}})
    {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        app.m_aErrors.clear();
        app.m_aErrorTexts.clear();
        toolUI.m_aCommands.clear();
        ShowFrame();
        ASSERT_EQ(m_pPane->m_pRoot->SetSize(width, height, 0), 0);
        SaveAs("Small.png");
        EXPECT_TRUE(Files().empty());
        EXPECT_EQ(app.m_aErrors, std::vector<long>({24}));
        ASSERT_EQ(app.m_aErrorTexts.size(), 1u);
        EXPECT_EQ(app.m_aErrorTexts[0], m_Strings.GetString(Pane::kCaptureFailedText, 0));
        EXPECT_FALSE(app.m_aErrorTexts[0].IsEmpty());
        EXPECT_TRUE(m_aActivated.empty());
        EXPECT_EQ(SoloModes(), std::vector<long>({1, 0}));
        ASSERT_EQ(m_pPane->m_pRoot->SetSize(286, 252, 0), 0);
    }
}

TEST_F(CCustomColourTest, APickerOfTheNameIsReplacedWholeAndAFailedWriteIsTold)
{
    // The dialog has asked before handing over a name that exists: the old
    // picture makes way for the new one, with nothing left beside it.
    {
        std::ofstream old(m_Folders.Native("user/Mine/Kept.png"));
        old << "an older picker";
    }
    ShowFrame();
    SaveAs("Kept.png");
    EXPECT_EQ(Files(), std::vector<std::string>({"Kept.png"}));
    EXPECT_EQ(ReadBack("Kept.png")->GetWidth(), 256);

    // A category folder gone meanwhile: nothing is written or activated.
    fs::remove_all(m_Folders.Native("user/Mine"));
    ShowFrame();
    SaveAs("Lost.png");
    EXPECT_FALSE(fs::exists(m_Folders.Native("user/Mine")));
    EXPECT_EQ(app.m_aErrors, std::vector<long>({16}));
    ASSERT_EQ(app.m_aErrorTexts.size(), 1u);
    EXPECT_EQ(app.m_aErrorTexts[0], m_Strings.GetString(Pane::kWriteFailedText, 0));
    EXPECT_EQ(m_aActivated.size(), 1u);
    EXPECT_EQ(SoloModes(), std::vector<long>({1, 0, 1, 0}));
}
} // namespace customcolourtest
