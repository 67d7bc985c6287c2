// The image widget's picture: who owns it, setting it from an image or a
// frame, fitting it to the widget, interpolating two images into it, and
// loading it from the widget's resource. Drawing and hit tests are in
// CImWidgetRender.cpp.
#include "CImWidget.h"

#include <algorithm>

#include "CImNav.h"
#include "CImage.h"
#include "CWidgetPicture.h"
#include "gCImageList.h"

// The entries are matched to their fields by position, so their order must stay that of
// SPictureWords.
const widgetres::SPictureWords CImWidget::kWords = {
    u"ImWidget imag.",
    u"ImWidget imsh.",
    u"ImWidget imcm.",
    u"ImWidget imls.",
    u"ImWidget imlx.",
    u"ImWidget stim.",
    u"ImWidget image load.",
    u"ImWidget image load failed!",
    u"ImWidget assign image failed.",
    u"ImWidget image list load failed!",
    u"ImWidget assign image list failed.",
    u"ImWidget change image idx failed.",
};

CImWidget::~CImWidget()
{
    Picture().Destroy();
}

// Groups the picture, its ownership flag and its list for the helper shared with the mask widget.
// Setting, fitting, compressing and destroying all pass through it, so the three members should be
// changed together.
CWidgetPicture<CImage, gCImageList> CImWidget::Picture()
{
    return {m_imImage, m_fOwnsImage, m_pImageList};
}

CImWidget* CImWidget::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CImWidget>(id, file, index);
}

CImWidget* CImWidget::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CImWidget>(name, file, index);
}

long CImWidget::ResizeAroundImage(long redraw)
{
    return Picture().ResizeAround(*this, redraw);
}

long CImWidget::SetImage(CImage* image, long resize, long redraw)
{
    return Picture().Set(*this, image, resize, redraw);
}

long CImWidget::SetImageList(gCImageList* list)
{
    return Picture().SetList(list);
}

long CImWidget::SetImage(long index, long resize, long redraw)
{
    // The check runs on the long value before it is narrowed to int32_t, and a refused index
    // leaves m_nImageIndex and the picture as they were.
    if (!m_pImageList || index < 0 || index >= m_pImageList->GetCount())
        return 6;
    m_nImageIndex = int32_t(index);
    return Picture().SetFrame(*this, index, resize, redraw);
}

long CImWidget::AdvanceFrame(long resize, long redraw)
{
    return Picture().Advance(*this, resize, redraw);
}

long CImWidget::MakeContents()
{
    if (!m_imImage)
        return 0;
    CImNav nav(m_imImage);
    if (!nav.IsLocked())
        return 5;
    // The colour's own alpha is replaced by 255: 0x40112233 fills the picture with 0xFF112233.
    nav.Fill(CPixel(m_pxClientColour.Value() | 0xFF000000u));
    return 0;
}

long CImWidget::CompressImage()
{
    return Picture().Compress();
}

long CImWidget::DecompressImage()
{
    return Picture().Decompress();
}

long CImWidget::Compressed() const
{
    return m_imImage && m_imImage->IsCompressed() ? 1 : 0;
}

long CImWidget::SetStretchImageOnSet(long flag)
{
    m_fStretchImageOnSet = flag ? 1 : 0;
    return 0;
}

long CImWidget::AlphaChanged(long redraw)
{
    return CWidgetPicture<CImage, gCImageList>::AlphaFollows(*this, redraw);
}

long CImWidget::SetSize(long width, long height, long redraw)
{
    // A base failure is answered before the picture is fitted.
    if (long r = CWidget::SetSize(width, height, redraw))
        return r;
    // Placed nowhere, the widget still needs a picture of its size.
    return Parent() ? 0 : SizeChanged();
}

long CImWidget::SetSize(gCPoint size, long redraw)
{
    // Goes through the other overload so that a widget without a parent gets its picture fitted
    // here too.
    return SetSize(size.x, size.y, redraw);
}

long CImWidget::SizeChanged()
{
    return Picture().Fit(*this);
}

long CImWidget::LerpImage(CImage* first, CImage* second, float fraction, long updateEffects, long redraw)
{
    // Beyond 0 and 1 the weight would leave 0 to 255.
    const float held = fraction >= 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    // A fraction of 0.2 gives weight 51, and 1 gives 255. A NaN fails the comparison above and
    // counts as 0, so it shows the first picture.
    const uint32_t weight = uint32_t(R(held * 255.0f));
    auto done = [&] { return redraw ? PassRedraw() : 0; };
    // Missing pictures or pixels are not an error: the picture stays as it is and a requested
    // redraw is still passed on.
    if (!first || !second || !m_imImage || !first->HasPixels() || !second->HasPixels() || !m_imImage->HasPixels())
        return done();
    // The smallest width and the smallest height are taken separately: a 100 x 80 picture with
    // sources of 120 x 60 and 90 x 90 blends over 90 x 60.
    const gCRect common(0, 0, std::min({m_imImage->GetWidth(), first->GetWidth(), second->GetWidth()}),
                        std::min({m_imImage->GetHeight(), first->GetHeight(), second->GetHeight()}));
    {
        // The navigators live only in this block, so they are gone before the effects below work
        // from the new picture.
        CImNav out(m_imImage, &common);
        CImNav from(first, &common);
        CImNav to(second, &common);
        if (!out.IsLocked() || !from.IsLocked() || !to.IsLocked())
            return 5;
        const int32_t w = std::min({out.m_nWidth, from.m_nWidth, to.m_nWidth});
        const int32_t h = std::min({out.m_nHeight, from.m_nHeight, to.m_nHeight});
        for (int32_t y = 0; y < h; ++y)
        {
            CPixel* o = out.Row(y);
            const CPixel* a = from.Row(y);
            const CPixel* b = to.Row(y);
            for (int32_t x = 0; x < w; ++x)
            {
                // The blend works on a copy of the pixel, so the first source is not changed by
                // it.
                CPixel p = a[x];
                p.AlphaMasked(weight, b[x]);
                o[x] = p;
            }
        }
    }
    // The effects follow the finished blend. An error from them is answered at once, with the new
    // pixels in place but the widget not yet invalidated.
    if (updateEffects)
        if (long r = UpdateAllEffects())
            return r;
    (void)InvalidateTotal(0);
    return done();
}

long CImWidget::LerpImage(long firstIndex, long secondIndex, float fraction, long updateEffects, long redraw)
{
    // Testing the smaller index against 0 and the larger against the count covers both: with 5
    // frames, the pair 2 and 7 is turned away because 7 is too large.
    if (!m_pImageList || std::min(firstIndex, secondIndex) < 0 ||
        std::max(firstIndex, secondIndex) >= m_pImageList->GetCount())
        return redraw ? PassRedraw() : 0;
    CImage* first = m_pImageList->Image(firstIndex);
    CImage* second = m_pImageList->Image(secondIndex);
    // A null frame is caught by this overload. m_nImageIndex is left alone, since a blend is not
    // one selected frame.
    return LerpImage(first, second, fraction, updateEffects, redraw);
}

long CImWidget::SetFromResData(gCFile* file)
{
    CImWidgetDataHolder holder;
    // Reading the block only collects the picture chunks in the holder; the picture is loaded from
    // it afterwards, once the block has been read without an error.
    if (long r = widgetres::ReadWidgetBlock(*this, file, holder, [&](uint32_t tag, gCMemFile* stream)
                                            { return ParseResData(tag, stream, &holder); }))
        return r;
    return widgetres::LoadPicture<CImage, gCImageList>(*this, holder, file, kWords);
}

long CImWidget::ParseResData(uint32_t tag, gCMemFile* stream, CImWidgetDataHolder* holder)
{
    CImWidgetDataHolder scratch;
    bool known = false;
    // Without a holder the chunk is parsed into scratch and its values are dropped. The flag
    // known, not the result, decides who handles the tag, so an error in a picture chunk is
    // answered and not tried again by the colour widget's parser.
    const long r = widgetres::ParsePictureChunk(tag, stream, holder ? *holder : scratch, kWords, known);
    return known ? r : CCoWidget::ParseResData(tag, stream, holder);
}
