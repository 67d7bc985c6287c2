/*
 * Builds a floating picture panel from an image stream or a source image already set, then sizes
 * it, places it over the backdrop and announces it. PrepareForShow drives the work: it scales the
 * picture, has BuildFrameAndTray assemble the widgets, adds the tray's controls, fits the pane and
 * only then places the window. Later resizes pass through ApplyFrameSize, which brings the tray,
 * picture and shadow after the frame. Sizes are in pixels, the rotation is in radians, and the
 * location is the panel's centre as fractions of the backdrop, so it survives a change of window
 * size.
 */
#include "CQK2Reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CPaletteWindow.h"
#include "CPixel.h"
#include "CQK2Button.h"
#include "CQK2Control.h"
#include "CQK3UIManagerFace.h"
#include "CQK4WorkbenchFace.h"
#include "CTimeStep.h"
#include "CTxWidget.h"
#include "CWidgetEffectShadow.h"
#include "CXFormWidget.h"
#include "ClearOfPods.h"
#include "MessageIds.h"
#include "gCImageIO.h"
#include "gCStream.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace refpanel
{
constexpr float kTwoPi = 6.2831855f;

// Halves go away from zero, as lround does: 2.5 gives 3 and -2.5 gives -3.
long Round(double v)
{
    return long(std::lround(v));
}

// The shadow both the frame and the tray carry.
CWidgetEffectShadow* NewShadow()
{
    auto* shadow = new CWidgetEffectShadow;
    (void)shadow->SetRadius(3.0f, 0);
    (void)shadow->ShadowOffset(gCPoint(2, 2), 0);
    (void)shadow->SetOpacity(120, 0);
    return shadow;
}

// The label's y for its rounded point height, so that smaller text stays
// centred on the tray.
long LabelY(long height, long y)
{
    // A 12 point label sits at 13 and a 9 point one at 15. Heights outside 9 to 13 keep the
    // caller's y.
    switch (height)
    {
    case 9:
    case 10:
        return 15;
    case 11:
        return 14;
    case 12:
        return 13;
    case 13:
        return 12;
    default:
        return y;
    }
}
} // namespace refpanel

// The id is taken before the counter moves on, so the first panel gets 1 and the second 2.
CQK2Reference::CQK2Reference(const gCString& name) : m_csName(name), m_nUniqueID(m_nNextRefUID++)
{
    m_nPanelID = kPanelID;
    m_fDestroyOnHide = 1;
    // The frame is the whole look: no platter title, close box or shadow of
    // the pane's own.
    m_fTitleBar = 0;
    m_fTitleMenu = 0;
    m_fCloseButton = 0;
    m_fShadow = 0;
    m_fFollowScale = 0;
    m_fFollowRotation = 0;
}

CQK2Reference::~CQK2Reference()
{
    // A pool-owned image belongs to its pool and is only let go of here.
    if (m_pSourceImage && !m_pSourceImage->IsPoolOwned())
        delete m_pSourceImage;
    m_pSourceImage = nullptr;
    // The array owns the buttons that the tray set-up added to it, so they are deleted here,
    // before the pane's own destructor runs.
    for (long k = 0; k < m_aTrayControls.GetSize(); ++k)
        delete m_aTrayControls[k];
    m_aTrayControls.RemoveAll();
}

CQK2Reference* CQK2Reference::FromNotice(const void* data)
{
    // The pointer must have been a CQK3ReferencePanelFace* when it became void*, as in the notices
    // sent from here. The static_cast restores exactly that type, and the dynamic_cast then finds
    // the whole object, or gives null when the face belongs to another class or the data is null.
    return dynamic_cast<CQK2Reference*>(static_cast<CQK3ReferencePanelFace*>(const_cast<void*>(data)));
}

CPixel CQK2Reference::FrameColour() const
{
    return CPixel(kFrameColour);
}

void CQK2Reference::PanelLocalToDesktop(gCPoint& point)
{
    // Without a frame the point is left as it was.
    if (m_pFrame)
        m_pFrame->LocalToDesktop(point);
}

CQK2Control* CQK2Reference::GetControl(long id) const
{
    // Linear search; the first control with the id wins, and null means there is none, so callers
    // must test the result.
    for (long k = 0; k < m_aTrayControls.GetSize(); ++k)
        if (m_aTrayControls[k] && m_aTrayControls[k]->ID() == id)
            return m_aTrayControls[k];
    return nullptr;
}

CWidget* CQK2Reference::Pin() const
{
    return m_pRoot ? m_pRoot->FindByID(uint32_t(kPinID)) : nullptr;
}

CTimeStep* CQK2Reference::Ramp() const
{
    // BuildFrameAndTray puts the time step in the tray's user object slot 0; this reads the same
    // slot, and the two must stay in step.
    return m_pTray ? dynamic_cast<CTimeStep*>(m_pTray->GetUserObject(0)) : nullptr;
}

long CQK2Reference::SetSourceImage(CImage* image)
{
    // Setting the image already held must not delete it, hence the comparison before the delete.
    if (m_pSourceImage && m_pSourceImage != image && !m_pSourceImage->IsPoolOwned())
        delete m_pSourceImage;
    m_pSourceImage = image;
    return 0;
}

// --- Set-up ---

long CQK2Reference::LocalSetup(int64_t)
{
    // Only the frame, the tray and their shadows show: no platter, no
    // shadow of the window or the pane.
    if (m_pPlatter)
    {
        (void)m_pPlatter->SetClientColour(CPixel(0u), 0);
        (void)m_pPlatter->SetOpaqueBlit(0);
        (void)m_pPlatter->DestroyEffects();
        (void)m_pPlatter->SetVisibility(0, 0);
        (void)m_pPlatter->SetActive(0);
    }
    if (m_pXForm)
    {
        (void)m_pXForm->DestroyEffects();
        // Gestures are handled by the frame's own GestureProc, so the transform widget's built-in
        // move, rotate and scale are switched off.
        m_pXForm->m_fGestureMove = 0;
        m_pXForm->m_fGestureRotate = 0;
        m_pXForm->m_fGestureScale = 0;
        (void)m_pXForm->Container().SetVisibility(1, 0);
    }
    // The pin is wired here but stays hidden until DoPostShowOperations, when the panel is up. The
    // left button has its own handler; right and middle open the menu as they do on the frame.
    if (CWidget* pin = Pin())
    {
        (void)pin->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR | CWidget::kEventButtonM, 0);
        (void)pin->SetButtonDownL(&CQK2Reference::PinClick, this);
        (void)pin->SetButtonDownR(&CQK2Reference::PopupClick, this);
        (void)pin->SetButtonDownM(&CQK2Reference::PopupClick, this);
        (void)pin->SetVisibility(0, 0);
    }
    return 0;
}

// --- Building ---

long CQK2Reference::PrepareForShow(long, long, int64_t value)
{
    // Drawn whatever the road, so that the generator's sequence does not
    // depend on how the panel was made.
    const uint32_t r1 = uint32_t(std::rand());
    const uint32_t r2 = uint32_t(std::rand());
    const uint32_t r3 = uint32_t(std::rand());
    if (m_pFrame)
        return 0; // built once: a panel ends when it hides
    // The value carries a stream pointer as an integer. Zero means that the panel must already
    // hold a usable source image.
    auto* stream = reinterpret_cast<gCStream*>(intptr_t(value));
    if (stream)
    {
        if (!gCImageIO::IsImage(*stream))
            return 6;
        // The panel takes the image before it is read, so a failed read leaks nothing: the
        // destructor or the next SetSourceImage frees it.
        auto* image = new CImage;
        (void)SetSourceImage(image);
        if (long r = gCImageIO::ReadImage(*stream, image))
            return r;
        if (!image->HasPixels() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
            return 6;
        // Only a picture from a stream gets a fresh tilt, size and place; a panel with its image
        // already set keeps what its members hold. The default size must come before
        // CalcUnpersistLocation, which reads it.
        m_rBaseTilt = TiltFromDraws(r1, r2, r3);
        DefaultSizeFor(image->GetWidth(), image->GetHeight(), m_nDefaultWidth, m_nDefaultHeight);
        CalcUnpersistLocation();
        m_rRestoreZoom = 1.0f;
        m_ptRestoreOffset = gCRPoint(0.0f, 0.0f);
    }
    else if (!m_pSourceImage || !m_pSourceImage->HasPixels() || m_pSourceImage->GetWidth() <= 0 ||
             m_pSourceImage->GetHeight() <= 0)
        return 6;
    // A panel made around an image keeps no size of its own: its picture's
    // fitted size is the one it shows.
    if (m_nDefaultWidth <= 0 || m_nDefaultHeight <= 0)
        DefaultSizeFor(m_pSourceImage->GetWidth(), m_pSourceImage->GetHeight(), m_nDefaultWidth,
                       m_nDefaultHeight);
    // The live zoom and offset start from the restore values, which the stream road has just reset
    // to 1 and (0, 0).
    m_rZoom = m_rRestoreZoom;
    m_ptContentOffset = m_ptRestoreOffset;

    auto widget = std::make_unique<CImWidget>();
    widget->SetResourceID(kImageWidgetID);
    (void)widget->SetUserData(0, uint32_t(m_nKind));
    m_rRotation = m_rBaseTilt;
    const double sw = m_pSourceImage->GetWidth(), sh = m_pSourceImage->GetHeight();
    // One scale from the width serves both sides, which keeps the aspect. A 1600 by 1200 source
    // with a default width of 320 gives 0.2, so the displayed image is 320 by 240. Each side is at
    // least one pixel, even for a very thin picture.
    m_rDisplayScale = float(m_nDefaultWidth) / float(sw);
    const long dw = std::max(1L, refpanel::Round(sw * double(m_rDisplayScale)));
    const long dh = std::max(1L, refpanel::Round(sh * double(m_rDisplayScale)));
    auto displayed = std::make_unique<CImage>(int32_t(dw), int32_t(dh));
    if (!displayed->HasPixels())
        return 24;
    // From here until the frame adopts it, the member is the widget's only owner, so a failed step
    // must both delete it and clear the pointer.
    m_pImageWidget = widget.release();
    if (long r = RebuildRef(displayed.get(), m_pSourceImage))
    {
        delete m_pImageWidget;
        m_pImageWidget = nullptr;
        return r;
    }
    // Ownership of the displayed image passes with the call, on success and failure alike.
    if (long r = BuildFrameAndTray(displayed.release()))
        return r;
    if (long r = SetupTrayControls())
        return r;
    if (m_pXForm)
    {
        // Turning about the middle keeps the panel's centre in place. The transform widget takes
        // whole turns, not radians, so 0.1 radians is passed as about 0.016.
        m_pXForm->SetTransformationPin(gCRPoint(0.5f, 0.5f));
        if (m_pXForm->Rotation() != m_rRotation / refpanel::kTwoPi)
            (void)m_pXForm->SetRotation(m_rRotation / refpanel::kTwoPi, 1, 1, 0);
    }
    (void)UpdateContainerSize(0);
    // Placing comes last because it centres on the root's rectangle, which UpdateContainerSize has
    // just settled.
    PlaceAtLocation();
    return 0;
}

// Takes ownership of the displayed image at once, so that early returns free it. The frame is the
// picture plus a border on both sides: 320 by 240 becomes 340 by 260.
long CQK2Reference::BuildFrameAndTray(CImage* displayed)
{
    std::unique_ptr<CImage> picture(displayed);
    auto frame = std::make_unique<CCoWidget>();
    (void)frame->SetClientColour(FrameColour(), 0);
    (void)frame->SetSize(displayed->GetWidth() + 2 * kBorder, displayed->GetHeight() + 2 * kBorder, 0);
    (void)frame->SetOpaqueBlit(1);
    (void)frame->SetVisibility(1, 0);
    frame->Positioner()->m_rX = float(kFrameX);
    frame->Positioner()->m_rY = float(kFrameY);
    (void)frame->SetPosition(kFrameX, kFrameY, 0);

    // A non-zero result means the widget did not take the image, which the smart pointer then
    // frees. After success the pointer must be released, or the image would be deleted twice.
    if (m_pImageWidget->SetImage(picture.get(), 1, 0))
    {
        delete m_pImageWidget;
        m_pImageWidget = nullptr;
        return 24;
    }
    (void)picture.release();
    (void)m_pImageWidget->SetOpaqueThreshold(10);
    (void)m_pImageWidget->SetActive(0);
    (void)m_pImageWidget->SetVisibility(1, 0);
    (void)m_pImageWidget->SetPosition(kBorder, kBorder, 0);

    (void)frame->EnableEvent(CWidget::kEventButtonL | CWidget::kEventButtonR | CWidget::kEventButtonM |
                                 CWidget::kEventGesture | CWidget::kEventHeartbeat,
                             0);
    (void)frame->SetButtonDownR(&CQK2Reference::PopupClick, this);
    (void)frame->SetButtonDownM(&CQK2Reference::PopupClick, this);
    (void)frame->SetGesture(&CQK2Reference::GestureProc, this);
    (void)frame->SetButtonDownL(&CQK2Reference::ImageClick, this);
    (void)frame->SetHeartbeat(&CQK2Reference::RootHeart, this);
    (void)frame->SetCanGetFocus(0);
    if (frame->AddChild(m_pImageWidget, 0))
    {
        delete m_pImageWidget;
        m_pImageWidget = nullptr;
        return 24;
    }

    // A missing tray resource is not an error: a plain widget stands in for it. Missing contents
    // are also allowed, and SetupTrayControls then has nothing to do.
    std::unique_ptr<CCoWidget> tray(CCoWidget::CreateFromRes(kTrayID, nullptr, nullptr));
    if (!tray)
        tray = std::make_unique<CCoWidget>();
    CWidget* contents = CWidget::CreateFromRes(m_nTrayResourceID, nullptr, nullptr);
    if (contents && tray->AddChild(contents, 0))
    {
        delete contents;
        contents = nullptr;
    }
    (void)tray->SetClientColour(frame->GetClientColour(), 0);
    (void)tray->SetSize(frame->Width(), kTrayHeight, 0);
    (void)tray->EnableEvent(CWidget::kEventButtonL, 0);
    (void)tray->SetButtonDownL(&CQK2Reference::ImageClick, this);
    (void)tray->SetVisibility(1, 0);
    (void)tray->DestroyUserObjectAt(0);
    (void)tray->SetUserObject(0, new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1));

    // Tray and frame must share one parent, since the tray's position is computed from the frame's
    // rectangle.
    CWidget& container = m_pXForm ? static_cast<CWidget&>(m_pXForm->Container()) : *m_pRoot;
    if (container.AddChild(tray.get(), 0))
        return 24;
    m_pTray = tray.release();
    m_pTrayContents = contents;
    if (container.AddChild(frame.get(), 0))
        return 24;
    // A non-null m_pFrame is what PrepareForShow takes as the sign that the panel is already
    // built, so it is set only once the container has accepted the frame.
    m_pFrame = frame.release();
    // Both members must be set by now, because AddShadows uses the tray and the frame without
    // testing them.
    if (long r = AddShadows())
        return r;
    (void)m_pImageWidget->EnableEvent(0x220, 0);
    (void)m_pTray->SetPosition(m_pFrame->ClientRect().left, m_pFrame->ClientRect().bottom - kBorder, 0);
    return 0;
}

// A refused shadow is deleted and the panel goes on without it, so the result is 0 either way.
// Exclusions are set only after the effect is attached, since they look it up on the widget.
long CQK2Reference::AddShadows()
{
    auto* trayShadow = refpanel::NewShadow();
    if (m_pTray->AddEffectU(trayShadow, 0, 0) == 6) // else the widget owns it
        delete trayShadow;
    else
        SetTrayExclusion(kBorder);
    auto* frameShadow = refpanel::NewShadow();
    if (m_pFrame->AddEffectU(frameShadow, 0, 0) == 6) // else the widget owns it
        delete frameShadow;
    else
        RenewFrameExclusion();
    return 0;
}

// Cuts the frame's shadow off below its bottom edge, where the tray comes out. For a frame 260
// high the excluded band runs from y 260 to 360. It depends on the height, so it must be renewed
// after every resize; the old band is dropped first.
void CQK2Reference::RenewFrameExclusion()
{
    CWidgetEffectBase* shadow = m_pFrame ? m_pFrame->EffectUnder(0) : nullptr;
    if (!shadow)
        return;
    (void)shadow->ResetExclusion(0);
    const long h = m_pFrame->Height();
    (void)shadow->AddExclusion(gCRect(-20, int32_t(h), 10000, int32_t(h + 100)), 0);
}

// Keeps the tray's shadow off the frame. With a height of 10 the band runs from 20 above the
// tray's top to 10 below it, which is the strip where the tray overlaps the frame's bottom border.
void CQK2Reference::SetTrayExclusion(long visibleHeight)
{
    CWidgetEffectBase* shadow = m_pTray ? m_pTray->EffectUnder(0) : nullptr;
    if (!shadow)
        return;
    (void)shadow->ResetExclusion(0);
    (void)shadow->AddExclusion(gCRect(-20, -20, 10000, int32_t(visibleHeight)), 0);
}

long CQK2Reference::SetupTrayControls()
{
    if (!m_pTrayContents)
        return 0;
    // An override may return 2 to say that its tray has no pan and zoom buttons, which counts as
    // success. Any other non-zero code is a failure and is passed on.
    const long local = SetupLocalTrayControls();
    if (local == 2)
        return 0;
    if (local)
        return local;
    for (const int32_t id : {kPanButtonID, kZoomButtonID})
        if (CWidget* widget = m_pTrayContents->FindByID(uint32_t(id)))
        {
            auto* button = new CQK2Button;
            // The button joins the array only if its set-up worked. If either step fails, nobody
            // else owns it and it is deleted here, while the rest of the tray is still built.
            if (button->SetupRoot(widget, this, 0, -1) || m_aTrayControls.Add(button))
                delete button;
        }
    return 0;
}

long CQK2Reference::SetupLocalTrayControls()
{
    if (!m_pTrayContents)
        return 0;
    if (auto* label = dynamic_cast<CTxWidget*>(m_pTrayContents->FindByID(uint32_t(kNameLabelID))))
    {
        (void)label->SetVisibility(1, 0);
        (void)label->SetOpacity(180, 0);
        (void)label->SetPosition(35, 12, 0);
        (void)label->SetText(m_csName, 1, 0);
        // The label starts at 35, so this leaves 70 free to its right for the buttons: contents
        // 340 wide give the name 235. The font shrinks a point at a time, at most six times and
        // not once it is at 9 or below, so a long name may still be too wide.
        const long room = m_pTrayContents->Width() - 105;
        for (int k = 0; k < 6 && label->Width() > room && label->FontPointHeight() > 9.0f; ++k)
            (void)label->SetFontPointHeight(label->FontPointHeight() - 1.0f, 1, 0);
        (void)label->SetPosition(35, refpanel::LabelY(refpanel::Round(label->FontPointHeight()), 12), 0);
    }
    // Menu clicks come back through HandleLocalButtonClick, which matches this same id.
    if (CWidget* widget = m_pTrayContents->FindByID(uint32_t(kMenuButtonID)))
    {
        auto* button = new CQK2Button;
        if (button->SetupRoot(widget, this, 0, -1) || m_aTrayControls.Add(button))
            delete button;
    }
    return 0;
}

long CQK2Reference::HandleLocalButtonClick(CQK2Control* control, const gCPoint&)
{
    if (control && control->ID() == kMenuButtonID)
        (void)DoReferencePopupMenu(); // a menu that cannot show leaves the panel as it is
    return 0;
}

// --- Size and place ---

void CQK2Reference::DefaultSizeFor(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight)
{
    outWidth = width;
    outHeight = height;
    // Pictures are only ever shrunk. One that fits, such as 200 by 100, keeps its size, and a side
    // of zero or less is handed back as it came.
    if (width <= 0 || height <= 0 || (width <= kDefaultSide && height <= kDefaultSide))
        return;
    // The tighter side decides: 1600 by 1200 gives the lesser of 0.2 and 0.267, so 320 by 240. For
    // 4000 by 5 the height would round to 0 and is held at 1.
    const double s = std::min(double(kDefaultSide) / double(width), double(kDefaultSide) / double(height));
    outWidth = int32_t(std::max(1L, refpanel::Round(double(width) * s)));
    outHeight = int32_t(std::max(1L, refpanel::Round(double(height) * s)));
}

float CQK2Reference::TiltFromDraws(uint32_t r1, uint32_t r2, uint32_t r3)
{
    // The arithmetic is unsigned, so overflow wraps and the same three draws give the same tilt on
    // every run.
    const uint32_t g = (r2 << 11) ^ r1 ^ (r3 << 22);
    const uint32_t h = ((g >> 16) + (g & 0xFFFFu) * 36969u + 214013u) ^ 0x9E3779B9u;
    const uint32_t bits = ((h << 16) ^ h) & 0x0FFFFFFFu;
    // The 28 bits are divided by 2 to the 28th, giving a fraction from 0 to just under 1, then
    // stretched over the range: bits of 0 give -0.1, and 0x0C000000 gives 0.75, so 0.05.
    return float(double(bits) * (1.0 / 268435456.0) * 0.2 - 0.1);
}

void CQK2Reference::CalcUnpersistLocation()
{
    // Here a is the vertical margin and b the horizontal one. A visible workbench bar lowers a to
    // 32; docked edge 3 then widens b to 146, and edge 1 raises a to 152.
    float a = 104.0f, b = 26.0f;
    CQK3UIManagerFace* ui = UIManager();
    if (CQK4WorkbenchFace* workbench = ui ? ui->Workbench(0) : nullptr)
        if (workbench->BarVisible())
        {
            a = 32.0f;
            if (workbench->DockedEdge() == 3)
                b = 146.0f;
            else if (workbench->DockedEdge() == 1)
                a = 152.0f;
        }
    CBackdrop* main = MainBackdrop();
    // A missing or empty backdrop counts as 1, which avoids a division by zero.
    const float w = main && main->Width() > 0 ? float(main->Width()) : 1.0f;
    const float h = main && main->Height() > 0 ? float(main->Height()) : 1.0f;
    // With margins 26 and 104, a 320 by 240 picture on a 1600 by 1000 backdrop gets 173 / 1600 and
    // 172 / 1000, about (0.108, 0.172).
    m_ptLocation = gCRPoint((b + float(m_nDefaultWidth)) * 0.5f / w, (a + float(m_nDefaultHeight)) * 0.5f / h);
    m_fPlaceClear = true;
}

void CQK2Reference::PlaceAtLocation()
{
    CWindowBase* mainWindow = CAppBase::m_pMainWnd;
    CBackdrop* main = MainBackdrop();
    // Returning here leaves m_fPlaceClear set, so the clear place is still sought on the first
    // call that has a window.
    if (!m_pPaletteWindow || !m_pXForm || !mainWindow || !main)
        return;
    const gCRect client = mainWindow->ClientArea();
    const gCRect root = m_pXForm->ClientRect();
    // Turns the centre into the window's left edge. With the client area at 100, a location of
    // 0.25 on a width of 1600 and a root from 0 to 350, x is 100 + 400 - 175 = 325.
    const long x = refpanel::Round(double(client.left) + double(m_ptLocation.x) * double(main->Width()) -
                                   double(root.left + root.right) / 2.0);
    const long y = refpanel::Round(double(client.top) + double(m_ptLocation.y) * double(main->Height()) -
                                   double(root.top + root.bottom) / 2.0);
    const gCRect now = m_pPaletteWindow->ClientArea();
    gCRect place(int32_t(x), int32_t(y), int32_t(x + now.Width()), int32_t(y + now.Height()));
    if (m_fPlaceClear)
    {
        // Cleared before the search so that it happens once; later calls put the panel exactly at
        // its location, even over a pod.
        m_fPlaceClear = false;
        place = clearofpods::PlaceWindowClearOfPods(place);
        // The location follows: where the root's centre now lies.
        const double x =
            double(place.left) + double(root.left + root.right) / 2.0 - double(client.left);
        const double y =
            double(place.top) + double(root.top + root.bottom) / 2.0 - double(client.top);
        if (main->Width() > 0 && main->Height() > 0)
            m_ptLocation = gCRPoint(float(x / main->Width()), float(y / main->Height()));
    }
    (void)m_pPaletteWindow->SetQtBounds(place);
    (void)m_pPaletteWindow->BringToFront();
}

gCRPoint CQK2Reference::CurrentLocation() const
{
    CWindowBase* mainWindow = CAppBase::m_pMainWnd;
    CBackdrop* main = MainBackdrop();
    // Without a window or a measurable backdrop the stored location is the best answer. Otherwise
    // the place is measured from the window itself, so a move that never updated m_ptLocation is
    // still seen.
    if (!m_pPaletteWindow || !mainWindow || !main || main->Width() <= 0 || main->Height() <= 0)
        return m_ptLocation;
    const gCRect client = m_pPaletteWindow->ClientArea();
    const gCRect mainClient = mainWindow->ClientArea();
    return gCRPoint((float(client.left + client.right) * 0.5f - float(mainClient.left)) / float(main->Width()),
                    (float(client.top + client.bottom) * 0.5f - float(mainClient.top)) / float(main->Height()));
}

long CQK2Reference::SetLocalPositionForNewWindowSize(gCPoint, long)
{
    // The stored fractions do the work: at 0.25, a backdrop widened from 1600 to 2000 moves the
    // centre from 400 to 500.
    PlaceAtLocation();
    return 0;
}

long CQK2Reference::UpdateContainerSize(long redraw)
{
    if (!m_pFrame || !m_pXForm)
        return 0;
    // The pane leaves 5 pixels beside and below the widgets. A 340 by 260 frame with a tray of 40
    // needs 350 by 327: the frame starts at y 32 and ends at 292, and the tray overlaps it by 10
    // and ends at 322.
    const long trayHeight = m_pTray ? m_pTray->Height() : 0;
    if (m_pPaletteWindow)
    {
        (void)SetSize(m_pFrame->Width() + 10, m_pFrame->Height() + trayHeight + 27, 0);
        if (m_pXForm->Rotation() != m_rRotation / refpanel::kTwoPi)
            (void)m_pXForm->SetRotation(m_rRotation / refpanel::kTwoPi, 1, 1, 0);
    }
    else if (m_pRoot)
        (void)m_pRoot->SetSize(m_pFrame->Width(), m_pFrame->Height() + 32, 0);
    // The pin sits near the middle of the top edge, so it must be moved whenever the frame's width
    // changes: a 340 wide frame puts it at x 165.
    if (m_pSourceImage)
        if (CWidget* pin = Pin())
        {
            (void)pin->SetPosition(m_pFrame->Width() / 2 - 5, 4, 0);
            (void)pin->SetMeHighestPriority(0);
        }
    if (redraw && m_pImageWidget)
        (void)m_pImageWidget->InvalidateTotal(1);
    if (redraw)
        (void)m_pXForm->RebuildContents(1);
    return 0;
}

// The steps build on each other: the tray hangs from the new frame edge, the scale comes from the
// new widget width, and the displayed image is remade at that scale. A failing step returns its
// code and leaves the earlier ones applied.
long CQK2Reference::ApplyFrameSize(long width, long height)
{
    if (!m_pFrame || !m_pImageWidget || !m_pSourceImage)
        return 0;
    (void)m_pFrame->SetSize(width, height, 0);
    if (m_pTray)
    {
        (void)m_pTray->SetSize(m_pFrame->Width(), kTrayHeight, 0);
        (void)m_pTray->SetPosition(m_pFrame->ClientRect().left, m_pFrame->ClientRect().bottom - kBorder, 0);
    }
    if (long r = m_pImageWidget->SetSize(width - 2 * kBorder, height - 2 * kBorder, 0))
        return r;
    // Read back from the widget rather than from the argument, so the scale matches what is shown:
    // a 340 wide frame holds a 320 wide picture, which for a 1600 wide source is 0.2.
    m_rDisplayScale = float(m_pImageWidget->Width()) / float(m_pSourceImage->GetWidth());
    if (long r = RemakeDisplayed())
        return r;
    RenewFrameExclusion();
    return 0;
}

long CQK2Reference::ResizeFrameFromDefaultAspect(long width, long height)
{
    if (m_nDefaultWidth > 0 && m_nDefaultHeight > 0)
    {
        // Raising one side recomputes the other, so the second test must see the first one's
        // result. With a default of 320 by 80, a width of 100 becomes 120 by 30, and the height
        // test then makes it 480 by 120. Sizes already large enough are taken as given, without
        // correcting their aspect.
        if (width < kLeastSide)
        {
            width = kLeastSide;
            height = long(m_nDefaultHeight) * kLeastSide / m_nDefaultWidth;
        }
        if (height < kLeastSide)
        {
            height = kLeastSide;
            width = long(m_nDefaultWidth) * kLeastSide / m_nDefaultHeight;
        }
    }
    return ApplyFrameSize(width, height);
}

long CQK2Reference::SetDefaultSizeAndRotation(long)
{
    if (!m_pImageWidget || !m_pSourceImage)
        return 0;
    // The base tilt is cleared too, so the reset panel is straight. Zoom and offset stay as they
    // are. UpdateContainerSize below passes the new rotation to the transform widget.
    m_rBaseTilt = 0.0f;
    m_rRotation = 0.0f;
    if (long r = ResizeFrameFromDefaultAspect(m_nDefaultWidth + 2 * kBorder, m_nDefaultHeight + 2 * kBorder))
        return r;
    (void)UpdateContainerSize(1);
    if (m_pPaletteWindow)
        (void)m_pPaletteWindow->BringToFront();
    return 0;
}

long CQK2Reference::SetTemporaryVisibilityState(long visible, long animate)
{
    // The pane's own hide would end the panel: only its widgets and its
    // window go out of sight, and come back as they were.
    (void)animate;
    if (m_pXForm)
        (void)m_pXForm->SetVisibility(visible ? 1 : 0, 1);
    if (m_pPaletteWindow)
        (void)m_pPaletteWindow->ShowWindow(visible ? 1 : 0);
    (void)SetUIData(msgReferenceVisibility, static_cast<CQK3ReferencePanelFace*>(this), visible ? 1 : 0);
    return 0;
}

// --- Life ---

long CQK2Reference::HideAnimationComplete()
{
    // The panel is handed to the manager instead of deleting itself, as it is still inside its own
    // method here.
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->AddPanelToRemoveArray(this);
    return 0;
}

long CQK2Reference::DoPostShowOperations()
{
    // Ends the hiding that LocalSetup began, then sends the same notice as
    // SetTemporaryVisibilityState does, so listeners learn of a first show and a later return in
    // one way.
    if (CWidget* pin = Pin())
        (void)pin->SetVisibility(1, 1);
    (void)SetUIData(msgReferenceVisibility, static_cast<CQK3ReferencePanelFace*>(this), 1);
    return 0;
}

void CQK2Reference::Announce()
{
    (void)SetBackboneData(msgReferenceChanged, static_cast<CQK3ReferencePanelFace*>(this), 0);
}
