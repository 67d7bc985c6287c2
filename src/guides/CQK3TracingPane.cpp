/*
 * Runs a panel that shows the tracing image with its settings, and supplies two drawing helpers
 * for thumbnails. Setup builds the controls on widgets found by ID, so it has to run before the
 * update methods have anything to work on. Messages bring new state in through ProcessContentData
 * to those methods, while clicks and slider moves go out as commands or backbone notices. An
 * update given null or -1 asks the backbone for the current value instead.
 */
#include "CQK3TracingPane.h"

#include <algorithm>

#include "CAppBase.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3Control.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CStretcher.h"
#include "MessageIds.h"
#include "gCRect.h"
#include "gCStringTable.h"

namespace
{
constexpr uint32_t kLoadTracingImage = 0xB2DFA0F5;
constexpr uint32_t kToggleTraceVisibility = 0xB2DFA0F4;
constexpr uint32_t kSetTraceOpacityValue = 0xB2DFA1AA;
// The popup opens at the button's widget.
constexpr int32_t kAtAnchor = 6;

// Message and command values travel as int64_t, so an address is packed here and unpacked by the
// casts in ProcessContentData. The object pointed to must last as long as the call that receives
// it.
template <class T> int64_t At(T* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

gCString Text(uint32_t id)
{
    // Without an app or a string table the text is empty, and the callers carry on with that.
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// Shows the error when there is an app and gives 22 in either case, so SetupContents can return
// the result directly.
long NotMade()
{
    if (CAppBase::m_pApp)
        (void)CAppBase::m_pApp->ShowErrorMessage(22, Text(CQK3TracingPane::kNotMadeText));
    return 22;
}
} // namespace

CImage* ThumbnailPicture(CImWidget& widget)
{
    CImage* image = widget.Image();
    // A picture is reused only on an exact match of size: for a widget of 120 by 90, a picture of
    // 100 by 90 is replaced by a new one of 120 by 90.
    if (image && image->GetWidth() == widget.Width() && image->GetHeight() == widget.Height())
        return image;
    if (widget.Width() <= 0 || widget.Height() <= 0)
        return nullptr;
    auto* fresh = new CImage(widget.Width(), widget.Height());
    // A non-zero answer from SetImage means that the widget did not take the new image, so it
    // still belongs to this function and is deleted here.
    if (!fresh->HasPixels() || widget.SetImage(fresh, 0, 0))
    {
        delete fresh;
        return nullptr;
    }
    return widget.Image();
}

long StretchInto(CImage& target, const gCRect& part, const CImage& picture)
{
    if (part.IsEmpty())
        return 0;
    // Scaling goes into a temporary image of the part's exact size, and its rows are then copied
    // to the target. Pixels of the target outside the part stay as they were.
    CImage scaled(part.Width(), part.Height());
    if (!scaled.HasPixels())
        return 5;
    if (long r = CStretcher::StretchBlit(&scaled, const_cast<CImage*>(&picture), 1))
        return r;
    CImNav from(&scaled);
    CImNav to(&target, &part);
    if (!from.IsLocked() || !to.IsLocked())
        return 5;
    // Both directions stop at the smaller of the two sizes, so neither view is read or written
    // past its edge.
    for (int32_t y = 0; y < to.m_nHeight && y < from.m_nHeight; ++y)
        std::copy_n(from.Row(y), std::min(to.m_nWidth, from.m_nWidth), to.Row(y));
    return 0;
}

CQK3TracingPane::CQK3TracingPane()
{
    m_nContentsResource = kPanelID;
    m_nPersistencyID = int32_t(kPersistencyTag);
}

CQK3TracingPane::~CQK3TracingPane() = default;

// --- Set-up ---

long CQK3TracingPane::SetupContents(int64_t)
{
    // The image is not kept here. The call tests that the shared resource can be had, and setup
    // ends with 24 when it cannot.
    if (!CImage::CreateSharedFromRes(kPaneImageID, nullptr, nullptr))
        return 24;
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    CWidget* thumbnail = root ? root->FindByID(uint32_t(kThumbnailID)) : nullptr;
    // The thumbnail and its button are required, and setup fails with a message without them. The
    // widgets further down are optional: a missing one just leaves out its control.
    if (!thumbnail)
        return NotMade();
    (void)CQK3Control::CreateCurvedCutoutOverlay(thumbnail, 0);
    // This button carries its command in m_nCommandID; HandleLocalButtonClick has no case for its
    // ID, which it shares with the thumbnail widget.
    auto* button = new CQK2Button;
    button->SetTipID(long(kLoadTracingImage));
    button->m_nCommandID = int32_t(kLoadTracingImage);
    button->m_rIdleOpacity = 255.0f;
    button->m_rRolloverOpacity = 240.0f;
    button->m_rStepTime = 1.0f;
    button->m_fRolloverHighlight = 1;
    if (!AddControl(button, thumbnail, 0, kThumbnailID))
        return NotMade();

    if (CWidget* widget = root->FindByID(uint32_t(kMenuButtonID)))
        (void)AddControl(new CQK3PushButton, widget, kMenuButtonCreator, kMenuButtonID);
    if (CWidget* widget = root->FindByID(uint32_t(kVisibilityButtonID)))
        if (auto* b = static_cast<CQK3PushButton*>(
                AddControl(new CQK3PushButton, widget, kVisibilityIcons, kVisibilityButtonID)))
            (void)b->SetText(Text(kVisibilityText), 0);
    if (CWidget* widget = root->FindByID(uint32_t(kTransformButtonID)))
        if (auto* b = static_cast<CQK3PushButton*>(
                AddControl(new CQK3PushButton, widget, kTransformIcon, kTransformButtonID)))
            (void)b->SetText(Text(kTransformText), 0);

    if (CWidget* widget = root->FindByID(uint32_t(kOpacitySliderID)))
    {
        // The creator lives only in this block and is passed by address, so AddControl has to be
        // called before the block ends.
        CQK4SliderCreator creator(-1, 1, 1, 0.0f, 1.0f, 1);
        creator.m_csTitle = Text(kOpacityText);
        // Listed with the controls, so that it goes while its widgets are
        // still there to let go of; a slider that cannot be set up is gone.
        m_pSlider = static_cast<CQK4Slider*>(AddControl(new CQK4Slider, widget, At(&creator), kOpacitySliderID));
    }
    return 0;
}

long CQK3TracingPane::GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                                CXFormWidget::ERelativeScreen* screen)
{
    // An answer of 0 leaves both outputs untouched, while 2 goes with a position filled in from
    // the cursor.
    if (!positioner)
        return 0;
    const gCPoint cursor = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    positioner->m_rX = float(cursor.x);
    positioner->m_rY = float(cursor.y);
    if (screen)
        *screen = CXFormWidget::eScreenOfPoint;
    return 2;
}

// Refreshes the controls without redrawing. Null and -1 are the values that make the update
// methods fetch the state themselves.
long CQK3TracingPane::PrepareForShow(long, long, int64_t)
{
    (void)UpdateTraceThumbnail(nullptr, 0);
    (void)UpdateOpacitySlider(-1.0f, 0);
    (void)UpdateTraceVisibilityIcon(0);
    (void)UpdateTransformButton(-1, 0);
    return 0;
}

// --- Messages and clicks ---

long CQK3TracingPane::ProcessContentData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    // For both messages the value is taken as an image address, and zero makes
    // UpdateTraceThumbnail fetch the backbone's image. The slider is refreshed as well, since it
    // is active only while the backbone has an image.
    case msgCloneSourceChanged:
    case msgClearTracingImage:
        (void)UpdateOpacitySlider(-1.0f, 0);
        (void)UpdateTraceThumbnail(reinterpret_cast<const CImage*>(intptr_t(value)), 1);
        return 0;
    case msgTracingVisibility:
        (void)UpdateTraceVisibilityIcon(1);
        return 0;
    case msgTracingTransformMode:
        if (const auto* mode = reinterpret_cast<const int32_t*>(intptr_t(value)))
            (void)UpdateTransformButton(*mode, 1);
        return 0;
    case msgTracingOpacity:
        if (const auto* opacity = reinterpret_cast<const float*>(intptr_t(value)))
            (void)UpdateOpacitySlider(*opacity, 1);
        return 0;
    case msgControlValueChanged:
    {
        const auto* control = static_cast<const CQK2Control*>(data);
        // Changes of other controls, and notices without a value, end with 0; only the slider's
        // own change becomes a command.
        if (!m_pSlider || control != m_pSlider || !value)
            return 0;
        // The command gets the address of this local copy, so it never works on the sender's
        // float.
        float opacity = *reinterpret_cast<const float*>(intptr_t(value));
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            (void)ui->ExecuteCommand(kSetTraceOpacityValue, At(&opacity), this, 1);
        return 2;
    }
    default:
        return 0;
    }
}

long CQK3TracingPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    switch (control->ID())
    {
    // The transform button sends a notice to the backbone and needs no interface manager; the
    // other two buttons do nothing without one.
    case kTransformButtonID:
        (void)SetBackboneData(msgTracingChanged, this, 0);
        return 0;
    case kVisibilityButtonID:
        if (ui)
            (void)ui->ExecuteCommand(kToggleTraceVisibility, 0, this, 1);
        return 0;
    case kMenuButtonID:
        if (ui && ui->m_pMenuManager)
        {
            CQK3MenuInfo info;
            info.m_nTextListID = kTracingMenu;
            info.m_nMenuID = kTracingMenu;
            info.m_pAnchor = control->Root();
            info.m_nPlacement = kAtAnchor;
            (void)ui->m_pMenuManager->DoPopupMenu(&info, this);
        }
        return 0;
    default:
        return 0;
    }
}

long CQK3TracingPane::UpdateLocalPanelStyle(CPixel colour)
{
    // The colour is a parameter of this call, so its address holds only until the method returns
    // and the controls have to read it during ProcessData.
    const int64_t value = At(&colour);
    // The slider is one of the controls.
    for (long k = 0; k < ControlCount(); ++k)
        if (CQK2Control* control = ControlAt(k))
            (void)control->ProcessData(msgPanelColour, this, value, 1);
    return 0;
}

// --- Showing the state ---

CImage* CQK3TracingPane::BackboneImage()
{
    CImage* image = nullptr;
    (void)GetBackboneData(msgTracingImage, this, At(&image)); // none answered: no picture
    return image;
}

long CQK3TracingPane::UpdateTraceThumbnail(const CImage* image, long redraw)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    auto* widget = root ? dynamic_cast<CImWidget*>(root->FindByID(uint32_t(kThumbnailID))) : nullptr;
    if (!widget)
        return 0;
    if (!image)
        image = BackboneImage();
    CImage* picture = ThumbnailPicture(*widget);
    if (!picture)
        return 0;
    // The fill covers the whole picture before the image is drawn, so margins and remains of the
    // last image disappear. With no image it is all that shows.
    CImNav(picture).Fill(CPixel(kEmptyThumbnail));
    if (image && image->GetWidth() > 0 && image->GetHeight() > 0)
    {
        const gCRect fitted = gCRect::FitInside(gCRect(0, 0, image->GetWidth(), image->GetHeight()),
                                                gCRect(0, 0, picture->GetWidth(), picture->GetHeight()));
        (void)StretchInto(*picture, fitted, *image);
    }
    (void)widget->AlphaChanged(0);
    if (redraw)
        (void)widget->InvalidateTotal(1);
    return 0;
}

long CQK3TracingPane::UpdateOpacitySlider(float value, long redraw)
{
    if (!m_pSlider)
        return 0;
    (void)m_pSlider->SetActive(BackboneImage() ? 1 : 0, 0, 0);
    // Here -1 is a marker and not an opacity. The backbone writes its answer into the same
    // variable; a non-zero result means no answer, and the slider then keeps its position.
    if (value == -1.0f && GetBackboneData(msgTracingOpacity, this, At(&value)))
        return 0;
    (void)m_pSlider->ProcessData(msgControlValue, this, At(&value), 1);
    if (redraw && Visible() && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

long CQK3TracingPane::UpdateTraceVisibilityIcon(long redraw)
{
    auto* button = dynamic_cast<CQK3PushButton*>(GetControl(kVisibilityButtonID));
    if (!button)
        return 0;
    int32_t visible = 0;
    (void)GetBackboneData(msgTracingVisibility, this, At(&visible)); // none answered: hidden
    // Index 0 is the shown icon and 1 the hidden one, so an unanswered query ends with icon 1.
    return button->SetIcon(visible ? 0 : 1, redraw);
}

long CQK3TracingPane::UpdateTransformButton(long mode, long redraw)
{
    // When the backbone gives no mode, current stays -1. That is neither 3 nor 4, so the button
    // becomes inactive.
    if (mode == -1)
    {
        int32_t current = -1;
        (void)GetBackboneData(msgTracingTransformMode, this, At(&current));
        mode = current;
    }
    CQK2Control* button = GetControl(kTransformButtonID);
    if (!button)
        return 0;
    return button->SetActive(mode == 3 || mode == 4 ? 1 : 0, 1, redraw);
}
