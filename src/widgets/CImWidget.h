#pragma once
#include <cstdint>

#include "CCoWidget.h"
#include "CImWidgetFace.h"
#include "PictureResData.h"

class CImage;
class gCImageList;
template <class TImage, class TList> class CWidgetPicture;

// A widget that shows a 32-bit picture at its opacity: one CImage, possibly
// a frame of a gCImageList, possibly held run-length compressed. It is hit
// where its picture is opaque (the alpha under the pointer against the
// opaque threshold), and for gestures also where opaque pixels enclose the
// point. Widgets that draw a picture of their own derive from it and draw
// into the picture in MakeContents; a plain image widget's content is its
// client colour.
//
// A compressed picture is drawn, hit-tested and handed to effects through
// its run-length reader, never expanded in place. Translucent pixels are
// blended through the process-wide CPixel::m_pBlend255Proc, which a window
// with transparency swaps while it draws. Ownership of pictures and lists:
// CWidgetPicture.h.
class CImWidget : public CCoWidget, public CImWidgetFace
{
public:
    // 'imwg'.
    static constexpr uint32_t kTypeID = 0x696D7767;

    // What the picture chunks of a resource state until the hierarchy is
    // built.
    class CImWidgetDataHolder : public CWidgetDataHolder, public widgetres::SPictureChunks
    {
    };

    CImWidget() = default;
    // Deletes the picture, then the list, each unless it is shared.
    ~CImWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    [[nodiscard]] static CImWidget* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CImWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    // Sizes the widget to its picture (the base SetSize); 0 without one.
    virtual long ResizeAroundImage(long redraw);
    // The picture becomes the widget's (see CWidgetPicture::Set); with
    // resize, the widget takes its size. 6 for a null or empty picture.
    virtual long SetImage(CImage* image, long resize, long redraw);
    // The list of frames; the old one goes unless shared. 6 for null.
    virtual long SetImageList(gCImageList* list);
    // The frame at the index, remembered as the image index; 6 without a
    // list or for an index outside it.
    virtual long SetImage(long index, long resize, long redraw);
    // The frame after the one the list fetched last (shared lists step from
    // whichever widget fetched); 6 for fewer than two frames.
    virtual long AdvanceFrame(long resize, long redraw);
    // The picture's content: the client colour, opaque. 5 without pixels.
    virtual long MakeContents();
    virtual long CompressImage();
    virtual long DecompressImage();
    // The picture becomes first blended towards second by the fraction (0
    // first, 1 second; held to that range) with CPixel::AlphaMasked, over
    // the top-left area the three share.
    virtual long LerpImage(CImage* first, CImage* second, float fraction, long updateEffects, long redraw);
    virtual long LerpImage(long firstIndex, long secondIndex, float fraction, long updateEffects, long redraw);
    CImage* Image() override { return m_imImage; }
    // The index last selected through SetImage(index) while a list is set.
    virtual long ImageIndex() const { return m_pImageList ? m_nImageIndex : 0; }
    virtual gCImageList* ImageList() const { return m_pImageList; }
    virtual long StretchImageOnSet() const { return m_fStretchImageOnSet; }
    virtual long SetStretchImageOnSet(long flag);
    virtual long Compressed() const;
    // Effects built from the picture's alpha follow it, and it is repainted.
    virtual long AlphaChanged(long redraw);

    long SetSize(long width, long height, long redraw) override;
    long SetSize(gCPoint size, long redraw) override;
    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;
    long OpaquePixel(gCPoint& point) override;
    long OpaquePixelArea(gCPoint& point) override;
    long GetAlpha(CImage8* alpha) override;
    long EffectChanged(CWidgetEffectBase* effect, long redraw) override;
    long SizeChanged() override;
    long InvalidateArea(const gCRect& rect, long redraw) override { return CWidget::InvalidateArea(rect, redraw); }
    [[nodiscard]] long SetFromResData(gCFile* file) override;
    // The picture chunks; every other tag goes to the colour widget's parser.
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CImWidgetDataHolder* holder);

    // The messages of the picture chunks and of loading the picture.
    static const widgetres::SPictureWords kWords;

protected:
    CImage* m_imImage = nullptr;
    gCImageList* m_pImageList = nullptr;
    int32_t m_nImageIndex = 0;
    int32_t m_fStretchImageOnSet = 0;

private:
    CWidgetPicture<CImage, gCImageList> Picture();
    // Whether the widget deletes m_imImage (see CWidgetPicture.h).
    int32_t m_fOwnsImage = 0;
};
