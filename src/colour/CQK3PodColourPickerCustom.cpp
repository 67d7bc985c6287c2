// Pictures as the pod colour picker's main area: reading one from a stream,
// putting one in the main area's place, and picking colours from its
// pixels.
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3PodColourPicker.h"
#include "CStretcher.h"
#include "MessageIds.h"
#include "gCImageIO.h"
#include "gCStream.h"
#include "gCStringTable.h"

namespace podcustom
{
void ShowError(long code, uint32_t textID)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return;
    gCStringTable* table = app->GetStringTable();
    (void)app->ShowErrorMessage(code, table ? table->GetString(textID, 0)
                                            : gCString()); // the message is the report
}

// Whether the picture can be scaled at all: pictures come from data files of
// any size, and one wider or taller than the stretcher takes is refused
// before anything is made for it.
bool WithinStretchLimit(const CImage& picture)
{
    return picture.GetWidth() <= CStretcher::kMaxStretchSide &&
           picture.GetHeight() <= CStretcher::kMaxStretchSide;
}

// The main area's picture as the widget's own plain pixels: a picture the
// image pool shares is never drawn into, a compressed one is expanded. Null
// when that cannot be had.
CImage* OwnPlainPicture(CImWidget& area)
{
    CImage* image = area.Image();
    if (!image || !image->HasPixels())
        return nullptr;
    if (image->IsPoolOwned())
    {
        auto own = std::make_unique<CImage>(image);
        if (!own->HasPixels() || area.SetImage(own.get(), 0, 0))
            return nullptr;
        (void)own.release(); // the widget's from here (it may have fitted a copy in its place)
        image = area.Image();
        if (!image)
            return nullptr;
    }
    if (image->IsCompressed() && area.DecompressImage())
        return nullptr;
    return image == area.Image() && !image->IsCompressed() ? image : nullptr;
}
} // namespace podcustom

long CQK3PodColourPicker::LoadCustomPicker(gCStream* stream)
{
    if (!stream)
        return 6;
    CImage picture;
    if (stream->Rewind() || gCImageIO::ReadImage(*stream, &picture))
    {
        podcustom::ShowError(24, kUnreadablePictureText);
        return 0;
    }
    bool reported = false;
    if (ActivateCustomPicker(&picture, 1, reported) && !reported)
        podcustom::ShowError(24, kUnusablePictureText);
    return 0;
}

long CQK3PodColourPicker::ActivateCustomPicker(CImage* picture, long redraw)
{
    bool reported = false;
    return ActivateCustomPicker(picture, redraw, reported);
}

long CQK3PodColourPicker::ActivateCustomPicker(CImage* picture, long redraw, bool& reported)
{
    reported = false;
    if (!picture)
        return 24;
    if (!podcustom::WithinStretchLimit(*picture))
    {
        podcustom::ShowError(24, kUnscalablePictureText);
        reported = true;
        return 24;
    }
    CImage* area = m_pMainArea ? m_pMainArea->Image() : nullptr;
    CImage* source = picture;
    std::unique_ptr<CImage> scaled;
    if (area &&
        (picture->GetWidth() != area->GetWidth() || picture->GetHeight() != area->GetHeight()))
    {
        scaled = std::make_unique<CImage>(area->GetWidth(), area->GetHeight());
        if (!scaled->HasPixels() || CStretcher::StretchHiQ(scaled.get(), picture))
        {
            podcustom::ShowError(24, kUnscalablePictureText);
            reported = true;
            return 0; // the picker stays as it was
        }
        source = scaled.get();
    }
    // The style's own result does not stop the picture: the main area is
    // redrawn from it below.
    (void)SetPickerType(2, 0);
    // The template stands for the size the main area must have; its pixels
    // are not needed.
    CImage templ;
    if (templ.GetFromRes(kMainTemplateImage, nullptr, nullptr))
        return 22;
    area = m_pMainArea ? podcustom::OwnPlainPicture(*m_pMainArea) : nullptr;
    // The picture is drawn into the main area from here on.
    m_MainPainted = SPainted();
    if (!area || !source->HasPixels() || !templ.HasPixels() ||
        templ.GetWidth() != area->GetWidth() || templ.GetHeight() != area->GetHeight())
        return 24;
    {
        CImNav to(area);
        CImNav from(source);
        if (!to.IsLocked() || !from.IsLocked() || from.m_nWidth != to.m_nWidth ||
            from.m_nHeight != to.m_nHeight)
            return 24;
        for (int32_t y = 0; y < to.m_nHeight; ++y)
        {
            CPixel* out = to.Row(y);
            const CPixel* in = from.Row(y);
            for (int32_t x = 0; x < to.m_nWidth; ++x)
            {
                // The picture over white, inside the main area's own shape.
                const CPixel shown = CPixel::Blend(CPixel(0xFFFFFFFFu), in[x]);
                out[x] = CPixel(out[x].A(), shown.R(), shown.G(), shown.B());
            }
        }
    }
    if (m_pMainIndicator)
        (void)m_pMainIndicator->SetVisibility(0, 0);
    m_fCustomActive = 1;
    (void)RenderOuterArc(1);
    (void)m_pMainArea->AlphaChanged(0);
    (void)m_pMainArea->InvalidateTotal(redraw);
    return 0;
}

// --- Picking ---

long CQK3PodColourPicker::SetColourFromPicture(gCPoint point)
{
    CImage* image = m_pMainArea ? m_pMainArea->Image() : nullptr;
    if (!image || image->IsCompressed() || point.x < 0 || point.y < 0 ||
        point.x >= image->GetWidth() || point.y >= image->GetHeight())
        return 0;
    CPixel pixel;
    {
        CImNav nav(image);
        if (!nav.IsLocked() || point.x >= nav.m_nWidth || point.y >= nav.m_nHeight)
            return 0;
        pixel = nav.Row(point.y)[point.x];
    }
    // Outside the shape there is no colour to pick.
    if (pixel.A() == 0)
        return 0;
    float rgb[3] = {float(pixel.R()) / 255.0f, float(pixel.G()) / 255.0f,
                    float(pixel.B()) / 255.0f};
    return SetBackboneData(msgSetCurrentColour, this, int64_t(reinterpret_cast<intptr_t>(rgb)));
}

long CQK3PodColourPicker::DoCustomColourDrag()
{
    CAppBase* app = CAppBase::m_pApp;
    CImage* image = m_pMainArea ? m_pMainArea->Image() : nullptr;
    if (!app || !image || !image->HasPixels() || image->IsCompressed())
        return 0;
    CBackdrop* backdrop = m_pMainArea->Backdrop();
    const bool modal = backdrop && backdrop->DoModal(m_pMainArea) == 0;
    auto end = [&](long result)
    {
        // Only the area's own modal state is ended, never one opened above it.
        if (modal && CBackdrop::TopModal() == m_pMainArea)
            (void)backdrop->EndModal();
        return result;
    };
    auto pointer = [&]
    {
        gCPoint at = app->CursorLoc();
        m_pMainArea->DesktopToLocal(at);
        return at;
    };
    gCPoint previous = pointer();
    if (long r = SetColourFromPicture(previous))
        return end(r);
    const CLifeToken::CCheck live = LiveCheck();
    for (EDragPass pass; (pass = NextDragPass(live)) != EDragPass::kEnd;)
    {
        if (pass == EDragPass::kGone)
            return 2;
        const gCPoint at = pointer();
        if (at == previous)
            continue;
        previous = at;
        if (long r = SetColourFromPicture(at))
            return end(r);
    }
    return end(2);
}

long CQK3PodColourPicker::DoCustomColourDrag(gCPoint point, long state)
{
    if (state != 0 && state != 1)
        return 2;
    if (!m_pMainArea)
        return 2;
    m_pMainArea->ParentToLocal(point);
    if (state == 0)
    {
        m_ptCustomOld = point;
        if (long r = SetColourFromPicture(point))
            return r;
    }
    if (point != m_ptCustomOld)
    {
        m_ptCustomOld = point;
        if (long r = SetColourFromPicture(point))
            return r;
    }
    return 2;
}
