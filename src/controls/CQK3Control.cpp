/*
 * Holds what the controls share: message routing, gloss, overlay and skin pictures for widgets,
 * the active state, and the flip of on/off values. Messages reach the subclass's ProcessLocalData
 * first, and the shared handling follows only where that returns 0. Pictures are loaded through
 * the application's resource file and index, and stretched skins are kept in its image pool so
 * that a later request for the same name reuses them. A flip sets the value through
 * ProcessLocalData before it notifies.
 */
#include "CQK3Control.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "CAppBase.h"
#include "CColourSpace.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "CPixel.h"
#include "CResourcePool.h"
#include "CStretcher.h"
#include "CWidgetConstructor.h"
#include "CWidgetEffectGradient.h"
#include "CWidgetEffectTexture.h"
#include "MessageIds.h"

long CQK3Control::ProcessData(uint32_t code, const void* data, int64_t value, long flag)
{
    const long r = ProcessLocalData(code, data, value, flag);
    // For this message value is the address of a 32-bit colour, not the colour itself. A subclass
    // that returns anything but 0 keeps UpdateCustomColourItems from being called here.
    if (r == 0 && code == msgPanelColour && value)
    {
        uint32_t colour = 0;
        std::memcpy(&colour, reinterpret_cast<const void*>(value), sizeof colour);
        (void)UpdateCustomColourItems(CPixel(colour), 0);
        return 0;
    }
    return r == 2 ? 0 : r;
}

namespace
{
gCFile* ResourceFile()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->GetResourceFile() : nullptr;
}

gCResourceIndex* ResourceIndex()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->GetResourceIndex() : nullptr;
}

// The shine's picture: the mask from one row above its middle down, at the
// top of a widget-sized image. Only what both share is copied, so a mask
// smaller than the widget leaves the rest clear instead of reading past it.
std::unique_ptr<CImage8> ShineFromMask(CImage8* mask, int32_t w, int32_t h)
{
    if (!mask || w <= 0 || h <= 0)
        return nullptr;
    auto shine = std::make_unique<CImage8>();
    if (shine->Create(w, h))
        return nullptr;
    // For h = 40 this gives 19, so mask rows 19 to 39 land in rows 0 to 20 of the shine. Heights
    // below 4 start at row 0.
    const int32_t e = h / 2 - 1 < 0 ? 0 : h / 2 - 1;
    const int32_t rows = std::min(h - e, mask->GetHeight() - e);
    const int32_t columns = std::min(w, mask->GetWidth());
    // A mask too short to reach the start row still yields an image, so the caller adds the
    // texture effect all the same.
    if (rows <= 0 || columns <= 0)
        return shine;
    CImNav8 from(mask);
    CImNav8 to(shine.get());
    if (!from.GetPixels() || !to.GetPixels())
        return nullptr;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(to.Row(y), from.Row(y + e), size_t(columns));
    return shine;
}

// Only a null widget is reported, with 6; a shine or gradient that cannot be made or added is left
// out and the result is still 0.
template <class TWidget> long AddGloss(TWidget* widget, long maskId, long position)
{
    if (!widget)
        return 6;
    auto texture = std::make_unique<CWidgetEffectTexture>();
    CImage8* mask = CImage8::CreateSharedFromRes(int32_t(maskId), ResourceFile(), ResourceIndex());
    std::unique_ptr<CImage8> shine = ShineFromMask(mask, widget->Width(), widget->Height());
    if (shine)
    {
        CWidgetEffectTexture* effect = texture.get();
        // A result of 0 means the widget has taken the effect, so the smart pointer must let go of
        // it. Otherwise the effect and the shine are both freed on leaving.
        if (widget->AddEffectO(effect, position, 0) == 0)
        {
            (void)texture.release();
            (void)effect->SetTexture(shine.release(), 0);
            (void)effect->SetBlendMode(0, 0);
            (void)widget->EffectChanged(effect, 0);
            (void)effect->SetColour(CPixel(0xFFFFFFFFu), 0);
            (void)effect->SetOpacity(70, 0);
        }
        (void)widget->AlphaChanged(0);
    }
    // Under the shine a faint dark-to-light gradient, whatever became of it.
    auto gradient = std::make_unique<CWidgetEffectGradient>();
    (void)gradient->SetOpacity(30, 0);
    gradient->Gradient().SetColourAtIndex(0, CPixel(0xFF000000u));
    gradient->Gradient().SetColourAtIndex(1, CPixel(0xFFFFFFFFu));
    // Ownership passes as with the texture: released only once the widget has accepted the
    // gradient.
    if (widget->AddEffectO(gradient.get(), 1, 0) == 0)
    {
        CWidgetEffectGradient* added = gradient.release();
        (void)added->GradientChanged(0);
    }
    return 0;
}
} // namespace

long CQK3Control::CreateGlossEffect(CMaskWidget* widget, long maskId, long position)
{
    return AddGloss(widget, maskId, position);
}

long CQK3Control::CreateGlossEffect(CImWidget* widget, long maskId, long position)
{
    return AddGloss(widget, maskId, position);
}

// Returns 0 on failure too, so a caller cannot tell from the result whether an overlay is there.
long CQK3Control::CreateCurvedCutoutOverlay(CWidget* parent, long redraw)
{
    if (!parent)
        return 0;
    CWidget* overlay = CWidgetConstructor::Construct(kCutoutOverlayWidget, CImWidget::kTypeID, nullptr, nullptr);
    if (!overlay)
        return 0;
    // The parent has not taken the overlay when this fails, so it is deleted here.
    if (parent->InsertChildAt(overlay, 0, 0))
    {
        delete overlay;
        return 0;
    }
    return UpdateCurvedCutoutOverlay(parent, redraw, nullptr);
}

long CQK3Control::UpdateCurvedCutoutOverlay(CWidget* parent, long redraw, CImage* source)
{
    auto* overlay = parent ? dynamic_cast<CImWidget*>(parent->FindByID(uint32_t(kCutoutOverlayWidget))) : nullptr;
    if (!overlay)
        return 0;
    if (!source)
        source = CImage::CreateSharedFromRes(kCutoutOverlayImage, ResourceFile(), ResourceIndex());
    if (!source)
        return 0;
    const int32_t w = overlay->Width(), h = overlay->Height();
    if (w <= 0 || h <= 0)
        return 0;
    CImage* picture = overlay->Image();
    // A picture of the right size is redrawn in place; a new one is made only when there is none
    // or the overlay's size has changed.
    if (!picture || picture->GetWidth() != w || picture->GetHeight() != h)
    {
        auto made = std::make_unique<CImage>();
        // Until SetImage succeeds the new image belongs to the smart pointer, which frees it on
        // the early return.
        if (made->Create(w, h) || overlay->SetImage(made.get(), 0, 0))
            return 0;
        picture = made.release();
    }
    (void)CStretcher::ConstructFromCorners(picture, source, 1);
    (void)overlay->AlphaChanged(redraw);
    return 0;
}

// Writes a ring with soft edges; outer and inner are its diameters as fractions of the longer
// side. With a 101 by 101 image, outer 1 and inner 0.5, m is 100, a is 49 and b is 24: distances
// from 24 to 49 get 255, and 23.5 and 49.5 both get 127.5, stored as 128. Returns 5 when there are
// no pixels to write.
long CQK3Control::CreateAlphaCircle(CImageBase* image, float outer, float inner)
{
    void* pixels = nullptr;
    if (!image || image->Lock(pixels) || !pixels)
        return 5;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    const int32_t bytesPerPixel = image->GetBytesPerPixel();
    const int32_t rowBytes = image->GetLockedRowBytes();
    const float cx = float(w - 1) * 0.5f, cy = float(h - 1) * 0.5f;
    const float m = float(std::max(w, h) - 1);
    const float a = outer * m * 0.5f - 1.0f;
    const float b = inner * m * 0.5f - 1.0f;
    // The limits are squared so that pixels outside the ring are settled without a square root.
    const float farthest = (a + 1.0f) * (a + 1.0f);
    const float nearest = (b - 1.0f) * (b - 1.0f);
    auto* base = static_cast<unsigned char*>(pixels);
    for (int32_t i = 0; i < h; ++i)
    {
        unsigned char* row = base + ptrdiff_t(i) * rowBytes;
        for (int32_t j = 0; j < w; ++j)
        {
            const float dx = cx - float(j), dy = cy - float(i);
            const float d2 = dx * dx + dy * dy;
            float value = 0.0f;
            if (!(d2 > farthest || d2 < nearest))
            {
                const float d = std::sqrt(d2);
                if (d < a)
                    value = d <= b ? 255.0f - (b - d) * 255.0f : 255.0f;
                else
                    value = 255.0f - (d - a) * 255.0f;
            }
            const long rounded = long(value > 0.0f ? value + 0.5f : value - 0.5f);
            const unsigned char byte = (unsigned char)(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
            // With one byte per pixel the value is the whole pixel; with four only the alpha
            // changes and the colour stays. Other depths are left untouched.
            if (bytesPerPixel == 1)
                row[j] = byte;
            else if (bytesPerPixel == 4)
            {
                // The alpha is the top byte of the pixel's 32-bit value.
                uint32_t pixel;
                std::memcpy(&pixel, row + ptrdiff_t(j) * 4, 4);
                pixel = (pixel & 0x00FFFFFFu) | uint32_t(byte) << 24;
                std::memcpy(row + ptrdiff_t(j) * 4, &pixel, 4);
            }
        }
    }
    (void)image->Unlock();
    return 0;
}

// Effects other than a gradient are left alone, and the result is 0 either way.
long CQK3Control::TintHighlight(CWidgetEffectBase* highlight, CPixel colour, long redraw)
{
    auto* gradient = dynamic_cast<CWidgetEffectGradient*>(highlight);
    if (!gradient)
        return 0;
    // A dull panel colour would tint the highlight muddy: below these it is
    // a light grey multiplied in instead.
    constexpr float kDullLimit = 0.2f;
    constexpr uint32_t kDullHighlight = 0xFFD0D0D0u;
    constexpr long kMixMultiply = 5;
    constexpr long kMixColour = 27;
    float hue = 0.0f, lightness = 0.0f, saturation = 0.0f;
    CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f,
                           hue, lightness, saturation);
    // A mid grey of 128, 128, 128 has saturation 0 and counts as dull; a pure red has saturation 1
    // and lightness 0.5 and keeps its colour.
    const bool dull = saturation < kDullLimit || lightness < kDullLimit;
    const CPixel tint = dull ? CPixel(kDullHighlight) : colour;
    gradient->Gradient().SetColourAtIndex(0, tint);
    gradient->Gradient().SetColourAtIndex(1, tint);
    (void)gradient->SetBlendMode(dull ? kMixMultiply : kMixColour, 0);
    // A gradient that is not on a widget yet just keeps the new settings, with nobody to tell.
    if (CWidget* owner = gradient->Widget())
        (void)owner->EffectChanged(gradient, redraw);
    return 0;
}

void CQK3Control::ShowPooledSkin(CImWidget* root, const char16_t* prefix, int32_t skinID, long horizontal, long redraw)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!root || !app)
        return;
    // The size is part of the name, so a 120 by 24 root looks for the prefix followed by 120x24
    // and never gets a picture pooled here for another size.
    gCString name(prefix);
    name += long(root->Width());
    name += u"x";
    name += long(root->Height());
    ShowNamedPooledSkin(root, name, skinID, horizontal, redraw);
}

void CQK3Control::ShowNamedPooledSkin(CImWidget* root, const gCString& name, int32_t skinID, long horizontal,
                                      long redraw)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!root || !app)
        return;
    const int32_t w = root->Width(), h = root->Height();
    // A pooled picture is shown without comparing its size, skin or direction, so the name must
    // differ wherever any of these do.
    if (auto* pooled = dynamic_cast<CImage*>(app->FindResourceByName(eResourcePoolImages, name)))
    {
        (void)root->SetImage(pooled, 0, 0);
        (void)root->AlphaChanged(redraw);
        return;
    }
    // With skin id 0 only a picture already in the pool can be shown.
    if (!skinID)
        return;
    CImage* skin = CImage::CreateSharedFromRes(skinID, ResourceFile(), ResourceIndex());
    CResourcePool* pool = app->GetPool(eResourcePoolImages);
    auto made = std::make_unique<CImage>();
    // Whatever fails leaves the root's own picture in place.
    if (!skin || !pool || made->Create(w, h) || CStretcher::ConstructFromEdges(made.get(), skin, horizontal, 1))
        return;
    // The name has to be set before the image joins the pool, because later calls look it up by
    // that name.
    made->SetName(name);
    (void)made->Compress();
    // If the pool refuses the image, it is freed here and the root keeps its picture; after
    // success the smart pointer must release it.
    if (pool->Add(made.get()))
        return;
    (void)root->SetImage(made.release(), 0, 0);
    (void)root->AlphaChanged(0);
    if (redraw)
        (void)root->InvalidateTotal(1);
}

long CQK3Control::SetRootActive(long active, long apply, long redraw)
{
    // Half opacity reads as unavailable on any panel colour.
    constexpr uint32_t kInactiveOpacity = 128;
    // Any nonzero active counts as on. Leaving when nothing changes keeps a repeated call from
    // locking or unlocking the state a second time.
    if (!m_pRoot || (RootActive() != 0) == (active != 0))
        return 0;
    (void)m_pRoot->SetActive(active);
    if (active)
    {
        (void)m_pRoot->SetOpacity(255, 0);
        (void)UnlockState();
    }
    else
    {
        (void)m_pRoot->SetOpacity(kInactiveOpacity, 0);
        (void)LockState(0, apply, 0);
    }
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// A control without a root reads as inactive.
long CQK3Control::RootActive() const
{
    return m_pRoot ? m_pRoot->Active() : 0;
}

// Here on is the state before the flip, so 1 sends 0.0 and 0 sends 1.0. Both calls get the address
// of a local, which is valid only while they run.
void CQK3Control::FlipValue(long on)
{
    float v = on ? 0.0f : 1.0f;
    (void)ProcessLocalData(msgControlValue, this, int64_t(reinterpret_cast<intptr_t>(&v)), 1);
    (void)Notify(msgControlValueChanged, &v);
}

long CQK3Control::FlipOnRelease(CWidget* widget, CWidget*& handled, long on)
{
    bool over = false;
    // A nonzero tracking result goes straight back to the caller and the value stays as it was.
    if (long r = TrackQuietPress(widget, handled, over))
        return r;
    if (over)
        FlipValue(on);
    return 0;
}
