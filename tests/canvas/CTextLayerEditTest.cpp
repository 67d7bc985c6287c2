// Editing a text layer on the canvas: keys, the editing undo, property
// messages, click series, and the caret and selection drawn over the
// screen image.
#include <cmath>
#include <cstdint>
#include <memory>

#include "CImNav.h"
#include "CImage.h"
#include "MessageIds.h"
#include "STextLayerSettings.h"
#include "TextLayerTestSupport.h"

// Helpers for tests that work on the layer itself: a test puts text in with Editing, sends keys
// straight to the layer with Key instead of through the canvas, and compares the outcome with
// Plain.
class CTextLayerEditTest : public CTextLayerFixture
{
protected:
    // The character travels in the value argument and flag 1 marks a message that sets something.
    // The tests read a result of 2 as a key the layer took and 0 as one it ignored.
    long Key(int64_t key) { return layer->ProcessData(msgTextKey, nullptr, key, 1); }
    std::string Plain()
    {
        const gCString& s = layer->m_Editor.m_rtText.m_csText;
        return std::string(s.Ascii());
    }
    // Editing has to be on before the caret is put behind the last character. The byte length
    // serves as the caret position, which holds for ASCII text, where a newline counts as one
    // position. A failed ASSERT leaves only this helper, so the calling test would still run on.
    void Editing(const char* text)
    {
        Text(text);
        ASSERT_EQ(layer->m_Editor.SetEditable(1), 0);
        ASSERT_EQ(layer->m_Editor.SetCaretPos(long(std::string(text).size()), 0), 0);
    }
};

TEST_F(CTextLayerEditTest, EscapeRestoresTheTextSavedWhenEditingBeganAndEndsEditing)
{
    Editing("AB");
    ASSERT_EQ(Key('C'), 2);
    ASSERT_EQ(Plain(), "ABC");
    // Escape is taken like any other key, but it throws away the C typed above, because the text
    // saved for the undo is the one from the moment editing began.
    EXPECT_EQ(Key(0x1B), 2);
    EXPECT_EQ(Plain(), "AB");
    EXPECT_EQ(layer->m_Editor.m_fEditable, 0);
    // At rest keys are ignored.
    EXPECT_EQ(Key('D'), 0);
    EXPECT_EQ(Plain(), "AB");
}

TEST_F(CTextLayerEditTest, CommandZTwiceGivesTheSameTextBack)
{
    Editing("AB");
    ASSERT_EQ(Key('C'), 2);
    // The key stays in the set of held keys for the rest of the test, so both undo keys below
    // arrive with Command down; the lower and upper case letter must act alike.
    app.m_aKeysDown.insert(CAppBase::kKeyCommand);
    EXPECT_EQ(Key('z'), 2);
    EXPECT_EQ(Plain(), "AB");
    // The undo swaps the current text with the saved one: the first call puts AB back and keeps
    // ABC, so the second call brings ABC back instead of stepping further into the past.
    EXPECT_EQ(Key('Z'), 2);
    EXPECT_EQ(Plain(), "ABC");
}

TEST_F(CTextLayerEditTest, TypingOverASelectionSavesItSoOneUndoRestoresIt)
{
    Editing("ABCD");
    ASSERT_EQ(Key('X'), 2); // no selection: nothing saved beyond the start
    // The text is now ABCDX, and the range from 1 to 3 covers BC, so typing Y leaves AYDX.
    ASSERT_EQ(layer->m_Editor.SelectTextRange(1, 3, 0), 0);
    ASSERT_EQ(Key('Y'), 2);
    ASSERT_EQ(Plain(), "AYDX");
    // The control code works without Command held. ABCDX comes back, not the ABCD that editing
    // began with, which shows that replacing a selection saved a newer text.
    EXPECT_EQ(Key(0x1A), 2);
    EXPECT_EQ(Plain(), "ABCDX");
}

TEST_F(CTextLayerEditTest, ReturnInsertsAParagraphAndKeypadEnterOrCommandReturnEndsEditing)
{
    Editing("AB");
    // With neither the keypad flag nor Command, Return is ordinary input: it splits off a second
    // row and editing goes on.
    EXPECT_EQ(Key(0x0D), 2);
    EXPECT_EQ(layer->m_Editor.m_fEditable, 1);
    EXPECT_EQ(layer->m_Editor.RowCount(), 2);
    const struct
    {
        // Code 0x0D ends editing only together with the keypad flag or Command, while 0x03 ends it
        // with the flag and without it.
        bool keypad;
        bool command;
        int64_t key;
    } enders[] = {
        {true, false, 0x0D}, {false, true, 0x0D}, {true, false, 0x03}, {false, false, 0x03}};
    for (const auto& c : enders)
    {
        SCOPED_TRACE(c.key);
        // The previous round ended editing, so it has to be switched on again before the next key
        // can count.
        ASSERT_EQ(layer->m_Editor.SetEditable(1), 0);
        const std::string before = Plain();
        app.m_fNumericKeypad = c.keypad;
        // The held keys outlive a round, so Command is removed as well as added; otherwise the
        // second row's Command would leak into the third and fourth and hide what their own key
        // does.
        if (c.command)
            app.m_aKeysDown.insert(CAppBase::kKeyCommand);
        else
            app.m_aKeysDown.erase(CAppBase::kKeyCommand);
        EXPECT_EQ(Key(c.key), 2);
        EXPECT_EQ(layer->m_Editor.m_fEditable, 0);
        EXPECT_EQ(Plain(), before);
    }
    app.m_fNumericKeypad = 0;
}

TEST_F(CTextLayerEditTest, AFontSizeWithAnEmptySelectionReRendersOnlyWhenTheTextIsEmpty)
{
    // In both rows the caret stands at the end of the text with nothing selected. With AB there is
    // no character for the new size to change, so nothing is redrawn, whereas an empty text is
    // rendered again.
    const struct
    {
        const char* text;
        bool rendered;
    } cases[] = {{"AB", false}, {"", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Editing(c.text);
        renderer.m_aRenderCalls.clear();
        // The value -1 stands for no dirty rows, so any other top value after the message shows
        // that an area was marked for redrawing.
        canvas.m_nDirtyTop = canvas.m_nDirtyBottom = -1;
        layer->m_Editor.m_ptTextOrigin = gCRPoint(0, 0);
        auto* size = new float(24.0f); // a heap address: above 32 bits
        // The message carries the address of the float in its 64-bit value. Flag 1 sets the size
        // from that address, and flag 0 below writes the current size to it.
        EXPECT_EQ(layer->ProcessData(msgTextFontSize, nullptr,
                                     int64_t(reinterpret_cast<intptr_t>(size)), 1),
                  0);
        EXPECT_EQ(canvas.m_nDirtyTop != -1, c.rendered);
        float got = 0;
        EXPECT_EQ(layer->ProcessData(msgTextFontSize, nullptr,
                                     int64_t(reinterpret_cast<intptr_t>(&got)), 0),
                  0);
        delete size;
        // Editing is closed so that the next row starts a fresh session with its own text.
        ASSERT_EQ(layer->m_Editor.SetEditable(0), 0);
    }
}

TEST_F(CTextLayerEditTest, MetallicHalfIsStoredAs128InBothCustomBytes)
{
    Editing("AB");
    // The metallic value belongs to characters, so the text is selected first to give the message
    // something to change and the getters something to read.
    ASSERT_EQ(layer->m_Editor.SelectText(0), 0);
    float half = 0.5f;
    ASSERT_EQ(
        layer->ProcessData(msgTextMetallic, nullptr, int64_t(reinterpret_cast<intptr_t>(&half)), 1),
        0);
    uint8_t m0 = 0, m1 = 0;
    ASSERT_EQ(layer->m_Editor.GetSelectedCustomData(0, m0), 0);
    ASSERT_EQ(layer->m_Editor.GetSelectedCustomData(1, m1), 0);
    // Half of 255 is 127.5, which is rounded up to 128; cutting off the fraction would give 127.
    // Both bytes have to hold the same value.
    EXPECT_EQ(m0, 128);
    EXPECT_EQ(m1, 128);
    float got = 0;
    ASSERT_EQ(
        layer->ProcessData(msgTextMetallic, nullptr, int64_t(reinterpret_cast<intptr_t>(&got)), 0),
        0);
    // Reading back goes through the stored byte, so 0.5 returns as 128 / 255, about 0.502. A
    // caller can't expect the exact float it set.
    EXPECT_FLOAT_EQ(got, 128.0f / 255.0f);
}

TEST_F(CTextLayerEditTest, PropertyChangesOfALockedLayerAreRefused)
{
    Editing("AB");
    // The lock is set after editing has begun, so the refusals below come from the lock and not
    // from a layer at rest.
    layer->SetPreservePixels(1);
    ASSERT_EQ(layer->m_Editor.SelectText(0), 0);
    int32_t bold = 1;
    (void)layer->ProcessData(msgTextBold, nullptr, int64_t(reinterpret_cast<intptr_t>(&bold)), 1);
    EXPECT_NE(layer->m_Editor.IsSelectedBold(), 1);
    // The key still counts as taken although it changes nothing. The whole text is selected here,
    // so an unlocked layer would have replaced AB with C.
    EXPECT_EQ(Key('C'), 2);
    EXPECT_EQ(Plain(), "AB");
}

TEST_F(CTextLayerEditTest, AQuadrupleClickSelectsAllAndAFifthWithinTheIntervalStartsANewSeries)
{
    Text("AB CD\nEF");
    ASSERT_EQ(layer->m_Editor.SetEditable(1), 0);
    // Points hold the column in x and the row in y. The caret is the moving end of the selection
    // and the anchor its fixed end, which stays at the start in each step.
    const struct
    {
        gCPoint caret, anchor;
    } expected[] = {
        {gCPoint(0, 0), gCPoint(0, 0)}, // a single click: the caret
        {gCPoint(2, 0), gCPoint(0, 0)}, // the word
        {gCPoint(5, 0), gCPoint(0, 0)}, // the row, up to its line end
        {gCPoint(2, 1), gCPoint(0, 0)}, // all, to the last row's end
        {gCPoint(0, 0), gCPoint(0, 0)}, // a new series
    };
    for (const auto& e : expected)
    {
        CWidget* took = nullptr;
        // The point lies in the left half of the first 8 cell wide character of row 0, so a single
        // click puts the caret before it.
        gCPoint at(3, 4);
        ASSERT_EQ(layer->m_Editor.ButtonDownL(took, at), 0);
        EXPECT_EQ(took, &layer->m_Editor);
        EXPECT_EQ(layer->m_Editor.m_ptCaret, e.caret);
        EXPECT_EQ(layer->m_Editor.m_ptSelEnd, e.anchor);
        // The clicks come 100 ms apart, close enough to count as one series, so the fifth starts
        // over because of the count and not because time ran out.
        clock.AdvanceMilliSeconds(100);
    }
    // A click after the interval is a single click again.
    clock.AdvanceMilliSeconds(300);
    CWidget* took = nullptr;
    gCPoint at(3, 4);
    ASSERT_EQ(layer->m_Editor.ButtonDownL(took, at), 0);
    // No time passes between these two clicks, so they make a double click and select AB. Had the
    // series before the pause gone on, they would be its second and third clicks and the caret
    // would stand at column 5.
    ASSERT_EQ(layer->m_Editor.ButtonDownL(took, at), 0);
    EXPECT_EQ(layer->m_Editor.m_ptCaret, gCPoint(2, 0));
}

TEST_F(CTextLayerEditTest, ClickingIntoAnImportedTextDropsItsPsdRecord)
{
    Text("AB");
    // An empty record is enough, since the test asks only whether the layer still holds one. The
    // layer isn't being edited yet: the click alone has to drop it.
    layer->m_pPSTextRecord = std::make_unique<gCMemFile>();
    CWidget* took = nullptr;
    gCPoint at(4, 4);
    ASSERT_EQ(layer->m_Editor.ButtonDownL(took, at), 0);
    EXPECT_FALSE(layer->m_pPSTextRecord);
    EXPECT_EQ(layer->m_fClearStalePixels, 1);
}

TEST_F(CTextLayerEditTest, TheCaretShowsAtOnceStays250msIsOff500msAndOnAgain500ms)
{
    Editing("AB");
    // Showing the caret starts its cycle at time 0, and a blink value of 0 means that it is
    // visible.
    ASSERT_EQ(layer->m_Editor.Caret(1, 1), 0);
    EXPECT_EQ(layer->m_Editor.m_nBlinkValue, 0);
    // One blink step every 16 heartbeats; sample each phase's middle.
    const struct
    {
        // The caret is on until 250, off until 750, on until 1250 and then off again, in
        // milliseconds from the start. The samples lie on both sides of each change, such as 700
        // and 800.
        uint64_t at;
        bool shown;
    } samples[] = {{125, true}, {300, false}, {700, false},
                   {800, true}, {1200, true}, {1300, false}};
    uint64_t now = 0;
    for (const auto& s : samples)
    {
        // Sample times are absolute but the clock moves by steps, so from 125 to 300 it advances
        // by 175.
        clock.AdvanceMilliSeconds(s.at - now);
        now = s.at;
        // Sixteen heartbeats contain one blink step wherever the beat counter stands, so the blink
        // value is up to date with the clock when it is read.
        for (int k = 0; k < 16; ++k)
            ASSERT_EQ(layer->HeartbeatProc(), 0);
        EXPECT_EQ(layer->m_Editor.m_nBlinkValue == 0, s.shown) << s.at;
    }
}

// Draws the selection and caret alone onto a white image, without compositing the layer. Whatever
// isn't white afterwards was changed by RenderSelection.
class CTextLayerSelectionTest : public CTextLayerEditTest
{
protected:
    void SetUp() override
    {
        CTextLayerEditTest::SetUp();
        ASSERT_EQ(screen.SetSize(400, 200), 0);
        CImNav nav(&screen);
        nav.Fill(CPixel(kWhite));
    }
    uint32_t At(int32_t x, int32_t y)
    {
        CImNav nav(&screen);
        // The mask drops the alpha byte, so the comparisons look at colour only: white is 0xFFFFFF
        // and inverted white is 0.
        return nav.Row(y)[x].Value() & 0xFFFFFFu;
    }
    long Draw() { return layer->RenderSelection(&canvas, gCRect(0, 0, 400, 200), &screen); }

    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    CImage screen;
};

TEST_F(CTextLayerSelectionTest,
       ASelectionOverThreeRowsInvertsFromItsStartToTheRightEdgeTheMiddleRowAndToItsEnd)
{
    // Rows of 16 at 8 cells a character; the box (33 × 48) is centred on the
    // painting's centre, which the view shows at (200, 100): it spans
    // x 184 .. 217 and y 76 .. 124 on the screen.
    Editing("AAAA\nBBBB\nCCCC");
    // Each newline takes one position, so B starts at 5 and C at 10. The range from 2 to 11 begins
    // at x 184 + 16 = 200 in the first row and ends at x 184 + 8 = 192 in the last.
    ASSERT_EQ(layer->m_Editor.SelectTextRange(2, 11, 0), 0);
    ASSERT_EQ(Draw(), 0);
    const struct
    {
        int32_t x, y;
        bool inverted;
    } probes[] = {{190, 80, false}, {205, 80, true},  {215, 80, true},   {186, 100, true},
                  {214, 100, true}, {188, 116, true}, {200, 116, false}, {180, 100, false}};
    for (const auto& p : probes)
        EXPECT_EQ(At(p.x, p.y), p.inverted ? 0u : 0xFFFFFFu) << p.x << ", " << p.y;
}

TEST_F(CTextLayerSelectionTest, PixelsOutsideThePaintingAreNeverInverted)
{
    Editing("AAAA\nBBBB");
    // The painting begins at x 100 on the screen, and the shifted box spans about x 84 to 117.
    // Both probes lie inside the selected box, but x 95 is outside the painting.
    layer->m_Editor.m_ptTextOrigin =
        gCRPoint(-100, 0); // the box straddles the painting's left edge
    ASSERT_EQ(layer->m_Editor.SelectTextRange(0, 9, 0), 0);
    ASSERT_EQ(Draw(), 0);
    EXPECT_EQ(At(95, 100), 0xFFFFFFu);
    EXPECT_EQ(At(105, 100), 0u);
}

TEST_F(CTextLayerSelectionTest, TextAndViewTurnedByTheSameQuarterTurnDrawAnAxisAlignedSelection)
{
    Editing("AAAA\nBBBB\nCCCC");
    layer->m_Editor.m_rTextRotation = 0.25f;
    canvas.m_rRotation = 0.25f;
    // Positions 5 to 9 are the four characters of the middle row.
    ASSERT_EQ(layer->m_Editor.SelectTextRange(5, 9, 0), 0);
    ASSERT_EQ(Draw(), 0);
    // The bounds start inside out, so the first changed pixel sets all four sides.
    int32_t l = 400, t = 200, r = -1, b = -1;
    long inverted = 0;
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 400; ++x)
            if (At(x, y) != 0xFFFFFFu)
            {
                ++inverted;
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
            }
    ASSERT_GT(inverted, 0);
    // The count equals the area of the bounding box only when the shape is a filled upright
    // rectangle; a band of 32 by 16 would need 512 pixels. A slanted band or one with holes has
    // fewer.
    EXPECT_EQ(inverted, long(r - l + 1) * long(b - t + 1));
    EXPECT_GT(r - l, b - t); // a band along the text's rows
}

TEST_F(CTextLayerSelectionTest, AWhitePixelHalfCoveredByTheCaretsEdgeBecomesMidGrey)
{
    Editing("AB");
    backbone.m_fWholePixelMoves = 0;
    // Half a cell of offset puts the caret's edge in the middle of a pixel, so that pixel is only
    // partly inverted.
    layer->m_Editor.m_ptTextOrigin = gCRPoint(0.5f, 0);
    ASSERT_EQ(layer->m_Editor.Caret(1, 1), 0);
    ASSERT_EQ(Draw(), 0);
    bool grey = false;
    for (int32_t x = 150; x < 250; ++x)
    {
        const uint32_t v = At(x, 100) & 0xFF;
        // Half inverted white lies at about 127.5, and the range of 8 or so on either side leaves
        // room for rounding. The loop searches a wide stretch of the row, so the exact column of
        // the caret doesn't matter.
        grey = grey || (v >= 120 && v <= 136);
    }
    EXPECT_TRUE(grey);
}

TEST_F(CTextLayerSelectionTest, NothingIsDrawnForALayerAtRest)
{
    Text("AB");
    // A selection does exist, so the untouched row shows that drawing depends on the editing state
    // and not on an empty selection.
    ASSERT_EQ(layer->m_Editor.SelectText(0), 0);
    ASSERT_EQ(Draw(), 0);
    for (int32_t x = 150; x < 250; ++x)
        ASSERT_EQ(At(x, 100), 0xFFFFFFu);
}

TEST_F(CTextLayerEditTest, CutAndPasteGoThroughTheClipboardOnlyWhileEditing)
{
    Editing("ABCD");
    ASSERT_EQ(layer->m_Editor.SelectTextRange(1, 3, 0), 0);
    // Cutting moves BC to the clipboard and leaves AD; the paste at position 2 then gives ADBC.
    ASSERT_EQ(layer->DoCut(), 0);
    EXPECT_EQ(Plain(), "AD");
    ASSERT_EQ(layer->m_Editor.SetCaretPos(2, 0), 0);
    ASSERT_EQ(layer->DoPaste(), 0);
    EXPECT_EQ(Plain(), "ADBC");
    // Pasting saved the text before it for the editing undo.
    EXPECT_EQ(Key(0x1A), 2);
    EXPECT_EQ(Plain(), "AD");
    ASSERT_EQ(layer->m_Editor.SetEditable(0), 0);
    // Pasting at rest also returns 0, so only the unchanged text tells that nothing was inserted.
    EXPECT_EQ(layer->DoPaste(), 0);
    EXPECT_EQ(Plain(), "AD");
}

TEST_F(CTextLayerEditTest, CuttingFromALockedLayerCopiesButChangesNothing)
{
    Editing("ABCD");
    ASSERT_EQ(layer->m_Editor.SelectTextRange(1, 3, 0), 0);
    layer->SetPreservePixels(1);
    (void)layer->DoCut();
    EXPECT_EQ(Plain(), "ABCD");
    // The lock is lifted so that a paste can reveal the clipboard: BC at the end proves that the
    // refused cut had still copied.
    layer->SetPreservePixels(0);
    ASSERT_EQ(layer->m_Editor.SetCaretPos(4, 0), 0);
    ASSERT_EQ(layer->DoPaste(), 0);
    EXPECT_EQ(Plain(), "ABCDBC");
}

TEST_F(CTextLayerEditTest, TheCursorQueryAnswersTheTextCursorWithinThreeCellsOfTheBox)
{
    Text("AB"); // the box spans 92 .. 109 × 42 .. 58 of the painting
    const struct
    {
        float x, y;
        // The points at x 90 and 111 lie 2 cells outside the box and still get the text cursor,
        // answer 5. Those at x 80 and y 70 are 12 cells away and get 0.
        int32_t answer;
    } cases[] = {{100, 50, 5}, {90, 50, 5}, {111, 57, 5}, {80, 50, 0}, {100, 70, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        gCRPoint v(c.x, c.y);
        canvas.UnTranslate(v);
        gCPoint p(int32_t(std::lround(v.x)), int32_t(std::lround(v.y)));
        m_pBackdrop->LocalToDesktop(p);
        app.m_ptCursor = p;
        // Starting from -1 makes the 0 rows meaningful: the layer has to write its answer, not
        // just leave the variable alone.
        int32_t answer = -1;
        (void)layer->ProcessData(msgTextCursorQuery, m_pArea,
                                 int64_t(reinterpret_cast<intptr_t>(&answer)), 0);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(CTextLayerEditTest, StartingToEditAsksForTheLayerToBeRecordedForUndo)
{
    Text("AB");
    // Requests from setting up the text are dropped, so the count of one belongs to SetEditable.
    backbone.m_aRequests.clear();
    ASSERT_EQ(layer->m_Editor.SetEditable(1), 0);
    EXPECT_EQ(backbone.CountOf(msgTextLayerUndoRequest), 1);
}

TEST_F(CTextLayerEditTest, DraggingAfterAClickExtendsTheSelectionUntilTheButtonIsReleased)
{
    Text("ABCD"); // the box spans 92 .. 125 of the painting, 8 cells a character
    ASSERT_EQ(layer->m_Editor.SetEditable(1), 0);
    auto desktop = [&](float x, float y)
    {
        gCRPoint v(x, y);
        canvas.UnTranslate(v);
        gCPoint p(int32_t(std::lround(v.x)), int32_t(std::lround(v.y)));
        m_pBackdrop->LocalToDesktop(p);
        return p;
    };
    app.m_ptCursor = desktop(93, 50);
    // The press runs its own tracking loop, so the button must already be down and the later
    // pointer states queued before ButtonDownL is called. The last entry releases the button and
    // lets the call return.
    app.m_fLButtonDown = 1;
    app.m_aPointerScript.push_back({desktop(101, 50), 1});
    app.m_aPointerScript.push_back({desktop(140, 50), 1}); // past the text's end
    app.m_aPointerScript.push_back({desktop(140, 50), 0});
    CWidget* took = nullptr;
    gCPoint at(1, 4);
    ASSERT_EQ(layer->m_Editor.ButtonDownL(took, at), 0);
    EXPECT_EQ(app.m_fLButtonDown, 0);
    EXPECT_EQ(layer->m_Editor.m_ptSelEnd, gCPoint(0, 0));
    // The press at 93 anchors before the first character. At x 140 the pointer is past the box,
    // and the caret stops at column 4, the end of the row.
    EXPECT_EQ(layer->m_Editor.m_ptCaret, gCPoint(4, 0));
}

TEST_F(CTextLayerEditTest, TheEditorMapsItsPointsThroughTheLayersPlacementToTheDesktopAndBack)
{
    Text("AB");
    // A turned text makes a mapping that merely adds an offset fail the comparison below.
    layer->m_Editor.m_rTextRotation = 0.25f;
    gCPoint p(10, 3);
    layer->m_Editor.LocalToDesktop(p);
    gCPoint expected(10, 3);
    layer->TranslateFromWidgetToUI(expected);
    m_pBackdrop->LocalToDesktop(expected);
    EXPECT_EQ(p, expected);
    layer->m_Editor.DesktopToLocal(p);
    EXPECT_EQ(p, gCPoint(10, 3));
}

TEST_F(CTextLayerEditTest, APropertyMessageTakesTheWholeSixtyFourBitPointer)
{
    Editing("AB");
    ASSERT_EQ(layer->m_Editor.SelectText(0), 0);
    auto size = std::make_unique<float>(30.0f);
    const auto address = reinterpret_cast<uintptr_t>(size.get());
    // Should the allocator return a low address, the test fails here instead of passing without
    // having tried the case.
    ASSERT_GT(address, uintptr_t(0xFFFFFFFFu)); // the case that a 32-bit slot would cut
    ASSERT_EQ(layer->ProcessData(msgTextFontSize, nullptr, int64_t(address), 1), 0);
    EXPECT_FLOAT_EQ(layer->m_Editor.GetSelectedFontSize(), 30.0f);
}
