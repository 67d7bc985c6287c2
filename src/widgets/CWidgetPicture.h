#pragma once
// What the image widget and the mask widget share about the picture they
// show (a CImage or a CImage8) and the list of frames it may come from
// (gCImageList or gCImageList8): who deletes what, setting, stretching,
// stepping through frames, fitting the picture to the widget's size and
// compressing it. Internal to the widget library; each widget keeps its own
// fields and hands them in as a view.
//
// Ownership: a picture a pool owns, or one that is a frame of the widget's
// list, is never deleted by the widget; any other picture becomes the
// widget's and is deleted when replaced. A pool-owned list is shared, any
// other is the widget's. A picture that belongs to someone else is never
// resized or drawn into: a private one takes its place first.
#include <cstdint>
#include <memory>

#include "CCoWidget.h"
#include "CPictureRows.h"
#include "CStretcher.h"
#include "CWidget.h"
#include "CWidgetEffectBase.h"

template <class TImage, class TList> class CWidgetPicture
{
public:
    CWidgetPicture(TImage*& image, int32_t& owned, TList*& list) : m_pImage(image), m_fOwned(owned), m_pList(list)
    {
    }

    // Whether the list holds the image as one of its frames.
    bool InList(const TImage* image) const
    {
        return m_pList && image && m_pList->Contains(image);
    }
    // Whether the widget would own the image once it shows it.
    bool Disposable(const TImage* image) const { return image && !image->IsPoolOwned() && !InList(image); }

    // The picture becomes image; the old one is deleted when it was the
    // widget's.
    void Take(TImage* image)
    {
        const bool owned = Disposable(image);
        Drop();
        m_pImage = image;
        m_fOwned = owned ? 1 : 0;
    }
    void Drop()
    {
        if (m_fOwned)
            delete m_pImage;
        m_pImage = nullptr;
        m_fOwned = 0;
    }
    // The destructor's part: the picture, then the list.
    void Destroy()
    {
        Drop();
        if (m_pList && !m_pList->IsPoolOwned())
            delete m_pList;
        m_pList = nullptr;
    }

    // A private plain copy of the image (read from its run-length form when
    // compressed); null when it cannot be made.
    static TImage* PlainCopy(TImage* image)
    {
        const gCRect bounds = CPictureRows<TImage>::Bounds(image);
        std::unique_ptr<TImage> copy(new TImage(bounds.Width(), bounds.Height()));
        if (!copy || !copy->HasPixels() || CStretcher::Blit(copy.get(), image))
            return nullptr;
        return copy.release();
    }

    // SetImage(image, resize, redraw): with stretching on, a private picture
    // of the widget's size receives the image stretched, and the image is
    // deleted when the widget would have owned it. The old picture stays
    // until the new one is in place; the picture the widget already shows
    // changes nothing.
    template <class TWidget> long Set(TWidget& widget, TImage* image, long resize, long redraw)
    {
        if (!image || !image->HasPixels())
            return 6;
        if (image == m_pImage)
            return 0;
        if (widget.StretchImageOnSet())
        {
            std::unique_ptr<TImage> fitted(new TImage(widget.Width(), widget.Height()));
            if (!fitted || !fitted->HasPixels())
                return 5;
            // A failed stretch leaves the image with the caller.
            if (long r = CStretcher::StretchBlit(fitted.get(), image, 0))
                return r;
            const bool disposable = Disposable(image);
            Take(fitted.release());
            if (disposable)
                delete image;
        }
        else
        {
            Take(image);
            if (resize)
                return widget.ResizeAroundImage(redraw);
        }
        if (widget.Visible())
            (void)widget.InvalidateClient(0); // the picture is in place whatever the repaint finds
        return redraw ? widget.PassRedraw() : 0;
    }

    // SetImageList: the old list goes unless a pool owns it; a frame of it
    // that the widget shows is first copied, so that the picture stays.
    long SetList(TList* list)
    {
        if (!list)
            return 6;
        if (list == m_pList)
            return 0;
        if (m_pList && !m_pList->IsPoolOwned())
        {
            if (m_pImage && !m_fOwned && !m_pImage->IsPoolOwned() && InList(m_pImage))
            {
                TImage* copy = PlainCopy(m_pImage);
                if (!copy)
                    return 5;
                m_pImage = copy;
                m_fOwned = 1;
            }
            delete m_pList;
        }
        m_pList = list;
        return 0;
    }

    // SetImage(index): the frame at the index.
    template <class TWidget> long SetFrame(TWidget& widget, long index, long resize, long redraw)
    {
        if (!m_pList || index < 0 || index >= m_pList->GetCount())
            return 6;
        return Set(widget, m_pList->Image(index), resize, redraw);
    }

    // The frame after the one the list fetched last, back to the first
    // after the last.
    template <class TWidget> long Advance(TWidget& widget, long resize, long redraw)
    {
        if (!m_pList || m_pList->GetCount() < 2)
            return 6;
        long next = m_pList->GetCurrentIndex() + 1;
        if (next < 0 || next >= m_pList->GetCount())
            next = 0;
        return widget.SetImage(next, resize, redraw);
    }

    // SizeChanged: the picture fitted to the widget's size and its content
    // made again, unless it already has that size. A widget with no area
    // has no picture to make.
    template <class TWidget> long Fit(TWidget& widget)
    {
        const int32_t w = widget.Width(), h = widget.Height();
        if (w <= 0 || h <= 0)
            return 0;
        if (m_pImage)
        {
            const gCRect bounds = CPictureRows<TImage>::Bounds(m_pImage);
            if (bounds.Width() == w && bounds.Height() == h)
                return 0;
            if (!m_fOwned)
            {
                // A shared picture or a frame of the list stays as it is for
                // its other users: the new content goes into a private one.
                std::unique_ptr<TImage> own(new TImage(w, h));
                if (!own || !own->HasPixels())
                    return 24;
                m_pImage = own.release();
                m_fOwned = 1;
            }
            else if (long r = m_pImage->SetSize(w, h))
                return r;
        }
        else
        {
            std::unique_ptr<TImage> made(new TImage(w, h));
            if (!made || !made->HasPixels())
                return 5;
            m_pImage = made.release();
            m_fOwned = 1;
        }
        return widget.MakeContents();
    }

    // ResizeAroundImage: the widget takes the picture's size (the base
    // widget's SetSize); 0 without a picture.
    template <class TWidget> long ResizeAround(TWidget& widget, long redraw)
    {
        if (!m_pImage)
            return 0;
        return widget.CWidget::SetSize(m_pImage->GetWidth(), m_pImage->GetHeight(), redraw);
    }

    // GetAlpha: the picture's coverage over its overlap with the 8-bit
    // image; the colour widget's answer for an opaque blit and where there
    // is no picture to copy.
    template <class TWidget> long Alpha(TWidget& widget, CImage8* alpha) const
    {
        if (!alpha || !alpha->HasPixels() || alpha->IsCompressed())
            return 0;
        if (widget.OpaqueBlit())
            return widget.CCoWidget::GetAlpha(alpha);
        bool done = false;
        const long r = CopyCoverage(alpha, done);
        return done ? r : widget.CCoWidget::GetAlpha(alpha);
    }

    // EffectChanged: the old area repainted, the effect recomputed from the
    // picture as `lend` (picture) hands it over (null: the picture cannot be
    // lent, 5), the total area rebuilt and repainted. Without a picture or
    // an effect nothing is recomputed.
    template <class TWidget, class TLend>
    long EffectFollows(TWidget& widget, CWidgetEffectBase* effect, long redraw, TLend&& lend)
    {
        (void)widget.InvalidateTotal(0); // the old area; the effect changes whatever it finds
        if (effect && m_pImage)
        {
            std::unique_ptr<CImage> owned;
            CImage* lent = lend(m_pImage, owned);
            if (!lent)
                return 5;
            if (long r = effect->WidgetChanged(lent))
                return r;
        }
        (void)widget.RebuildTotalAreaRect();
        (void)widget.InvalidateTotal(redraw);
        return 0;
    }

    // AlphaChanged: the effects follow the picture, and the widget is
    // repainted.
    static long AlphaFollows(CWidget& widget, long redraw)
    {
        if (long r = widget.UpdateAllEffects())
            return r;
        (void)widget.InvalidateTotal(redraw);
        return 0;
    }

    long Compress() { return m_pImage && !m_pImage->IsCompressed() ? m_pImage->Compress() : 0; }
    long Decompress() { return m_pImage && m_pImage->IsCompressed() ? m_pImage->Decompress() : 0; }
    long Compressed() const { return m_pImage && m_pImage->IsCompressed() ? 1 : 0; }

    // OpaquePixel: whether the coverage at the point reaches the threshold
    // (threshold 0: everywhere).
    long Opaque(uint32_t threshold, const gCPoint& point) const
    {
        if (threshold == 0)
            return 1;
        typename CPictureRows<TImage>::Value value{};
        if (!CPictureRows<TImage>::ValueAt(m_pImage, point.x, point.y, value))
            return 0;
        return SPictureTraits<TImage>::Coverage(value) >= threshold ? 1 : 0;
    }

    // GetAlpha's copy of the picture's coverage into the top-left overlap of
    // an 8-bit image, row by row: 0, or 5 when a side cannot be opened;
    // false in `done` when there is nothing to copy (no picture with pixels,
    // or no overlap), for the colour widget to answer.
    long CopyCoverage(CImage8* alpha, bool& done) const
    {
        done = false;
        if (!m_pImage || !m_pImage->HasPixels())
            return 0;
        const gCRect bounds = CPictureRows<TImage>::Bounds(m_pImage);
        const gCRect overlap(0, 0, std::min(bounds.Width(), alpha->GetWidth()),
                             std::min(bounds.Height(), alpha->GetHeight()));
        if (overlap.IsEmpty())
            return 0;
        done = true;
        CPictureRows<TImage> rows(m_pImage, overlap);
        CImNav8 out(alpha, &overlap);
        if (!rows.IsOpen() || !out.IsLocked())
            return 5;
        const int32_t w = std::min(rows.Area().Width(), out.m_nWidth);
        const int32_t h = std::min(rows.Area().Height(), out.m_nHeight);
        for (int32_t y = 0; y < h; ++y)
        {
            const auto* in = rows.Row(y);
            unsigned char* to = out.Row(y);
            for (int32_t x = 0; x < w; ++x)
                to[x] = uint8_t(SPictureTraits<TImage>::Coverage(in[x]));
        }
        return 0;
    }

private:
    TImage*& m_pImage;
    int32_t& m_fOwned;
    TList*& m_pList;
};
