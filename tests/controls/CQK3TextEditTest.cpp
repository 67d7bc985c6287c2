// The skinned text field: its pooled background by size, the editor's text
// colour, numeric entry switched through the control, the inactive look and
// the text handed to owners. The synthetic fonts make typing independent of
// the machine's fonts.
#include <memory>
#include <string>
#include <vector>

#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CNativePath.h"
#include "CQK3TextEdit.h"
#include "CQtImageCodecService.h"
#include "CTxEdWidget.h"
#include "ControlTestSupport.h"
#include "ResourceCompiler.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace textedittest
{
// The field: an image widget root holding the editor, with a picture of its
// own (the cancel icon) that a field without a skin for its height keeps.
constexpr int32_t kFieldRoot = 7500;

std::string Description()
{
    const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
    return "vers 1\n"
           "imag 130503 \"Text Field Skin 30\" \"" + images + "text-field-30.png\"\n"
           "imag 130504 \"Text Field Skin 24\" \"" + images + "text-field-24.png\"\n"
           "imag 7501 \"Own Picture\" \"" + images + "pane-close.png\"\n"
           "widget imwg 7500 \"Test Field\"\nstring imag \"Own Picture\"\nint stim 1\n"
           "int vsbl 1\nint kydn 1\nint lbdn 1\nreal xpos 20\nreal ypos 30\nreal xsiz 120\nreal ysiz 24\n"
           "hier tewg \"Test Editor\"\n"
           "widget tewg 130502 \"Test Editor\"\nint vsbl 1\nreal fpsz 12\nreal xpos 6\nreal ypos 2\n"
           "int xszr 2\nreal xsiz 12\nreal ysiz 20\n"
           "widget imwg 7502 \"Field Without Editor\"\nint vsbl 1\nreal xsiz 120\nreal ysiz 24\n";
}

class CQK3TextEditTest : public CControlFixture
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(restest::Compile(Description(), Path())) << Description(); }
    static std::string Path() { return restest::TempPath("textedit.grf"); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CControlFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(UseResourceFile(Path()));
    }
    void TearDown() override
    {
        fields.clear();
        CControlFixture::TearDown();
        CloseResourceFile();
    }

    // A field of that size bound to a root from the resource.
    CQK3TextEdit* Make(int32_t w, int32_t h, int32_t id = kFieldRoot)
    {
        CImWidget* made = CImWidget::CreateFromRes(id, &m_File, &m_Index);
        EXPECT_NE(made, nullptr);
        if (!made)
            return nullptr;
        (void)made->SetSize(w, h, 0);
        EXPECT_EQ(backdrop->AddChild(made, 0), 0);
        auto field = std::make_unique<CQK3TextEdit>();
        EXPECT_EQ(field->SetupRoot(made, &target, 0, -1), 0);
        fields.push_back(std::move(field));
        return fields.back().get();
    }
    static CImage* Picture(CQK3TextEdit* f) { return dynamic_cast<CImWidget*>(f->Root())->Image(); }
    long PoolSize() { return app.GetPool(eResourcePoolImages)->GetSize(); }
    // Keys through the window's tree to the focused editor.
    void Type(const std::string& keys)
    {
        for (char c : keys)
        {
            CWidget* handled = nullptr;
            EXPECT_EQ(backdrop->PassKeyDown(handled, uint32_t(c)), 0);
        }
    }

    CHeadlessFontService fonts;
    CScopedService<CFontService> m_InstallFonts{&fonts};
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    std::vector<std::unique_ptr<CQK3TextEdit>> fields;
};

TEST_F(CQK3TextEditTest, FieldsOfOneSizeShareOneBackgroundAndOtherHeightsKeepTheirOwn)
{
    CQK3TextEdit* first = Make(120, 24);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Kind(), 10);
    CImage* skin = Picture(first);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetName(), gCString(u"CQK3TextEdit_120x24"));
    EXPECT_TRUE(skin->IsPoolOwned());
    EXPECT_EQ(skin->GetWidth(), 120);
    const long pooled = PoolSize();
    CQK3TextEdit* second = Make(120, 24);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Picture(second), skin);
    EXPECT_EQ(PoolSize(), pooled) << "the second field builds nothing";

    CQK3TextEdit* tall = Make(120, 30);
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(Picture(tall)->GetName(), gCString(u"CQK3TextEdit_120x30"));

    // No skin for 26 pixels: the resource's own picture stays, nothing is
    // pooled.
    const long before = PoolSize();
    CQK3TextEdit* odd = Make(120, 26);
    ASSERT_NE(odd, nullptr);
    ASSERT_NE(Picture(odd), nullptr);
    EXPECT_FALSE(Picture(odd)->GetName().Find(gCString(u"CQK3TextEdit_"), 0) == 0);
    EXPECT_EQ(PoolSize(), before);
}

TEST_F(CQK3TextEditTest, TheEditorGetsTheControlsTextColour)
{
    CQK3TextEdit* field = Make(120, 24);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->TextEdit(), nullptr);
    EXPECT_EQ(field->TextEdit()->TextColour().Value(), 0xFF202020u);
}

TEST_F(CQK3TextEditTest, NumericEntryDecidesWhichTypedKeysStay)
{
    const struct
    {
        long numeric, integerOnly;
        const char* shown;
    } cases[] = {
        {1, 1, "-152"},    // whole numbers: the point, comma and letter refused
        {1, 0, "-1.52"},   // real numbers: the comma and letter refused
        {0, 1, "-1.5,a2"}, // any text
        {0, 0, "-1.5,a2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.numeric) + "," + std::to_string(c.integerOnly));
        CQK3TextEdit* field = Make(120, 24);
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->SetNumeric(c.numeric, c.integerOnly), 0);
        ASSERT_EQ(field->TextEdit()->SetFocus(1), 0);
        Type("-1.5,a2");
        EXPECT_EQ(std::string(field->String().Ascii().c_str()), c.shown);
        // The control goes before its root, as owners delete them.
        CWidget* made = field->Root();
        fields.pop_back();
        (void)backdrop->RemoveChild(made, 0);
    }
}

TEST_F(CQK3TextEditTest, AFieldInAHolderThatTakesNoKeysIsStillTypedIntoAndClicked)
{
    // As a pane's resource lays fields out: in a holder made to take
    // nothing but messages.
    auto* holder = new CWidget;
    ASSERT_EQ(holder->SetSize(200, 60, 0), 0);
    ASSERT_EQ(holder->SetVisibility(1, 0), 0);
    ASSERT_EQ(backdrop->AddChild(holder, 0), 0);
    ASSERT_EQ(holder->EventsHandled() & (CWidget::kEventKeys | CWidget::kEventButtonL), 0u);
    CImWidget* made = CImWidget::CreateFromRes(kFieldRoot, &m_File, &m_Index);
    ASSERT_NE(made, nullptr);
    (void)made->SetSize(120, 24, 0);
    ASSERT_EQ(holder->AddChild(made, 0), 0);
    auto field = std::make_unique<CQK3TextEdit>();
    ASSERT_EQ(field->SetupRoot(made, &target, 0, -1), 0);
    EXPECT_NE(holder->EventsHandled() & CWidget::kEventButtonL, 0u) << "presses reach the field";
    ASSERT_EQ(field->TextEdit()->SetFocus(1), 0);
    Type("42");
    EXPECT_EQ(std::string(field->String().Ascii().c_str()), "42");
    field.reset();
    (void)backdrop->RemoveChild(holder, 0);
}

TEST_F(CQK3TextEditTest, AnInactiveFieldIsDrawnHalfThroughOnce)
{
    CQK3TextEdit* field = Make(120, 24);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Active(), 1);
    ASSERT_EQ(field->SetActive(0, 1, 1), 0);
    EXPECT_EQ(field->Active(), 0);
    EXPECT_EQ(field->Root()->Opacity(), 128u);
    // The same again changes nothing: not even a fresh redraw is asked.
    ASSERT_EQ(field->Root()->SetOpacity(100, 0), 0);
    ASSERT_EQ(field->SetActive(0, 1, 1), 0);
    EXPECT_EQ(field->Root()->Opacity(), 100u);
    ASSERT_EQ(field->SetActive(1, 1, 1), 0);
    EXPECT_EQ(field->Active(), 1);
    EXPECT_EQ(field->Root()->Opacity(), 255u);
}

TEST_F(CQK3TextEditTest, TheTextOfAnEmptyOrMissingEditorIsEmpty)
{
    CQK3TextEdit* field = Make(120, 24);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->TextEdit()->SetText(gCString(), 1, 0), 0);
    EXPECT_TRUE(field->String().IsEmpty());
    ASSERT_EQ(field->TextEdit()->SetText(gCString(u"Brush"), 1, 0), 0);
    EXPECT_EQ(field->String(), gCString(u"Brush"));

    CQK3TextEdit* bare = Make(120, 24, 7502);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->TextEdit(), nullptr);
    EXPECT_TRUE(bare->String().IsEmpty());
    EXPECT_EQ(bare->SetNumeric(1, 1), 0);
}
} // namespace textedittest
