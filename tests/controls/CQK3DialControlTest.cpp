// The dial control on the tree the build ships: its layout round the gauge,
// turns driven through the backdrop with the pointer following a script
// (the first position setting the value, the hold at either end of the arc,
// live and single reports), the signed dial's text, sign picture and sign
// button, typed answers, and the value button's prompt.
#include <memory>
#include <string>
#include <vector>

#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3DialControl.h"
#include "CQK3DialWidget.h"
#include "CQK3StringPromptSetup.h"
#include "CQtImageCodecService.h"
#include "CTempFolder.h"
#include "CTxWidget.h"
#include "CWidgetConstructor.h"
#include "ControlTestSupport.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace dialcontroltest
{
using DC = CQK3DialControl;
constexpr int32_t kRootResource = 130121;
constexpr uint32_t kTitleString = 0xB2D0B001u;

// The Ascii() result is a temporary, so its characters are copied into the returned std::string
// before it goes.
std::string Text(const gCString& s)
{
    return s.Ascii().c_str();
}

// Each value report, as the signed value it carried.
class CValueLog : public CNotificationLog
{
public:
    // The report passes the address of a float in its integer value, so the float is copied out
    // during the call. The base class still logs every code, this one included.
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        if (code == msgControlValueChanged)
            m_aValues.push_back(*reinterpret_cast<const float*>(intptr_t(value)));
        return CNotificationLog::ProcessData(code, data, value, flag);
    }
    std::vector<float> m_aValues;
};

// Places on the gauge's ring, in the gauge's coordinates (its centre at
// (49.5, 55)), and in the gap below it.
const gCPoint kLeft(14, 55), kUpLeft(25, 30), kTop(50, 20), kUpRight(74, 30), kRight(85, 55);
// Left of the centre the gap would by itself read as the minimum, right of it as the maximum. A
// turn that has reached 1.0 and moves to kBelowLeft therefore tells the hold from a plain reading,
// which would give 0.0.
const gCPoint kBelowLeft(20, 80), kBelowRight(80, 80);
// A little before the middle: the upper quarter nearer the minimum.
const gCPoint kUpperQuarter(39, 22);

class CQK3DialControlTest : public CControlFixture
{
protected:
    // A fatal failure inside a helper only leaves that helper; the wrappers make it end SetUp as
    // well. The beat hook captures this, so TearDown has to clear it.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CControlFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(UseResourceFile(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf")));
        ASSERT_EQ(strings.AddEntry(DC::kPercentString, gCString(u"%"), gCString()), 0);
        ASSERT_EQ(strings.AddEntry(kTitleString, gCString(u"Opacity"), gCString()), 0);
        app.SetStringTable(&strings);
        app.m_fnBeat = [this] { Advance(10); };
    }
    // The hooks go first: a test that stops at a failed ASSERT can leave a command hook that
    // refers to its dead locals. The dials are destroyed while the string table, the base fixture
    // and the resource file are all still in place.
    void TearDown() override
    {
        app.m_fnBeat = nullptr;
        ui.m_fnOnCommand = nullptr;
        dials.clear();
        app.SetStringTable(nullptr);
        CControlFixture::TearDown();
        CloseResourceFile();
    }

    // A dial on a new tree at (10, 20) of the backdrop, titled, at the value.
    DC* Make(float value = 0.3f, long live = 1, long allowNegative = 0)
    {
        CWidget* tree = CWidgetConstructor::Construct(kRootResource, CWidget::kTypeID, nullptr, &m_File);
        // EXPECT with an early return, because the ASSERT macros need a function returning void.
        // Callers that go on to use the dial get null here.
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return nullptr;
        (void)tree->SetPosition(10, 20, 0);
        // Trees from earlier calls stay on the backdrop at the same position, so in a looping test
        // a press has to land on the newest of them.
        EXPECT_EQ(backdrop->AddChild(tree, 0), 0);
        auto dial = std::make_unique<DC>();
        // The title travels as the address of its string id. The variable is a local, so the
        // address is good only until Make returns.
        int32_t title = int32_t(kTitleString);
        EXPECT_EQ(dial->SetupRoot(tree, &log, int64_t(reinterpret_cast<intptr_t>(&title)), -1), 0);
        dial->m_fLive = int32_t(live);
        (void)dial->SetAllowNegative(allowNegative, 0);
        Set(dial.get(), value);
        dials.push_back(std::move(dial));
        // Assigned in place, because the dial was given the address of this log. Reports from the
        // setup and the starting value are dropped, so a test counts only what it causes itself.
        log = CValueLog();
        return dials.back().get();
    }
    // The last argument picks the direction: 1 writes the float at the address into the control, 0
    // reads the control's value into it.
    static void Set(DC* dial, float value)
    {
        EXPECT_EQ(dial->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&value)), 1), 0);
    }
    static float Get(DC* dial)
    {
        // 99 lies outside the range of -1 to 1, so a request that wrote nothing shows up in the
        // comparison.
        float v = 99.0f;
        EXPECT_EQ(dial->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&v)), 0), 0);
        return v;
    }
    static std::string Shown(DC* dial)
    {
        return Text(dynamic_cast<CTxWidget*>(dial->Root()->FindByID(uint32_t(DC::kValueTextID)))->String());
    }
    // LocalToDesktop changes its argument; taking the point by value leaves the caller's path as
    // it was.
    static gCPoint OnDesktop(CWidget* widget, gCPoint local)
    {
        widget->LocalToDesktop(local);
        return local;
    }

    // A left press at the first point of the path (in the widget's
    // coordinates), the pointer at each point in turn while the button
    // stays down, released at the last.
    void Press(CWidget* widget, const std::vector<gCPoint>& path)
    {
        ASSERT_FALSE(path.empty());
        PointAt(OnDesktop(widget, path.front()));
        app.m_aPointerScript.clear();
        // The button counts as down at every point but the last. A path of three points gives the
        // states 1, 1, 0, and a path of one point is released at once yet still sets a value.
        for (size_t k = 0; k < path.size(); ++k)
            app.m_aPointerScript.push_back({OnDesktop(widget, path[k]), k + 1 < path.size() ? 1L : 0L});
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        // The script is in desktop coordinates but the backdrop takes the press in its own, hence
        // the second conversion. The turn is over when the call returns, so the script and the
        // button state can be reset straight after it.
        gCPoint at = path.front();
        widget->LocalToBackdrop(at);
        (void)backdrop->PassButtonDownL(handled, at);
        app.m_aPointerScript.clear();
        app.m_fLButtonDown = 0;
    }

    gCStringTable strings;
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CValueLog log;
    std::vector<std::unique_ptr<DC>> dials;
};

TEST_F(CQK3DialControlTest, SetupBuildsTheGaugeAndFitsTheRootAroundIt)
{
    DC* dial = Make();
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->Kind(), CQK2Control::kKindDial);
    EXPECT_EQ(dial->ID(), kRootResource);
    CQK3DialWidget* gauge = dial->Dial();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(dial->Root()->Child(0), gauge);
    EXPECT_EQ(gauge->Width(), 100);
    EXPECT_EQ(gauge->Height(), 56);
    EXPECT_EQ(gauge->ClientRect().left, 5);
    EXPECT_EQ(gauge->ClientRect().top, 5);
    // The gauge's width of 100 with a margin of 5 on either side.
    EXPECT_EQ(dial->Root()->Width(), 110);
    // The base layer belongs to the resource pool, so the gauge must not delete it.
    EXPECT_EQ(gauge->BaseLayer()->IsPoolOwned(), 1);
    EXPECT_EQ(Text(dynamic_cast<CTxWidget*>(dial->Root()->FindByID(uint32_t(DC::kTitleID)))->String()), "Opacity");
    EXPECT_NE(dial->ValueButton(), nullptr);
    EXPECT_EQ(dial->SignButton(), nullptr);
    // The tree carries the sign button's widget even for an unsigned dial; it is hidden and no
    // button control is made for it.
    EXPECT_EQ(dial->Root()->FindByID(uint32_t(DC::kSignButtonID))->Visible(), 0);
    EXPECT_EQ(Shown(dial), "30%");
    // A new title keeps the root to the gauge's width.
    (void)dial->Root()->SetWidth(300, 0);
    EXPECT_EQ(dial->SetTitle(gCString(u"Flow"), 0), 0);
    EXPECT_EQ(dial->Root()->Width(), 110);

    // Without its title widget the dial cannot be made; without a gauge
    // the value request is refused.
    CWidget lone;
    DC bare;
    EXPECT_EQ(bare.SetupRoot(&lone, &log, 0, -1), 24);
    EXPECT_EQ(bare.Dial(), nullptr);
    float v = 0.5f;
    EXPECT_EQ(bare.ProcessLocalData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&v)), 1), 2);
}

TEST_F(CQK3DialControlTest, TurningSetsTheFirstPositionAtOnceAndHoldsAtTheEndsOfTheArc)
{
    struct SCase
    {
        const char* what;
        std::vector<gCPoint> path;
        // The value after each handled turn.
        std::vector<float> values;
    };
    // In the fourth path the pointer at kBelowLeft is held at 1.0, kUpRight frees it at 0.75, and
    // 0.4 is near enough to the minimum for kLeft to give 0.0. The fifth path leaves out the 0.4,
    // so the jump from 0.75 to kLeft counts as going round through the gap and gives 1.0.
    const SCase cases[] = {
        {"the first position, wherever it lies", {kUpLeft}, {0.25f}},
        {"past the top end into the gap", {kRight, kBelowRight, kBelowLeft}, {1.0f, 1.0f, 1.0f}},
        {"past the bottom end into the gap", {kLeft, kBelowLeft, kBelowRight}, {0.0f, 0.0f, 0.0f}},
        {"back through the upper quarter", {kRight, kBelowLeft, kUpRight, kUpperQuarter, kLeft},
         {1.0f, 1.0f, 0.75f, 0.4f, 0.0f}},
        {"back only to the quarter next to the top end", {kRight, kBelowLeft, kUpRight, kLeft},
         {1.0f, 1.0f, 0.75f, 1.0f}},
        {"round from the minimum to the maximum", {kLeft, kUpLeft, kTop, kUpRight, kRight}, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // No path starts at 0.9, so the first report shows a jump to the pointer and not the old
        // value.
        DC* dial = Make(0.9f);
        Press(dial->Dial(), c.path);
        // The sizes must agree before the loop indexes the log. The tolerance of 0.02 covers
        // whole-pixel points: kUpperQuarter works out at about 0.402 and kTop at about 0.505.
        ASSERT_EQ(log.m_aValues.size(), c.values.size());
        for (size_t k = 0; k < c.values.size(); ++k)
            EXPECT_NEAR(log.m_aValues[k], c.values[k], 0.02f) << k;
        EXPECT_NEAR(dial->Dial()->Value(), c.values.back(), 0.02f);
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
}

TEST_F(CQK3DialControlTest, WithoutLiveReportsATurnSendsOneReportAtTheRelease)
{
    struct SCase
    {
        const char* what;
        std::vector<gCPoint> path;
        float reported;
    };
    // Also when the value is where it was.
    for (const SCase& c : {SCase{"changed", {kLeft, kUpLeft, kTop}, 0.5f}, SCase{"unchanged", {kTop, kTop}, 0.5f}})
    {
        SCOPED_TRACE(c.what);
        DC* dial = Make(0.5f, 0);
        Press(dial->Dial(), c.path);
        // The positions on the way, 0.0 and 0.25 in the first case, must leave no report.
        ASSERT_EQ(log.m_aValues.size(), 1u);
        EXPECT_NEAR(log.m_aValues[0], c.reported, 0.02f);
    }
}

TEST_F(CQK3DialControlTest, ASignedDialShowsTheMagnitudeWithTheSignOnItsButton)
{
    DC* dial = Make(0.0f, 1, 1);
    ASSERT_NE(dial->SignButton(), nullptr);
    auto* sign = dynamic_cast<CImWidget*>(dial->Root()->FindByID(uint32_t(DC::kSignButtonID)));
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->Visible(), 1);
    Set(dial, -0.25f);
    EXPECT_EQ(Shown(dial), "25%");
    EXPECT_EQ(sign->ImageIndex(), 1);
    // The gauge is given the magnitude only; the control keeps the sign, so the same value reads
    // back as -0.25.
    EXPECT_FLOAT_EQ(dial->Dial()->Value(), 0.25f);
    EXPECT_FLOAT_EQ(Get(dial), -0.25f);
    EXPECT_TRUE(log.m_aValues.empty()) << "a value given is not reported";
    Set(dial, 0.5f);
    EXPECT_EQ(sign->ImageIndex(), 0);

    // Unsigned again: the button goes, the sign stays with the value.
    Set(dial, -0.25f);
    ASSERT_EQ(dial->SetAllowNegative(0, 0), 0);
    EXPECT_EQ(dial->SignButton(), nullptr);
    EXPECT_EQ(sign->Visible(), 0);
    EXPECT_FLOAT_EQ(Get(dial), -0.25f);
}

TEST_F(CQK3DialControlTest, TheSignButtonFlipsTheSignOfASignedDialOnly)
{
    // A click reported by a control with the sign button's id.
    CQK2Control fakeSign;
    // The hidden button of an unsigned dial cannot be pressed, so the click message is sent
    // directly. It is answered with 0 but changes and reports nothing.
    fakeSign.m_nID = DC::kSignButtonID;
    DC* unsignedDial = Make(0.4f);
    EXPECT_EQ(unsignedDial->ProcessData(msgControlClicked, &fakeSign, 0, 1), 0);
    EXPECT_TRUE(log.m_aValues.empty());
    EXPECT_FLOAT_EQ(Get(unsignedDial), 0.4f);

    DC* signedDial = Make(0.4f, 1, 1);
    CWidget* sign = signedDial->Root()->FindByID(uint32_t(DC::kSignButtonID));
    const gCPoint middle(sign->Width() / 2, sign->Height() / 2);
    // Two equal points make a click: pressed and released on the same spot.
    Press(sign, {middle, middle});
    ASSERT_EQ(log.m_aValues.size(), 1u);
    EXPECT_FLOAT_EQ(log.m_aValues[0], -0.4f);
    EXPECT_FLOAT_EQ(Get(signedDial), -0.4f);
    Press(sign, {middle, middle});
    ASSERT_EQ(log.m_aValues.size(), 2u);
    EXPECT_FLOAT_EQ(log.m_aValues[1], 0.4f);
}

TEST_F(CQK3DialControlTest, TypedAnswersAreWholePercentagesHeldToTheRange)
{
    struct SCase
    {
        long allowNegative;
        const char16_t* typed;
        bool taken;
        float value;
        const char* shown;
    };
    // With negatives allowed, -150 becomes -1.5 and is held at -1.0, shown as 100%; without them
    // it is held at 0. Text that is not a whole number leaves the 0.3 from Make alone.
    const SCase cases[] = {
        {1, u"-150", true, -1.0f, "100%"},
        {0, u"-150", true, 0.0f, "0%"},
        {1, u"-37", true, -0.37f, "37%"},
        {0, u"40", true, 0.4f, "40%"},
        {1, u"abc", false, 0.3f, "30%"},
        {0, u"12.5", false, 0.3f, "30%"},
        // A run of digits past 32 bits is held at the end, not wrapped.
        {1, u"99999999999", true, 1.0f, "100%"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Text(gCString(c.typed)));
        DC* dial = Make(0.3f, 1, c.allowNegative);
        gCString answer(c.typed);
        // The message returns 0 for a refused answer too, so only the value and the log tell the
        // two apart.
        EXPECT_EQ(dial->ProcessData(msgPromptAccepted, nullptr, int64_t(reinterpret_cast<intptr_t>(&answer)), 1), 0);
        EXPECT_FLOAT_EQ(Get(dial), c.value);
        EXPECT_EQ(Shown(dial), c.shown);
        ASSERT_EQ(log.m_aValues.size(), c.taken ? 1u : 0u);
        if (c.taken)
        {
            EXPECT_FLOAT_EQ(log.m_aValues[0], c.value);
        }
    }
}

TEST_F(CQK3DialControlTest, TheValueButtonAsksForTheSignedPercentageUnlessAModalWidgetHoldsTheWindow)
{
    struct SCase
    {
        const char* what;
        int32_t modalID;
        bool asked;
    };
    // Only the modal widget with id 100488 keeps the prompt back; 4711 stands for any other id.
    for (const SCase& c : {SCase{"nothing modal", 0, true}, SCase{"the blocking widget", 100488, false},
                           SCase{"another widget", 4711, true}})
    {
        SCOPED_TRACE(c.what);
        DC* dial = Make(0.0f, 1, 1);
        Set(dial, -0.25f);
        ui.m_aCommands.clear();
        CWidget* modal = nullptr;
        if (c.modalID)
        {
            modal = new CWidget;
            modal->SetResourceID(c.modalID);
            ASSERT_EQ(backdrop->AddChild(modal, 0), 0);
            ASSERT_EQ(backdrop->DoModal(modal), 0);
        }
        std::string text, title;
        // A starting value that differs from the expected kWholeNumbers, so a hook that never ran
        // cannot pass.
        long numeric = -9;
        // The setup is reached through an address in the command, so its fields are copied while
        // the command is being handled.
        ui.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
        {
            const auto* setup = reinterpret_cast<const CQK3StringPromptSetup*>(intptr_t(command.m_nValue));
            text = Text(setup->m_sText);
            title = Text(setup->m_sTitle);
            numeric = setup->m_nNumeric;
        };
        EXPECT_EQ(dial->ProcessData(msgControlClicked, dial->ValueButton(), 0, 1), 0);
        ASSERT_EQ(ui.m_aCommands.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            EXPECT_EQ(ui.m_aCommands[0].m_nId, 0xB2DFA190L);
            EXPECT_EQ(ui.m_aCommands[0].m_pTarget, dial);
            // The prompt starts from the signed number, though the dial itself shows 25%. The
            // title joins the dial's own title and the percent string from the table.
            EXPECT_EQ(text, "-25");
            EXPECT_EQ(title, "Opacity %");
            EXPECT_EQ(numeric, CQK3StringPromptSetup::kWholeNumbers);
        }
        if (modal)
            (void)backdrop->EndModal();
        ui.m_fnOnCommand = nullptr;
    }
}
} // namespace dialcontroltest
