/*
 * Checks a push button control bound to a small widget tree: its pooled skin, its label and icon,
 * its highlight and tip, its locked and inactive states and the messages a click sends. The tree
 * comes from a resource text compiled once for the suite and opened again for each test; a root is
 * read from it, sized, put on the backdrop and then bound, and whatever the binding reads, such as
 * size, flags and strings, must be in place by then. Clock and pointer are moved by hand, and
 * highlight and tip follow when heartbeats are passed to the root. The target records what the
 * control reports, and the ui double the tips and commands it asks for. A control has to be
 * destroyed before the root it is bound to.
 */
#include <memory>
#include <string>
#include <vector>

#include "CAlertService.h"
#include "CHeadlessAlertService.h"
#include "CIdleBeat.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CMaskWidget.h"
#include "CNativePath.h"
#include "CQK3PushButton.h"
#include "CQtImageCodecService.h"
#include "CStretcher.h"
#include "CTimeStep.h"
#include "CTimer.h"
#include "CTxWidget.h"
#include "CWidgetEffectGradient.h"
#include "ControlTestSupport.h"
#include "MessageIds.h"
#include "ResourceCompiler.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageList8.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace pushbuttontest
{
// The test button: an image widget taking left presses, with a gradient
// highlight over it, a 13-point label "Button" at (3, 4) and an icon, both
// inactive so that the pointer over them is over the button. The
// skins are the shipped pictures; 7400 lists two 8-bit icons (64 × 64 and
// 128 × 128) and 7410 is one 8-bit picture of 256 × 64.
constexpr int32_t kButtonRoot = 7300;
constexpr int32_t kIconList = 7400;
constexpr int32_t kIconPicture = 7410;
// Has to equal the label's ypos in Description, since the expected tops in the label cases are
// counted from it.
constexpr int32_t kLabelTop = 4;

// Builds the text that the suite compiles into its resource file. Entries refer to each other by
// name, so the names in the hier and iml8 lines must match those of the widgets and pictures
// exactly. The label and icon ids must be the ones the control looks for, kLabelID and kIconID, or
// LabelOf and IconOf find nothing.
std::string Description()
{
    const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
    std::string d = "vers 1\n";
    // Each skin is entered under its own number, because the control asks for it by that number
    // and the size test looks for the same number in the pool.
    const struct
    {
        int32_t id;
        const char* file;
    } skins[] = {{130001, "push-button-24.png"}, {130003, "push-button-30.png"},
                 {130005, "push-button-40.png"}, {130006, "push-button-40-first.png"},
                 {130007, "push-button-50.png"}, {130009, "push-button-60.png"},
                 {130004, "push-button-standing.png"}};
    for (const auto& s : skins)
        d += "imag " + std::to_string(s.id) + " \"Skin " + std::to_string(s.id) + "\" \"" + images + s.file + "\"\n";
    d += "imag 7401 \"Icon Small\" \"" + images + "environment.png\"\n"
         "imag 7402 \"Icon Large\" \"" + images + "gloss-round.png\"\n"
         "iml8 7400 \"Test Icons\" 0 \"Icon Small\" \"Icon Large\"\n"
         "imag 7410 \"Icon Wide\" \"" + images + "gloss-wide.png\"\n"
         "widget imwg 7300 \"Test Push Button\"\n"
         "int vsbl 1\nint lbdn 1\nint opct 1\n"
         "real xpos 20\nreal ypos 30\nreal xsiz 80\nreal ysiz 24\n"
         "values grdf 0 0.0 27 0 0.5 0.5 0 255 1\n"
         "hier txwg \"Push Button Label\" mkwg \"Push Button Icon\"\n"
         "widget txwg 130301 \"Push Button Label\"\n"
         "int vsbl 1\nint actv 0\nreal fpsz 13\nstring text \"Button\"\nreal xpos 3\nreal ypos 4\n"
         "widget mkwg 130303 \"Push Button Icon\"\n"
         "int vsbl 1\nint actv 0\nreal xpos 2\nreal ypos 2\nreal xsiz 8\nreal ysiz 8\n";
    return d;
}

// Holds the controls made by Make in a list, while their roots hang on the backdrop. A test that
// makes buttons in a loop clears the list at the end of a round and, where the next round needs a
// bare backdrop, removes the roots after that.
class CQK3PushButtonTest : public CControlFixture
{
protected:
    static void SetUpTestSuite()
    {
        // Compiled once, as the tests just read the file. On failure the whole description is
        // printed, to show which entry was refused.
        ASSERT_TRUE(restest::Compile(Description(), Path())) << Description();
    }
    static std::string Path() { return restest::TempPath("pushbutton.grf"); }

    void SetUp() override
    {
        // A fatal failure inside a called function leaves that function alone, so it is wrapped to
        // stop this one too.
        ASSERT_NO_FATAL_FAILURE(CControlFixture::SetUp());
        // The buttons take the fixture's place.
        ASSERT_NO_FATAL_FAILURE(UseResourceFile(Path()));
        // The application is handed the address of a member of this fixture, so TearDown has to
        // take it back before the fixture goes.
        app.SetStringTable(&strings);
    }
    void TearDown() override
    {
        // The order matters: first the controls, while their roots are still there, then the
        // string table, then the base fixture, and the resource file last, after what was read
        // from it.
        buttons.clear();
        app.SetStringTable(nullptr);
        CControlFixture::TearDown();
        CloseResourceFile();
    }

    // A button of that size at (20, 30) of the backdrop, bound with the
    // creator; the skin choice first set as asked, and right presses taken
    // when asked.
    CQK3PushButton* Make(int32_t w, int32_t h, int64_t creator = 0, int32_t alternative = 0, bool right = false)
    {
        CImWidget* made = CImWidget::CreateFromRes(kButtonRoot, &m_File, &m_Index);
        EXPECT_NE(made, nullptr);
        if (!made)
            return nullptr;
        (void)made->SetSize(w, h, 0);
        if (right)
            (void)made->EnableEvent(CWidget::kEventButtonR, 1);
        // The root joins the backdrop before it is bound, because binding also reaches up to its
        // holders and lets presses through them.
        EXPECT_EQ(backdrop->AddChild(made, 0), 0);
        auto button = std::make_unique<CQK3PushButton>();
        // The skin is picked inside SetupRoot from the root's size and this flag, so both are set
        // beforehand; a later change would come after the choice.
        button->m_fAlternativeSkin = alternative;
        EXPECT_EQ(button->SetupRoot(made, &target, creator, -1), 0);
        buttons.push_back(std::move(button));
        // The pointer stays good while more buttons are added, since the list holds owning
        // pointers and not the controls themselves. It ends with buttons.clear().
        return buttons.back().get();
    }
    static CImWidget* RootOf(CQK3PushButton* b) { return dynamic_cast<CImWidget*>(b->Root()); }
    static CTxWidget* LabelOf(CQK3PushButton* b)
    {
        return dynamic_cast<CTxWidget*>(b->Root()->FindByID(CQK3PushButton::kLabelID));
    }
    static CMaskWidget* IconOf(CQK3PushButton* b)
    {
        return dynamic_cast<CMaskWidget*>(b->Root()->FindByID(CQK3PushButton::kIconID));
    }
    static CWidgetEffectGradient* HighlightOf(CQK3PushButton* b)
    {
        // The highlight is the gradient effect described on the root; the cast gives null if the
        // control found no effect or one of another kind.
        return dynamic_cast<CWidgetEffectGradient*>(b->m_pHighlightEffect);
    }
    long PoolSize() { return app.GetPool(eResourcePoolImages)->GetSize(); }
    // Heartbeats of the button's root, the clock moving by the step.
    void Beat(CQK3PushButton* b, int times, uint64_t stepMs)
    {
        // The clock moves before each beat, so the time covered is times multiplied by stepMs: 19
        // beats of 10 make 190 ms. A step of 0 gives a beat without time passing, which lets the
        // control notice a change before the timing starts.
        for (int k = 0; k < times; ++k)
        {
            Advance(stepMs);
            (void)b->Root()->PassHeartbeat();
        }
    }
    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> codes;
        // The pointer's coming and going is left out, so that the click cases can compare presses
        // and clicks alone.
        for (const auto& r : target.m_aRequests)
            if (r.m_nId != msgControlRolloverOn && r.m_nId != msgControlRolloverOff)
                codes.push_back(r.m_nId);
        return codes;
    }

    // Declared before the scope that installs it, and so destroyed after it: the service is no
    // longer installed when the codecs go. The alerts below follow the same order.
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
    gCStringTable strings;
    std::vector<std::unique_ptr<CQK3PushButton>> buttons;
};

TEST_F(CQK3PushButtonTest, AButtonInAHolderThatTakesNoPressesStillTakesThem)
{
    auto* holder = new CWidget;
    ASSERT_EQ(holder->SetSize(200, 60, 0), 0);
    ASSERT_EQ(holder->SetVisibility(1, 0), 0);
    ASSERT_EQ(backdrop->AddChild(holder, 0), 0);
    CImWidget* made = CImWidget::CreateFromRes(kButtonRoot, &m_File, &m_Index);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(holder->AddChild(made, 0), 0);
    // The button's root is already a child of the holder here, so the flag found after the binding
    // was set by SetupRoot and not by adding the child.
    ASSERT_EQ(holder->EventsHandled() & CWidget::kEventButtonL, 0u);
    auto button = std::make_unique<CQK3PushButton>();
    ASSERT_EQ(button->SetupRoot(made, &target, 0, -1), 0);
    EXPECT_NE(holder->EventsHandled() & CWidget::kEventButtonL, 0u) << "its holders pass presses on";
    EXPECT_NE(backdrop->EventsHandled() & CWidget::kEventButtonL, 0u);
    // The control is dropped by hand, because its root goes away with the holder while the test
    // still runs.
    button.reset();
    (void)backdrop->RemoveChild(holder, 0);
}

TEST_F(CQK3PushButtonTest, TwoButtonsOfOneSizeShareOnePooledSkin)
{
    CQK3PushButton* first = Make(80, 24);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Kind(), 6);
    EXPECT_EQ(first->m_fHorizontal, 1);
    CImage* skin = RootOf(first)->Image();
    ASSERT_NE(skin, nullptr);
    // The pooled picture is named after the size, which is how a second button of 80 by 24 finds
    // it.
    EXPECT_EQ(skin->GetName(), gCString(u"CQK3PushButton_80x24"));
    EXPECT_TRUE(skin->IsPoolOwned());
    EXPECT_TRUE(skin->IsCompressed()) << "kept compressed in the pool";
    EXPECT_EQ(skin->GetWidth(), 80);
    EXPECT_EQ(skin->GetHeight(), 24);
    // Counted after the first button, so it includes whatever that one put in the pool.
    const long pooled = PoolSize();

    CQK3PushButton* second = Make(80, 24);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(RootOf(second)->Image(), skin) << "the same picture";
    EXPECT_EQ(PoolSize(), pooled) << "the second button builds nothing";

    // The built bar: its rounded corners clear, its middle opaque, and the
    // tiled middle the same in every column.
    auto copy = std::make_unique<CImage>();
    ASSERT_EQ(copy->Create(80, 24), 0);
    // The pooled picture is compressed, so its pixels are read from a plain copy of the same size.
    ASSERT_EQ(CStretcher::Blit(copy.get(), skin), 0);
    CImNav nav(copy.get());
    EXPECT_EQ(nav.Row(0)[0].A(), 0u);
    EXPECT_EQ(nav.Row(23)[79].A(), 0u);
    EXPECT_EQ(nav.Row(12)[40].A(), 255u);
    for (int32_t x = 20; x < 60; ++x)
        EXPECT_EQ(nav.Row(12)[x].Value(), nav.Row(12)[20].Value()) << x;
}

// Which skin each size takes: the pool holds the picture the skin was built
// from, and a size without a skin keeps the root's own picture.
TEST_F(CQK3PushButtonTest, EachSizeTakesItsSkinAndOtherSizesNone)
{
    // In the lying cases the height decides: 24, 30, 40, 50 and 60 have a skin and 35 has none. In
    // the standing ones it is the width: 30 has a skin and 24 has none. The square of 40 counts as
    // lying, because its width is not below its height, and takes 130005. The alternative flag is
    // tried at height 40, where it gives 130006 in place of 130005.
    struct
    {
        int32_t w, h, alternative;
        int32_t skin;
    } cases[] = {
        {80, 24, 0, 130001}, {90, 30, 0, 130003}, {80, 40, 0, 130005}, {80, 40, 1, 130006},
        {100, 50, 0, 130007}, {120, 60, 0, 130009}, {30, 70, 0, 130004}, {80, 35, 0, 0},
        {24, 70, 0, 0},      {40, 40, 0, 130005},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << (c.alternative ? ", alternative" : ""));
        CQK3PushButton* b = Make(c.w, c.h, 0, c.alternative);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->m_fHorizontal, c.w >= c.h ? 1 : 0);
        // Puts together the name the control gives its picture; 80 and 24 make
        // CQK3PushButton_80x24.
        gCString name(u"CQK3PushButton_");
        name += long(c.w);
        name += u"x";
        name += long(c.h);
        auto* built = dynamic_cast<CImage*>(app.FindResourceByName(eResourcePoolImages, name));
        // Looks for every skin and not just the expected one, so a second source picture loaded on
        // the way would show. For a size without a skin the number is 0, which equals none of
        // these, and all seven must be absent.
        for (int32_t id : {130001, 130003, 130005, 130006, 130007, 130009, 130004})
            EXPECT_EQ(app.FindResourceByID(eResourcePoolImages, uint32_t(id)) != nullptr, id == c.skin) << id;
        if (c.skin)
        {
            ASSERT_NE(built, nullptr);
            EXPECT_EQ(RootOf(b)->Image(), built);
        }
        else
        {
            EXPECT_EQ(built, nullptr);
            // The root may have a picture of its own or none; either will do, as long as it did
            // not come from the pool.
            EXPECT_FALSE(RootOf(b)->Image() && RootOf(b)->Image()->IsPoolOwned());
        }
        // The next case starts from an empty pool.
        buttons.clear();
        ASSERT_EQ(backdrop->RemoveChildren(0), 0);
        // The name holds the size but not the alternative: both 80 by 40 cases use
        // CQK3PushButton_80x40, so without this the second would meet the picture built for the
        // first. The roots that show pooled pictures have gone by now.
        app.GetPool(eResourcePoolImages)->Empty();
    }
}

TEST_F(CQK3PushButtonTest, WithoutAutomaticSkinTheRootKeepsItsPicture)
{
    CImWidget* made = CImWidget::CreateFromRes(kButtonRoot, &m_File, &m_Index);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(backdrop->AddChild(made, 0), 0);
    // A local control, destroyed as the test ends and so before TearDown removes its root.
    CQK3PushButton button;
    button.m_fAutomaticSkin = 0;
    // Taken before the binding, so that the comparison is with what the resource gave the root.
    CImage* own = made->Image();
    ASSERT_EQ(button.SetupRoot(made, &target, 0, -1), 0);
    EXPECT_EQ(made->Image(), own);
    EXPECT_EQ(PoolSize(), 0);
}

// The label: its text, how it shrinks to fit and where it then sits.
TEST_F(CQK3PushButtonTest, TheLabelTakesItsTextShrinksToFitAndIsPlacedBySize)
{
    // The synthetic font of the tests is half a point wide a character, so
    // widths are known exactly.
    struct
    {
        const char16_t* text;   // the string of the creator (null: none)
        const char16_t* offset; // string 294 (null: none)
        // The label's size before the binding. The control lowers it a point at a time while the
        // text is wider than the button less 6, stopping at 9 points or after 6 steps: 13 ends at
        // 9 after 4 steps, and 20 ends at 14 after 6.
        float points;
        int32_t w, h;
        const char16_t* shows;
        float pointsAfter;
        // Shifts add up: a button 30 high puts the label 3 lower, so the label that sits at 6
        // after shrinking to 9 points sits at 9 there.
        int32_t top;
        const char* what;
    } cases[] = {
        {u"OK", nullptr, 13, 80, 24, u"OK", 13, kLabelTop, "a fitting label stays"},
        {u"%%", nullptr, 13, 80, 24, u"Button", 13, kLabelTop, "no text keeps the resource's"},
        {nullptr, nullptr, 13, 80, 24, u"Button", 13, kLabelTop, "a missing string too"},
        {u"OK", nullptr, 13, 80, 30, u"OK", 13, kLabelTop + 3, "30 high: 3 px lower"},
        {u"OK", u"2", 13, 80, 24, u"OK", 13, kLabelTop + 2, "string 294 moves every label"},
        {u"OK", u"%%", 13, 80, 24, u"OK", 13, kLabelTop, "unless it is no text"},
        {u"A label far too long for any button", nullptr, 13, 60, 24, nullptr, 9, 6,
         "too wide: 4 steps to 9 points, then at 6"},
        {u"A label far too long for any button", nullptr, 13, 60, 30, nullptr, 9, 9,
         "and 3 lower on a 30-pixel button"},
        {u"A label far too long for any button", nullptr, 20, 60, 24, nullptr, 14, kLabelTop,
         "never more than 6 steps; 14 points keep their place"},
    };
    // Unsigned, so that widening it to the 64-bit creator keeps the number; a signed 32-bit value
    // with these bits would turn negative.
    const uint32_t creator = 0xB2D0A001u;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Emptied for each case, or the offset in string 294 and the text of an earlier case would
        // still apply.
        ASSERT_EQ(strings.ClearContents(), 0);
        if (c.text)
        {
            ASSERT_EQ(strings.AddEntry(creator, gCString(c.text), gCString()), 0);
        }
        if (c.offset)
        {
            ASSERT_EQ(strings.AddEntry(294, gCString(c.offset), gCString()), 0);
        }
        // Built by hand and not with Make, because the label's size has to be changed after the
        // tree is read and before it is bound.
        CImWidget* made = CImWidget::CreateFromRes(kButtonRoot, &m_File, &m_Index);
        ASSERT_NE(made, nullptr);
        (void)made->SetSize(c.w, c.h, 0);
        ASSERT_EQ(backdrop->AddChild(made, 0), 0);
        auto* label = dynamic_cast<CTxWidget*>(made->FindByID(CQK3PushButton::kLabelID));
        ASSERT_NE(label, nullptr);
        ASSERT_EQ(label->SetFontPointHeight(c.points, 1, 0), 0);
        auto button = std::make_unique<CQK3PushButton>();
        ASSERT_EQ(button->SetupRoot(made, &target, creator, -1), 0);
        // Where no other text is named, the label must give back the creator's string in full: a
        // text too wide is shrunk but not cut.
        EXPECT_EQ(button->Text(), gCString(c.shows ? c.shows : c.text));
        EXPECT_EQ(label->FontPointHeight(), c.pointsAfter);
        EXPECT_EQ(label->ClientRect().top, c.top);
        if (c.pointsAfter != c.points)
        {
            // The long text has 35 characters, so even at 9 points it takes some 158 pixels
            // against the 54 that a 60-pixel button leaves. The shrinking ended at its limit and
            // not because the text fitted.
            EXPECT_GT(label->Width(), c.w - 6) << "the text was still too wide";
        }
        // The control goes before its root.
        button.reset();
        ASSERT_EQ(backdrop->RemoveChild(made, 0), 0);
    }
}

TEST_F(CQK3PushButtonTest, ALabelThatFitsAfterShrinkingStopsThere)
{
    // Twelve characters take six pixels a point, and a pixel more: 79
    // pixels at 13 points, 73 at 12 and 67 at 11, where they fit the 68
    // pixels a 74-pixel button leaves.
    ASSERT_EQ(strings.AddEntry(0xB2D0A002u, gCString(u"Twelve chars"), gCString()), 0);
    CQK3PushButton* b = Make(74, 24, 0xB2D0A002u);
    ASSERT_NE(b, nullptr);
    CTxWidget* label = LabelOf(b);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->FontPointHeight(), 11.0f);
    EXPECT_EQ(label->Width(), 67);
    // The label moves down as it shrinks: its top is 4 at 13 points, 5 here at 11, and 6 at 9 in
    // the cases above.
    EXPECT_EQ(label->ClientRect().top, 5);
}

TEST_F(CQK3PushButtonTest, SetTextAndTextGoThroughTheLabel)
{
    CQK3PushButton* b = Make(80, 24);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Text(), gCString(u"Button"));
    ASSERT_EQ(b->SetText(gCString(u"Cancel"), 1), 0);
    EXPECT_EQ(b->Text(), gCString(u"Cancel"));
    EXPECT_EQ(LabelOf(b)->String(), gCString(u"Cancel"));

    // Without a root there is no label to write to: setting the text still answers 0, and reading
    // gives an empty string.
    CQK3PushButton unbound;
    EXPECT_EQ(unbound.SetText(gCString(u"x"), 1), 0);
    EXPECT_EQ(unbound.Text(), gCString());
}

// The icon comes from the creator's 8-bit list or picture; anything else
// hides it.
TEST_F(CQK3PushButtonTest, TheIconShowsTheCreatorsListOrPictureOrHides)
{
    struct
    {
        // The two kinds are sized differently. The list's first image keeps its 64 by 64 even on a
        // button 24 high, while the 256 by 64 picture is brought down to the button's own 80 by
        // 24.
        int64_t creator;
        bool shown;
        bool list;
        int32_t w, h;
        const char* what;
    } cases[] = {
        {kIconList, true, true, 64, 64, "a list: its first image, at its size"},
        {kIconPicture, true, false, 80, 24, "a picture: stretched, no larger than the button"},
        {0, false, false, 0, 0, "no creator"},
        {7499, false, false, 0, 0, "a creator naming nothing"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CQK3PushButton* b = Make(80, 24, c.creator);
        ASSERT_NE(b, nullptr);
        // Most creators name a text and no picture: looking for one is no
        // error to show.
        EXPECT_TRUE(alerts.Shown().empty());
        CMaskWidget* icon = IconOf(b);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->Visible() != 0, c.shown);
        EXPECT_EQ(icon->ImageList() != nullptr, c.list);
        // A hidden icon has no picture to measure, and reading its size through the null image
        // would crash.
        if (!c.shown)
            continue;
        EXPECT_EQ(icon->Width(), c.w);
        EXPECT_EQ(icon->Height(), c.h);
        ASSERT_NE(icon->Image(), nullptr);
        EXPECT_EQ(icon->Image()->GetWidth(), c.w);
        if (c.list)
        {
            EXPECT_EQ(icon->ImageIndex(), 0);
        }
        else
        {
            EXPECT_FALSE(icon->Image()->IsPoolOwned()) << "the icon's own stretched copy";
        }
    }
}

TEST_F(CQK3PushButtonTest, SetIconShowsAnEntryOfTheListAndIgnoresOthers)
{
    CQK3PushButton* b = Make(80, 24, kIconList);
    ASSERT_NE(b, nullptr);
    CMaskWidget* icon = IconOf(b);
    ASSERT_NE(icon, nullptr);
    gCImageList8* list = icon->ImageList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    CImage8* second = list->Image(1);
    (void)list->Image(0);
    ASSERT_EQ(b->SetIcon(1, 0), 0);
    EXPECT_EQ(icon->Image(), second);
    // The list has two entries, so 2 is just past its end and -1 just before its start. Both calls
    // still answer 0, and entry 1 stays.
    for (long index : {2L, -1L})
    {
        ASSERT_EQ(b->SetIcon(index, 0), 0);
        EXPECT_EQ(icon->Image(), second) << index;
        EXPECT_EQ(icon->ImageIndex(), 1) << index;
    }
    // A button whose icon shows a single picture has no list to step.
    CQK3PushButton* single = Make(80, 24, kIconPicture);
    CImage8* picture = IconOf(single)->Image();
    ASSERT_EQ(single->SetIcon(0, 0), 0);
    EXPECT_EQ(IconOf(single)->Image(), picture);
}

// The panel colour reaches the highlight through the control's request.
TEST_F(CQK3PushButtonTest, DullPanelColoursGiveAGreyMultiplyAndOthersTheirColour)
{
    struct
    {
        // Worked in HSL: 9A8E8E has a saturation of about 0.06 and counts as dull. 300808 has
        // about 0.71, but its lightness is about 0.11, so it is dull as well. 2060E0 and E03020
        // both have a lightness of about 0.5 and a saturation of about 0.76, and keep their
        // colour.
        uint32_t colour;
        uint32_t tint;
        long mode;
        const char* what;
    } cases[] = {
        {0xFF808080u, 0xFFD0D0D0u, 5, "grey: saturation 0"},
        {0xFF300808u, 0xFFD0D0D0u, 5, "very dark red: lightness below 0.2"},
        {0xFF9A8E8Eu, 0xFFD0D0D0u, 5, "a faint tint: saturation below 0.2"},
        {0xFF2060E0u, 0xFF2060E0u, 27, "a saturated blue"},
        {0xFFE03020u, 0xFFE03020u, 27, "a saturated red"},
    };
    CQK3PushButton* b = Make(80, 24);
    ASSERT_NE(b, nullptr);
    CWidgetEffectGradient* highlight = HighlightOf(b);
    ASSERT_NE(highlight, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        uint32_t colour = c.colour;
        // The colour goes by address, as a value does, and the final 1 marks it as being set.
        EXPECT_EQ(b->ProcessData(msgPanelColour, nullptr, int64_t(reinterpret_cast<intptr_t>(&colour)), 1), 0);
        // A last index of 1 means two points; both take the tint, so the gradient does not run
        // from one colour into another.
        ASSERT_EQ(highlight->Gradient().GetLastIndex(), 1);
        EXPECT_EQ(highlight->Gradient().m_aPoints[0].m_pxColour.Value(), c.tint);
        EXPECT_EQ(highlight->Gradient().m_aPoints[1].m_pxColour.Value(), c.tint);
        EXPECT_EQ(highlight->BlendMode(), c.mode);
    }
}

TEST_F(CQK3PushButtonTest, TheHighlightRisesUnderThePointerAndFallsAway)
{
    CQK3PushButton* b = Make(80, 24);
    ASSERT_NE(b, nullptr);
    CWidgetEffectGradient* highlight = HighlightOf(b);
    ASSERT_NE(highlight, nullptr);
    ASSERT_NE(dynamic_cast<CTimeStep*>(b->Root()->GetUserObject(0)), nullptr);
    EXPECT_EQ(highlight->Opacity(), 0) << "the resource's opacity is set to rest";
    PointAt(OverRoot());
    // A beat without time, in which the button notices the pointer. The 10 beats after it cover
    // 100 ms, so the highlight is on its way; 9 more make 190 ms, past the 180 it needs, and it
    // stops at 180.
    Beat(b, 1, 0);
    Beat(b, 10, 10);
    EXPECT_GT(highlight->Opacity(), 0);
    EXPECT_LT(highlight->Opacity(), 180) << "180 steps of 1 ms";
    Beat(b, 9, 10);
    EXPECT_EQ(highlight->Opacity(), 180);
    EXPECT_EQ(b->Root()->Opacity(), 255u) << "the root itself does not fade";
    PointAt(BesideRoot());
    Beat(b, 1, 0);
    // After 30 ms the fall is still under way; the 20 beats that follow bring it to 230 ms, enough
    // to reach 0.
    Beat(b, 3, 10);
    EXPECT_GT(highlight->Opacity(), 0) << "the fall takes its time";
    Beat(b, 20, 10);
    EXPECT_EQ(highlight->Opacity(), 0);
    std::vector<uint32_t> turns;
    for (const auto& r : target.m_aRequests)
        turns.push_back(r.m_nId);
    // One message for each turn, though the button had more than forty beats in between.
    EXPECT_EQ(turns, (std::vector<uint32_t>{msgControlRolloverOn, msgControlRolloverOff}));
}

// A button left alone by the pointer does nothing at its beats; whatever
// then changes around it or in it still reaches it at the next beat.
// A button at rest tells the idle beat it needs nothing, and whatever
// changes it needs the next beat at once, before any beat has run, until it
// rests again.
TEST_F(CQK3PushButtonTest, AButtonAtRestNeedsNoBeatAndAnyChangeNeedsTheNextAtOnce)
{
    enum EChange
    {
        kPointerComes,
        kIdleRaised,
        kSetFromOutside,
        kLockedOn
    };
    const struct
    {
        const char* name;
        EChange change;
    } cases[] = {
        {"the pointer comes over it", kPointerComes},
        {"its resting highlight is raised", kIdleRaised},
        {"its highlight is set from outside", kSetFromOutside},
        {"it is locked on", kLockedOn},
    };
    // Asks the root when it next needs a beat without giving it one, so the answer has to come
    // from the state as it is.
    const auto due = [&](CQK3PushButton* b) { return b->Root()->PassHeartbeatDue(CTimer::MilliSeconds()); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // These two are shared by all controls, so what an earlier button left in them is cleared
        // before a new one is made.
        CQK2Control::m_pTipLock = nullptr;
        CQK2Control::m_pTipControl = nullptr;
        CQK3PushButton* b = Make(80, 24);
        ASSERT_NE(b, nullptr);
        CWidgetEffectGradient* highlight = HighlightOf(b);
        ASSERT_NE(highlight, nullptr);
        PointAt(BesideRoot());
        EXPECT_EQ(due(b), CIdleBeat::kNow) << "a new button has not yet settled";
        // A hundred beats of 10 ms, a full second, are far more than any rise or fall of the
        // highlight takes.
        Beat(b, 100, 10);
        ASSERT_EQ(due(b), CIdleBeat::kNever);
        switch (c.change)
        {
        case kPointerComes: PointAt(OverRoot()); break;
        case kIdleRaised: b->m_rIdleHighlight = 60.0f; break;
        case kSetFromOutside: (void)highlight->SetOpacity(99, 0); break;
        case kLockedOn: (void)b->LockState(1, 0, 0); break;
        }
        EXPECT_EQ(due(b), CIdleBeat::kNow);
        // 300 ms, enough for a full rise of 180.
        Beat(b, 30, 10);
        PointAt(BesideRoot());
        // In the other cases the pointer was beside the button all along, so putting it there
        // again changes nothing that would call for a beat.
        if (c.change == kPointerComes)
        {
            EXPECT_EQ(due(b), CIdleBeat::kNow) << "the pointer went";
        }
        Beat(b, 30, 10);
        // Rest means that the highlight has reached its goal, not that it is dark: the raised
        // button rests at 60 and the locked one at 180.
        EXPECT_EQ(due(b), CIdleBeat::kNever) << "at rest again";
        buttons.clear();
    }
}

// The tip's step needs the beat only while the pointer rests on a control
// whose tip is still to show: at once when it arrives, then when the delay
// is over, and no more once the tip is up or the pointer is elsewhere.
TEST_F(CQK3PushButtonTest, TheTipNeedsTheBeatOnlyUntilItShows)
{
    CQK2Control::m_pTipLock = nullptr;
    CQK2Control::m_pTipControl = nullptr;
    ui.SetTooltipDelay(100);
    CQK3PushButton* b = Make(80, 24);
    ASSERT_NE(b, nullptr);
    const auto due = [&] { return b->TipCheckDue(CTimer::MilliSeconds()); };
    PointAt(OverRoot());
    EXPECT_EQ(due(), CIdleBeat::kNever) << "without a tip";
    b->SetTipString(gCString(u"Mixes the paint"));
    PointAt(BesideRoot());
    EXPECT_EQ(due(), CIdleBeat::kNever) << "away from the pointer";
    PointAt(OverRoot());
    EXPECT_EQ(due(), CIdleBeat::kNow) << "the pointer arrives";
    Beat(b, 1, 0);
    // The beat just given starts the wait. The tip is due once more than the delay of 100 ms has
    // passed, hence 101; the advances of 40 and 61 below add up to exactly that.
    const uint64_t shows = CTimer::MilliSeconds() + 101;
    EXPECT_EQ(due(), shows);
    Advance(40);
    EXPECT_EQ(due(), shows) << "the deadline stays where it was";
    Advance(61);
    EXPECT_EQ(due(), CIdleBeat::kNow) << "the delay is over";
    // Being due does not show the tip; the beat that follows does.
    EXPECT_TRUE(ui.m_aTooltipsAsked.empty());
    Beat(b, 1, 0);
    EXPECT_EQ(ui.m_aTooltipsAsked.size(), 1u);
    EXPECT_EQ(due(), CIdleBeat::kNever) << "the tip is up";
}

TEST_F(CQK3PushButtonTest, AButtonAtRestAwayFromThePointerStillAnswersWhatComesNext)
{
    enum EChange
    {
        kPointerComes,
        kIdleRaised,
        kSetFromOutside,
        kLockedOn
    };
    const struct
    {
        const char* name;
        EChange change;
        // Raising the resting highlight leads to 60, and locking to 180. The 99 set from outside
        // is not kept: the button takes its highlight back to 0.
        int32_t opacity; // the highlight's once it has settled
        // A tip is asked for just where the pointer rests on the button, as the 300 ms of beats
        // outlast the delay of 100.
        size_t tips;
        // A raised resting highlight sends the off message without an on before it, while the lock
        // and the outside change send nothing.
        std::vector<uint32_t> turns;
        int32_t after; // once the pointer is away again
    } cases[] = {
        {"the pointer comes over it", kPointerComes, 180, 1, {msgControlRolloverOn, msgControlRolloverOff}, 0},
        {"its resting highlight is raised", kIdleRaised, 60, 0, {msgControlRolloverOff}, 60},
        {"its highlight is set from outside", kSetFromOutside, 0, 0, {}, 0},
        {"it is locked on", kLockedOn, 180, 0, {}, 180},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CQK2Control::m_pTipLock = nullptr;
        CQK2Control::m_pTipControl = nullptr;
        ui.m_aTooltipsAsked.clear();
        ui.SetTooltipDelay(100);
        target.m_aRequests.clear();
        CQK3PushButton* b = Make(80, 24);
        ASSERT_NE(b, nullptr);
        b->SetTipString(gCString(u"Mixes the paint"));
        CWidgetEffectGradient* highlight = HighlightOf(b);
        ASSERT_NE(highlight, nullptr);
        PointAt(BesideRoot());
        Beat(b, 100, 10); // a quiet second
        ASSERT_EQ(highlight->Opacity(), 0);
        // Each change is made after the quiet second, so it meets a button that has settled and
        // has to be noticed at the next beat.
        switch (c.change)
        {
        case kPointerComes: PointAt(OverRoot()); break;
        case kIdleRaised: b->m_rIdleHighlight = 60.0f; break;
        case kSetFromOutside: (void)highlight->SetOpacity(99, 0); break;
        case kLockedOn: (void)b->LockState(1, 0, 0); break;
        }
        Beat(b, 1, 0);
        Beat(b, 30, 10);
        EXPECT_EQ(highlight->Opacity(), c.opacity);
        EXPECT_EQ(ui.m_aTooltipsAsked.size(), c.tips);
        PointAt(BesideRoot());
        Beat(b, 1, 0);
        Beat(b, 30, 10);
        EXPECT_EQ(highlight->Opacity(), c.after);
        std::vector<uint32_t> turns;
        for (const auto& r : target.m_aRequests)
            turns.push_back(r.m_nId);
        EXPECT_EQ(turns, c.turns);
        buttons.clear();
    }
}

TEST_F(CQK3PushButtonTest, LockingHoldsTheHighlightAndDeactivatingDimsTheButton)
{
    CQK3PushButton* b = Make(80, 24);
    ASSERT_NE(b, nullptr);
    CWidgetEffectGradient* highlight = HighlightOf(b);
    ASSERT_NE(highlight, nullptr);
    // With 1 as the second argument the highlight jumps to 180 with no beat given; the 0 used in
    // the tests above lets it rise over the beats.
    ASSERT_EQ(b->LockState(1, 1, 0), 0);
    EXPECT_EQ(b->m_nLockState, 1);
    EXPECT_EQ(highlight->Opacity(), 180) << "at once";
    PointAt(BesideRoot());
    Beat(b, 10, 10);
    EXPECT_EQ(highlight->Opacity(), 180) << "held while locked";
    EXPECT_TRUE(target.m_aRequests.empty());
    // Releases the lock and puts the highlight out in one call, again without a beat.
    ASSERT_EQ(b->ResetAnimations(), 0);
    EXPECT_EQ(b->m_nLockState, 0);
    EXPECT_EQ(highlight->Opacity(), 0);

    PointAt(OverRoot());
    Beat(b, 1, 0);
    // 190 ms after the pointer is noticed the highlight is full, so its drop to 0 below is the
    // work of SetActive.
    Beat(b, 19, 10);
    ASSERT_EQ(highlight->Opacity(), 180);
    ASSERT_EQ(b->SetActive(0, 1, 1), 0);
    EXPECT_EQ(b->Active(), 0);
    EXPECT_EQ(b->Root()->Opacity(), 128u);
    EXPECT_EQ(highlight->Opacity(), 0);
    EXPECT_EQ(b->m_nLockState, 2);
    // The pointer is still over the button, so it is the inactive state that holds the highlight
    // down for these 100 ms.
    Beat(b, 10, 10);
    EXPECT_EQ(highlight->Opacity(), 0) << "an inactive button does not light";
    ASSERT_EQ(b->SetActive(0, 1, 1), 0);
    EXPECT_EQ(b->m_nLockState, 2) << "the second call changes nothing";
    ASSERT_EQ(b->SetActive(1, 1, 0), 0);
    EXPECT_EQ(b->Active(), 1);
    EXPECT_EQ(b->Root()->Opacity(), 255u);
    EXPECT_EQ(b->m_nLockState, 0);

    // Without a root the control counts as inactive; the calls answer 0 and leave the lock state
    // at 0.
    CQK3PushButton unbound;
    EXPECT_EQ(unbound.Active(), 0);
    EXPECT_EQ(unbound.SetActive(1, 1, 1), 0);
    EXPECT_EQ(unbound.LockState(1, 1, 1), 0);
    EXPECT_EQ(unbound.m_nLockState, 0);
}

// The application's click clock restarts after a click completed over the
// button, whether that ran a command or told the target, and on nothing
// else.
TEST_F(CQK3PushButtonTest, TheClickClockRestartsOnlyOnAReleaseOverTheButton)
{
    const gCPoint inside = OverRoot();
    const gCPoint outside = BesideRoot();
    struct
    {
        // What the target answers to the press: 0 lets the button go on to track the pointer, and
        // 2 says that the target took it, so no click follows.
        long pressAnswer;
        // With -1 there is no command and a click tells the target; with a command set, the
        // command runs in place of the clicked message.
        int32_t command;
        bool right;
        // The pointer's places while the button is held, in order, with 1 for still down and 0 for
        // released. The last place decides: released outside, the press is heard but no click.
        std::vector<CAppDouble::SPointerStep> steps;
        std::vector<uint32_t> heard;
        bool restarts;
        const char* what;
    } cases[] = {
        {0, -1, false, {{inside, 1}, {inside, 0}}, {msgControlPressed, msgControlClicked}, true, "a click"},
        {0, 0x7B2, false, {{inside, 0}}, {msgControlPressed}, true, "a click running its command"},
        {0, -1, false, {{outside, 1}, {outside, 0}}, {msgControlPressed}, false, "released beside it"},
        {2, -1, false, {{inside, 0}}, {msgControlPressed}, false, "the target took the press"},
        {0, -1, true, {}, {msgControlRightPressed, msgControlRightClicked}, false, "a right click"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        target.m_aRequests.clear();
        // The answer of 2 from one case would otherwise stay in force for the next.
        target.m_aAnswers.clear();
        ui.m_aCommands.clear();
        ui.m_aEnded.clear();
        if (c.pressAnswer)
            target.m_aAnswers[msgControlPressed] = c.pressAnswer;
        CQK3PushButton* b = Make(80, 24, 0, 0, c.right);
        ASSERT_NE(b, nullptr);
        b->m_nCommandID = c.command;
        // A mark that stays unless something restarts the clock; the time is then moved on by a
        // second before the press.
        app.m_nButtonClickMilliSeconds = 7;
        Advance(1000);
        PointAt(inside);
        app.m_aPointerScript.assign(c.steps.begin(), c.steps.end());
        app.m_fLButtonDown = c.right ? 0 : 1;
        CWidget* handled = nullptr;
        // Ten pixels in from the root's corner, which the resource puts at (20, 30) of the
        // backdrop.
        gCPoint at(20 + 10, 30 + 10);
        if (c.right)
            (void)backdrop->PassButtonDownR(handled, at);
        else
            (void)backdrop->PassButtonDownL(handled, at);
        EXPECT_EQ(Codes(), c.heard);
        // A command is asked for once where one is set and the click was completed, and in no
        // other case.
        EXPECT_EQ(ui.m_aCommands.size(), c.command != -1 && c.restarts ? 1u : 0u);
        EXPECT_EQ(app.m_nButtonClickMilliSeconds, c.restarts ? uint32_t(CTimer::MilliSeconds()) : 7u);
        if (c.restarts)
        {
            EXPECT_EQ(app.m_nButtonClickMicroSeconds, CTimer::MicroSeconds());
        }
        // Either press hides the tip before the target hears of it.
        EXPECT_EQ(ui.m_aEnded, (std::vector<std::pair<long, long>>{{1, 0}}));
        // The press must not leave the button holding the pointer, or later presses would still go
        // to it.
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
        buttons.clear();
        ASSERT_EQ(backdrop->RemoveChildren(0), 0);
    }
}
} // namespace pushbuttontest
