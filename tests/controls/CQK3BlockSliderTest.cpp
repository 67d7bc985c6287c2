// The block slider on the tree the build ships: how a record's range and
// units are shown and typed values read, presses along the block with the
// pointer following a script, live and single reports, the fill's rollover
// ramp on the clock, typed entry opened by the value button and ended by
// its keys, and the mends (a block too narrow to drag, the user's locale).
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "CImWidget.h"
#include "CQK2Button.h"
#include "CQK3BlockSlider.h"
#include "CQK3BlockSliderCreator.h"
#include "CQK3TextEdit.h"
#include "CQtImageCodecService.h"
#include "CTempFolder.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "CWidgetConstructor.h"
#include "CWidgetEffectBase.h"
#include "ControlTestSupport.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace blockslidertest
{
using BS = CQK3BlockSlider;
constexpr int32_t kRootResource = 130550;
constexpr uint32_t kLabelString = 0xB2D0B001u;
constexpr uint32_t kUnitsString = 0xB2D0B002u;

std::string Text(const gCString& s)
{
    return s.Ascii().c_str();
}

// Each report's code and the value at the address it carried.
class CValueLog : public CNotificationLog
{
public:
    // The report carries the address of a float, so the number is copied while the call is
    // running. The base class then logs the notification as usual.
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        if (code == msgControlValueChanged || code == msgControlDragValue)
        {
            m_aCodes.push_back(code);
            m_aValues.push_back(*reinterpret_cast<const float*>(intptr_t(value)));
        }
        return CNotificationLog::ProcessData(code, data, value, flag);
    }
    std::vector<uint32_t> m_aCodes;
    std::vector<float> m_aValues;
};

// Takes the units id last, though the creator wants it first, so that most cases can leave it out.
// By default reports are live and there is no units id (-1).
CQK3BlockSliderCreator Record(long percent, long whole, float minimum, float maximum, long live = 1,
                              long unitsID = -1)
{
    return CQK3BlockSliderCreator(unitsID, percent, whole, minimum, maximum, live);
}

class CQK3BlockSliderTest : public CControlFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CControlFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(UseResourceFile(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf")));
        ASSERT_EQ(strings.AddEntry(BS::kPercentUnits, gCString(u"%"), gCString()), 0);
        ASSERT_EQ(strings.AddEntry(BS::kLabelOffset, gCString(u"%%"), gCString()), 0);
        ASSERT_EQ(strings.AddEntry(kLabelString, gCString(u"Opacity"), gCString()), 0);
        // The units text has three fields parted by bars. The slider shows the third, leading
        // space included, as in "42 px".
        ASSERT_EQ(strings.AddEntry(kUnitsString, gCString(u"Size|Brush size| px"), gCString()), 0);
        app.SetStringTable(&strings);
        // Lets the test's clock run on by 10 ms at each beat of the application double. The lambda
        // captures this fixture, so TearDown has to remove it.
        app.m_fnBeat = [this] { Advance(10); };
    }
    // The order matters: the beat goes first because it uses the fixture, the sliders go while
    // their trees still stand, and the string table is detached before the member it points to is
    // destroyed. The resource file is closed last, after the base class has taken down the
    // widgets.
    void TearDown() override
    {
        app.m_fnBeat = nullptr;
        sliders.clear();
        app.m_aKeysDown.clear();
        app.SetStringTable(nullptr);
        CControlFixture::TearDown();
        CloseResourceFile();
    }

    // A block slider on a new tree at (10, 20 + 30 × row) of the backdrop,
    // bound with the record (null: the defaults), at the value.
    BS* Make(const CQK3BlockSliderCreator* record, float value = 0.0f, int32_t row = 0, int32_t width = 0)
    {
        CWidget* tree = CWidgetConstructor::Construct(kRootResource, CImWidget::kTypeID, nullptr, &m_File);
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return nullptr;
        (void)tree->SetPosition(10, 20 + 30 * row, 0);
        // Width 0 keeps the width from the resource, which is 200.
        if (width)
            (void)tree->SetWidth(width, 0);
        // Index 0 puts the new tree in front. Tables that call Make repeatedly at row 0 rely on
        // this: a press there reaches the newest slider and not an earlier one beneath it.
        EXPECT_EQ(backdrop->AddChild(tree, 0), 0);
        auto slider = std::make_unique<BS>();
        // The record travels as an address inside the creator integer, and null asks for the
        // defaults.
        EXPECT_EQ(slider->SetupRoot(tree, &log, int64_t(reinterpret_cast<intptr_t>(record)), kLabelString), 0);
        float v = value;
        EXPECT_EQ(slider->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&v)), 1), 0);
        sliders.push_back(std::move(slider));
        // Forgets whatever set-up and the first value logged, so that tests count only their own
        // reports. The log is assigned to and not replaced, since the sliders keep its address as
        // their target.
        log = CValueLog();
        return sliders.back().get();
    }
    // Reads the text the user would see, units included, from the text widget in the slider's own
    // tree.
    static std::string Shown(BS* s)
    {
        return Text(dynamic_cast<CTxWidget*>(s->Root()->FindByID(uint32_t(BS::kValueTextID)))->String());
    }
    // LocalToDesktop converts in place, so the point is taken by value and the caller's stays as
    // it was.
    static gCPoint OnDesktop(CWidget* widget, gCPoint local)
    {
        widget->LocalToDesktop(local);
        return local;
    }
    // A left press at the first point (the widget's coordinates), the
    // pointer at each point in turn, released at the last.
    void Press(CWidget* widget, const std::vector<gCPoint>& path)
    {
        PointAt(OnDesktop(widget, path.front()));
        app.m_aPointerScript.clear();
        // Each entry pairs a position with the button's state: 1 while held, 0 for the last point,
        // which is the release. A path of one point is thus a press released where it began.
        for (size_t k = 0; k < path.size(); ++k)
            app.m_aPointerScript.push_back({OnDesktop(widget, path[k]), k + 1 < path.size() ? 1L : 0L});
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        gCPoint at = path.front();
        // The backdrop finds the pressed widget itself and wants the point in its own coordinates,
        // not the widget's.
        widget->LocalToBackdrop(at);
        (void)backdrop->PassButtonDownL(handled, at);
        app.m_aPointerScript.clear();
        app.m_fLButtonDown = 0;
    }
    static CTxEdWidget* Editor(BS* s) { return s->ValueBox()->TextEdit(); }
    // Opens typed entry and puts the text in with the numeric mode switched off. The mode comes
    // back with the record's whole-number setting before any key is sent. The ASSERTs here end
    // only this helper; a caller that must stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
    static void Type(BS* s, const char16_t* typed)
    {
        ASSERT_EQ(s->DoValueEdit(1), 0);
        (void)s->ValueBox()->SetNumeric(0, 0);
        ASSERT_EQ(Editor(s)->SetText(gCString(typed), 1, 0), 0);
        (void)s->ValueBox()->SetNumeric(1, s->Record()->m_fWholeNumbers);
    }
    // Calls the editor's key handler directly with the slider as its argument, so no keyboard
    // focus is needed. The tests send 13 for Enter, 27 for Escape and 9 for Tab.
    static long Key(BS* s, uint32_t key)
    {
        CWidget* handled = nullptr;
        return BS::TextEditKey(s, Editor(s), handled, key);
    }

    gCStringTable strings;
    CQtImageCodecService m_Codecs;
    // Declared after the service whose address it takes, so that it is destroyed before that
    // service.
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CValueLog log;
    std::vector<std::unique_ptr<BS>> sliders;
};

TEST_F(CQK3BlockSliderTest, TheRecordDecidesHowTheValueIsShownAndHowTypedNumbersAreRead)
{
    // Outside percent mode the fraction is mapped onto the range and back. For 20 to 10, turned
    // round to 10 to 20, 0.5 shows as 15 and a typed 12 gives (12 - 10) / 10 = 0.2. For 0 to 2.5,
    // 1.0 shows 2.5 rounded to 3, while a typed 4 is held to 2.5 and gives 1.0 again.
    struct SCase
    {
        const char* what;
        CQK3BlockSliderCreator record;
        float value;
        const char* shown;
        const char16_t* typed;
        float typedValue;
    };
    CQK3BlockSliderCreator named = Record(0, 1, 0.0f, 100.0f, 1, kUnitsString);
    CQK3BlockSliderCreator texted = Record(0, 0, 0.0f, 10.0f);
    // A units text in the record serves without any units id.
    texted.m_csUnits = gCString(u" cm");
    const SCase cases[] = {
        {"percent ignores the range", Record(1, 1, 10.0f, 20.0f), 0.5f, "50%", u"75", 0.75f},
        {"percent holds typed values to 0 to 100", Record(1, 1, 10.0f, 20.0f), 0.5f, "50%", u"150", 1.0f},
        {"whole numbers round half away from zero", Record(0, 1, 0.0f, 2.5f), 1.0f, "3%", u"4", 1.0f},
        {"typed values are held to the range", Record(0, 1, 0.0f, 2.5f), 1.0f, "3%", u"-2", 0.0f},
        {"one decimal with a units text", texted, 0.25f, "2.5 cm", u"7.5", 0.75f},
        {"the units id's third field", named, 0.42f, "42 px", u"30", 0.3f},
        {"a reversed range is turned round", Record(0, 1, 20.0f, 10.0f), 0.5f, "15%", u"12", 0.2f},
        {"an empty box reads as the minimum", Record(0, 1, 10.0f, 20.0f), 0.5f, "15%", u"", 0.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        BS* s = Make(&c.record, c.value);
        EXPECT_EQ(Shown(s), c.shown);
        Type(s, c.typed);
        // Enter commits: one report, the modal state ended and the box hidden again.
        ASSERT_EQ(Key(s, 13), 0);
        EXPECT_NEAR(s->Value(), c.typedValue, 1e-6f);
        ASSERT_EQ(log.m_aValues.size(), 1u);
        EXPECT_EQ(log.m_aCodes[0], msgControlValueChanged);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        EXPECT_EQ(s->ValueBox()->Root()->Visible(), 0);
    }
}

TEST_F(CQK3BlockSliderTest, APressGivesTheValueUnderThePointerAlongTheBlockLessTheButton)
{
    // 200 wide: the value runs along 155 pixels.
    struct SCase
    {
        const char* what;
        std::vector<gCPoint> path;
        float value;
    };
    // The button takes 45 of the 200 pixels, which leaves 155. At x = 62 the value is 62 / 155 =
    // 0.4, at 155 it reaches 1, and positions beyond either end are held to 0 or 1.
    const SCase cases[] = {
        {"the left edge", {{0, 12}}, 0.0f},
        {"a third of the way", {{0, 12}, {62, 12}}, 62.0f / 155.0f},
        {"where the button begins", {{0, 12}, {155, 12}}, 1.0f},
        {"over the button", {{0, 12}, {190, 12}}, 1.0f},
        {"far beyond", {{0, 12}, {900, 12}}, 1.0f},
        {"back beyond the left edge", {{80, 12}, {-40, 12}}, 0.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts at 0.5, which no path ends on, so every row must change the value and report it.
        BS* s = Make(nullptr, 0.5f);
        ASSERT_EQ(s->Travel(), 155);
        Press(s->Root(), c.path);
        EXPECT_FLOAT_EQ(s->Value(), c.value);
        ASSERT_FALSE(log.m_aValues.empty());
        EXPECT_FLOAT_EQ(log.m_aValues.back(), c.value);
        // Reports made during the drag carry the same code as the last one; msgControlDragValue
        // never appears.
        for (uint32_t code : log.m_aCodes)
            EXPECT_EQ(code, msgControlValueChanged) << "a block slider reports no changing values";
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
}

TEST_F(CQK3BlockSliderTest, WithoutLiveReportsADragReportsOnceAtTheReleaseWhenTheValueChanged)
{
    struct SCase
    {
        const char* what;
        std::vector<gCPoint> path;
        size_t reports;
    };
    // The final 0 turns live reports off.
    const CQK3BlockSliderCreator quiet = Record(1, 1, 0.0f, 1.0f, 0);
    for (const SCase& c : {SCase{"changed", {{31, 12}, {62, 12}, {93, 12}}, 1u},
                           SCase{"back where it was", {{31, 12}, {93, 12}, {31, 12}}, 0u}})
    {
        SCOPED_TRACE(c.what);
        // The slider starts at 31 / 155 = 0.2, exactly where the press lands, so the press alone
        // changes nothing. The first path ends at 93 / 155 = 0.6 and reports once; the second
        // passes 0.6 but returns to 0.2 and reports nothing.
        BS* s = Make(&quiet, 31.0f / 155.0f);
        Press(s->Root(), c.path);
        ASSERT_EQ(log.m_aValues.size(), c.reports);
        if (c.reports)
        {
            EXPECT_FLOAT_EQ(log.m_aValues[0], 93.0f / 155.0f);
        }
    }
}

TEST_F(CQK3BlockSliderTest, TheFillBrightensInAboutSeventyFiveMilliSecondsUnderThePointerAndDimsAway)
{
    BS* s = Make(nullptr, 0.5f);
    CWidget* block = s->Root();
    CWidgetEffectBase* fill = block->EffectOver(0);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->Opacity(), 180);
    // Moves the clock in steps of 5 ms and calls the heartbeat after each, since the ramp advances
    // only when the heartbeat runs.
    auto beat = [&](int ms)
    {
        for (int t = 0; t < ms; t += 5)
        {
            Advance(5);
            (void)BS::ButtonHeart(s, block);
        }
    };
    PointAt(OnDesktop(block, gCPoint(40, 12)));
    ASSERT_EQ(backdrop->WidgetRollover(), block);
    // The ramp covers the 75 levels from 180 to 255 in about 75 ms. After 35 ms it must be
    // strictly between the two, and after 35 + 45 = 80 ms it must have arrived.
    beat(35);
    EXPECT_GT(fill->Opacity(), 180);
    EXPECT_LT(fill->Opacity(), 255);
    beat(45);
    EXPECT_EQ(fill->Opacity(), 255);
    PointAt(BesideRoot());
    // The way down takes as long as the way up and ends at 180 again, not below.
    beat(35);
    EXPECT_LT(fill->Opacity(), 255);
    EXPECT_GT(fill->Opacity(), 180);
    beat(45);
    EXPECT_EQ(fill->Opacity(), 180);
}

TEST_F(CQK3BlockSliderTest, TheValueButtonOpensTheBoxSelectedAndEscapeSendsNothing)
{
    const CQK3BlockSliderCreator oneDecimal = Record(0, 0, 0.0f, 10.0f);
    BS* s = Make(&oneDecimal, 0.37f);
    CWidget* button = s->Root()->FindByID(uint32_t(BS::kValueButtonID));
    ASSERT_NE(s->ValueButton(), nullptr);
    // Goes through the backdrop like a user's click, so the button's own click handling is what
    // opens the box.
    Press(button, {{20, 12}, {20, 12}});
    CTxEdWidget* editor = Editor(s);
    EXPECT_EQ(s->ValueBox()->Root()->Visible(), 1);
    // The button's child 1 is hidden while the box is open and comes back when typing ends.
    EXPECT_EQ(button->Child(1)->Visible(), 0);
    EXPECT_EQ(CBackdrop::TopModal(), editor);
    // The box gets the number without its units, 0.37 × 10 = 3.7, and all of it is selected so
    // that typing replaces it.
    EXPECT_EQ(Text(editor->String()), "3.7");
    EXPECT_EQ(Text(editor->GetSelectedText(0)), "3.7");
    ASSERT_EQ(Key(s, 27), 0);
    EXPECT_TRUE(log.m_aValues.empty());
    EXPECT_FLOAT_EQ(s->Value(), 0.37f);
    EXPECT_EQ(s->ValueBox()->Root()->Visible(), 0);
    EXPECT_EQ(button->Child(1)->Visible(), 1);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(CQK3BlockSliderTest, TabCommitsAndMovesTypedEntryToTheNextSlider)
{
    BS* first = Make(nullptr, 0.1f, 0);
    BS* second = Make(nullptr, 0.2f, 1);
    // Tab follows this link; nothing else ties the two sliders together.
    first->m_pNextSlider = second;
    Type(first, u"64");
    ASSERT_EQ(Key(first, 9), 0);
    EXPECT_FLOAT_EQ(first->Value(), 0.64f);
    // One report in all: the first slider's commit. Opening the second box, filled with 0.2 as
    // "20", sends nothing.
    ASSERT_EQ(log.m_aValues.size(), 1u);
    EXPECT_EQ(first->ValueBox()->Root()->Visible(), 0);
    EXPECT_EQ(CBackdrop::TopModal(), Editor(second));
    EXPECT_EQ(Text(Editor(second)->String()), "20");
}

TEST_F(CQK3BlockSliderTest, APromptAnswerOrAPressOutsideSetsTheTypedValue)
{
    const CQK3BlockSliderCreator range = Record(0, 1, 10.0f, 20.0f);
    BS* s = Make(&range, 0.0f);
    gCString answer(u"15");
    // An answer from a prompt arrives as the address of a string and is read through the record's
    // range: 15 in 10 to 20 gives 0.5.
    EXPECT_EQ(s->ProcessData(msgPromptAccepted, nullptr, int64_t(reinterpret_cast<intptr_t>(&answer)), 1), 0);
    EXPECT_FLOAT_EQ(s->Value(), 0.5f);
    ASSERT_EQ(log.m_aValues.size(), 1u);
    gCString nonsense(u"abc");
    // Text that is no number is still answered with 0, but the value stays and nothing is
    // reported.
    EXPECT_EQ(s->ProcessData(msgPromptAccepted, nullptr, int64_t(reinterpret_cast<intptr_t>(&nonsense)), 1), 0);
    EXPECT_FLOAT_EQ(s->Value(), 0.5f);
    EXPECT_EQ(log.m_aValues.size(), 1u);

    Type(s, u"18");
    // The editor is modal, so a press elsewhere on the backdrop ends typing and commits: (18 - 10)
    // / 10 = 0.8.
    Press(backdrop, {{280, 190}});
    EXPECT_FLOAT_EQ(s->Value(), 0.8f);
    EXPECT_EQ(log.m_aValues.size(), 2u);
    EXPECT_EQ(s->ValueBox()->Root()->Visible(), 0);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(CQK3BlockSliderTest, ABlockNoWiderThanTheButtonIgnoresPresses)
{
    // With the button's 45 pixels taken off, these widths leave a travel of 0 and -15. Dividing by
    // the first would be a division by zero, and the second would turn the direction round.
    for (int32_t width : {45, 30})
    {
        SCOPED_TRACE(width);
        BS* s = Make(nullptr, 0.5f, 0, width);
        EXPECT_LE(s->Travel(), 0);
        // The value button covers the whole block: the press goes to the
        // block's own handler.
        app.m_aPointerScript = {{OnDesktop(s->Root(), gCPoint(2, 12)), 1}, {OnDesktop(s->Root(), gCPoint(20, 12)), 0}};
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        gCPoint at(2, 12);
        EXPECT_EQ(BS::RootClick(s, s->Root(), handled, at), 0);
        app.m_aPointerScript.clear();
        app.m_fLButtonDown = 0;
        EXPECT_FLOAT_EQ(s->Value(), 0.5f);
        EXPECT_TRUE(log.m_aValues.empty());
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
}

TEST_F(CQK3BlockSliderTest, DecimalsAreWrittenAndReadTheSameWayInAnyLocale)
{
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call to it.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Where the machine has no such locale the C one stands in.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name))
            break;
    // The slider is made after the locale is switched, so its first text is already written under
    // it. German and French use a decimal comma, yet the point must appear in "2.5%" and be
    // understood in the typed 7.5 and the prompt's 1.5.
    const CQK3BlockSliderCreator oneDecimal = Record(0, 0, 0.0f, 10.0f);
    BS* s = Make(&oneDecimal, 0.25f);
    EXPECT_EQ(Shown(s), "2.5%");
    ASSERT_NO_FATAL_FAILURE(Type(s, u"7.5"));
    EXPECT_EQ(Key(s, 13), 0);
    EXPECT_FLOAT_EQ(s->Value(), 0.75f);
    gCString answer(u"1.5");
    EXPECT_EQ(s->ProcessData(msgPromptAccepted, nullptr, int64_t(reinterpret_cast<intptr_t>(&answer)), 1), 0);
    EXPECT_FLOAT_EQ(s->Value(), 0.15f);
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, previous.c_str());
}

// Flag 1 stores the float at the address and flag 0 writes the current one there. The display
// rounds 62.5 to 63, but the stored 0.625 is untouched, and a value set this way is not reported.
TEST_F(CQK3BlockSliderTest, TheValueRequestStoresAndAnswersTheValueAsItIs)
{
    BS* s = Make(nullptr, 0.0f);
    float v = 0.625f;
    EXPECT_EQ(s->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&v)), 1), 0);
    float read = 0.0f;
    EXPECT_EQ(s->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&read)), 0), 0);
    EXPECT_FLOAT_EQ(read, 0.625f);
    EXPECT_EQ(Shown(s), "63%");
    EXPECT_TRUE(log.m_aValues.empty());
}
} // namespace blockslidertest
