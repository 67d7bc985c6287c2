#pragma once
#include <cstdint>

#include "CCoWidget.h"
#include "PictureResData.h"

class CImage8;
class gCImageList8;
template <class TImage, class TList> class CWidgetPicture;

// A widget that draws its client colour through an 8-bit mask: each mask
// value is the colour's coverage there, so one grey-level shape (an icon, a
// rendered text) shows in any colour and mix mode without a coloured copy.
// The mask is a CImage8, possibly a frame of a gCImageList8 (the frame is
// the list's current index), possibly held run-length compressed, and is
// read as it is held. It is hit where the mask value reaches the opaque
// threshold. Ownership of masks and lists: CWidgetPicture.h.
class CMaskWidget : public CCoWidget
{
public:
    // 'mkwg'.
    static constexpr uint32_t kTypeID = 0x6D6B7767;

    class CMaskWidgetDataHolder : public CWidgetDataHolder, public widgetres::SPictureChunks
    {
    };

    CMaskWidget() = default;
    // Deletes the mask, then the list, each unless it is shared.
    ~CMaskWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    [[nodiscard]] static CMaskWidget* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CMaskWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    // As the image widget's operations of the same names, on the mask.
    virtual long ResizeAroundImage(long redraw);
    virtual long SetImage(CImage8* mask, long resize, long redraw);
    virtual long SetImageList(gCImageList8* list);
    virtual long SetImage(long index, long resize, long redraw);
    virtual long AdvanceFrame(long resize, long redraw);
    // The mask's content: the client colour's alpha everywhere. 5 without
    // pixels.
    virtual long MakeContents();
    virtual long CompressImage();
    virtual long DecompressImage();
    virtual CImage8* Image() { return m_imMask; }
    // The list's current index, which any widget sharing the list moves.
    virtual long ImageIndex() const;
    virtual gCImageList8* ImageList() const { return m_pMaskList; }
    virtual long StretchImageOnSet() const { return m_fStretchImageOnSet; }
    virtual long SetStretchImageOnSet(long flag);
    virtual long Compressed() const;
    virtual long AlphaChanged(long redraw);

    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;
    long OpaquePixel(gCPoint& point) override;
    long GetAlpha(CImage8* alpha) override;
    // Effects see the widget as an image of its colour shaped by the mask.
    long EffectChanged(CWidgetEffectBase* effect, long redraw) override;
    long SizeChanged() override;
    [[nodiscard]] long SetFromResData(gCFile* file) override;
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CMaskWidgetDataHolder* holder);

    static const widgetres::SPictureWords kWords;

protected:
    CImage8* m_imMask = nullptr;
    gCImageList8* m_pMaskList = nullptr;
    int32_t m_fStretchImageOnSet = 0;

private:
    CWidgetPicture<CImage8, gCImageList8> Picture();
    // Whether the widget deletes m_imMask (see CWidgetPicture.h).
    int32_t m_fOwnsMask = 0;
};
