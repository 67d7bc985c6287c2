/*
 * Compiles short resource descriptions, loads widgets from the result and checks their state, the
 * returned codes and the alerts shown. Text goes through the fixture's Compiled, then a widget is
 * either filled in place by GetFromRes, which returns a code, or made by CreateFromRes or
 * CWidgetConstructor, which return null on failure. Alerts pile up in the fixture and are compared
 * as a whole and in order, so a test that checks them twice clears them in between. The last test
 * needs no widget and asks just whether the compiler takes a description.
 */
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "CBackdrop.h"
#include "WidgetResourceSupport.h"

namespace
{
using CWidgetResources = CWidgetResFixture;

// Passes neither file nor index, so the application's own resources are searched. The caller owns
// the widget; a failed load gives null.
std::unique_ptr<CWidget> Load(const char16_t* name)
{
    return std::unique_ptr<CWidget>(CWidget::CreateFromRes(gCString(name), nullptr, nullptr));
}

TEST_F(CWidgetResources, LaterChunksOverwriteEarlierOnesAndBitsChangeOnlyTheirOwn)
{
    // The chunks are applied in the order written. A value is replaced (opac ends at 64), while an
    // event chunk switches its own bit: kydn goes on and off again, and timr stays on throughout.
    Compiled("vers 1\n"
             "widget wdgt 100 \"Panel\"\n"
             "int opac 128\n"
             "int opac 64\n"
             "int kydn 1\n"
             "int timr 1\n"
             "int hrtb 1\n"
             "int kydn 0\n"
             "int hrtb 0\n"
             "int xszr 2\n"
             "int xszr 1\n"
             "int yszr 1\n"
             "int yszr 7\n"
             "int vsbl 1\n"
             "int actv 0\n"
             "int focs 5\n"
             "int oblt 1\n"
             "int prop 0\n"
             "int sipr 1\n"
             "int opct 12\n"
             "int xcnt 1\n"
             "int ypsd 1\n"
             "real xpos 10.5\n"
             "real ysiz -3.25\n"
             "int autt 9\n"
             "int ttrg 9\n");
    auto widget = Load(u"Panel");
    ASSERT_NE(widget, nullptr) << (Alerts().empty() ? std::string() : "alert");
    EXPECT_EQ(widget->GetResourceID(), 100);
    EXPECT_EQ(widget->GetName(), gCString(u"Panel"));
    EXPECT_EQ(widget->Opacity(), 64u);
    // No line of the description sets the message bit, so a widget has it from the start.
    EXPECT_EQ(widget->EventsHandled(), CWidget::kEventMessage | CWidget::kEventTimer)
        << "keys off again, the heartbeat off and nothing else";
    // These are the flags as loaded, before any placing. The xszr values 2 and 1 each set one flag
    // and leave the other, so both end up set; yszr 7, after 1, matches neither mode and clears
    // the pair.
    const CWidget::CPositioner& p = *widget->Positioner();
    EXPECT_EQ(p.m_fWidthRelative, 1);
    EXPECT_EQ(p.m_fWidthPercent, 1) << "both flags: the relative one wins when placed";
    EXPECT_EQ(p.m_fHeightPercent, 0);
    EXPECT_EQ(p.m_fHeightRelative, 0) << "another mode clears both";
    EXPECT_EQ(widget->Visible(), 1);
    EXPECT_EQ(widget->Active(), 0);
    EXPECT_EQ(widget->CanGetFocus(), 0) << "a flag is set by 1 alone";
    EXPECT_EQ(widget->OpaqueBlit(), 1);
    EXPECT_EQ(widget->PropagateOpacity(), 0);
    EXPECT_EQ(widget->StayInParent(), 1);
    EXPECT_EQ(widget->OpaqueThreshold(), 12u);
    EXPECT_EQ(p.m_fXCentre, 1);
    EXPECT_EQ(p.m_fYFromBottom, 1);
    EXPECT_EQ(p.m_rX, 10.5f);
    EXPECT_EQ(p.m_rHeight, -3.25f);
    // The autt and ttrg chunks are taken without an alert, although nothing is checked for them.
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CWidgetResources, AnOpacityIsHeldToAByteAsSetOpacityHoldsIt)
{
    Compiled("widget wdgt 1 \"High\"\nint opac 300\n"
             "widget wdgt 2 \"Low\"\nint opac -5\n");
    EXPECT_EQ(Load(u"High")->Opacity(), 255u);
    EXPECT_EQ(Load(u"Low")->Opacity(), 0u);
}

TEST_F(CWidgetResources, UserDataWordsComeAsIntegersOrRealsAndBadOnesFail)
{
    // The text is index|type|value. An int is cut towards zero, so 2.9 gives 2 and -2.9 gives -2,
    // kept as an unsigned word; a real is kept as the bits of its float. Indices run from 0 to 7.
    // A part that is there but not acceptable gives 6, as the empty type in "2||1" does, while a
    // text that ends too early gives 2.
    struct
    {
        const char* text;
        long result;
        uint32_t index, word;
        std::u16string message;
    } cases[] = {
        {"3|int|2.9", 0, 3, 2, u""},
        {"3|int|-2.9", 0, 3, uint32_t(-2), u""},
        {"0|real|0.5", 0, 0, 0x3F000000u, u""},
        {"7|real|-1", 0, 7, std::bit_cast<uint32_t>(-1.0f), u""},
        // Too large for 32 bits: the defined conversion's 0x80000000.
        {"1|int|1e10", 0, 1, 0x80000000u, u""},
        {"9|int|1", 6, 0, 0, u"Widget usrd index too high."},
        {"8|int|1", 6, 0, 0, u"Widget usrd index too high."},
        {"-1|int|1", 6, 0, 0, u"Widget usrd index too high."},
        {"2|float|1", 6, 0, 0, u"Widget usrd."},
        {"2||1", 6, 0, 0, u"Widget usrd."},
        {"2", 2, 0, 0, u"Widget usrd."},
        {"2|int", 2, 0, 0, u"Widget usrd."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        alerts.Clear();
        Compiled(std::string("widget wdgt 1 \"W\"\nstring usrd \"") + c.text + "\"\n");
        // A new widget for each case, so that no word is left over from the one before.
        CWidget widget;
        EXPECT_EQ(widget.GetFromRes(gCString(u"W"), nullptr, nullptr), c.result);
        // A failure shows two alerts: first the chunk's own reason, then the general one of the
        // parser.
        if (c.result == 0)
        {
            EXPECT_EQ(widget.GetUserData(c.index), c.word);
            EXPECT_TRUE(Alerts().empty());
        }
        else
            EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(23, c.message),
                                                             Report(23, u"Error parsing widget data chunk type.")}));
    }
}

TEST_F(CWidgetResources, AHierarchyListsItsChildrenFromTheBottomUp)
{
    // Entries of both hier chunks are added in turn, A, B, then C, and each new child takes index
    // 0. The last one listed is therefore Child(0) and the first Child(2).
    Compiled("widget wdgt 1 \"Parent\"\n"
             "hier wdgt \"A\" wdgt \"B\"\n"
             "hier bkdp \"C\"\n"
             "widget wdgt 2 \"A\"\nint vsbl 1\n"
             "widget wdgt 3 \"B\"\nhier wdgt \"A\"\n"
             "widget bkdp 4 \"C\"\nint vsbl 1\n");
    auto parent = Load(u"Parent");
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->ChildCount(), 3);
    EXPECT_EQ(parent->Child(0)->GetName(), gCString(u"C"));
    EXPECT_EQ(parent->Child(0)->TypeID(), CBackdrop::kTypeID);
    EXPECT_EQ(parent->Child(1)->GetName(), gCString(u"B"));
    EXPECT_EQ(parent->Child(2)->GetName(), gCString(u"A"));
    EXPECT_EQ(parent->Child(2)->Parent(), parent.get());
    // A is named by two parents and built once for each.
    ASSERT_EQ(parent->Child(1)->ChildCount(), 1) << "each child loads its own resource";
    EXPECT_EQ(parent->Child(1)->Child(0)->Visible(), 1);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CWidgetResources, AnEntryThatCannotBeBuiltStopsTheHierarchyWithItsReasonAndName)
{
    Compiled("widget wdgt 1 \"Shiny\"\nhier wdgt \"A\" sywg \"Lit\" wdgt \"A\"\n"
             "widget wdgt 2 \"Missing\"\nhier wdgt \"A\" wdgt \"Nowhere\"\n"
             "widget wdgt 3 \"A\"\nint vsbl 1\n");
    // A is built, then the unknown type of Lit ends the list, so the second A is never reached.
    // The alerts name the reason, the entry and then the hierarchy.
    CWidget shiny;
    EXPECT_EQ(shiny.GetFromRes(gCString(u"Shiny"), nullptr, nullptr), 23);
    EXPECT_EQ(shiny.ChildCount(), 1) << "the entries after it are not built";
    EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(24, u"Unrecognised type in widget constructor."),
                                                     Report(24, u"Lit"),
                                                     Report(24, u"Error constructing widget hierarchy.")}));
    alerts.Clear();
    // CreateFromRes hands out no half-built parent: the result is null although A could be built.
    EXPECT_EQ(Load(u"Missing"), nullptr);
    EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(24, u"Widget Constructor widget create failed."),
                                                     Report(24, u"Nowhere"),
                                                     Report(24, u"Error constructing widget hierarchy.")}));
}

TEST_F(CWidgetResources, ResourcesAreFoundByIdOrNameThroughTheIndexOrTheFile)
{
    Compiled("vers 1\nwidget wdgt 10 \"Ten\"\nint opac 10\nwidget wdgt 20 \"Twenty\"\nint opac 20\n", true);
    CWidget byID;
    // With no file given, the application's resources serve the lookup; below, the file is passed
    // and the index left null.
    ASSERT_EQ(byID.GetFromRes(20, nullptr, nullptr), 0);
    EXPECT_EQ(byID.Opacity(), 20u);
    EXPECT_EQ(byID.GetName(), gCString(u"Twenty"));
    std::unique_ptr<CWidget> ten(CWidget::CreateFromRes(10, &file, nullptr));
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->Opacity(), 10u);
    EXPECT_EQ(CWidget::CreateFromRes(30, nullptr, nullptr), nullptr);
    CWidget missing;
    EXPECT_EQ(missing.GetFromRes(gCString(u"Thirty"), nullptr, nullptr), 22);
    // Of another type the block is not this one's.
    CBackdrop backdrop;
    // Block 10 exists but is a wdgt, and a lookup matches the type as well as the id, so the code
    // is 22, as for a name that is not there.
    EXPECT_EQ(backdrop.GetFromRes(10, nullptr, nullptr), 22);
    // The resources and then the application pointer are taken away, which gives 6 instead of 22.
    // The pointer is put back, but the resources are not, so the last load depends on the file
    // passed to it.
    app.SetResources(nullptr, nullptr);
    CAppBase::m_pApp = nullptr;
    EXPECT_EQ(missing.GetFromRes(10, nullptr, nullptr), 6) << "no application object, no resource file";
    CAppBase::m_pApp = &app;
    EXPECT_EQ(missing.GetFromRes(10, &file, nullptr), 0) << "a file given is read without one";
}

TEST_F(CWidgetResources, TheConstructorBuildsByNameIdOrNameAloneAndReportsWhatItCannot)
{
    Compiled("widget wdgt 5 \"Twice\"\nint opac 1\n"
             "widget bkdp 6 \"Twice\"\nint opac 2\n"
             "widget wdgt 7 \"Seven\"\nint vsbl 1\n");
    // Two blocks share this name with different types; the search by name alone takes the type
    // from the block it meets first.
    std::unique_ptr<CWidget> first(CWidgetConstructor::ConstructFromName(gCString(u"Twice"), nullptr));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->TypeID(), CWidget::kTypeID) << "the first block of the name";
    EXPECT_EQ(first->Opacity(), 1u);
    EXPECT_EQ(first->Parent(), nullptr);
    EXPECT_EQ(CWidgetConstructor::ConstructFromName(gCString(u"None"), nullptr), nullptr);
    EXPECT_TRUE(Alerts().empty()) << "the end of the file is no error";

    CWidget parent;
    // Given a parent, the constructor adds the new widget to it, and the parent owns it from then
    // on. Without one, as in the next call, the caller does.
    CWidget* seven = CWidgetConstructor::Construct(7, CWidget::kTypeID, &parent, nullptr);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(parent.Child(0), seven);
    std::unique_ptr<CWidget> alone(CWidgetConstructor::Construct(gCString(u"Seven"), CWidget::kTypeID, nullptr, &file));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->Parent(), nullptr);

    EXPECT_EQ(CWidgetConstructor::Construct(gCString(), CWidget::kTypeID, nullptr, nullptr), nullptr);
    EXPECT_EQ(CWidgetConstructor::ConstructFromName(gCString(), nullptr), nullptr);
    EXPECT_EQ(CWidgetConstructor::Construct(gCString(u"Seven"), Tag("sywg"), nullptr, nullptr), nullptr)
        << "a kind that no resource may name";
    // One alert for each of the three refused calls, in their order; the name that was simply not
    // found added none.
    EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(6, u"No res name in widget constructor."),
                                                     Report(6, u"No res name in widget constructor."),
                                                     Report(24, u"Unrecognised type in widget constructor.")}));
}

// A widget kind of the tests' own, registered as another library would
// register its kinds.
class CTaggedWidget : public CWidget
{
public:
    static constexpr uint32_t kType = 0x74737467; // 'tstg'
    // Loading looks for blocks of the widget's own type, so this override is what makes GetFromRes
    // accept a tstg block.
    uint32_t TypeID() const override { return kType; }
};

TEST_F(CWidgetResources, AnotherLibrarysKindIsBuiltOnceItIsRegistered)
{
    Compiled("widget tstg 1 \"Tagged\"\nint opac 9\nwidget wdgt 2 \"Holder\"\nhier tstg \"Tagged\"\n");
    // Before registration the entry has an unknown type, and the holder fails with it.
    EXPECT_EQ(Load(u"Holder"), nullptr);
    ASSERT_EQ(CWidgetConstructor::Register(
                  CTaggedWidget::kType,
                  [](const gCString& name, gCFile* f, gCResourceIndex* i) -> CWidget*
                  {
                      // The callback must return a finished widget or null, so it deletes its own
                      // when loading fails. The hierarchy names its entries, which is why the
                      // callback for ids can simply return null.
                      auto* w = new CTaggedWidget;
                      if (w->GetFromRes(name, f, i))
                      {
                          delete w;
                          return nullptr;
                      }
                      return w;
                  },
                  [](int32_t, gCFile*, gCResourceIndex*) -> CWidget* { return nullptr; }, u"Tagged create failed."),
              0);
    auto holder = Load(u"Holder");
    // Unregistered before the assertion, because a failed ASSERT would leave the test and keep the
    // kind registered for the tests after it.
    CWidgetConstructor::Unregister(CTaggedWidget::kType);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Child(0)->TypeID(), CTaggedWidget::kType);
    EXPECT_EQ(holder->Child(0)->Opacity(), 9u);
}

TEST_F(CWidgetResources, ResourcesThatListThemselvesStopAtTheNestingLimit)
{
    // Loop nests one widget per level. Fan names itself twice, which would double the work at each
    // level, 2, 4, 8 and so on, were it not that the first entry to fail ends its list and, in
    // turn, those above it.
    Compiled("widget wdgt 1 \"Loop\"\nhier wdgt \"Loop\"\n"
             "widget wdgt 2 \"Fan\"\nhier wdgt \"Fan\" wdgt \"Fan\"\n");
    EXPECT_EQ(Load(u"Loop"), nullptr);
    EXPECT_FALSE(Alerts().empty());
    EXPECT_EQ(Load(u"Fan"), nullptr);
    // A failed build leaves the constructor as it was.
    Compiled("widget wdgt 3 \"Plain\"\nint vsbl 1\n");
    EXPECT_NE(Load(u"Plain"), nullptr);
}

TEST(WidgetResourceCompiler, RefusesWidgetLinesItCannotWrite)
{
    const std::string grf = TempPath("refused-widgets.grf");
    // Each refused description breaks one rule, named beside it; the two accepted ones show what
    // is allowed, such as an empty string, a negative real, several hier entries and a values line
    // with nothing after its tag.
    struct
    {
        const char* description;
        bool compiles;
    } cases[] = {
        {"widget bkdp 1 \"Main\"\nint opac 1\ncolour colr 0xFF303050\nreal gran -0.5\nstring imag \"\"\n"
         "hier wdgt \"A\" bkdp \"B\"\n",
         true},
        {"int opac 1\n", false},                          // a chunk of no widget
        {"widget bkdp 1 \"Main\"\n", false},              // a widget without chunks
        {"widget bkd 1 \"Main\"\nint opac 1\n", false},   // a type of three letters
        {"widget bkdp x \"Main\"\nint opac 1\n", false},  // no id
        {"widget wdgt 1 \"W\"\nint opacity 1\n", false},  // a tag of seven letters
        {"widget wdgt 1 \"W\"\nint opac 1.5\n", false},   // no whole number
        {"widget wdgt 1 \"W\"\nreal xpos 1,5\n", false},  // no number
        {"widget wdgt 1 \"W\"\nhier wdgt\n", false},      // a type without a name
        {"widget wdgt 1 \"W\"\nstring usrd\n", false},    // no text
        {"widget cowg 1 \"W\"\nvalues shad 0 0xFF000000 7.0 8 -8 200 0 0\nvalues txtr\n", true},
        {"widget cowg 1 \"W\"\nvalues\n", false},              // no tag
        {"widget cowg 1 \"W\"\nvalues sha 0\n", false},        // a tag of three letters
        {"widget cowg 1 \"W\"\nvalues shad 0 seven\n", false}, // no number
        {"widget cowg 1 \"W\"\nvalues shad 0 7,0\n", false},   // no number either
    };
    // EXPECT lets the remaining descriptions run after a mismatch and prints the one concerned.
    // They all write to the same path.
    for (const auto& c : cases)
        EXPECT_EQ(Compile(c.description, grf), c.compiles) << c.description;
}
} // namespace
