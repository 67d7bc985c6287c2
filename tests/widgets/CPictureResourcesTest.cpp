// Colour, frame, image and mask widgets from widget resources compiled by
// the resource compiler, with pictures in the tests' raw form.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "CCoWidget.h"
#include "CFrameWidget.h"
#include "CImWidget.h"
#include "CImNav.h"
#include "CMaskWidget.h"
#include "CPayloadEffect.h"
#include "CRawImageCodec.h"
#include "CResourcePool.h"
#include "ImagePixels.h"
#include "PamPicture.h"
#include "WidgetResourceSupport.h"
#include "gCImageList.h"
#include "gCImageList8.h"

namespace
{
// The fixture writes the ring, its mask and three solid pictures to temporary files and describes
// them in pictures, the resource text that tests put before their own widget lines. The ring and
// mask also stay in memory, so that loaded images can be compared pixel by pixel with what was
// written.
class CPictureResources : public CWidgetResFixture
{
protected:
    void SetUp() override
    {
        CWidgetResFixture::SetUp();
        ASSERT_TRUE(LoadPam(WidgetDataPath("ring.pam"), ring));
        AlphaOf(ring, ringMask);
        const std::string ringFile = TempPath("ring.rawi"), maskFile = TempPath("ring-mask.rawi");
        WriteRawi(ringFile, ring);
        WriteRawi(maskFile, ringMask);
        std::string frames;
        for (const char* colour : {"red", "green", "blue"})
        {
            // One solid colour per frame lets a pixel value tell which frame a widget shows. The
            // first letter of the name picks it: r, g, and blue for the rest.
            CImage solid(2, 2);
            CImNav(&solid).Fill(CPixel(colour[0] == 'r' ? 0xFFFF0000 : colour[0] == 'g' ? 0xFF00FF00 : 0xFF0000FF));
            const std::string path = TempPath(std::string(colour) + ".rawi");
            WriteRawi(path, solid);
            // The id grows with the length of the text so far, not with a count of frames. The
            // first line gets 20; it has at least 21 characters even with a bare file name, so the
            // second id is 41 or more. The ids therefore differ from each other and stay clear of
            // 10, 11, 30 and 31.
            frames += "imag " + std::to_string(20 + frames.size()) + " " + colour + " " + path + "\n";
        }
        // The order in a list is what imlx counts from zero: red is 0, green 1 and blue 2. Both
        // lists hold three entries, so index 5 lies outside either.
        pictures = "imag 10 Ring " + ringFile + "\nimag 11 RingMask " + maskFile + "\n" + frames +
                   "imlt 30 Frames 1 red green blue\n"
                   "iml8 31 Masks 1 RingMask RingMask RingMask\n";
    }
    template <class T> std::unique_ptr<T> Load(const char16_t* name)
    {
        return std::unique_ptr<T>(T::CreateFromRes(gCString(name), nullptr, nullptr));
    }

    CRawImageCodec codec;
    CImage ring;
    CImage8 ringMask;
    std::string pictures;
};

// The bytes of a chunk whose payload the reader cannot finish: the tag and
// half an integer or a string without its end.
Bytes Cut(const char* tag)
{
    // The same two bytes serve both kinds of chunk. An integer payload needs four bytes and finds
    // two; a string reads them as the UTF-16 letter A and then runs out of data before a
    // terminating zero.
    Bytes bytes;
    rescomp::AppendInt32(bytes, int32_t(Tag(tag)));
    bytes.push_back('A');
    bytes.push_back(0);
    return bytes;
}
} // namespace

TEST_F(CPictureResources, AHierarchyBuildsEveryKindAndColoursComeFromTheirChunks)
{
    Compiled(pictures + "widget wdgt 1 \"Holder\"\n"
                        "hier cowg \"Colour\" fmwg \"Frame\" imwg \"Picture\" mkwg \"Masked\"\n"
                        "widget cowg 2 \"Colour\"\ncolour colr 0x80FF0000\n"
                        "widget fmwg 3 \"Frame\"\ncolour colr 0x00000000\ncolour frcl 0xFF00FF00\n"
                        "widget imwg 4 \"Picture\"\nstring imag \"Ring\"\nint stim 1\nint opct 128\n"
                        "widget mkwg 5 \"Masked\"\nstring imag \"RingMask\"\nint stim 1\ncolour colr 0xFF0000FF\n");
    std::unique_ptr<CWidget> holder(CWidget::CreateFromRes(gCString(u"Holder"), nullptr, nullptr));
    ASSERT_NE(holder, nullptr) << (Alerts().empty() ? std::string() : "alerts");
    ASSERT_EQ(holder->ChildCount(), 4);
    // Children are numbered from the last one named: Colour comes first in hier and is Child(3),
    // Masked comes last and is Child(0).
    EXPECT_EQ(holder->Child(3)->TypeID(), CCoWidget::kTypeID);
    EXPECT_EQ(holder->Child(2)->TypeID(), CFrameWidget::kTypeID);
    EXPECT_EQ(holder->Child(1)->TypeID(), CImWidget::kTypeID);
    EXPECT_EQ(holder->Child(0)->TypeID(), CMaskWidget::kTypeID);
    EXPECT_EQ(static_cast<CCoWidget*>(holder->Child(3))->GetClientColour().Value(), 0x80FF0000u);
    auto* frame = static_cast<CFrameWidget*>(holder->Child(2));
    EXPECT_EQ(frame->GetClientColour().Value(), 0u);
    EXPECT_EQ(frame->GetRegionColour().Value(), 0xFF00FF00u);
    auto* picture = static_cast<CImWidget*>(holder->Child(1));
    ASSERT_NE(picture->Image(), nullptr);
    // The resource gives no size; with stim 1 the widget takes the width of its picture, here 64.
    EXPECT_EQ(picture->Width(), 64);
    EXPECT_EQ(Pixels(*picture->Image()), Pixels(ring));
    EXPECT_EQ(picture->OpaqueThreshold(), 128u);
    auto* masked = static_cast<CMaskWidget*>(holder->Child(0));
    ASSERT_NE(masked->Image(), nullptr);
    EXPECT_EQ(GreyLevels(*masked->Image()), GreyLevels(ringMask));
    EXPECT_EQ(masked->GetClientColour().Value(), 0xFF0000FFu);
}

TEST_F(CPictureResources, ASharedPictureIsOnePoolObjectThatNoWidgetDeletes)
{
    // Shared is listed twice, so one resource makes two widgets, Child(2) and Child(1), and
    // SharedMask is Child(0). With imsh 1 they take their pictures from the application's image
    // pool.
    Compiled(pictures + "widget wdgt 1 \"Holder\"\nhier imwg \"Shared\" imwg \"Shared\" mkwg \"SharedMask\"\n"
                        "widget imwg 2 \"Shared\"\nstring imag \"Ring\"\nint imsh 1\nint stim 1\n"
                        "widget mkwg 3 \"SharedMask\"\nstring imag \"RingMask\"\nint imsh 1\nint stim 1\n");
    std::unique_ptr<CWidget> holder(CWidget::CreateFromRes(gCString(u"Holder"), nullptr, nullptr));
    ASSERT_NE(holder, nullptr);
    CResourcePool* pool = app.GetPool(eResourcePoolImages);
    auto* first = static_cast<CImWidget*>(holder->Child(1));
    auto* second = static_cast<CImWidget*>(holder->Child(2));
    ASSERT_NE(first->Image(), nullptr);
    EXPECT_EQ(first->Image(), second->Image());
    EXPECT_TRUE(first->Image()->IsPoolOwned());
    // The mask is an 8-bit image of its own in the same pool.
    auto* mask = static_cast<CMaskWidget*>(holder->Child(0));
    ASSERT_NE(mask->Image(), nullptr);
    EXPECT_EQ(mask->Image()->GetBitsPerPixel(), 8);
    // Three widgets use two pictures, so the pool holds two objects: one ring for both image
    // widgets and one mask.
    EXPECT_EQ(pool->GetSize(), 2);
    CImage* shared = first->Image();
    // Deleting the holder takes its children with it. The raw pointer kept above stays usable only
    // because the pool owns the image; if a widget deleted it, the reads below would touch freed
    // memory.
    holder.reset();
    ASSERT_EQ(pool->GetSize(), 2);
    EXPECT_EQ(pool->GetResourceAtIndex(0), shared);
    EXPECT_EQ(Pixels(*shared), Pixels(ring));
}

TEST_F(CPictureResources, ACompressedPictureAndMaskAreHeldCompressedAndDrawAsThePlainOnes)
{
    Compiled(pictures + "widget imwg 2 \"Plain\"\nstring imag \"Ring\"\nint stim 1\n"
                        "widget imwg 3 \"Packed\"\nstring imag \"Ring\"\nint imcm 1\nint stim 1\n"
                        "widget mkwg 4 \"PackedMask\"\nstring imag \"RingMask\"\nint imcm 1\nint stim 1\n");
    auto plain = Load<CImWidget>(u"Plain");
    auto packed = Load<CImWidget>(u"Packed");
    auto mask = Load<CMaskWidget>(u"PackedMask");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(packed, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(plain->Compressed(), 0);
    EXPECT_EQ(packed->Compressed(), 1);
    EXPECT_EQ(mask->Compressed(), 1);
    EXPECT_EQ(packed->Width(), 64);
    CImage a(64, 64), b(64, 64);
    // The packed picture is compared through drawing, since it is held in another form than the
    // plain one. Opacity 200 rather than 255 makes both go through a partly transparent draw.
    ASSERT_EQ(plain->RenderArea(gCRect(0, 0, 64, 64), &a, 200), 0);
    ASSERT_EQ(packed->RenderArea(gCRect(0, 0, 64, 64), &b, 200), 0);
    EXPECT_EQ(Pixels(a), Pixels(b));
}

TEST_F(CPictureResources, AListShowsItsFrameAndAFrameOutsideItFailsWithTheListKept)
{
    Compiled(pictures + "widget imwg 2 \"Third\"\nstring imls \"Frames\"\nint imlx 2\nint stim 1\n"
                        "widget imwg 3 \"Beyond\"\nstring imls \"Frames\"\nint imlx 5\n"
                        "widget mkwg 4 \"BeyondMask\"\nstring imls \"Masks\"\nint imlx 5\n");
    auto third = Load<CImWidget>(u"Third");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->ImageIndex(), 2);
    ASSERT_NE(third->Image(), nullptr);
    EXPECT_EQ(Pixels(*third->Image()), std::vector<uint32_t>(4, 0xFF0000FFu));
    EXPECT_EQ(third->Width(), 2);

    // The widget is filled in place with GetFromRes so that it can still be inspected after the
    // failure. Load would hand back only a null pointer, and the kept list would be out of reach.
    CImWidget beyond;
    EXPECT_EQ(beyond.GetFromRes(gCString(u"Beyond"), nullptr, nullptr), 6);
    EXPECT_NE(beyond.ImageList(), nullptr);
    EXPECT_EQ(beyond.ImageList()->GetCount(), 3);
    EXPECT_EQ(beyond.Image(), nullptr);
    CMaskWidget beyondMask;
    EXPECT_EQ(beyondMask.GetFromRes(gCString(u"BeyondMask"), nullptr, nullptr), 6);
    EXPECT_NE(beyondMask.ImageList(), nullptr);
    // Comparing the whole alert list also shows that loading Third reported nothing and that each
    // bad index gave one alert, in load order.
    EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(24, u"ImWidget change image idx failed."),
                                                     Report(24, u"MaskWidget change image idx failed.")}));
}

TEST_F(CPictureResources, PicturesThatCannotBeLoadedAreReportedByTheirWidget)
{
    // The alert depends on how the picture is asked for: a missing shared one is reported with 22,
    // a missing private one or list with 24. GetFromRes returns 23 in all six cases.
    const struct
    {
        const char* lines;
        std::vector<std::u16string> alerts;
    } cases[] = {
        {"widget imwg 2 \"W\"\nstring imag \"None\"\n", {Report(24, u"ImWidget image load failed!")}},
        {"widget imwg 2 \"W\"\nstring imag \"None\"\nint imsh 1\n", {Report(22, u"ImWidget image load.")}},
        {"widget imwg 2 \"W\"\nstring imls \"None\"\n", {Report(24, u"ImWidget image list load failed!")}},
        {"widget mkwg 2 \"W\"\nstring imag \"None\"\n", {Report(24, u"MaskWidget image load failed!")}},
        {"widget mkwg 2 \"W\"\nstring imag \"None\"\nint imsh 1\n", {Report(22, u"MaskWidget image load.")}},
        {"widget mkwg 2 \"W\"\nstring imls \"None\"\n", {Report(24, u"MaskWidget image list load failed!")}},
    };
    for (const auto& c : cases)
    {
        alerts.Clear();
        Compiled(pictures + c.lines);
        CCoWidget* widget = nullptr;
        CImWidget im;
        CMaskWidget mask;
        widget = std::string(c.lines).find("imwg") != std::string::npos ? static_cast<CCoWidget*>(&im) : &mask;
        EXPECT_EQ(widget->GetFromRes(gCString(u"W"), nullptr, nullptr), 23) << c.lines;
        EXPECT_EQ(Alerts(), c.alerts) << c.lines;
    }
}

TEST_F(CPictureResources, AChunkCutShortIsReportedWithItsClassWord)
{
    // The expected word need not be the widget's own class: colr is reported as CoWidget in image
    // and frame widgets, opac as Widget, and imcm as ImWidget even in a mask widget.
    const struct
    {
        uint32_t type;
        const char* tag;
        const char16_t* message;
    } cases[] = {
        {CImWidget::kTypeID, "imag", u"ImWidget imag."},     {CImWidget::kTypeID, "imsh", u"ImWidget imsh."},
        {CImWidget::kTypeID, "imcm", u"ImWidget imcm."},     {CImWidget::kTypeID, "imls", u"ImWidget imls."},
        {CImWidget::kTypeID, "imlx", u"ImWidget imlx."},     {CImWidget::kTypeID, "stim", u"ImWidget stim."},
        {CMaskWidget::kTypeID, "imag", u"MaskWidget imag."}, {CMaskWidget::kTypeID, "imsh", u"MaskWidget imsh."},
        {CMaskWidget::kTypeID, "imcm", u"ImWidget imcm."},   {CMaskWidget::kTypeID, "imls", u"MaskWidget imls."},
        {CMaskWidget::kTypeID, "imlx", u"MaskWidget imlx."}, {CMaskWidget::kTypeID, "stim", u"MaskWidget stim."},
        {CImWidget::kTypeID, "colr", u"CoWidget colr."},     {CFrameWidget::kTypeID, "frcl", u"FrameWidget frcl."},
        {CFrameWidget::kTypeID, "colr", u"CoWidget colr."},  {CCoWidget::kTypeID, "opac", u"Widget opac."},
    };
    for (const auto& c : cases)
    {
        alerts.Clear();
        // opct is complete and comes before the cut chunk, so its value 1 is already stored when
        // parsing stops at the cut one.
        Write({CWidgetResWriter(c.type, 1, u"W").Int(Tag("opct"), 1).Raw(Cut(c.tag)).Block()});
        std::unique_ptr<CWidget> widget;
        if (c.type == CImWidget::kTypeID)
            widget.reset(new CImWidget);
        else if (c.type == CMaskWidget::kTypeID)
            widget.reset(new CMaskWidget);
        else if (c.type == CFrameWidget::kTypeID)
            widget.reset(new CFrameWidget);
        else
            widget.reset(new CCoWidget);
        EXPECT_EQ(widget->GetFromRes(gCString(u"W"), nullptr, nullptr), 16) << c.tag;
        // Each failure gives two alerts: first from the class that tried to read the payload, then
        // from the parser that gave up on the chunk.
        EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(23, c.message),
                                                         Report(23, u"Error parsing widget data chunk type.")}))
            << c.tag;
        EXPECT_EQ(widget->OpaqueThreshold(), 1u) << "what was read before stays";
    }
}

TEST_F(CPictureResources, EffectChunksGoToTheEffectConstructor)
{
    ASSERT_EQ(CPayloadEffect::Register(Tag("shad")), 0);
    Bytes shadow;
    // These are five 32-bit values, 20 bytes in all. The second is the colour and the fourth the
    // opacity checked below; the real 4.0 is stored as its bit pattern, since converting it would
    // store the integer 4.
    for (int32_t v : {2, int32_t(0xFF102030), std::bit_cast<int32_t>(4.0f), 100, 1})
        rescomp::AppendInt32(shadow, v);
    Bytes chunk;
    rescomp::AppendInt32(chunk, int32_t(Tag("shad")));
    chunk.insert(chunk.end(), shadow.begin(), shadow.end());
    // An opct chunk follows each effect chunk. The constructor must take exactly its 20 bytes from
    // Lit, or the next tag would be read from the wrong place and the threshold would not become
    // 3.
    Write({CWidgetResWriter(CImWidget::kTypeID, 1, u"Lit").Raw(chunk).Int(Tag("opct"), 3).Block(),
           CWidgetResWriter(CCoWidget::kTypeID, 2, u"Glowing").Int(Tag("glow"), 0).Int(Tag("opct"), 3).Block()});
    auto lit = Load<CImWidget>(u"Lit");
    ASSERT_NE(lit, nullptr);
    auto* effect = static_cast<CPayloadEffect*>(lit->EffectOver(2));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_nColour, 0xFF102030u);
    EXPECT_EQ(effect->Opacity(), 100);
    EXPECT_EQ(lit->OpaqueThreshold(), 3u) << "the chunks after it are read";
    // shad is withdrawn so that it does not outlast this test, and glow so that its chunk finds no
    // constructor. Glowing must therefore be loaded after these two calls.
    CWidgetEffectConstructor::Unregister(Tag("shad"));
    CWidgetEffectConstructor::Unregister(Tag("glow"));
    EXPECT_EQ(Load<CCoWidget>(u"Glowing"), nullptr);
    // The failure is reported on its way out: by the constructor that does not know the tag, then
    // by the widget, then by the chunk parser.
    EXPECT_EQ(Alerts(), (std::vector<std::u16string>{Report(24, u"Unrecognised type in widget constructor."),
                                                     Report(24, u"Widget glow effect failed."),
                                                     Report(23, u"Error parsing widget data chunk type.")}));
}
