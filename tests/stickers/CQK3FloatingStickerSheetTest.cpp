// The floating sticker sheet, built from the shipped resources: its page,
// clicks and peels, the curl and the drops it sends.
#include <gtest/gtest.h>

#include <memory>

#include "CClockService.h"
#include "CFakeBackbone.h"
#include "CFakeUIManager.h"
#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CQK2Button.h"
#include "CQK3FloatingStickerSheet.h"
#include "CQK4ToggleControl.h"
#include "CSticker.h"
#include "CStickerDropInfo.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "CWidgetConstructor.h"
#include "MessageIds.h"
#include "StickerTestSupport.h"
#include "TextWidgetKinds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCResourceIndex.h"

using namespace stickertest;

// Named, so that its helpers never meet another test file's in a unity build.
namespace floatingtest
{
using F = CQK3FloatingStickerSheet;

// The message calls here carry addresses in a 64-bit integer value. The pointer goes through
// intptr_t, and CDropTaker casts back the same way.
int64_t Addr(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// A clock that moves on by a step every time it is read.
class CSteppingClock : public CClockService
{
public:
    // The step is added before the value is returned, so with the default of 20000 successive
    // reads give 20000, 40000 and so on. Code that loops until a time has passed therefore ends
    // after a fixed number of reads, with no real waiting.
    uint64_t MicroSeconds() override { return m_nNow += m_nStep; }
    int64_t CalendarSeconds() override { return 1800000000; }
    uint64_t m_nNow = 0;
    uint64_t m_nStep = 20000;
};

// What the backbone is asked to drop, copied as it is asked.
class CDropTaker : public gCCmdTarget
{
public:
    // The value holds the address of the drop info. The two answers are separate so that a test
    // can make either the added layer or the drop itself fail; other messages are answered with 0.
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        if (id == CStickerManager::msgDropSticker && value)
        {
            // The whole struct is copied, so the tests can read it after the sender's own copy has
            // gone.
            m_aDrops.push_back(*reinterpret_cast<const CStickerDropInfo*>(intptr_t(value)));
            return m_nDropAnswer;
        }
        if (id == msgAddLayerOfType)
            return m_nLayerAnswer;
        return 0;
    }
    std::vector<CStickerDropInfo> m_aDrops;
    long m_nDropAnswer = 0;
    long m_nLayerAnswer = 0;
};

class FloatingSheetTest : public CStickerTestBase
{
protected:
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        InitSinCosLut();
        gCFRef ref(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf"));
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        ASSERT_EQ(m_Index.SetupIndex(&m_File), 0);
        m_App.SetResources(&m_File, &m_Index);
        ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        // This text is the second line of the alert that DropFailuresAreToldAndPlaceNothing
        // expects.
        ASSERT_EQ(m_Strings.AddEntry(F::kDropFailedText, gCString(u"Not placed"), gCString()), 0);
        // The earlier clock is kept because m_Clock is a member of the fixture; TearDown has to
        // put the other one back before m_Clock is destroyed.
        m_pPreviousClock = CClockService::Install(&m_Clock);
        m_Backbone.m_pStickerManager = &m_Manager;
        // Layer and drop requests that reach the backbone double are passed on to m_Taker, which
        // records the drops and gives the answers a test has set.
        m_Backbone.m_pForward = &m_Taker;
        (void)m_Parent.SetVisibility(1, 0);
        (void)m_Parent.SetSize(1000, 800, 0);
    }
    void TearDown() override
    {
        // The pane goes first, while the clock, the resources and the base fixture it was built on
        // are still in place.
        m_pSheet.reset();
        CClockService::Install(m_pPreviousClock);
        m_App.SetResources(nullptr, nullptr);
        (void)m_File.Close();
        CStickerTestBase::TearDown();
    }

    // A sheet of the size with one sticker per entry: size and place.
    CStickerSheet* Sheet(gCPoint size, std::vector<std::pair<gCPoint, gCRPoint>> stickers)
    {
        auto* sheet = new CStickerSheet;
        // Every sheet made here gets the same ID, so a test that needs two sheets in the pool must
        // give one of them another.
        std::memset(sheet->m_aID, 0x5A, 16);
        sheet->m_ptSize = size;
        for (size_t k = 0; k < stickers.size(); ++k)
        {
            EXPECT_EQ(sheet->SetImage(long(k), 0, Colour(stickers[k].first.x, stickers[k].first.y, 0xFF3070C0u)), 0);
            sheet->Sticker(long(k))->SetSheetPosition(stickers[k].second);
            // Width and height are tracked apart, so the two maxima may come from different
            // stickers. Stickers of 200 x 100 and 80 x 120 would give 200 and 120.
            sheet->m_nLargestWidth = std::max(sheet->m_nLargestWidth, stickers[k].first.x);
            sheet->m_nLargestHeight = std::max(sheet->m_nLargestHeight, stickers[k].first.y);
        }
        sheet->m_fLoaded = 1;
        EXPECT_EQ(m_Manager.AddStickerSheetToDocumentPool(sheet), 0);
        return sheet;
    }
    F* Open(CStickerSheet* sheet)
    {
        m_pSheet = std::make_unique<F>();
        // The sheet travels as an address in the value argument. The check is an EXPECT because
        // gtest's ASSERT macros only work in functions that return void.
        EXPECT_EQ(m_pSheet->SetupRoot(&m_UI, &m_Parent, Addr(sheet)), 0);
        return m_pSheet.get();
    }
    static uint32_t PixelAt(CImage* image, int32_t x, int32_t y)
    {
        CImNavBase nav(image, nullptr);
        // The row offset is counted in bytes, since a row may be longer than its pixels; only then
        // is the pointer indexed by whole pixels. The alpha is in the top byte, which the tests
        // read with a shift by 24.
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes)[x];
    }

    // The order of the members matters: each double is declared before the scoped object that
    // installs it, so it is built earlier and destroyed later.
    CHeadlessFontService m_Fonts;
    CScopedService<CFontService> m_InstallFonts{&m_Fonts};
    gCFile m_File;
    gCResourceIndex m_Index;
    CSteppingClock m_Clock;
    CClockService* m_pPreviousClock = nullptr;
    CFakeUIManager m_UI;
    CScopedUIModule m_InstallUI{&m_UI};
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    CDropTaker m_Taker;
    CStickerManager m_Manager;
    CWidget m_Parent;
    std::unique_ptr<F> m_pSheet;
};
} // namespace floatingtest
using namespace floatingtest;

// The longer side is brought down to 600 and a smaller sheet is not enlarged. The pane adds the 22
// passed in and a further 45 to the height, then raises each side to at least 180. For 300 x 900
// the scale is 600 / 900, the page 200 x 600 and the pane 200 x 667; for 100 x 100 the height of
// 167 becomes 180.
TEST_F(FloatingSheetTest, ThePageFitsInside600AndThePaneIsAtLeast180)
{
    const struct
    {
        gCPoint sheet, page;
        float scale;
        gCPoint pane;
    } cases[] = {
        {{1200, 600}, {600, 300}, 0.5f, {600, 300 + 22 + 45}},
        {{100, 100}, {100, 100}, 1.0f, {180, 180}},
        {{300, 900}, {200, 600}, 2.0f / 3.0f, {200, 667}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sheet.x);
        const F::SPageFit fit = F::FitPage(c.sheet, 22);
        EXPECT_EQ(fit.m_ptPage, c.page);
        EXPECT_FLOAT_EQ(fit.m_rScale, c.scale);
        EXPECT_EQ(fit.m_ptPane, c.pane);
    }
}

TEST_F(FloatingSheetTest, AWideSheetShowsItsStickersHalvedAndCutOutOfThePage)
{
    // At scale 0.5 the stickers become 100 x 50 and 40 x 40. Their places are fractions of the
    // page and give their centres: (150, 150) and (450, 150) on the 600 x 300 page.
    F* pane = Open(Sheet({1200, 600}, {{{200, 100}, {0.25f, 0.5f}}, {{80, 80}, {0.75f, 0.5f}}}));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->SheetName(), gCString());
    EXPECT_EQ(pane->Fit().m_ptPage, gCPoint(600, 300));
    ASSERT_EQ(pane->StickerButtonCount(), 2);
    CWidget* first = pane->StickerButton(0)->Root();
    EXPECT_EQ(first->Width(), 100);
    EXPECT_EQ(first->Height(), 50);
    // Half the shown width added to the left edge gives the centre, 0.25 x 600 = 150.
    EXPECT_EQ(first->ClientRect().left + 50, 150);
    EXPECT_EQ(pane->StickerButton(1)->Root()->Width(), 40);
    auto* page = dynamic_cast<CImWidget*>(pane->ControlRoot()->FindByID(uint32_t(F::kPageID)));
    ASSERT_NE(page, nullptr);
    auto* shown = dynamic_cast<CImWidget*>(first);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->Image(), nullptr);
    EXPECT_EQ(PixelAt(shown->Image(), 50, 25) >> 24, 0xFFu);
    // Under a sticker the page is gone; far from any it is whole.
    EXPECT_EQ(PixelAt(page->Image(), 150, 150) >> 24, 0u);
    // The first sticker covers y from 125 to 175 and the second from 130 to 170, so (300, 20) is
    // clear of both. The untouched page has an alpha of 0xEE, not full opacity.
    EXPECT_EQ(PixelAt(page->Image(), 300, 20) >> 24, 0xEEu);
    EXPECT_EQ(F::FitPage({1200, 600}, 22).m_rScale, 0.5f);
}

TEST_F(FloatingSheetTest, AClickOrAShortMoveDropsWithNoPlace)
{
    F* pane = Open(Sheet({200, 200}, {{{40, 40}, {0.5f, 0.5f}}}));
    ASSERT_NE(pane, nullptr);
    CQK2Button* button = pane->StickerButton(0);
    ASSERT_NE(button, nullptr);
    // Pressed at (10, 10), moved 3 pixels and let go: no peel.
    m_App.m_ptCursor = gCPoint(10, 10);
    // Each script entry is a cursor position and the state of the button; the last one, with 0, is
    // the release that ends the tracking.
    m_App.m_fLButtonDown = 1;
    m_App.m_aPointerScript = {{{12, 10}, 1}, {{13, 10}, 1}, {{13, 10}, 0}};
    EXPECT_EQ(pane->ProcessData(msgControlPressed, button, 0, 1), 0);
    EXPECT_TRUE(m_Taker.m_aDrops.empty());
    // The press alone sends nothing and returns 0; the drop comes from the click message that
    // follows it, which returns 2.
    EXPECT_EQ(pane->ProcessData(msgControlClicked, button, 0, 1), 2);
    ASSERT_EQ(m_Taker.m_aDrops.size(), 1u);
    const CStickerDropInfo& drop = m_Taker.m_aDrops[0];
    // A position of -10000 on both axes means that no place was chosen, unlike a peel, which sends
    // the point of release.
    EXPECT_EQ(drop.m_ptPosition.x, -10000.0f);
    EXPECT_EQ(drop.m_ptPosition.y, -10000.0f);
    EXPECT_EQ(drop.m_nSticker, 0u);
    // The index is -1, so the sheet has to be found by the 16-byte ID checked below.
    EXPECT_EQ(drop.m_nSheetIndex, -1);
    EXPECT_EQ(std::memcmp(drop.m_aSheetID, pane->SheetID(), 16), 0);
    EXPECT_EQ(drop.m_fShadow, 1);
    EXPECT_EQ(m_App.m_nSystemHides, 0);
}

TEST_F(FloatingSheetTest, APeelDropsWhereTheButtonComesUpWithoutShadowWhenItIsOff)
{
    F* pane = Open(Sheet({200, 200}, {{{40, 40}, {0.5f, 0.5f}}}));
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->ShadowToggle(), nullptr);
    float off = 0.0f;
    // The toggle takes its new value as the address of a float, so the variable must outlive the
    // call.
    ASSERT_EQ(pane->ShadowToggle()->ProcessData(msgControlValue, this, Addr(&off), 1), 0);
    EXPECT_EQ(pane->ShadowOn(), 0);
    m_App.m_ptCursor = gCPoint(100, 100);
    m_App.m_fLButtonDown = 1;
    // The first move is 4 pixels, one more than the 3 that still counted as a click in the test
    // above, so this one starts a peel.
    m_App.m_aPointerScript = {{{104, 100}, 1}, {{150, 130}, 1}, {{220, 170}, 1}, {{220, 170}, 0}};
    EXPECT_EQ(pane->PeelSticker(pane->StickerButton(0)), 2);
    ASSERT_EQ(m_Taker.m_aDrops.size(), 1u);
    EXPECT_EQ(m_Taker.m_aDrops[0].m_ptPosition, gCRPoint(220.0f, 170.0f));
    EXPECT_EQ(m_Taker.m_aDrops[0].m_fShadow, 0);
    // The cursor is back and the sticker shows on its page again.
    EXPECT_EQ(m_App.m_nSystemHides, 0);
    EXPECT_EQ(pane->StickerButton(0)->Root()->Visible(), 1);

    // The dragged image: without the shadow it is the sticker alone.
    CStickerSheet* sheet = m_Manager.StickerSheetFromID(pane->SheetID());
    // The sticker is 40 x 40, so anything visible at 43 or beyond on either axis can only be the
    // shadow. The 3 pixels between are left out of the count.
    for (const bool shadow : {false, true})
    {
        std::unique_ptr<CImage> dragged = F::DragImage(sheet, 0, 40.0f, shadow);
        ASSERT_NE(dragged, nullptr);
        long outside = 0;
        for (int32_t y = 0; y < dragged->GetHeight(); ++y)
            for (int32_t x = 0; x < dragged->GetWidth(); ++x)
                if ((PixelAt(dragged.get(), x, y) >> 24) != 0 && (x >= 43 || y >= 43))
                    ++outside;
        EXPECT_EQ(outside > 0, shadow);
    }
}

TEST_F(FloatingSheetTest, TheCurlLasts280MillisecondsAndPeelsTheCornerOff)
{
    std::unique_ptr<CImage> sticker(Colour(30, 30, 0xFF804020u));
    CWidget parent;
    auto* curl = new CImWidget;
    ASSERT_EQ(curl->SetImage(new CImage(30, 30), 1, 0), 0);
    ASSERT_EQ(parent.AddChild(curl, 0), 0);
    // The first frame is the sticker itself.
    CImage first(30, 30);
    F::CurlFrame(first, *sticker, 30, 0);
    EXPECT_EQ(Pixels(&first), Pixels(sticker.get()));
    // The last leaves only the triangle above the diagonal.
    CImage last(30, 30);
    // Times are in milliseconds here. At 280 the points (20, 20) and (29, 29), beyond the diagonal
    // from top right to bottom left, are clear, while (5, 5) still shows.
    F::CurlFrame(last, *sticker, 30, 280);
    EXPECT_EQ(PixelAt(&last, 29, 29), 0u);
    EXPECT_EQ(PixelAt(&last, 20, 20), 0u);
    EXPECT_NE(PixelAt(&last, 5, 5) >> 24, 0u);

    for (uint64_t step : {20000u, 7000u})
    {
        SCOPED_TRACE(step);
        // The first round uses the widget made above. DoPageCurl takes the widget out of its
        // parent, so the second round needs a new one, and the old pointer is cleared before the
        // call.
        auto* widget = curl ? curl : new CImWidget;
        if (!curl)
        {
            ASSERT_EQ(widget->SetImage(new CImage(30, 30), 1, 0), 0);
            ASSERT_EQ(parent.AddChild(widget, 0), 0);
        }
        curl = nullptr;
        m_Clock.m_nStep = step;
        const uint64_t before = m_Clock.m_nNow;
        const long pumps = m_App.m_nPumps;
        ASSERT_EQ(F::DoPageCurl(widget, sticker.get()), 0);
        const uint64_t took = m_Clock.m_nNow - before;
        EXPECT_GE(took, 280000u);
        // The clock moves only when read, so the curl may overshoot by the reads at its start and
        // end. The limits are 320000 microseconds for the 20000 step and 294000 for the 7000 step.
        EXPECT_LE(took, 280000u + 2 * step);
        // At least one pump is expected for each whole step of the curl: 14 for the 20000 step and
        // 40 for the 7000 step.
        EXPECT_GE(m_App.m_nPumps - pumps, long(280000 / step));
        EXPECT_EQ(parent.ChildCount(), 0);
    }
}

// AddStickerToCanvas returns 0 even when it fails, so the alert is what tells of the failure. A
// refused layer and a refused drop both show code 24, not the 5 or 6 that was answered; a missing
// sheet shows code 6.
TEST_F(FloatingSheetTest, DropFailuresAreToldAndPlaceNothing)
{
    F* pane = Open(Sheet({200, 200}, {{{40, 40}, {0.5f, 0.5f}}}));
    ASSERT_NE(pane, nullptr);
    const struct
    {
        const char* what;
        long layerAnswer, dropAnswer;
        bool sheetGone;
        long code;
    } cases[] = {
        {"the layer cannot be added", 5, 0, false, 24},
        {"the drop fails", 0, 6, false, 24},
        {"the sheet is gone", 0, 0, true, 6},
    };
    // The case without a manager must stay last, because the pointer it clears is not set again
    // within the loop.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Taker.m_nLayerAnswer = c.layerAnswer;
        m_Taker.m_nDropAnswer = c.dropAnswer;
        m_Alerts.Clear();
        if (c.sheetGone)
            m_Backbone.m_pStickerManager = nullptr;
        const size_t drops = m_Taker.m_aDrops.size();
        EXPECT_EQ(pane->AddStickerToCanvas(0, gCPoint(5, 5), 1), 0);
        ASSERT_EQ(m_Alerts.Shown().size(), 1u);
        gCString expected;
        GetErrorString(c.code, &expected);
        expected += u'\n';
        expected += gCString(u"Not placed");
        EXPECT_TRUE(m_Alerts.Shown()[0].message == expected);
        // Only the case where the drop itself fails may add an entry, since CDropTaker records a
        // drop before answering it. The other two must stop before any drop is sent.
        EXPECT_LE(m_Taker.m_aDrops.size(), drops + (c.dropAnswer ? 1 : 0));
        EXPECT_EQ(m_App.m_nSystemHides, 0);
    }
}

TEST_F(FloatingSheetTest, ShownAndHiddenAreNoticed)
{
    F* pane = Open(Sheet({200, 200}, {{{40, 40}, {0.5f, 0.5f}}}));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->DoPostShowOperations(), 0);
    EXPECT_EQ(pane->DoPostHideOperations(0), 0);
    const auto notices = m_UI.RequestsOf(F::msgShownOrHidden);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].m_nValue, 1);
    EXPECT_EQ(notices[1].m_nValue, 0);
    // The pane is cast to gCCmdTarget first because a base class can lie at another address than
    // the whole object, and a comparison of void pointers would not adjust for that.
    EXPECT_EQ(notices[0].m_pData, static_cast<const void*>(static_cast<gCCmdTarget*>(pane)));
}
