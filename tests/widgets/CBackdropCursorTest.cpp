/*
 * Checks the cursor and rollover side of a backdrop: choosing, owning, placing and hiding the
 * software cursor, naming the widget under the pointer, dropping a press too soon after a click,
 * and clearing references to deleted widgets. The tests set the pointer in desktop coordinates on
 * the application double and then call the heartbeat or the window's handlers by hand. The
 * fixture's window has its corner at (100, 50) on the desktop, which turns those points into
 * window points. Tests with a palette add a second window, whose backdrop reports to that of the
 * main window.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <utility>

#include "BackdropTestSupport.h"
#include "CHeadlessClockService.h"
#include "CTimer.h"

namespace
{
class CBackdropCursor : public CBackdropFixture
{
protected:
    // A cursor widget of 4 × 4 with a resource id and name, as loaded ones
    // have, that tells when it is deleted.
    class CCursor : public CPaintWidget
    {
    public:
        // The id and the name go straight into the widget's members, since the lookups by id and
        // by name compare against them.
        CCursor(int32_t id, const char16_t* name, bool* deleted = nullptr)
            : CPaintWidget(0xFF0000FF, gCRect(0, 0, 4, 4)), m_pDeleted(deleted)
        {
            m_nResourceID = id;
            m_csName = name;
        }
        ~CCursor() override
        {
            if (m_pDeleted)
                *m_pDeleted = true;
        }
        // Null when the test does not watch the deletion; otherwise the flag must outlive the
        // widget, whose destructor writes to it.
        bool* m_pDeleted;
    };
    // Outlive the backdrop, which deletes its cursors in the tear-down.
    bool storedGone = false, looseGone = false;
};

TEST_F(CBackdropCursor, CursorsAreChosenByIndexIdOrNameAndAMissingOneChangesNothing)
{
    // The type of the argument picks the lookup: a long is an index into the table, a uint32_t a
    // resource id and a gCString a name. The suffix in 0L therefore matters.
    EXPECT_EQ(backdrop->SetCursor(0L), 6) << "index 0 of an empty table";
    auto* arrow = new CCursor(7, u"Arrow");
    auto* hand = new CCursor(8, u"Hand");
    ASSERT_EQ(backdrop->AddCursorToArray(arrow, gCPoint(0, 0)), 0);
    ASSERT_EQ(backdrop->AddCursorToArray(hand, gCPoint(2, 3)), 0);
    EXPECT_EQ(arrow->IsPoolOwned(), 1) << "stored cursors are shared";
    EXPECT_EQ(backdrop->CursorCount(), 2);
    EXPECT_EQ(backdrop->StoredCursorWidget(1), hand);
    EXPECT_EQ(backdrop->StoredCursorWidget(2), nullptr);
    EXPECT_EQ(backdrop->StoredCursorWidget(-1), nullptr);

    // One choice after another: a miss leaves the cursor as it was.
    struct
    {
        // Held as a function so that the choice is made in the loop below, in order, and not while
        // the table is being built.
        std::function<long()> choose;
        long result;
        // The current cursor after the choice. For a miss, which answers 6, it repeats the one of
        // the row before.
        CWidget* chosen;
    } cases[] = {
        {[&] { return backdrop->SetCursor(2L); }, 6, nullptr},
        {[&] { return backdrop->SetCursor(-1L); }, 6, nullptr},
        {[&] { return backdrop->SetCursor(uint32_t(8)); }, 0, hand},
        {[&] { return backdrop->SetCursor(0L); }, 0, arrow},
        {[&] { return backdrop->SetCursor(uint32_t(9)); }, 6, arrow},
        {[&] { return backdrop->SetCursor(gCString(u"Hand")); }, 0, hand},
        {[&] { return backdrop->SetCursor(gCString(u"hand")); }, 6, hand},
        {[&] { return backdrop->SetCursor(gCString()); }, 6, hand},
    };
    // The rows build on each other and cannot be reordered: id 8 picks the hand, index 0 the
    // arrow, and id 9 misses, so the arrow stays. The name "Hand" then picks the hand again, while
    // "hand" differs in case and misses.
    for (size_t k = 0; k < std::size(cases); ++k)
    {
        EXPECT_EQ(cases[k].choose(), cases[k].result) << "choice " << k;
        EXPECT_EQ(backdrop->CurrentCursor(), cases[k].chosen) << "choice " << k;
    }
    // The last hit was the hand, so its hot spot from the table still holds after the two misses
    // that follow it.
    EXPECT_EQ(backdrop->CursorHotSpot(), gCPoint(2, 3));
}

TEST_F(CBackdropCursor, ReplacingACursorDeletesOnlyOneThatIsNotStored)
{
    auto* stored = new CCursor(1, u"Stored", &storedGone);
    ASSERT_EQ(backdrop->AddCursorToArray(stored, gCPoint(0, 0)), 0);
    ASSERT_EQ(backdrop->SetCursor(0L), 0);
    // Choosing the current cursor again must not treat it as one that is being replaced.
    ASSERT_EQ(backdrop->SetCursor(0L), 0);
    EXPECT_EQ(backdrop->CurrentCursor(), stored) << "chosen twice, it stays";
    // This overload takes a widget that is not in the table. The backdrop owns it from here on and
    // deletes it when another cursor takes its place, so the test keeps no pointer to it.
    ASSERT_EQ(backdrop->SetCursor(new CCursor(2, u"Loose", &looseGone), gCPoint(1, 1)), 0);
    EXPECT_FALSE(storedGone);
    EXPECT_EQ(backdrop->StoredCursorWidget(0), stored);
    // A hidden stored cursor is visible again when it is chosen next.
    backdrop->HideCursor();
    // One call with two effects: the loose cursor is replaced and deleted, and the stored one
    // becomes current again.
    ASSERT_EQ(backdrop->SetCursor(0L), 0);
    EXPECT_TRUE(looseGone) << "the loose one is not kept";
    backdrop->HideCursor();
    EXPECT_EQ(backdrop->IsCursorVisible(), 0);
    // Now the stored cursor itself is the hidden one, and null takes its place. Being shared, it
    // must not stay hidden once it is let go, so it is visible again although it is no longer
    // current.
    ASSERT_EQ(backdrop->SetCursor(nullptr, gCPoint()), 0);
    EXPECT_EQ(stored->Visible(), 1);
    EXPECT_FALSE(storedGone);
}

// The peel and drop shapes are chosen by their number from the table; a
// shape that is not one of them, or whose widget is neither stored nor in
// the resources, leaves the cursor as it was.
TEST_F(CBackdropCursor, TheStickerShapesAreChosenByNumberAndAnyOtherIsRefused)
{
    // The shape number leads to a resource id, and the table is searched for a widget with that
    // id. Only the peel shape has such a widget here.
    auto* peel = new CCursor(int32_t(CBackdrop::kPeelCursorID), u"Peel");
    ASSERT_EQ(backdrop->AddCursorToArray(peel, gCPoint(12, 12)), 0);
    const struct
    {
        long shape;
        long result;
        // The peel cursor in each row: the first row chooses it, and the refused shapes after it
        // must leave it in place. With the first row elsewhere there would be nothing to keep.
        CWidget* chosen;
    } cases[] = {
        {CBackdrop::kPeelCursorShape, 0, peel},
        {CBackdrop::kDropCursorShape, 6, peel}, // no resource file here
        {4, 6, peel},
        {0, 6, peel},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(backdrop->SetCursorShape(c.shape), c.result) << c.shape;
        EXPECT_EQ(backdrop->CurrentCursor(), c.chosen) << c.shape;
    }
    // The hot spot is the one given with the stored widget, and the refused shapes have not reset
    // it.
    EXPECT_EQ(backdrop->CursorHotSpot(), gCPoint(12, 12));
}

TEST_F(CBackdropCursor, TheSoftwareCursorStandsInForTheSystemsAndFollowsThePointer)
{
    EXPECT_EQ(app.IsSystemCursorVisible(), 1);
    // With no cursor widget set, hiding and showing act on the system's cursor.
    backdrop->HideCursor();
    EXPECT_EQ(app.IsSystemCursorVisible(), 0) << "without a cursor widget the system's is hidden";
    EXPECT_EQ(backdrop->IsCursorVisible(), 0);
    backdrop->ShowCursor();
    EXPECT_EQ(backdrop->IsCursorVisible(), 1);

    // Set before the cursor is chosen, because SetCursor places the widget at once: 30 - 2 = 28
    // for the left and top edges, and 28 + 4 = 32 for the right and bottom ones.
    app.m_ptCursor = gCPoint(130, 80); // (30, 30) in the window
    auto* cursor = new CCursor(1, u"Cross");
    ASSERT_EQ(backdrop->SetCursor(cursor, gCPoint(2, 2)), 0);
    EXPECT_EQ(app.IsSystemCursorVisible(), 0);
    EXPECT_EQ(cursor->Parent(), backdrop);
    EXPECT_EQ(cursor->ClientRect(), gCRect(28, 28, 32, 32));
    // Draws the cursor at its first place and uses up the invalid region, so that the rectangles
    // recorded later come from the move alone.
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    window->m_aShownRects.clear();
    app.m_ptCursor = gCPoint(140, 80);
    ASSERT_EQ(app.CursorHeartbeat(), 0) << "only the main window's cursor moves with the heartbeat";
    EXPECT_EQ(cursor->ClientRect(), gCRect(28, 28, 32, 32));
    // The same pointer position now takes effect: 140 - 100 - 2 = 38 for the left edge, while the
    // top stays at 28.
    CAppBase::m_pMainWnd = window;
    ASSERT_EQ(app.CursorHeartbeat(), 0);
    EXPECT_EQ(cursor->ClientRect(), gCRect(38, 28, 42, 32));
    ASSERT_EQ(window->m_aShownRects.size(), 1u) << "the move redraws";
    // Both places have to be shown, the old one to bring back the background and the new one for
    // the cursor. Comparing the coverage leaves open how the region cuts them into rectangles.
    EXPECT_EQ(Coverage(window->m_aShownRects[0], 200, 100),
              Coverage(std::vector<gCRect>{gCRect(28, 28, 32, 32), gCRect(38, 28, 42, 32)}, 200, 100));
    EXPECT_EQ(Pixel(39, 29), 0xFF0000FFu);
    EXPECT_EQ(Pixel(29, 29), 0xFF303050u);
    // No PassRedraw follows, so the pixel checked below shows that hiding draws by itself.
    backdrop->HideCursor();
    EXPECT_EQ(backdrop->IsCursorVisible(), 0);
    EXPECT_EQ(Pixel(39, 29), 0xFF303050u) << "hidden at once";
    // Taking the cursor widget away brings the system's cursor back, even though the software
    // cursor was hidden at the time. The widget was not stored, so it is deleted here and must not
    // be used afterwards.
    ASSERT_EQ(backdrop->SetCursor(nullptr, gCPoint()), 0);
    EXPECT_EQ(app.IsSystemCursorVisible(), 1);
    EXPECT_EQ(backdrop->CurrentCursor(), nullptr);
}

TEST_F(CBackdropCursor, RolloverFindsTheWidgetUnderThePointerOnlyWhileEnabled)
{
    auto* button = new CPaintWidget(0xFFFF0000, {10, 10, 40, 30});
    ASSERT_EQ(backdrop->AddChild(button, 0), 0);
    app.m_ptCursor = gCPoint(120, 70); // (20, 20) in the window
    ASSERT_EQ(window->OnRolloverTest(), 0);
    EXPECT_EQ(backdrop->WidgetRollover(), nullptr) << "disabled by default";
    ASSERT_EQ(backdrop->SetWidgetRolloverEnabled(1), 0);
    ASSERT_EQ(window->OnRolloverTest(), 0);
    EXPECT_EQ(backdrop->WidgetRollover(), button);
    EXPECT_EQ(backdrop->WidgetRolloverIfActive(), nullptr) << "not active, no main window";
    // The IfActive query answers once the window is the main one and the application is active;
    // the plain query above needed neither.
    CAppBase::m_pMainWnd = window;
    CWindowBase::m_fActive = 1;
    EXPECT_EQ(backdrop->WidgetRolloverIfActive(), button);
    // Over the background the backdrop itself is under the pointer.
    app.m_ptCursor = gCPoint(250, 120);
    // The pointer is at (150, 70) in the window, to the right of the button and below it.
    ASSERT_EQ(window->OnRolloverTest(), 0);
    EXPECT_EQ(backdrop->WidgetRollover(), backdrop);

    // A palette window tells the main window what it has under the pointer;
    // its own modal subtree is all it searches while one is open, and a
    // modal widget of another window leaves nothing under the pointer.
    auto* palette = new CWindowDouble;
    // Puts the palette clear of the main window on the desktop, so that one pointer position is
    // never over both. The desktop point (410, 310) is (10, 10) in the palette.
    palette->m_rcClientArea = gCRect(400, 300, 500, 400);
    auto* paletteBackdrop = new CBackdrop;
    palette->AttachBackdrop(paletteBackdrop, 0);
    ASSERT_EQ(paletteBackdrop->SetSize(100, 100, 0), 0);
    ASSERT_EQ(paletteBackdrop->SetWidgetRolloverEnabled(1), 0);
    auto* swatch = new CPaintWidget(0xFF00FF00, {0, 0, 50, 50});
    ASSERT_EQ(paletteBackdrop->AddChild(swatch, 0), 0);
    app.m_ptCursor = gCPoint(410, 310);
    ASSERT_EQ(palette->OnRolloverTest(), 0);
    EXPECT_EQ(paletteBackdrop->WidgetRollover(), swatch);
    // The palette's test also writes to the backdrop of the main window, which keeps this record
    // apart from its own rollover.
    EXPECT_EQ(backdrop->PaletteWidgetRollover(), swatch);
    EXPECT_EQ(backdrop->PaletteWidgetRolloverIfActive(), swatch);
    auto* chip = new CPaintWidget(0xFF0000FF, {10, 10, 40, 30});
    ASSERT_EQ(swatch->AddChild(chip, 0), 0);
    // With the chip modal, the swatch around it is no longer found. The chip covers (10, 10) to
    // (40, 30) of the palette, so (5, 5) misses it and (20, 20) hits it.
    ASSERT_EQ(paletteBackdrop->DoModal(chip), 0);
    app.m_ptCursor = gCPoint(405, 305);
    ASSERT_EQ(palette->OnRolloverTest(), 0);
    EXPECT_EQ(paletteBackdrop->WidgetRollover(), nullptr) << "the point (5, 5) misses the modal chip";
    app.m_ptCursor = gCPoint(420, 320);
    ASSERT_EQ(palette->OnRolloverTest(), 0);
    EXPECT_EQ(paletteBackdrop->WidgetRollover(), chip);
    (void)paletteBackdrop->EndModal();
    // The palette's own modal widget has been closed, so the modal widget on top now belongs to
    // the main window.
    ASSERT_EQ(backdrop->DoModal(button), 0);
    ASSERT_EQ(palette->OnRolloverTest(), 0);
    // Before, the point (20, 20) of the palette was looked for in the main
    // window and found its button.
    EXPECT_EQ(paletteBackdrop->WidgetRollover(), nullptr) << "the main window's modal button is not the palette's";
    EXPECT_EQ(backdrop->PaletteWidgetRollover(), chip) << "left as the palette last told it";
    ASSERT_EQ(window->OnRolloverTest(), 0);
    (void)backdrop->EndModal();

    // Turning rollover off clears both records at once, and the test after it leaves them empty.
    ASSERT_EQ(backdrop->SetWidgetRolloverEnabled(0), 0);
    EXPECT_EQ(backdrop->WidgetRollover(), nullptr);
    EXPECT_EQ(backdrop->PaletteWidgetRollover(), nullptr);
    ASSERT_EQ(window->OnRolloverTest(), 0);
    EXPECT_EQ(backdrop->WidgetRollover(), nullptr);
    delete palette;
}

// The pointer resting over a palette's widget is no change at any beat,
// whichever window is tested first, so the controls that rest while nothing
// changes can rest; what then happens to the pointer or the palette still
// reaches the main window's record at the next beat.
TEST_F(CBackdropCursor, APointerRestingOverAPaletteIsNoChangeAndWhatComesNextIsTold)
{
    enum EChange
    {
        kOntoTheMainWindow,
        kOntoThePalettesBackground,
        kOffBothWindows,
        kPaletteHidden,
        kPaletteRolloverOff,
        kModalInTheMainWindow,
    };
    const struct
    {
        const char* name;
        EChange change;
        bool expectsPaletteBackdrop; // else nothing is named
    } cases[] = {
        {"the pointer moves onto the main window", kOntoTheMainWindow, false},
        {"the pointer moves onto the palette's background", kOntoThePalettesBackground, true},
        {"the pointer leaves both windows", kOffBothWindows, false},
        {"the palette is hidden", kPaletteHidden, false},
        {"the palette's rollover is turned off", kPaletteRolloverOff, false},
        {"a modal widget opens in the main window", kModalInTheMainWindow, false},
    };
    CAppBase::m_pMainWnd = window;
    CWindowBase::m_fActive = 1;
    ASSERT_EQ(backdrop->SetWidgetRolloverEnabled(1), 0);
    auto* button = new CPaintWidget(0xFFFF0000, {10, 10, 40, 30});
    ASSERT_EQ(backdrop->AddChild(button, 0), 0);
    // Both orders are run because the two windows' tests share the main window's palette record:
    // what one has written must not be undone by the other within the same beat.
    for (const bool paletteFirst : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << c.name << (paletteFirst ? ", the palette tested first" : ""));
            // A new palette for each run, so that being hidden or switched off does not carry over
            // into the next case.
            auto* palette = new CWindowDouble;
            palette->m_rcClientArea = gCRect(400, 300, 500, 400);
            auto* paletteBackdrop = new CBackdrop;
            palette->AttachBackdrop(paletteBackdrop, 0);
            ASSERT_EQ(paletteBackdrop->SetSize(100, 100, 0), 0);
            ASSERT_EQ(paletteBackdrop->SetWidgetRolloverEnabled(1), 0);
            auto* swatch = new CPaintWidget(0xFF00FF00, {0, 0, 50, 50});
            ASSERT_EQ(paletteBackdrop->AddChild(swatch, 0), 0);
            // One beat tests both windows at the same pointer position. A failing ASSERT in here
            // leaves the lambda only, and the test goes on.
            const auto beat = [&]
            {
                CWindowBase* order[] = {window, palette};
                if (paletteFirst)
                    std::swap(order[0], order[1]);
                for (CWindowBase* w : order)
                    ASSERT_EQ(w->OnRolloverTest(), 0);
            };
            app.m_ptCursor = gCPoint(410, 310);
            beat();
            // Read after the first beat, since that one does make a change, from nothing to the
            // swatch. The ten beats after it must not count another.
            const uint32_t settled = CBackdropFace::RolloverChanges();
            for (int k = 0; k < 10; ++k)
                beat();
            EXPECT_EQ(CBackdropFace::RolloverChanges(), settled) << "nothing moved";
            EXPECT_EQ(backdrop->PaletteWidgetRollover(), swatch);
            EXPECT_EQ(paletteBackdrop->WidgetRollover(), swatch);

            // Stays null except where the pointer moves over the button, at (20, 20) in the main
            // window.
            CWidget* inMain = nullptr;
            switch (c.change)
            {
            case kOntoTheMainWindow:
                app.m_ptCursor = gCPoint(120, 70);
                inMain = button;
                break;
            // (80, 80) in the palette, beyond the swatch that ends at 50, so the palette's
            // backdrop itself is found.
            case kOntoThePalettesBackground: app.m_ptCursor = gCPoint(480, 380); break;
            case kOffBothWindows: app.m_ptCursor = gCPoint(5, 5); break;
            // The pointer stays over the swatch in this case and the two after it: what changes is
            // whether the palette may name it.
            case kPaletteHidden: palette->m_fVisible = 0; break;
            case kPaletteRolloverOff: ASSERT_EQ(paletteBackdrop->SetWidgetRolloverEnabled(0), 0); break;
            case kModalInTheMainWindow: ASSERT_EQ(backdrop->DoModal(button), 0); break;
            }
            beat();
            EXPECT_NE(CBackdropFace::RolloverChanges(), settled);
            EXPECT_EQ(backdrop->PaletteWidgetRollover(), c.expectsPaletteBackdrop ? paletteBackdrop : nullptr);
            EXPECT_EQ(backdrop->WidgetRollover(), inMain);
            // And back over the swatch, it is named again.
            if (CBackdrop::TopModal())
                (void)backdrop->EndModal();
            // Undoes each kind of change whichever one was made, so that the last beat starts from
            // the same state in all cases.
            app.m_ptCursor = gCPoint(410, 310);
            palette->m_fVisible = 1;
            ASSERT_EQ(paletteBackdrop->SetWidgetRolloverEnabled(1), 0);
            beat();
            EXPECT_EQ(backdrop->PaletteWidgetRollover(), swatch);
            // The swatch was named just before, so the main window's record would point at a
            // deleted widget if it were not cleared.
            delete palette;
            EXPECT_EQ(backdrop->PaletteWidgetRollover(), nullptr) << "the palette's widgets are forgotten with it";
        }
}

TEST_F(CBackdropCursor, APressOnAFilteredWidgetSoonAfterAClickIsDropped)
{
    CHeadlessClockService clock;
    // The clock is declared before the scoped installation, so it is destroyed after it and the
    // service never points at a dead object.
    CScopedService<CClockService> installClock(&clock);
    auto* view = new CPaintWidget(0xFFFF0000, {0, 0, 100, 100});
    ASSERT_EQ(backdrop->AddChild(view, 0), 0);
    int presses = 0;
    // Claims each press it gets and counts it through the context pointer, so a dropped press
    // shows as a count that stays the same.
    ASSERT_EQ(view->SetButtonDownL([](void* c, CWidget* w, CWidget*& handled, gCPoint&) -> long
                                   {
                                       ++*static_cast<int*>(c);
                                       handled = w;
                                       return 0;
                                   },
                                   &presses),
              0);
    ASSERT_EQ(backdrop->m_awgNoRepeatPress.Add(view), 0);
    ASSERT_EQ(backdrop->SetWidgetRolloverEnabled(1), 0);
    app.m_ptCursor = gCPoint(110, 60);
    clock.SetMilliSeconds(5000);
    app.m_nButtonClickMilliSeconds = 5000;
    // 99 ms after the click the press is dropped, and at exactly 100 ms it gets through.
    clock.SetMilliSeconds(5099);
    window->OnLButtonDown(gCPoint(10, 10));
    EXPECT_EQ(presses, 0);
    clock.SetMilliSeconds(5100);
    window->OnLButtonDown(gCPoint(10, 10));
    EXPECT_EQ(presses, 1);
}

TEST_F(CBackdropCursor, AWidgetThatIsDestroyedIsForgottenEverywhere)
{
    CAppBase::m_pMainWnd = window;
    auto* palette = new CWindowDouble;
    auto* paletteBackdrop = new CBackdrop;
    palette->AttachBackdrop(paletteBackdrop, 0);
    ASSERT_EQ(paletteBackdrop->SetSize(50, 50, 0), 0);
    auto* field = new CPaintWidget(0xFFFF0000, {0, 0, 10, 10});
    ASSERT_EQ(paletteBackdrop->AddChild(field, 0), 0);
    auto* keep = new CPaintWidget(0xFF00FF00, {20, 0, 30, 10});
    ASSERT_EQ(paletteBackdrop->AddChild(keep, 0), 0);
    ASSERT_EQ(field->SetFocus(1), 0);
    // The stack now holds the hard modal widget below and the soft one on top. The one on top is
    // deleted first, which has to uncover the other.
    ASSERT_EQ(paletteBackdrop->DoModal(keep), 0);
    ASSERT_EQ(paletteBackdrop->DoSoftModal(field), 0);
    // The rollover members are set directly, so no pointer or rollover test is needed. The main
    // window's backdrop thereby refers to a widget of another window, which has to be cleared as
    // well.
    paletteBackdrop->m_wgRollover = field;
    backdrop->m_wgPaletteRollover = field;
    ASSERT_EQ(paletteBackdrop->m_awgNoRepeatPress.Add(field), 0);
    ASSERT_EQ(backdrop->m_awgNoRepeatPress.Add(field), 0);
    auto* cursor = new CPaintWidget(0xFF0000FF, {0, 0, 4, 4});
    ASSERT_EQ(paletteBackdrop->SetCursor(cursor, gCPoint()), 0);
    EXPECT_EQ(app.IsSystemCursorVisible(), 0);

    // Deleted directly and not through the backdrop, so the clearing has to come from the
    // destruction of the widgets themselves.
    delete field;
    delete cursor;
    EXPECT_EQ(paletteBackdrop->FocusWidget(), nullptr);
    EXPECT_EQ(CBackdrop::TopModal(), keep) << "out of the modal stack, what was below it is on top";
    EXPECT_EQ(paletteBackdrop->m_wgRollover, nullptr);
    EXPECT_EQ(backdrop->m_wgPaletteRollover, nullptr);
    EXPECT_EQ(paletteBackdrop->m_awgNoRepeatPress.GetSize(), 0);
    EXPECT_EQ(backdrop->m_awgNoRepeatPress.GetSize(), 0);
    EXPECT_EQ(paletteBackdrop->CurrentCursor(), nullptr);
    EXPECT_EQ(app.IsSystemCursorVisible(), 1) << "the system's cursor is back";
    // Drawing after the deletions shows that neither the tree nor the cursor still leads to a
    // deleted widget.
    ASSERT_EQ(paletteBackdrop->PassRedraw(), 0);
    (void)paletteBackdrop->EndModal();
    delete palette;
}
} // namespace
