// The value slider on the tree the build ships: how a record's range, units
// and label are shown, the highlight and the grip for a value, drags on the
// bar and the grip with the pointer following a script, typed entry ended
// by each of its keys or a press outside, the Tab ring, and the mends (no
// travel, texts that are no number, the user's locale).
#include <clocale>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CImWidget.h"
#include "CImage.h"
#include "CQK3TextEdit.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CQtImageCodecService.h"
#include "CTempFolder.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "CWidgetConstructor.h"
#include "CWidgetEffectGradient.h"
#include "ControlTestSupport.h"
#include "MessageIds.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace slidertest
{
using SL = CQK4Slider;

std::string Text(const gCString& s)
{
    return s.Ascii().c_str();
}

// Each report: its code and the value at the address it carried.
class CValueLog : public CNotificationLog
{
public:
    // Keeps the two kinds of value report, in order of arrival, and then passes the message on.
    // Reports and other messages alike still reach CNotificationLog, whose result is returned.
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        if (code == msgControlValueChanged || code == msgControlDragValue)
        {
            m_aCodes.push_back(code);
            // The message carries the address of a float, not the float. It is read during the
            // call, while the sender still holds it.
            m_aValues.push_back(*reinterpret_cast<const float*>(intptr_t(value)));
        }
        return CNotificationLog::ProcessData(code, data, value, flag);
    }
    // Empties the two lists of this class; whatever the base class has logged is left alone.
    void Clear()
    {
        m_aCodes.clear();
        m_aValues.clear();
    }
    // The two lists grow together, so entries at the same index belong to one report.
    std::vector<uint32_t> m_aCodes;
    std::vector<float> m_aValues;
};

// A live slider reports each changed step of a drag as kSet. One that is not live reports steps as
// kDrag and sends kSet at the release if the value ended elsewhere than it began.
constexpr uint32_t kSet = msgControlValueChanged;
constexpr uint32_t kDrag = msgControlDragValue;

// A record made as panes make theirs.
CQK4SliderCreator Record(long percent, long whole, float minimum, float maximum, const char16_t* units = u"",
                         long live = 1)
{
    // The -1 means no unit string id. With empty `units` as well the slider falls back to the
    // percent unit, so tests that want a bare number pass "_".
    CQK4SliderCreator r(-1, percent, whole, minimum, maximum, live);
    r.m_csUnit = gCString(units);
    return r;
}

// Sliders of the shipped tree at (10, 20) of the fixture's backdrop, so
// that the track runs from x 90 to 190 of the backdrop and the grip (12
// wide) travels 88 pixels from x 90.
class CQK4SliderTest : public CControlFixture
{
protected:
    static constexpr int32_t kLeft = 10, kTop = 20;
    static constexpr int32_t kTrackLeft = kLeft + 80;
    // The track is 100 wide and the grip 12, which leaves 88 pixels: the grip's left edge moves
    // that far between 0 and 1.
    static constexpr int32_t kTravel = 88;
    static constexpr uint32_t kLabelString = 0xB2D0B001u;
    static constexpr uint32_t kUnitsString = 0xB2D0B002u;
    // Left out of the table in SetUp on purpose, for the test of an id without an entry.
    static constexpr uint32_t kMissingString = 0xB2D0B0FFu;

    void SetUp() override
    {
        // An ASSERT in a called function leaves just that function. The wrapper makes SetUp stop
        // too, so that nothing is built on a half-made fixture.
        ASSERT_NO_FATAL_FAILURE(CControlFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(UseResourceFile(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf")));
        ASSERT_EQ(strings.AddEntry(SL::kPercentUnits, gCString(u"%"), gCString()), 0);
        // A text beginning with "%%" counts as no text, so labels stay at their usual height until
        // a test enters a number here.
        ASSERT_EQ(strings.AddEntry(SL::kLabelOffset, gCString(u"%%"), gCString()), 0);
        ASSERT_EQ(strings.AddEntry(kLabelString, gCString(u"Opacity"), gCString()), 0);
        // Fields are parted by bars, and the slider takes its unit from the third, " px" with its
        // leading blank.
        ASSERT_EQ(strings.AddEntry(kUnitsString, gCString(u"Size|Brush size| px"), gCString()), 0);
        app.SetStringTable(&strings);
        app.m_fnBeat = [this] { Advance(10); };
    }
    void TearDown() override
    {
        // The function captured `this`, so it is taken out before the fixture comes down.
        app.m_fnBeat = nullptr;
        // The sliders are bound to widgets on the backdrop and read the string table, so they go
        // while both are still there. The resource file opened after the base SetUp is closed
        // after the base TearDown.
        sliders.clear();
        app.m_aKeysDown.clear();
        app.SetStringTable(nullptr);
        CControlFixture::TearDown();
        CloseResourceFile();
    }

    // A slider on a new tree (at the fixture's place, or lower by `row`
    // slider heights), bound with the record (null: the defaults) and the
    // id, its value given as a pane gives it.
    SL* Make(const CQK4SliderCreator* record, float value = 0.0f, long id = kLabelString, int32_t row = 0,
             int32_t trackWidth = 0)
    {
        CWidget* tree = CWidgetConstructor::Construct(150320, CWidget::kTypeID, nullptr, &m_File);
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return nullptr;
        (void)tree->SetPosition(kLeft, kTop + row * 40, 0);
        EXPECT_EQ(backdrop->AddChild(tree, 0), 0);
        // A width of 0 keeps the resource's 100-pixel track. Another width is set before
        // SetupRoot, so that the slider meets the track at its final size.
        if (trackWidth)
            (void)tree->FindByID(uint32_t(SL::kTrackID))->SetWidth(trackWidth, 0);
        auto slider = std::make_unique<SL>();
        // A null record arrives as 0 and gives the defaults.
        EXPECT_EQ(slider->SetupRoot(tree, &log, int64_t(reinterpret_cast<intptr_t>(record)), id), 0);
        float v = value;
        EXPECT_EQ(slider->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&v)), 1), 0);
        sliders.push_back(std::move(slider));
        // From here on the log shows what the test itself causes, free of anything from setting
        // up.
        log.Clear();
        // The pointer stays valid when later sliders are added: a growing vector moves the
        // unique_ptrs, not the sliders they own.
        return sliders.back().get();
    }
    static std::string Shown(SL* s) { return Text(s->ValueBox()->String()); }
    static CWidget* Part(SL* s, int32_t id) { return s->Root()->FindByID(uint32_t(id)); }
    // In this fixture the backdrop's origin is at (100, 50) on the desktop. The pointer script
    // uses desktop points, while presses are passed in as backdrop points.
    static gCPoint Desktop(gCPoint p) { return gCPoint(p.x + 100, p.y + 50); }

    // A left press at the backdrop point, held for as many loop turns as
    // the path has points (the pointer at each in turn, backdrop points),
    // then released at the last one.
    void Press(gCPoint at, std::vector<gCPoint> path)
    {
        PointAt(Desktop(at));
        app.m_aPointerScript.clear();
        gCPoint pointer = Desktop(at);
        for (const gCPoint& p : path)
        {
            pointer = Desktop(p);
            app.m_aPointerScript.push_back({pointer, 1});
        }
        // The closing entry repeats the last point with the button up, which lets the slider's
        // tracking end. With an empty path it is the press point itself, so the press becomes a
        // plain click.
        app.m_aPointerScript.push_back({pointer, 0});
        // The button has to read as down before the press is passed on, because the whole drag
        // runs inside that call. The script is cleared and the button let go once it returns.
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        gCPoint local = at;
        (void)backdrop->PassButtonDownL(handled, local);
        app.m_aPointerScript.clear();
        app.m_fLButtonDown = 0;
    }
    // Typed entry on the slider with the box's text replaced by `typed`.
    static void Type(SL* s, const char16_t* typed)
    {
        // An ASSERT here returns from this helper alone, so tests call it inside
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(s->DoValueEdit(1), 0);
        // Typed entry is modal: while it lasts the box's text edit is the top modal. Tests use the
        // same check to see which slider is being edited, or that none is.
        ASSERT_EQ(CBackdrop::TopModal(), s->ValueBox()->TextEdit());
        // Put in whole, as typing would leave it (the numeric check takes
        // a lone sign or point, which could begin a number).
        (void)s->ValueBox()->SetNumeric(0, 0);
        ASSERT_EQ(s->ValueBox()->TextEdit()->SetText(gCString(typed), 1, 0), 0);
        (void)s->ValueBox()->SetNumeric(1, s->Record()->m_fWholeNumbers);
    }
    // Hands a key straight to the slider's key handler: 9 is Tab, 13 Return and 27 Escape. The
    // widget that claimed the key is dropped; a test that needs it calls TextEditKey itself.
    static long Key(SL* s, uint32_t key)
    {
        CWidget* handled = nullptr;
        return SL::TextEditKey(s, s->ValueBox()->TextEdit(), handled, key);
    }
    // A press on the backdrop away from every slider.
    void PressOutside() { Press(gCPoint(280, 190), {}); }

    gCStringTable strings;
    CQtImageCodecService m_Codecs;
    // Declared after m_Codecs, so it is destroyed first and the service is withdrawn while the
    // codec object still exists.
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CValueLog log;
    // Declared after `log`, to which the sliders report, so the sliders would be destroyed before
    // it even without TearDown.
    std::vector<std::unique_ptr<SL>> sliders;
};

// The number shown is minimum + value * (maximum - minimum), times 100 for percent. On -5 to 5,
// 0.75 gives 2.5, shown as 3, and 0.25 gives -2.5, shown as -3: halves go away from zero. On 0 to
// 10, 0.234 gives 2.34 and shows as 2.3.
TEST_F(CQK4SliderTest, TheRecordDecidesTheRangeTheDecimalsAndTheUnits)
{
    struct SCase
    {
        const char* what;
        bool defaults;
        CQK4SliderCreator record;
        float value;
        const char* shown;
    };
    CQK4SliderCreator byID(kUnitsString, 0, 1, 0.0f, 100.0f, 1);
    CQK4SliderCreator noText = Record(0, 1, 0.0f, 10.0f, u"%%x");
    // An id the table lacks yields its error text, which is no text.
    CQK4SliderCreator missingID(kMissingString, 0, 1, 0.0f, 255.0f, 1);
    // A unit string id outranks a unit text; percent outranks both.
    CQK4SliderCreator idAndText(kUnitsString, 0, 1, 0.0f, 100.0f, 1);
    idAndText.m_csUnit = gCString(u" cm");
    CQK4SliderCreator percentAndID(kUnitsString, 1, 1, 0.0f, 1.0f, 1);
    percentAndID.m_csUnit = gCString(u" cm");
    const SCase cases[] = {
        {"the defaults: 0 to 100 with the percent sign", true, CQK4SliderCreator(), 0.5f, "50%"},
        {"a reversed range is swapped", false, Record(0, 0, 5.0f, 1.0f, u"_"), 1.0f, "5.0"},
        {"the low end of the swapped range", false, Record(0, 0, 5.0f, 1.0f, u"_"), 0.0f, "1.0"},
        {"equal bounds become 0 to 1", false, Record(0, 0, 3.0f, 3.0f, u"_"), 0.5f, "0.5"},
        {"whole numbers round half up", false, Record(0, 1, -5.0f, 5.0f, u"_"), 0.75f, "3"},
        {"and half down below zero", false, Record(0, 1, -5.0f, 5.0f, u"_"), 0.25f, "-3"},
        {"one decimal otherwise", false, Record(0, 0, 0.0f, 10.0f, u" cm"), 0.234f, "2.3 cm"},
        {"percent of a range around zero", false, Record(1, 1, -1.0f, 1.0f), 0.0f, "-100%"},
        {"the units id's third field", false, byID, 0.5f, "50 px"},
        {"a units text that is no text", false, noText, 1.0f, "10"},
        {"0 to 255, a unit id missing from the table: no unit", false, missingID, 0.5f, "128"},
        {"a unit id beats a unit text", false, idAndText, 0.5f, "50 px"},
        {"percent beats a unit id and a unit text", false, percentAndID, 0.5f, "50%"},
        {"no unit id and no unit text: the percent unit", false, Record(0, 1, 0.0f, 100.0f), 0.5f, "50%"},
        {"the unit text \"_\" is no unit", false, Record(0, 1, 0.0f, 100.0f, u"_"), 0.5f, "50"},
        {"a third with one decimal", false, Record(1, 0, 0.0f, 1.0f), 1.0f / 3.0f, "33.3%"},
        {"and whole", false, Record(1, 1, 0.0f, 1.0f), 1.0f / 3.0f, "33%"},
        {"a half rounds away from zero", false, Record(0, 1, -255.0f, 0.0f, u"_"), 0.5f, "-128"},
    };
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rows repeat after four, 40 pixels apart, so a fifth slider lies where the first one is.
        // That does no harm here, as the texts are read directly and nothing is pressed.
        SL* s = Make(c.defaults ? nullptr : &c.record, c.value, kLabelString, row++ % 4);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Shown(s), c.shown);
        EXPECT_LE(s->Record()->m_rMinimum, s->Record()->m_rMaximum);
        EXPECT_EQ(log.m_aCodes.size(), 0u) << "a value given by the pane is not reported";
    }
}

// Whatever range a pane gives, the slider's own is ordered and not empty,
// so that shown and typed values never divide by nothing or run backwards.
TEST_F(CQK4SliderTest, ARangeGivenBackwardsOrEmptyIsMended)
{
    struct SCase
    {
        float minimum, maximum;
        float keptMinimum, keptMaximum;
        float value;
        const char* shown;
        const char16_t* typed;
        float typedValue;
    };
    // Traced for 2 to -2, kept as -2 to 2: the value 0.25 stands for -1, shown as -100%, and a
    // typed 100 means 1, which is (1 + 2) / 4 = 0.75. For 0 to 2 a typed 50 means 0.5, a quarter
    // of the range.
    const SCase cases[] = {
        {1.0f, 0.0f, 0.0f, 1.0f, 0.25f, "25%", u"40", 0.4f},
        {0.5f, 0.5f, 0.0f, 1.0f, 0.25f, "25%", u"40", 0.4f},
        {0.0f, 0.0f, 0.0f, 1.0f, 0.75f, "75%", u"10", 0.1f},
        {2.0f, -2.0f, -2.0f, 2.0f, 0.25f, "-100%", u"100", 0.75f},
        {0.0f, 2.0f, 0.0f, 2.0f, 0.5f, "100%", u"50", 0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minimum << " to " << c.maximum);
        const auto r = Record(1, 1, c.minimum, c.maximum);
        SL* s = Make(&r, c.value);
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->Record()->m_rMinimum, c.keptMinimum);
        EXPECT_FLOAT_EQ(s->Record()->m_rMaximum, c.keptMaximum);
        EXPECT_EQ(Shown(s), c.shown);
        ASSERT_NO_FATAL_FAILURE(Type(s, c.typed));
        EXPECT_EQ(Key(s, 13), 0);
        EXPECT_NEAR(s->Value(), c.typedValue, 1e-6f);
        // With an empty range left as given, turning the typed number back into a value would
        // divide by zero.
        EXPECT_FALSE(std::isnan(s->Value()));
    }
}

// Panes hand over a temporary record and destroy it at once.
TEST_F(CQK4SliderTest, TheSliderKeepsItsOwnCopyOfTheRecord)
{
    auto record = std::make_unique<CQK4SliderCreator>(-1, 0, 0, 0.0f, 255.0f, 0);
    record->m_csTitle = gCString(u"Red");
    record->m_csUnit = gCString(u" lv");
    record->m_fCentredBar = 1;
    SL* s = Make(record.get(), 0.5f);
    ASSERT_NE(s, nullptr);
    // The slider must not hand out the pane's own record; the rest of the test then looks for a
    // hidden tie to it.
    EXPECT_NE(s->Record(), record.get());

    // Whatever becomes of the pane's record afterwards reaches no slider.
    *record = CQK4SliderCreator(kUnitsString, 1, 1, 5.0f, 9.0f, 1);
    record->m_csTitle = gCString(u"Blue");
    record->m_csUnit = gCString(u" cm");
    record.reset();
    // A new record of the same size may well land in the memory just freed. A slider still
    // pointing there would then read these values, all different from the ones it was given.
    auto reuse = std::make_unique<CQK4SliderCreator>(kUnitsString, 1, 1, 7.0f, 8.0f, 1);
    reuse->m_csTitle = gCString(u"Green");

    const CQK4SliderCreator& kept = *s->Record();
    EXPECT_EQ(kept.m_nUnitStringID, -1);
    EXPECT_EQ(kept.m_fPercent, 0);
    EXPECT_EQ(kept.m_fWholeNumbers, 0);
    EXPECT_FLOAT_EQ(kept.m_rMinimum, 0.0f);
    EXPECT_FLOAT_EQ(kept.m_rMaximum, 255.0f);
    EXPECT_EQ(Text(kept.m_csTitle), "Red");
    EXPECT_EQ(Text(kept.m_csUnit), " lv");
    EXPECT_EQ(kept.m_fLiveUpdate, 0);
    EXPECT_EQ(kept.m_fCentredBar, 1);

    float v = 0.2f;
    EXPECT_EQ(s->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&v)), 1), 0);
    // 0.2 of 0 to 255 is 51, with the one decimal and the unit of the first record. Below, a typed
    // 127.5 is half of 255.
    EXPECT_EQ(Shown(s), "51.0 lv");
    EXPECT_EQ(Text(dynamic_cast<CTxWidget*>(Part(s, SL::kLabelID))->String()), "Red:");
    ASSERT_NO_FATAL_FAILURE(Type(s, u"127.5"));
    EXPECT_EQ(Key(s, 13), 0);
    EXPECT_FLOAT_EQ(s->Value(), 0.5f);
    EXPECT_EQ(Shown(s), "127.5 lv");
    // Still not live: a drag reports its steps as changing values.
    const int32_t y = kTop + 15, half = kTrackLeft + 6 + kTravel / 2;
    // Typed entry has just reported its value, so the log is emptied before the drag.
    log.Clear();
    // The grip is 12 wide and centred at `half`, so a point 22 pixels to the right is on the bar.
    // The press moves the grip there, to 0.75: one changing value, then the set value at the
    // release.
    Press(gCPoint(half + kTravel / 4, y), {gCPoint(half + kTravel / 4, y)});
    EXPECT_EQ(log.m_aCodes, std::vector<uint32_t>({kDrag, kSet}));
}

TEST_F(CQK4SliderTest, TheLabelEndsInAColonUnlessItIsNoText)
{
    struct SCase
    {
        const char16_t* label;
        const char* shown;
    };
    // An empty title falls back to the string with the slider's id, "Opacity". A title that
    // already ends in a colon gets no second one.
    const SCase cases[] = {
        {u"", "Opacity:"}, {u"Size", "Size:"}, {u"Size:", "Size:"}, {u"%%Hidden", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Text(gCString(c.label)));
        CQK4SliderCreator r;
        r.m_csTitle = gCString(c.label);
        SL* s = Make(&r);
        ASSERT_NE(s, nullptr);
        auto* label = dynamic_cast<CTxWidget*>(Part(s, SL::kLabelID));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Text(label->String()), c.shown);
    }
    // The localised offset moves labels down.
    const int32_t top = dynamic_cast<CTxWidget*>(Part(sliders[0].get(), SL::kLabelID))->ClientRect().top;
    // The offset was entered as "%%" in SetUp, so the table is emptied before the number takes its
    // place. The new slider's label then has to sit three pixels lower than the one measured
    // above.
    ASSERT_EQ(strings.ClearContents(), 0);
    ASSERT_EQ(strings.AddEntry(SL::kLabelOffset, gCString(u"3"), gCString()), 0);
    SL* lower = Make(nullptr);
    EXPECT_EQ(Part(lower, SL::kLabelID)->ClientRect().top, top + 3);
}

TEST_F(CQK4SliderTest, TheHighlightAndTheGripFollowTheValue)
{
    struct SCase
    {
        bool centred;
        float value;
        int32_t holderLeft, holderWidth, gripLeft;
    };
    // Bar coordinates: the track from 80 to 180, its centre at 130.
    const SCase cases[] = {
        {false, 0.0f, 80, 4, 80},    {false, 0.5f, 80, 48, 124}, {false, 1.0f, 80, 92, 168},
        {true, 0.5f, 130, 0, 124},   {true, 0.75f, 130, 23, 146}, {true, 0.25f, 107, 23, 102},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.centred ? "centred " : "") << c.value);
        CQK4SliderCreator r;
        r.m_fCentredBar = c.centred ? 1 : 0;
        SL* s = Make(&r, c.value);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Travel(), kTravel);
        const gCRect holder = Part(s, SL::kHolderID)->ClientRect();
        EXPECT_EQ(holder.left, c.holderLeft);
        EXPECT_EQ(holder.right - holder.left, c.holderWidth);
        EXPECT_EQ(Part(s, SL::kGripID)->ClientRect().left, c.gripLeft);
        // A centred highlight is half the track, kept at the middle.
        CWidget* highlight = Part(s, SL::kHighlightID);
        EXPECT_EQ(highlight->Width(), c.centred ? 50 : 100);
        // The highlight is wider than the holder showing it, so its place decides which part is
        // seen. Left of the middle the right edges meet: in a holder 23 wide the 50-pixel
        // highlight runs from -27 to 23. Otherwise the left edges meet.
        if (c.centred && c.value < 0.5f)
        {
            EXPECT_EQ(highlight->ClientRect().right, holder.right - holder.left);
        }
        else
        {
            EXPECT_EQ(highlight->ClientRect().left, 0);
        }
    }
}

TEST_F(CQK4SliderTest, SkinsAreBuiltOncePerWidthAndShared)
{
    SL* a = Make(nullptr, 0.0f, kLabelString, 0);
    SL* b = Make(nullptr, 0.0f, kLabelString, 1);
    auto* trackA = dynamic_cast<CImWidget*>(Part(a, SL::kTrackID));
    auto* trackB = dynamic_cast<CImWidget*>(Part(b, SL::kTrackID));
    ASSERT_NE(trackA->Image(), nullptr);
    // Equal pointers, not just equal pictures: the second slider takes the image built for the
    // first. The name ends in the width, here 100, which keeps skins of different widths apart.
    EXPECT_EQ(trackA->Image(), trackB->Image());
    EXPECT_EQ(Text(trackA->Image()->GetName()), "CQK4Slider_BarTrack_100");
    auto* highlight = dynamic_cast<CImWidget*>(Part(a, SL::kHighlightID));
    ASSERT_NE(highlight->Image(), nullptr);
    EXPECT_EQ(Text(highlight->Image()->GetName()), "CQK4Slider_BarHlt_100");
}

TEST_F(CQK4SliderTest, DragsReportEachStepAndTheEndAsTheRecordSays)
{
    const int32_t y = kTop + 15;
    // 90 + 6 + 44 puts the grip's centre at x 140 for 0.5, and 22 pixels more, 162, is 0.75.
    const int32_t half = kTrackLeft + 6 + kTravel / 2;      // the grip's centre at 0.5
    const int32_t threeQuarters = half + kTravel / 4;       // at 0.75
    struct SCase
    {
        const char* what;
        long live;
        float start;
        bool onGrip;
        int32_t pressX;
        std::vector<int32_t> path;
        std::vector<uint32_t> codes;
        float end;
    };
    // On the bar the pressed point becomes the grip's centre. On the grip the grabbed point is
    // kept: pressed 2 pixels right of the centre and moved to 164, the centre lands on 162,
    // exactly 0.75. A turn without movement reports nothing, which is why three equal points give
    // a single kDrag. In the last case x 10 stops at 0 and x 299 at 1.
    const SCase cases[] = {
        {"a held bar press takes the pressed point", 0, 0.0f, false, half, {half, half, half}, {kDrag, kSet}, 0.5f},
        {"live: every step is a set value, none at the release", 1, 0.0f, false, half,
         {half, threeQuarters, threeQuarters}, {kSet, kSet}, 0.75f},
        {"a drag back where it began ends unreported", 0, 0.5f, true, half, {threeQuarters, half}, {kDrag, kDrag},
         0.5f},
        {"a grip press without movement sends nothing", 0, 0.5f, true, half, {half, half}, {}, 0.5f},
        {"a grip drag keeps the grabbed point", 0, 0.5f, true, half + 2, {half + 2, threeQuarters + 2},
         {kDrag, kSet}, 0.75f},
        {"past the ends the value stops at 0 and 1", 1, 0.5f, true, half, {kLeft, 299}, {kSet, kSet}, 1.0f},
    };
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto r = Record(1, 1, 0.0f, 1.0f, u"", c.live);
        SL* s = Make(&r, c.start, kLabelString, row % 4);
        // Uses the same row as the slider just made and steps on afterwards, so that the press
        // lands on this case's slider.
        const int32_t dy = (row++ % 4) * 40;
        std::vector<gCPoint> path;
        for (int32_t x : c.path)
            path.push_back(gCPoint(x, y + dy));
        Press(gCPoint(c.pressX, y + dy), path);
        EXPECT_EQ(log.m_aCodes, c.codes);
        EXPECT_FLOAT_EQ(s->Value(), c.end);
        // The drag must leave nothing modal behind, or the next case's press would not reach its
        // slider.
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        // A press that reports nothing leaves the list empty, and back() on an empty vector is
        // undefined.
        if (!log.m_aValues.empty())
        {
            EXPECT_FLOAT_EQ(log.m_aValues.back(), c.end);
        }
    }
}

TEST_F(CQK4SliderTest, ATrackNoWiderThanItsGripTakesNoPress)
{
    // A 12-pixel track less the 12-pixel grip leaves no travel. Turning a pointer position into a
    // value would divide by that 0, so the slider has to ignore the press and keep 0.25.
    SL* s = Make(nullptr, 0.25f, kLabelString, 0, 12);
    EXPECT_EQ(s->Travel(), 0);
    Press(gCPoint(kTrackLeft + 6, kTop + 15), {gCPoint(kTrackLeft + 6, kTop + 15), gCPoint(kTrackLeft + 9, kTop + 15)});
    EXPECT_TRUE(log.m_aCodes.empty());
    EXPECT_FLOAT_EQ(s->Value(), 0.25f);
    EXPECT_FALSE(std::isnan(s->Value()));
}

// How typed entry ends: Return and Tab commit (an empty box as the
// minimum), a press outside commits (an empty box as 0), Escape drops it;
// a text that is no number changes nothing and is not reported.
TEST_F(CQK4SliderTest, TypedEntryCommitsOrDropsAsItEnds)
{
    enum EEnd { kReturn, kEscape, kOutside };
    struct SCase
    {
        const char* what;
        CQK4SliderCreator record;
        float start;
        const char16_t* typed;
        EEnd end;
        std::vector<uint32_t> codes;
        float value;
    };
    // Typed numbers are in shown units and are clamped to the range. On percent -1 to 1, 150 means
    // 1.5, is cut to 1 and gives the value 1.0. On -10 to 10 the empty box differs by its ending:
    // Return takes -10, value 0.0, and a press outside takes 0, which is (0 + 10) / 20 = 0.5.
    const SCase cases[] = {
        {"percent -1..1 takes 150 as the top", Record(1, 1, -1.0f, 1.0f), 0.5f, u"150", kReturn, {kSet}, 1.0f},
        {"Return on an empty box gives the minimum", Record(0, 1, -10.0f, 10.0f), 0.75f, u"", kReturn, {kSet}, 0.0f},
        {"a press outside on an empty box reads 0", Record(0, 1, -10.0f, 10.0f), 0.75f, u"", kOutside, {kSet}, 0.5f},
        {"Escape sends nothing", Record(1, 1, 0.0f, 1.0f), 0.5f, u"30", kEscape, {}, 0.5f},
        {"Return sends an unchanged value", Record(1, 1, 0.0f, 1.0f), 0.5f, u"50", kReturn, {kSet}, 0.5f},
        {"so does a press outside", Record(1, 1, 0.0f, 1.0f), 0.5f, u"50", kOutside, {kSet}, 0.5f},
        {"a typed real", Record(0, 0, 0.0f, 10.0f), 0.0f, u"2.5", kReturn, {kSet}, 0.25f},
        {"a lone sign is no number", Record(0, 1, -10.0f, 10.0f), 0.75f, u"-", kReturn, {}, 0.75f},
        {"a lone point is no number", Record(0, 0, 0.0f, 10.0f), 0.75f, u".", kOutside, {}, 0.75f},
        {"a lone exponent mark is no number", Record(0, 0, 0.0f, 10.0f), 0.75f, u"e", kReturn, {}, 0.75f},
        {"percent 0..1 takes 150 as the top", Record(1, 1, 0.0f, 1.0f), 0.5f, u"150", kReturn, {kSet}, 1.0f},
        {"and -5 as the bottom", Record(1, 1, 0.0f, 1.0f), 0.5f, u"-5", kReturn, {kSet}, 0.0f},
        {"a typed value past the top of 0..255", Record(0, 1, 0.0f, 255.0f, u"_"), 0.5f, u"300", kOutside, {kSet},
         1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SL* s = Make(&c.record, c.start);
        // Taken before typing starts, because the box shows the number without its units during
        // entry. After a dropped entry the full text has to be back.
        const std::string before = Shown(s);
        ASSERT_NO_FATAL_FAILURE(Type(s, c.typed));
        // The press outside goes through the backdrop, as a user's would, and not through the key
        // handler.
        if (c.end == kOutside)
            PressOutside();
        else
            EXPECT_EQ(Key(s, c.end == kReturn ? 13 : 27), 0);
        EXPECT_EQ(log.m_aCodes, c.codes);
        EXPECT_FLOAT_EQ(s->Value(), c.value);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        if (c.codes.empty())
        {
            EXPECT_EQ(Shown(s), before) << "the value shows again with its units";
        }
        log.Clear();
    }
}

TEST_F(CQK4SliderTest, TabAndShiftTabMoveTypedEntryAlongTheRing)
{
    const auto r = Record(1, 1, 0.0f, 1.0f);
    SL* a = Make(&r, 0.1f, kLabelString, 0);
    SL* b = Make(&r, 0.2f, kLabelString, 1);
    SL* c = Make(&r, 0.3f, kLabelString, 2);
    // The links run both ways and are set by the owner of the sliders, here the test. `c` has no
    // next slider, which makes it the end for Tab.
    a->m_pNextSlider = b;
    b->m_pPreviousSlider = a;
    b->m_pNextSlider = c;
    c->m_pPreviousSlider = b;

    ASSERT_NO_FATAL_FAILURE(Type(a, u"40"));
    (void)Key(a, 9);
    // Tab does three things: it commits 40% to `a`, shows its unit again and opens typed entry on
    // `b`.
    EXPECT_FLOAT_EQ(a->Value(), 0.4f);
    EXPECT_EQ(Shown(a), "40%");
    EXPECT_EQ(CBackdrop::TopModal(), b->ValueBox()->TextEdit());
    EXPECT_EQ(Shown(b), "20") << "the next box offers its value without units";

    // The handler reads Shift from the application's key state, not from the key code. It is
    // cleared again after the key, so that later ones count as plain.
    app.m_aKeysDown.insert(CAppBase::kKeyShift);
    // Entry on `b` was already opened by the Tab, so the text is put in directly; Type would try
    // to open it a second time.
    EXPECT_EQ(b->ValueBox()->TextEdit()->SetText(gCString(u"60"), 1, 0), 0);
    (void)Key(b, 9);
    app.m_aKeysDown.clear();
    EXPECT_FLOAT_EQ(b->Value(), 0.6f);
    EXPECT_EQ(CBackdrop::TopModal(), a->ValueBox()->TextEdit());
    (void)Key(a, 27);

    // The ring's end commits and ends typed entry.
    ASSERT_NO_FATAL_FAILURE(Type(c, u"90"));
    // Leaves out the reports from `a` and `b`, so that the one kSet below is surely the commit of
    // `c`.
    log.Clear();
    (void)Key(c, 9);
    EXPECT_EQ(log.m_aCodes, std::vector<uint32_t>({kSet}));
    EXPECT_FLOAT_EQ(c->Value(), 0.9f);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    EXPECT_EQ(Shown(c), "90%");
}

TEST_F(CQK4SliderTest, KeysThatEndOrMoveTypedEntryGoNoFurther)
{
    // Unclaimed, the palette hands a key on to the main window: Return
    // there, or Tab arriving again at the next box, would act twice.
    const auto r = Record(1, 1, 0.0f, 1.0f);
    SL* a = Make(&r, 0.1f, kLabelString, 0);
    SL* b = Make(&r, 0.2f, kLabelString, 1);
    a->m_pNextSlider = b;
    for (uint32_t key : {9u, 13u, 27u})
    {
        SCOPED_TRACE(key);
        ASSERT_NO_FATAL_FAILURE(Type(a, u"40"));
        CWidget* handled = nullptr;
        (void)SL::TextEditKey(a, a->ValueBox()->TextEdit(), handled, key);
        // A key counts as claimed when `handled` names a widget. It has to be set for Tab, Return
        // and Escape alike, whether or not the key commits.
        EXPECT_EQ(handled, a->ValueBox()->TextEdit());
        // Tab has moved entry on to `b`. Escape closes it there, so that the next round's Type can
        // open `a` with nothing modal in the way.
        if (CBackdrop::TopModal() == b->ValueBox()->TextEdit())
            (void)Key(b, 27);
    }
}

TEST_F(CQK4SliderTest, NumbersAreWrittenAndReadTheCWayInAnyLocale)
{
    // Copied into a string because later setlocale calls may overwrite the text the pointer refers
    // to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Where the machine has no such locale the C one stands in.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name))
            break;
    const auto r = Record(0, 0, 0.0f, 10.0f, u"_");
    SL* s = Make(&r, 0.234f);
    EXPECT_EQ(Shown(s), "2.3");
    ASSERT_NO_FATAL_FAILURE(Type(s, u"2.5"));
    EXPECT_EQ(Key(s, 13), 0);
    EXPECT_FLOAT_EQ(s->Value(), 0.25f);
    gCString answer(u"7.5");
    // The answer of a prompt is read the same way as the box: 7.5 of 0 to 10 is 0.75.
    EXPECT_EQ(s->ProcessData(msgPromptAccepted, nullptr, int64_t(reinterpret_cast<intptr_t>(&answer)), 1), 0);
    EXPECT_FLOAT_EQ(s->Value(), 0.75f);
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(CQK4SliderTest, APromptsAnswerSetsTheValueUnlessItIsNoNumber)
{
    struct SCase
    {
        const char16_t* answer;
        std::vector<uint32_t> codes;
        float value;
    };
    // The default record is percent of 0 to 1, so 75 gives 0.75 and 250 is cut to 1. An empty
    // answer counts as the number 0 and is reported; "-" and "abc" are no numbers, so the value
    // stays and nothing is sent.
    const SCase cases[] = {
        {u"75", {kSet}, 0.75f}, {u"", {kSet}, 0.0f}, {u"250", {kSet}, 1.0f}, {u"-", {}, 0.5f}, {u"abc", {}, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Text(gCString(c.answer)));
        SL* s = Make(nullptr, 0.5f);
        gCString answer(c.answer);
        EXPECT_EQ(s->ProcessData(msgPromptAccepted, nullptr, int64_t(reinterpret_cast<intptr_t>(&answer)), 1), 0);
        EXPECT_EQ(log.m_aCodes, c.codes);
        EXPECT_FLOAT_EQ(s->Value(), c.value);
        log.Clear();
    }
}

TEST_F(CQK4SliderTest, TheValueRequestReadsAndSetsWithoutReporting)
{
    SL* s = Make(nullptr, 0.3f);
    // A slider's value lies between 0 and 1, so -1 shows whether the request wrote anything. The
    // final 0 in the call reads the value; a 1 in its place sets it.
    float read = -1.0f;
    EXPECT_EQ(s->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&read)), 0), 0);
    EXPECT_FLOAT_EQ(read, 0.3f);
    EXPECT_TRUE(log.m_aCodes.empty());
}

TEST_F(CQK4SliderTest, InactiveSlidersFadeAndHideTheirGripAndHighlight)
{
    SL* s = Make(nullptr, 0.5f);
    // Going inactive puts the whole control at opacity 128 and hides the grip and the highlight.
    // Going active has to undo all three, which the second half checks.
    EXPECT_EQ(s->SetActive(0, 1, 0), 0);
    EXPECT_EQ(s->Active(), 0);
    EXPECT_EQ(s->Root()->Opacity(), 128u);
    EXPECT_FALSE(Part(s, SL::kGripID)->Visible());
    EXPECT_FALSE(Part(s, SL::kHighlightID)->Visible());
    EXPECT_EQ(s->SetActive(1, 1, 0), 0);
    EXPECT_EQ(s->Root()->Opacity(), 255u);
    EXPECT_TRUE(Part(s, SL::kGripID)->Visible());
    EXPECT_TRUE(Part(s, SL::kHighlightID)->Visible());
}

TEST_F(CQK4SliderTest, ThePanelColourTintsTheHighlightAndTheGrip)
{
    struct SCase
    {
        uint32_t colour, tint;
        long mode;
    };
    // The first colour is used as given. The dark grey is replaced by the much lighter 0xFFD0D0D0,
    // and the blend mode changes with it.
    const SCase cases[] = {{0xFFD3FF4Cu, 0xFFD3FF4Cu, 27}, {0xFF202020u, 0xFFD0D0D0u, 5}};
    // One slider serves both cases, so the second colour also has to replace the tint and the mode
    // left by the first.
    SL* s = Make(nullptr);
    for (const auto& c : cases)
    {
        EXPECT_EQ(s->ProcessData(msgPanelColour, nullptr, int64_t(reinterpret_cast<intptr_t>(&c.colour)), 1), 0);
        for (int32_t id : {SL::kHighlightID, SL::kGripID})
        {
            // The cast gives null both for a missing effect and for one of another kind, so the
            // assertion covers the two.
            auto* g = dynamic_cast<CWidgetEffectGradient*>(Part(s, id)->EffectOver(0));
            ASSERT_NE(g, nullptr) << id;
            EXPECT_EQ(g->BlendMode(), c.mode) << id;
            EXPECT_EQ(g->Gradient().GetColourAtPoint(0.0f).Value(), c.tint) << id;
        }
    }
}
} // namespace slidertest
