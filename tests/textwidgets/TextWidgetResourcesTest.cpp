// The text widgets loaded from resources written by the resource compiler,
// or block by block where a chunk is damaged on purpose.
#include <memory>
#include <string>

#include "CImNav.h"
#include "CRawImageCodec.h"
#include "CTxEdWidget.h"
#include "CTxImWidget.h"
#include "CTxWidget.h"
#include "PamPicture.h"
#include "TextWidgetTestSupport.h"
#include "gCMemFile.h"

using texttest::U16;

namespace
{
// Each test first writes a resource file, with Compiled from script lines or with Write from
// finished blocks, and then loads widgets from it by name. Alerts raised while loading gather in
// the fixture, so a test that runs several cases clears them in between.
class CTextResources : public CTextResFixture
{
protected:
    // T chooses whose static CreateFromRes runs, and the caller owns the result. A load that fails
    // gives an empty pointer, so a test checks it before reading the widget.
    template <class T> std::unique_ptr<T> Load(const char16_t* name)
    {
        return std::unique_ptr<T>(T::CreateFromRes(gCString(name), nullptr, nullptr));
    }
    // Compares whole alerts, so the code and the text must both match. Other alerts are ignored: a
    // true result does not mean that this was the only one.
    bool Reported(long code, const std::u16string& message) const
    {
        for (const std::u16string& a : Alerts())
            if (a == Report(code, message))
                return true;
        return false;
    }
    // A picture of 60 × 30 in one colour, as an 'imag' line named Plate.
    std::string Plate()
    {
        // The script line names a path, so the picture is written to disk before the line is
        // handed back. Calling Plate() while the script is being put together is therefore early
        // enough for Compiled.
        CImage solid(60, 30);
        CImNav(&solid).Fill(CPixel(0xFF808080u));
        const std::string path = TempPath("plate.rawi");
        WriteRawi(path, solid);
        return "imag 10 Plate " + path + "\n";
    }

    CRawImageCodec codec;
};

// A chunk tag followed by bytes that end its payload early.
Bytes Cut(const char* tag)
{
    // Two payload bytes are half of a 32-bit number, and as 16-bit text they are a lone 'A' with
    // no end mark, so the same cut serves number and string chunks.
    Bytes bytes;
    rescomp::AppendInt32(bytes, int32_t(Tag(tag)));
    bytes.push_back('A');
    bytes.push_back(0);
    return bytes;
}

// The 'tex+' chunk: a string id and a field number.
Bytes TableText(int32_t id, int32_t field)
{
    // Raw takes a chunk with its tag in front, hence three integers of four bytes: tag, id, field.
    // The id goes before the field; swapped, the lookup would ask for entry 0 or 1 instead of 700.
    Bytes bytes;
    rescomp::AppendInt32(bytes, int32_t(Tag("tex+")));
    rescomp::AppendInt32(bytes, id);
    rescomp::AppendInt32(bytes, field);
    return bytes;
}
} // namespace

TEST_F(CTextResources, ALabelTakesItsChunksAndDrawsOnceAtTheEnd)
{
    // The text comes before the weight and the size on purpose: a label measured as soon as its
    // text arrived would have the width of another font size.
    Compiled("widget txwg 1 \"Label\"\nstring text \"Hello\"\nint fbld 1\nint fudl 1\nreal fsiz 10.5\n"
             "string font \"Mono\"\nint vsbl 1\ncolour colr 0xFF00FF00\n");
    auto label = Load<CTxWidget>(u"Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(U16(label->String()), u"Hello");
    EXPECT_EQ(label->Bold(), 1);
    EXPECT_EQ(label->Underline(), 1);
    EXPECT_EQ(label->FontPixelHeight(), 11) << "rounded half away from zero";
    EXPECT_EQ(U16(label->FontName()), u"Mono");
    // A separate renderer, given the height and weight the label should have ended with, supplies
    // the expected width, so no pixel count is written into the test.
    CTextRenderer measure;
    measure.m_nPixelHeight = 11;
    measure.m_fBold = 1;
    EXPECT_EQ(label->Width(), measure.CalcTextWidth(gCString(u"Hello")));
    EXPECT_EQ(texttest::At(label->Image(), 0, 0), 255);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CTextResources, JustificationWordsAreComparedExactly)
{
    // The last two rows are the fallback: "Centre" differs from a known word only in its capital
    // and "middle" is no known word, and both leave the label justified left.
    const struct
    {
        const char* word;
        CTextRenderer::EJustify justify;
    } cases[] = {{"left", CTextRenderer::eJustifyLeft},    {"right", CTextRenderer::eJustifyRight},
                 {"centre", CTextRenderer::eJustifyCentre}, {"center", CTextRenderer::eJustifyCentre},
                 {"Centre", CTextRenderer::eJustifyLeft},  {"middle", CTextRenderer::eJustifyLeft}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.word);
        Compiled(std::string("widget txwg 1 \"Label\"\nstring fjst \"") + c.word + "\"\nstring text \"x\"\n");
        auto label = Load<CTxWidget>(u"Label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Justify(), c.justify);
    }
}

TEST_F(CTextResources, StringTableTextsAndTheirFields)
{
    // The fixture's entry 700 is "Seven|Sieben": field 0 is the part before the bar, field 1 the
    // part after it. No entry 999 exists, which gives the error text rather than a failed load.
    const struct
    {
        int32_t id, field;
        const char16_t* text;
    } cases[] = {{700, 0, u"Seven"}, {700, 1, u"Sieben"}, {999, 0, u"%%String Table Error"}};
    for (const auto& c : cases)
    {
        Write({CWidgetResWriter(Tag("txwg"), 1, u"Label").Raw(TableText(c.id, c.field)).Block()});
        auto label = Load<CTxWidget>(u"Label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(U16(label->String()), c.text);
    }
}

TEST_F(CTextResources, AMissingStringListIsReportedAndTheLabelStillLoads)
{
    // The list that does not exist is named last, when the text has already been taken. The width
    // and the covered corner pixel checked below show that the label is still measured and drawn
    // after the failure.
    Compiled("widget txwg 1 \"Label\"\nstring text \"Shown\"\nstring txls \"Nowhere\"\n"
             "widget tiwg 2 \"Over\"\nstring text \"Shown\"\nstring txls \"Nowhere\"\n");
    auto label = Load<CTxWidget>(u"Label");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(Reported(24, u"TxWidget text list failed."));
    EXPECT_EQ(U16(label->String()), u"Shown");
    EXPECT_GT(label->Width(), 4);
    EXPECT_EQ(texttest::At(label->Image(), 0, 0), 255);

    auto over = Load<CTxImWidget>(u"Over");
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(Reported(24, u"TxImWidget text list failed."));
    EXPECT_EQ(U16(over->String()), u"Shown");
}

TEST_F(CTextResources, APictureThatCannotBeLoadedIsReportedAsTheTextOverImage)
{
    Compiled("widget tiwg 2 \"Over\"\nstring text \"Shown\"\nstring imag \"None\"\n");
    auto over = Load<CTxImWidget>(u"Over");
    EXPECT_TRUE(Reported(24, u"TxImWidget image load failed!"));
    // Guards against the plain image widget's message, which would point a reader of the alert to
    // the wrong kind of widget.
    EXPECT_FALSE(Reported(24, u"ImWidget image load failed!"));
}

TEST_F(CTextResources, AListEntryIsShownByItsIndex)
{
    // Indices count from 0, so 1 picks Green out of Red, Green, Blue. Index 9 is past the three
    // entries and leaves the text set earlier in place.
    Compiled("txlt 500 Colours 0 Red Green Blue\n"
             "widget txwg 1 \"Label\"\nstring txls \"Colours\"\nint txlx 1\n"
             "widget txwg 2 \"Outside\"\nstring text \"kept\"\nstring txls \"Colours\"\nint txlx 9\n");
    auto label = Load<CTxWidget>(u"Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(U16(label->String()), u"Green");
    EXPECT_EQ(label->GetTextIndex(), 1);
    auto outside = Load<CTxWidget>(u"Outside");
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(U16(outside->String()), u"kept");
}

TEST_F(CTextResources, DamagedPayloadsAreReportedWithTheirChunk)
{
    // These failures carry code 23 and give no widget at all, unlike the missing text list with
    // its code 24, after which the label still loads.
    const struct
    {
        const char* tag;
        const char16_t* message;
    } cases[] = {{"fbld", u"TxWidget fbld."}, {"txsz", u"TxWidget txsz."}, {"txwr", u"TxWidget txwr."},
                 {"txlx", u"TxWidget txlx."}, {"text", u"TxWidget text."}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        // Without this, a report left by an earlier tag would still be among the alerts.
        alerts.Clear();
        Write({CWidgetResWriter(Tag("txwg"), 1, u"Label").Raw(Cut(c.tag)).Block()});
        EXPECT_EQ(Load<CTxWidget>(u"Label"), nullptr);
        EXPECT_TRUE(Reported(23, c.message));
    }
    // A size whose payload is missing is not reported and changes nothing.
    CTxWidget label;
    for (const char* tag : {"fpsz", "fsiz"})
    {
        // The chunk goes straight to ParseResData, because a size cut short does not fail the load
        // and so could not be seen from a null result. The rewind puts the read position at the
        // start of the two bytes. The point height of 16 and the pixel height of 0 are the values
        // of a label nobody has sized.
        gCMemFile stream;
        ASSERT_EQ(stream.GrowBy(2), 0);
        ASSERT_EQ(stream.Rewind(), 0);
        alerts.Clear();
        EXPECT_EQ(label.ParseResData(Tag(tag), &stream, nullptr), 0);
        EXPECT_TRUE(Alerts().empty());
        EXPECT_EQ(label.FontPointHeight(), 16.0f);
        EXPECT_EQ(label.FontPixelHeight(), 0);
    }
}

TEST_F(CTextResources, TheConstructorBuildsLabelsAndEditors)
{
    Compiled("widget wdgt 1 \"Holder\"\nhier txwg \"Label\" tewg \"Field\"\n"
             "widget txwg 2 \"Label\"\nstring text \"L\"\n"
             "widget tewg 3 \"Field\"\nstring text \"F\"\n");
    std::unique_ptr<CWidget> holder(CWidget::CreateFromRes(gCString(u"Holder"), nullptr, nullptr));
    ASSERT_NE(holder, nullptr);
    // The order is reversed: 'hier' names Label first and Field second, yet Field is Child(0) and
    // Label is Child(1).
    ASSERT_EQ(holder->ChildCount(), 2);
    EXPECT_EQ(holder->Child(1)->TypeID(), CTxWidget::kTypeID);
    EXPECT_EQ(holder->Child(0)->TypeID(), CTxEdWidget::kTypeID);
}

TEST_F(CTextResources, TextOverAnImageShowsThePictureBeforeAList)
{
    // "Over" names a picture and also a list that does not exist. The picture wins and the list is
    // not even looked up, since no alert is raised. "Centred" leaves out 'fjst', so its text keeps
    // the default place in the middle.
    Compiled(Plate() + "widget tiwg 1 \"Over\"\nstring imag \"Plate\"\nstring imls \"NoSuchList\"\nint stim 1\n"
                       "string text \"Hi\"\nstring fjst \"left\"\n"
                       "widget tiwg 2 \"Centred\"\nstring imag \"Plate\"\nint stim 1\nstring text \"Hi\"\n");
    auto over = Load<CTxImWidget>(u"Over");
    ASSERT_NE(over, nullptr) << (Alerts().empty() ? std::string() : "alerts");
    ASSERT_NE(over->Image(), nullptr);
    EXPECT_EQ(over->ImageList(), nullptr);
    EXPECT_EQ(over->Width(), 60);
    EXPECT_EQ(over->Label().Positioner()->m_fXCentre, 0);
    EXPECT_EQ(over->Label().ClientRect().left, 0);
    EXPECT_TRUE(Alerts().empty());
    auto centred = Load<CTxImWidget>(u"Centred");
    ASSERT_NE(centred, nullptr);
    // Half of the width left over beside the label: a label 20 wide in the picture of 60 would
    // start at 20.
    EXPECT_EQ(centred->Label().ClientRect().left, CWidget::R(float(60 - centred->Label().Width()) * 0.5f));
}

TEST_F(CTextResources, AnEditorTakesItsTextColourAndSelectsItsText)
{
    // Index 2 would show Blue if the editor followed the list as a label does; it keeps "Typed"
    // and holds no list. "Plain" has no 'txcl' and shows the default, opaque black.
    Compiled("txlt 500 Colours 0 Red Green Blue\n"
             "widget tewg 1 \"Field\"\nstring text \"Typed\"\ncolour txcl 0xFF112233\nint txsz 1\n"
             "string txls \"Colours\"\nint txlx 2\nint xsiz 80\nint ysiz 20\n"
             "widget tewg 2 \"Plain\"\nstring text \"Black\"\n");
    auto field = Load<CTxEdWidget>(u"Field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->TextColour().Value(), 0xFF112233u);
    EXPECT_EQ(U16(field->String()), u"Typed") << "the list shows nothing";
    EXPECT_EQ(field->Label().TextList(), nullptr);
    // A selection of the whole text is anchored at its first character.
    EXPECT_EQ(field->AnchorPos(), 0);
    auto plain = Load<CTxEdWidget>(u"Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->TextColour().Value(), 0xFF000000u);
}
