/*
 * Sets up the pane that marks the symmetry centre, keeps its icon and place in step with the
 * settings, and passes presses and clicks on to their handlers. Settings are fetched by backbone
 * messages whose value is the address of a local to be filled in. Changes come the other way
 * through ProcessLocalData, which reads the new kind or guide position through an address in the
 * message. LocalSetup must have bound the button and given its icon a picture before
 * UpdateTypeIcon has any effect.
 */
#include "CQK4SymmetryPuck.h"

#include "AidsMaths.h"
#include "CAppBase.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CMaskWidget.h"
#include "CPaintSymmetryManager.h"
#include "CProjectInfo.h"
#include "CQK2Control.h"
#include "CQK3PushButton.h"
#include "CQK3UIManagerFace.h"
#include "CVTLBackboneFace.h"
#include "CXFormWidget.h"
#include "MessageIds.h"
#include "gCImageList8.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace puckpane
{
// Packs an address into the integer value of a message. The object must live until the call that
// carries it returns, and its type must be the one the message expects, as the compiler can no
// longer check it.
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// The range test relies on the kinds being consecutive numbers from kMirrorH to kMirror. A kind
// added outside that range would be ignored by the icon.
bool KnownKind(int32_t kind)
{
    return kind >= CPaintSymmetryManager::kMirrorH && kind <= CPaintSymmetryManager::kMirror;
}
} // namespace puckpane

CQK4SymmetryPuck::CQK4SymmetryPuck()
{
    m_nPanelID = kPanelID;
    // The face is the whole pane: no title, no close box, and its own
    // drawn shadow.
    m_fTitleBar = 0;
    m_fTitleMenu = 0;
    m_fCloseButton = 0;
    m_fShadow = 0;
}

CQK4SymmetryPuck::~CQK4SymmetryPuck()
{
    // The array holds plain pointers and does not delete what they point to, so the controls are
    // deleted one by one before it is emptied.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        delete m_aControls[k];
    m_aControls.RemoveAll();
}

CPixel CQK4SymmetryPuck::PanelColour() const
{
    CQK3UIManagerFace* ui = UIManager();
    return CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
}

CPaintSymmetryManager* CQK4SymmetryPuck::Manager()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? dynamic_cast<CPaintSymmetryManager*>(backbone->SymmetryManager()) : nullptr;
}

bool CQK4SymmetryPuck::DocumentSize(float& width, float& height)
{
    // The pointer stays null when nobody answers the message, which is how a missing painting is
    // told. Empty sizes are refused too, so a caller that gets true has both sizes above zero.
    CProjectInfo* project = nullptr;
    (void)GetBackboneData(msgGetProjectInfo, this, puckpane::At(&project)); // no painting: none
    if (!project || project->m_nWidth <= 0 || project->m_nHeight <= 0)
        return false;
    width = float(project->m_nWidth);
    height = float(project->m_nHeight);
    return true;
}

CQK2Control* CQK4SymmetryPuck::GetControl(long id) const
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k] && m_aControls[k]->ID() == id)
            return m_aControls[k];
    return nullptr;
}

// --- Set-up ---

long CQK4SymmetryPuck::LocalSetup(int64_t)
{
    // Trackpad gestures over the puck would move, turn or scale the pane
    // away from the centre it marks.
    if (m_pXForm)
    {
        m_pXForm->m_fGestureMove = 0;
        m_pXForm->m_fGestureRotate = 0;
        m_pXForm->m_fGestureScale = 0;
    }
    CAppBase* app = CAppBase::m_pApp;
    if (m_pPlatter && app)
        if (CImage* face = CImage::CreateSharedFromRes(kFaceImage, app->GetResourceFile(), app->GetResourceIndex()))
            (void)m_pPlatter->SetImage(face, 0, 0);

    if (CWidget* widget = m_pRoot ? m_pRoot->FindByID(uint32_t(kButtonID)) : nullptr)
    {
        auto* button = new CQK3PushButton;
        // The face under it is the button's look.
        button->m_fAutomaticSkin = 0;
        // Both calls answer non-zero on failure. The button belongs to m_aControls only once Add
        // has succeeded, so on either failure it is deleted here; after that the destructor does
        // it.
        if (button->SetupRoot(widget, this, kButtonSetup, -1) || m_aControls.Add(button))
            delete button;
        else if (auto* icon = dynamic_cast<CMaskWidget*>(widget->FindByID(uint32_t(kKindIconID))))
        {
            (void)icon->SetOpacity(kKindIconOpacity, 0);
            gCImageList8* list =
                app ? gCImageList8::CreateSharedFromRes(kKindIcons, app->GetResourceFile(), app->GetResourceIndex())
                    : nullptr;
            // The mirror picture is only a first choice: a list holding a single picture shows
            // number 0 instead. Some picture has to be set here, because UpdateTypeIcon gives up
            // on an icon without one.
            if (list && list->GetCount() > 0 && icon->SetImageList(list) == 0)
            {
                (void)icon->SetSize(kKindIconSize, kKindIconSize, 0);
                (void)icon->SetImage(kMirrorIcon < list->GetCount() ? kMirrorIcon : 0, 0, 0);
                (void)icon->SetVisibility(1, 0);
            }
            // A list that cannot be shown stays the pool's.
        }
    }
    return UpdatePanelStyle(PanelColour(), 0);
}

long CQK4SymmetryPuck::PrepareForShow(long, long, int64_t)
{
    (void)ResetAnimations();
    (void)UpdatePanelStyle(PanelColour(), 0);
    (void)UpdateTypeIcon(0, nullptr);
    (void)UpdatePuckPosition(0, nullptr, nullptr);
    return 0;
}

long CQK4SymmetryPuck::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CQK4SymmetryPuck::UpdatePanelStyle(CPixel colour, long redraw)
{
    // The controls take the colour without redrawing, and a single invalidation of the root then
    // covers them all.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k])
            (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// --- Messages ---

long CQK4SymmetryPuck::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgControlPressed:
        return HandleButtonDown(static_cast<CQK2Control*>(const_cast<void*>(data)));
    case msgControlClicked:
        return HandleButton(static_cast<CQK2Control*>(const_cast<void*>(data)));
    case msgSymmetryKind:
        // The value is the address of the kind and not the kind itself; a null address is ignored.
        if (const auto* kind = reinterpret_cast<const int32_t*>(intptr_t(value)))
            // A kind the manager refused is not the kind it keeps: it is
            // asked for the one it kept.
            (void)UpdateTypeIcon(1, puckpane::KnownKind(*kind) ? kind : nullptr);
        return 0;
    case CPaintSymmetryManager::kMsgGuideMoved:
        // The point comes from the manager's InvalidateOrRender and is already in view
        // coordinates, so it is passed as the view point and not as the centre. A hidden puck
        // skips it, since PrepareForShow places the puck afresh.
        if (const auto* at = reinterpret_cast<const gCRPoint*>(intptr_t(value)); at && Visible())
            (void)UpdatePuckPosition(1, nullptr, at);
        return 0;
    default:
        return 0;
    }
}

// --- The settings shown ---

long CQK4SymmetryPuck::UpdateTypeIcon(long redraw, const int32_t* kind)
{
    auto* button = dynamic_cast<CQK3PushButton*>(GetControl(kButtonID));
    CWidget* root = button ? button->Root() : nullptr;
    auto* icon = root ? dynamic_cast<CMaskWidget*>(root->FindByID(uint32_t(kKindIconID))) : nullptr;
    // SetIcon is reached only when the button, its icon widget and a picture are all there; a
    // set-up that stopped early therefore ends here quietly.
    if (!icon || !icon->Image())
        return 0;
    int32_t asked = -1;
    if (!kind)
    {
        (void)GetBackboneData(msgSymmetryKind, this, puckpane::At(&asked)); // unanswered: -1, nothing changes
        kind = &asked;
    }
    if (!puckpane::KnownKind(*kind))
        return 0;
    return button->SetIcon(*kind == CPaintSymmetryManager::kRotate ? kRotateIcon : kMirrorIcon, redraw);
}

// A view point is used as it stands and takes precedence over centre. Without one, the fractions
// are scaled by the painting's size and carried into the view: (0.25, 0.5) of a 1000 by 800
// painting is (250, 400) before that last step.
long CQK4SymmetryPuck::UpdatePuckPosition(long redraw, const gCRPoint* centre, const gCRPoint* viewPoint)
{
    if (!m_pXForm)
        return 0;
    gCRPoint at;
    if (viewPoint)
    {
        const gCRect& rect = m_pXForm->ClientRect();
        // The guide sends its notice on each invalidation, even when only its opacity changed, so
        // a puck already in place stops here. Whole numbers are compared: edges at 100 and 161
        // give a middle of 130, which matches a view point of 130.4.
        const gCPoint middle((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        if (middle.x == AidsMaths::RoundToInt(viewPoint->x) && middle.y == AidsMaths::RoundToInt(viewPoint->y))
            return 0;
        at = *viewPoint;
    }
    else
    {
        float width = 0.0f, height = 0.0f;
        if (!DocumentSize(width, height))
            return 0;
        // The middle is filled in first because an unanswered message leaves the variable
        // untouched.
        gCRPoint fractions(0.5f, 0.5f);
        if (centre)
            fractions = *centre;
        else
            (void)GetBackboneData(msgSymmetryCentre, this, puckpane::At(&fractions)); // unanswered: the middle
        // The next message converts this point in place, from painting pixels to view coordinates,
        // so the multiplication has to come before it.
        at = gCRPoint(width * fractions.x, height * fractions.y);
        (void)GetBackboneData(msgUnTranslatePoint, this, puckpane::At(&at));
    }
    (void)m_pXForm->InvalidateTotal(0);
    // On whole pixels: a middle between two pixels would never be found
    // where the guide says, and every notice would place the puck anew.
    CWidget::CPositioner place;
    place.m_rX = float(AidsMaths::RoundHalfAway(double(at.x)));
    place.m_rY = float(AidsMaths::RoundHalfAway(double(at.y)));
    return m_pXForm->SetRelativePosition(place, CXFormWidget::eMainWindowRoot, redraw);
}
