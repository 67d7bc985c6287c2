// The scroll bar on the root the build ships, over a list of the test's
// own, driven through the widget tree: wheel events, presses held on the
// track, the grip and the arrows while the pointer follows a script and the
// clock moves a step each heartbeat.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQtImageCodecService.h"
#include "CTempFolder.h"
#include "CWidgetConstructor.h"
#include "CWidgetEffectGradient.h"
#include "ControlTestSupport.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace scrollbartest
{
using SB = CQK3ScrollBar;

// The scroll bar's target: each notification with the clock's milliseconds
// when it came.
class CTimedTarget : public CNotificationLog
{
public:
    explicit CTimedTarget(CHeadlessClockService& clock) : m_Clock(clock) {}
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgScrollBarMoved)
        {
            m_aTops.push_back(int32_t(value));
            m_aTimes.push_back(int64_t(m_Clock.MicroSeconds() / 1000));
        }
        return CNotificationLog::ProcessData(id, data, value, flag);
    }
    void Clear()
    {
        m_aRequests.clear();
        m_aTops.clear();
        m_aTimes.clear();
    }
    CHeadlessClockService& m_Clock;
    std::vector<int32_t> m_aTops;
    std::vector<int64_t> m_aTimes;
};

// On the fixture's backdrop a frame at (20, 30), 116 wide: the view, 100 ×
// 100, with the content inside it, and the shipped scroll bar root along
// the frame's right edge, as tall as the frame. With a 100-high frame the
// track lies between the 16-pixel arrows: 68 high, from y 16 of the bar.
class CQK3ScrollBarTest : public CControlFixture
{
protected:
    static constexpr int32_t kView = 100;
    static constexpr int32_t kFrameX = 20, kFrameY = 30;
    static constexpr int32_t kBarX = kFrameX + kView;
    static constexpr int32_t kTrackTop = 16;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CControlFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(UseResourceFile(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf")));
        // Each turn of a press loop takes 10 ms.
        app.m_fnBeat = [this] { Advance(10); };
    }
    void TearDown() override
    {
        app.m_fnBeat = nullptr;
        bar.reset();
        CControlFixture::TearDown();
        CloseResourceFile();
    }

    // The frame, view, content and bar root; `alter` may change the root
    // before the bar binds to it. The bar's setup answer.
    long Build(int32_t frameHeight, int32_t contentHeight, int32_t anchor = 0,
               const std::function<void(CQK3ScrollBarConstruction&)>& alter = {})
    {
        frame = new CWidget;
        (void)frame->SetVisibility(1, 0);
        (void)frame->SetPosition(kFrameX, kFrameY, 0);
        (void)frame->SetSize(kView + 16, frameHeight, 0);
        EXPECT_EQ(backdrop->AddChild(frame, 0), 0);
        view = new CWidget;
        (void)view->SetVisibility(1, 0);
        (void)view->SetSize(kView, kView, 0);
        EXPECT_EQ(frame->AddChild(view, 0), 0);
        content = new CWidget;
        (void)content->SetVisibility(1, 0);
        (void)content->SetSize(kView, contentHeight, 0);
        EXPECT_EQ(view->AddChild(content, 0), 0);
        barRoot = CWidgetConstructor::Construct(130450, CWidget::kTypeID, frame, nullptr);
        EXPECT_NE(barRoot, nullptr);
        if (!barRoot)
            return -1;
        (void)frame->EnableEvent(CWidget::kEventButtonL, 1);
        CQK3ScrollBarConstruction record;
        record.m_pView = view;
        record.m_pContent = content;
        record.m_fAnchorBottom = anchor;
        if (alter)
            alter(record);
        bar = std::make_unique<SB>();
        return bar->SetupRoot(barRoot, &notes, int64_t(reinterpret_cast<intptr_t>(&record)), -1);
    }
    void Bind(int32_t contentHeight, int32_t anchor = 0)
    {
        ASSERT_EQ(Build(kView, contentHeight, anchor), 0);
    }

    CImWidget* Track() const { return bar->m_pTrack; }
    CImWidget* Grip() const { return bar->m_pGrip; }
    int32_t Top() const { return content->ClientRect().top; }
    int32_t GripTop() const { return Grip()->ClientRect().top; }
    // Moves the content as a pane would, and tells the bar.
    void ScrollTo(int32_t top)
    {
        (void)content->MoveRelative(0, top - Top(), 0);
        (void)bar->SetGripPos(0);
        notes.Clear();
    }
    CWidget* Arrow(int32_t id) const { return barRoot->FindByID(uint32_t(id)); }

    // Backdrop points: on the track at a height of its own, on an arrow,
    // over the content; and the desktop point of a backdrop point.
    static gCPoint OnTrack(int32_t y) { return gCPoint(kBarX + 8, kFrameY + kTrackTop + y); }
    static gCPoint OnUpArrow() { return gCPoint(kBarX + 8, kFrameY + 8); }
    static gCPoint OnDownArrow() { return gCPoint(kBarX + 8, kFrameY + kView - 8); }
    static gCPoint OnContent() { return gCPoint(kFrameX + 50, kFrameY + 50); }
    static gCPoint Desktop(gCPoint p) { return gCPoint(p.x + 100, p.y + 50); }

    // A left press at the backdrop point, held for `held` turns of the
    // press loop with the pointer at the points given (the last one
    // standing for the rest), then released there.
    void Press(gCPoint at, int held, std::vector<gCPoint> path = {})
    {
        PointAt(Desktop(at));
        app.m_aPointerScript.clear();
        gCPoint pointer = Desktop(at);
        for (int k = 0; k < held; ++k)
        {
            if (size_t(k) < path.size())
                pointer = Desktop(path[size_t(k)]);
            app.m_aPointerScript.push_back({pointer, 1});
        }
        app.m_aPointerScript.push_back({pointer, 0});
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        gCPoint local = at;
        (void)backdrop->PassButtonDownL(handled, local);
        app.m_aPointerScript.clear();
        app.m_fLButtonDown = 0;
    }
    // A wheel turned over the backdrop point: whether someone took it.
    bool Wheel(gCPoint at, int32_t dy)
    {
        CWidget* handled = nullptr;
        gCPoint local = at;
        (void)backdrop->PassMouseWheel(handled, gCPoint(0, dy), local);
        return handled != nullptr;
    }

    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CTimedTarget notes{clock};
    CWidget* frame = nullptr;
    CWidget* view = nullptr;
    CWidget* content = nullptr;
    CWidget* barRoot = nullptr;
    std::unique_ptr<SB> bar;
};

TEST_F(CQK3ScrollBarTest, SetupPutsTheArrowsInTheirHoldersAndTheTrackBetweenThem)
{
    Bind(200);
    EXPECT_EQ(bar->Kind(), 9);
    EXPECT_EQ(Track()->ClientRect(), gCRect(0, 16, 16, 84));
    for (int32_t id : {SB::kUpArrowID, SB::kDownArrowID})
    {
        CWidget* arrow = Arrow(id);
        ASSERT_NE(arrow, nullptr) << id;
        const int32_t holder = id == SB::kUpArrowID ? SB::kUpperHolderID : SB::kLowerHolderID;
        EXPECT_EQ(arrow->Parent(), barRoot->FindByID(uint32_t(holder))) << id;
        EXPECT_EQ(arrow->Parent()->Child(0), arrow) << "the holder's first child";
    }
    // The skins are built once for each size and shared from the image pool.
    auto* trackSkin = dynamic_cast<CImage*>(
        app.FindResourceByName(eResourcePoolImages, gCString(u"CQK3ScrollBar_Track_16x68")));
    auto* gripSkin = dynamic_cast<CImage*>(
        app.FindResourceByName(eResourcePoolImages, gCString(u"CQK3ScrollBar_Grip_12x34")));
    EXPECT_NE(trackSkin, nullptr);
    EXPECT_EQ(Track()->Image(), trackSkin);
    EXPECT_NE(gripSkin, nullptr);
    EXPECT_EQ(Grip()->Image(), gripSkin);

    // A taller pane: the track follows the root, and its skin is new.
    (void)frame->SetSize(kView + 16, 150, 0);
    EXPECT_EQ(bar->UpdateForSizeChange(0), 0);
    EXPECT_EQ(Track()->Height(), 118);
    EXPECT_NE(app.FindResourceByName(eResourcePoolImages, gCString(u"CQK3ScrollBar_Track_16x118")),
              nullptr);
    EXPECT_EQ(Track()->Image(),
              app.FindResourceByName(eResourcePoolImages, gCString(u"CQK3ScrollBar_Track_16x118")));

    // Once the bar is gone, a wheel over the content reaches nobody.
    EXPECT_TRUE(Wheel(OnContent(), 10));
    EXPECT_EQ(Top(), -2 * CQK3ScrollBar::kWheelLine);
    bar.reset();
    EXPECT_FALSE(Wheel(OnContent(), 10));
    EXPECT_EQ(Top(), -2 * CQK3ScrollBar::kWheelLine);
}

// What setup answers for each thing missing, and what it has built by then.
TEST_F(CQK3ScrollBarTest, SetupRefusesWhatItCannotWorkWith)
{
    using Record = CQK3ScrollBarConstruction;
    struct
    {
        const char* what;
        std::function<void(Record&)> alter;
        long result;
        bool downArrow, upArrow;
    } cases[] = {
        {"a complete root", {}, 0, true, true},
        {"no view", [](Record& r) { r.m_pView = nullptr; }, 6, false, false},
        {"no content", [](Record& r) { r.m_pContent = nullptr; }, 6, false, false},
        {"no track", [this](Record&) { (void)barRoot->RemoveChildByID(uint32_t(SB::kTrackID), 0); },
         22, false, false},
        {"no lower holder",
         [this](Record&) { (void)barRoot->RemoveChildByID(uint32_t(SB::kLowerHolderID), 0); }, 24,
         false, false},
        {"no upper holder",
         [this](Record&) { (void)barRoot->RemoveChildByID(uint32_t(SB::kUpperHolderID), 0); }, 24,
         true, false},
        {"another style", [](Record& r) { r.m_nStyle = 1; }, 24, true, false},
        {"the holders' other ids",
         [this](Record&)
         {
             barRoot->FindByID(uint32_t(SB::kUpperHolderID))->SetResourceID(SB::kUpperHolderAltID);
             barRoot->FindByID(uint32_t(SB::kLowerHolderID))->SetResourceID(SB::kLowerHolderAltID);
         },
         0, true, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Build(kView, 200, 0, c.alter), c.result) << c.what;
        EXPECT_EQ(Arrow(SB::kDownArrowID) != nullptr, c.downArrow) << c.what;
        EXPECT_EQ(Arrow(SB::kUpArrowID) != nullptr, c.upArrow) << c.what;
        bar.reset();
        (void)backdrop->RemoveChild(frame, 0);
    }
    // No record at all.
    SB alone;
    EXPECT_EQ(alone.SetupRoot(backdrop, &notes, 0, -1), 6);
}

// Content that fits the view needs no scrolling: the grip hides, and
// nothing the user does moves the content or tells the target anything.
TEST_F(CQK3ScrollBarTest, ContentNoTallerThanTheViewHidesTheGripAndNothingMovesOrNotifies)
{
    for (int32_t height : {60, kView})
    {
        SCOPED_TRACE(height);
        Bind(height);
        EXPECT_FALSE(Grip()->Visible());
        EXPECT_TRUE(Wheel(OnContent(), 25));
        EXPECT_TRUE(Wheel(OnTrack(30), -25));
        Press(OnDownArrow(), 5);
        Press(OnUpArrow(), 0);
        Press(OnTrack(50), 40);
        Press(OnTrack(50), 0);
        (void)bar->ScrollList(0, 30, 0);
        (void)bar->PageList(0, 0);
        EXPECT_EQ(Top(), 0);
        EXPECT_TRUE(notes.m_aTops.empty());
        bar.reset();
        (void)backdrop->RemoveChild(frame, 0);
    }
}

// The grip is to the track as the view is to the content, but never
// shorter than 20 pixels however long the list.
TEST_F(CQK3ScrollBarTest, TheGripMirrorsTheViewsShareAndNeverShrinksBelowTwentyPixels)
{
    struct
    {
        int32_t content, grip;
    } cases[] = {{200, 34}, {300, 22}, {340, 20}, {1000, 20}, {100000, 20}};
    for (const auto& c : cases)
    {
        Bind(c.content);
        EXPECT_TRUE(Grip()->Visible()) << c.content;
        EXPECT_EQ(Grip()->Height(), c.grip) << c.content;
        bar.reset();
        (void)backdrop->RemoveChild(frame, 0);
    }
}

// Every scroll ends within the content's travel (0 to view − content) and
// tells the target the top it came to, even when it could not move.
TEST_F(CQK3ScrollBarTest, ScrollingPastEitherEndClampsAndNotifiesTheClampedTop)
{
    Bind(200);
    struct
    {
        int32_t from;
        std::function<void()> scroll;
        int32_t top, gripTop;
        const char* what;
    } cases[] = {
        {-20, [&] { (void)bar->ScrollList(1, 30, 0); }, 0, 0, "up past the start"},
        {0, [&] { (void)bar->ScrollList(1, 5, 0); }, 0, 0, "up at the start"},
        {-50, [&] { (void)bar->ScrollList(0, 500, 0); }, -100, 34, "down past the end"},
        {-80, [&] { (void)bar->PageList(0, 0); }, -100, 34, "a page down near the end"},
        {-30, [&] { (void)bar->PageList(1, 0); }, 0, 0, "a page up near the start"},
        {-50, [&] { (void)bar->ScrollList(0, 20, 0); }, -70, 23, "within the travel"},
        {-100, [&] { EXPECT_TRUE(Wheel(OnContent(), -10)); }, -68, 23, "the wheel, down to up"},
        {-96, [&] { EXPECT_TRUE(Wheel(OnTrack(5), 40)); }, -100, 34,
         "the wheel on the track, past the end"},
    };
    for (const auto& c : cases)
    {
        ScrollTo(c.from);
        c.scroll();
        EXPECT_EQ(Top(), c.top) << c.what;
        EXPECT_EQ(notes.m_aTops, std::vector<int32_t>{c.top}) << c.what;
        EXPECT_EQ(GripTop(), c.gripTop) << c.what;
        ASSERT_EQ(notes.m_aRequests.size(), 1u) << c.what;
        EXPECT_EQ(notes.m_aRequests[0].m_pData, bar.get()) << c.what;
        EXPECT_EQ(notes.m_aRequests[0].m_nFlag, 1) << c.what;
    }
}

// The wheel's delta moves the top against it a line for each whole five,
// truncated towards zero: a delta under five moves nothing but still tells
// the target where the list rests, and the ends hold.
TEST_F(CQK3ScrollBarTest, TheWheelMovesInFivesAndASmallerDeltaNotifiesTheUnchangedTop)
{
    Bind(200);
    struct
    {
        int32_t delta, top;
    } cases[] = {{4, -50}, {-4, -50}, {5, -66}, {-5, -34}, {12, -82}, {-12, -18}, {-49, 0}, {49, -100}};
    for (const auto& c : cases)
    {
        ScrollTo(-50);
        EXPECT_TRUE(Wheel(OnContent(), c.delta));
        EXPECT_EQ(Top(), c.top) << c.delta;
        EXPECT_EQ(notes.m_aTops, std::vector<int32_t>{c.top}) << c.delta;
    }
}

// A press held on the track pages towards the pointer after 250 ms, then
// sooner each time down to every 50 ms; a press released before the first
// page is a click, which pages once; and the paging stops once the grip
// has come under the pointer, though the button stays down.
TEST_F(CQK3ScrollBarTest, AHeldTrackPagesAfter250MsThenFasterDownTo50Ms)
{
    Bind(100000);
    const int64_t start = int64_t(clock.MicroSeconds() / 1000);
    Press(OnTrack(60), 100);
    ASSERT_GE(notes.m_aTimes.size(), 7u);
    std::vector<int64_t> gaps;
    int64_t last = start;
    for (size_t k = 0; k < 7; ++k)
    {
        gaps.push_back(notes.m_aTimes[k] - last);
        last = notes.m_aTimes[k];
    }
    EXPECT_EQ(gaps, (std::vector<int64_t>{250, 200, 150, 100, 50, 50, 50}));
    for (size_t k = 0; k < notes.m_aTops.size(); ++k)
        EXPECT_EQ(notes.m_aTops[k], -int32_t(k + 1) * kView) << "page " << k;
    EXPECT_EQ(notes.CountOf(msgControlClicked), 0);

    // Released after 240 ms, the press is a click: exactly one page, up
    // from above the grip.
    ScrollTo(-50000);
    ASSERT_EQ(GripTop(), 24);
    Press(OnTrack(10), 24);
    EXPECT_EQ(notes.m_aTops, std::vector<int32_t>{-49900});

    // The grip reaches the pressed point after one page and the paging
    // stops there.
    ScrollTo(0);
    bar.reset();
    (void)backdrop->RemoveChild(frame, 0);
    Bind(200);
    Press(OnTrack(60), 100);
    EXPECT_EQ(notes.m_aTops, std::vector<int32_t>{-100});
    EXPECT_EQ(GripTop(), 34);
}

// A held arrow scrolls 1, 2, 3 ... pixels a turn and then 10 a turn; at
// the end of the travel it still tells the target each turn. A press let go
// before the first turn pages a whole view instead.
TEST_F(CQK3ScrollBarTest, AHeldArrowSpeedsUpOnePixelATurnUpToTen)
{
    Bind(100000);
    Press(OnDownArrow(), 13);
    std::vector<int32_t> steps;
    int32_t last = 0;
    for (int32_t top : notes.m_aTops)
    {
        steps.push_back(last - top);
        last = top;
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 10, 10}));

    ScrollTo(-3);
    Press(OnUpArrow(), 3);
    EXPECT_EQ(notes.m_aTops, (std::vector<int32_t>{-2, 0, 0, 0}));

    ScrollTo(-500);
    app.m_fLButtonDown = 0;
    PointAt(Desktop(OnUpArrow()));
    CWidget* handled = nullptr;
    gCPoint at = OnUpArrow();
    (void)backdrop->PassButtonDownL(handled, at);
    EXPECT_EQ(notes.m_aTops, std::vector<int32_t>{-400}) << "a click pages";
}

// Dragging the grip maps its place on the track onto the content, held at
// both ends; a move that leaves the grip where it is tells nobody.
TEST_F(CQK3ScrollBarTest, DraggingTheGripMovesTheContentInProportionHeldAtBothEnds)
{
    Bind(200);
    // Pressed 10 pixels down the grip; the grip's top follows the pointer
    // 10 pixels above it.
    Press(OnTrack(10), 6,
          {OnTrack(27), OnTrack(27), OnTrack(300), OnTrack(310), OnTrack(-40), OnTrack(21)});
    EXPECT_EQ(notes.m_aTops, (std::vector<int32_t>{-50, -100, 0, -32}));
    EXPECT_EQ(Top(), -32);
    EXPECT_EQ(GripTop(), 11);
    EXPECT_NEAR(bar->GripPosition(), 11.0f / 34.0f, 1e-6f);
    EXPECT_EQ(notes.CountOf(msgControlClicked), 0);
}

// Content set on the view's bottom stays there: when the content changes
// height the bar holds its bottom edge wherever the content stays taller
// than the view, and short content sits at the bottom (or, without the
// anchor, at the top). Nothing is told.
TEST_F(CQK3ScrollBarTest, AnchorBottomKeepsTheContentsBottomEdge)
{
    struct
    {
        int32_t anchor;
        int32_t fromTop, toTop, toHeight;
        int32_t top;
        const char* what;
    } cases[] = {
        {1, -50, -30, 130, -30, "shrunk from the top: the bottom stays at 100"},
        {1, -100, -60, 160, -60, "shrunk from the top: the bottom stays at 100 still"},
        {1, -50, -50, 120, -20, "shrunk from the bottom: brought down to the view's"},
        {1, -50, -50, 60, 40, "shorter than the view: on the bottom"},
        {0, -50, -50, 60, 0, "shorter than the view: on the top"},
        {1, -50, 10, 90, 10, "fitting the view exactly: on the bottom"},
        {0, -50, -90, 140, -40, "without the anchor, clamped as well"},
    };
    for (const auto& c : cases)
    {
        Bind(200, c.anchor);
        ScrollTo(c.fromTop);
        (void)content->MoveRelative(0, c.toTop - Top(), 0);
        (void)content->SetHeight(c.toHeight, 0);
        EXPECT_EQ(bar->ContentSizeChanged(0), 0);
        EXPECT_EQ(Top(), c.top) << c.what;
        EXPECT_TRUE(notes.m_aTops.empty()) << c.what;
        EXPECT_EQ(Grip()->Visible() != 0, c.toHeight > kView) << c.what;
        bar.reset();
        (void)backdrop->RemoveChild(frame, 0);
    }
}

// A grip as tall as its track, or taller (a short track, content just
// taller than the view and the grip at its least), has no travel: its
// position reads 0, it rests at the track's top and does not drag, and the
// track and arrows still scroll the content.
TEST_F(CQK3ScrollBarTest, AGripFillingItsTrackStaysAtZeroAndTheArrowsAndTrackStillScroll)
{
    struct
    {
        int32_t frameHeight, track;
    } cases[] = {{52, 20}, {50, 18}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.track);
        ASSERT_EQ(Build(c.frameHeight, kView + 5), 0);
        ASSERT_EQ(Track()->Height(), c.track);
        ASSERT_EQ(Grip()->Height(), 20);
        EXPECT_EQ(GripTop(), 0);
        EXPECT_EQ(bar->GripPosition(), 0.0f);

        ScrollTo(-3);
        EXPECT_EQ(GripTop(), 0);
        EXPECT_EQ(bar->GripPosition(), 0.0f);
        Press(OnTrack(5), 4, {OnTrack(9), OnTrack(15), OnTrack(-20), OnTrack(40)});
        EXPECT_EQ(Top(), -3) << "the grip does not drag";
        EXPECT_TRUE(notes.m_aTops.empty());
        EXPECT_EQ(GripTop(), 0);

        (void)bar->PageList(0, 0);
        EXPECT_EQ(notes.m_aTops, std::vector<int32_t>{-5});
        notes.Clear();
        Press(gCPoint(kBarX + 8, kFrameY + c.frameHeight - 8), 0);
        Press(gCPoint(kBarX + 8, kFrameY + 8), 1);
        EXPECT_EQ(notes.m_aTops, (std::vector<int32_t>{-5, -4, -2}));
        EXPECT_EQ(bar->GripPosition(), 0.0f);
        bar.reset();
        (void)backdrop->RemoveChild(frame, 0);
    }
}

// A heartbeat of a held press may close the pane and the bar with it: the
// press ends there, and neither the bar nor its buttons are touched again.
TEST_F(CQK3ScrollBarTest, ABarDeletedByAHeartbeatOfAHeldPressEndsThePress)
{
    struct
    {
        const char* what;
        gCPoint at;
        std::vector<gCPoint> path;
    } cases[] = {
        {"paging on the track", OnTrack(60), {}},
        {"dragging the grip", OnTrack(5), {OnTrack(10), OnTrack(20), OnTrack(30), OnTrack(40)}},
        {"stepping on an arrow", OnDownArrow(), {}},
    };
    for (const auto& c : cases)
    {
        Bind(100000);
        int beats = 0;
        app.m_fnBeat = [&]
        {
            Advance(100);
            if (++beats == 3)
                bar.reset();
        };
        Press(c.at, 20, c.path);
        EXPECT_EQ(bar, nullptr) << c.what;
        EXPECT_EQ(beats, 3) << c.what << ": the press ended with the bar";
        app.m_fnBeat = [this] { Advance(10); };
        while (CBackdrop::TopModal())
            (void)backdrop->EndModal();
        (void)backdrop->RemoveChild(frame, 0);
    }
}

// The panel colour tints the grip's gradient and the ring of each arrow: a
// dark, pale or dull colour as a light grey multiplied in.
TEST_F(CQK3ScrollBarTest, ThePanelColourTintsTheGripAndArrowsOrALightGreyStandsForIt)
{
    Bind(200);
    auto* gradient = dynamic_cast<CWidgetEffectGradient*>(Grip()->EffectOver(0));
    ASSERT_NE(gradient, nullptr);
    struct
    {
        uint32_t colour;
        bool neutral;
    } cases[] = {{0xFF2060E0, false}, {0xFF303030, true}, {0xFF181010, true},
                 {0xFFF4F8FF, true},  {0xFF807A78, true}, {0xFFE03020, false}};
    for (const auto& c : cases)
    {
        const uint32_t tint = c.neutral ? 0xFFD0D0D0u : c.colour;
        EXPECT_EQ(bar->UpdateCustomColourItems(CPixel(c.colour), 0), 0);
        EXPECT_EQ(gradient->BlendMode(), c.neutral ? 5 : 27) << std::hex << c.colour;
        EXPECT_EQ(gradient->Gradient().m_aPoints[0].m_pxColour.Value(), tint)
            << std::hex << c.colour;
        EXPECT_EQ(gradient->Gradient().m_aPoints[1].m_pxColour.Value(), tint)
            << std::hex << c.colour;
        for (int32_t id : {SB::kUpArrowID, SB::kDownArrowID})
        {
            auto* ring = dynamic_cast<CCoWidget*>(Arrow(id)->Child(0));
            ASSERT_NE(ring, nullptr);
            EXPECT_EQ(ring->GetClientColour().Value(), tint) << std::hex << c.colour;
        }
    }
}
} // namespace scrollbartest
