// The workbench bar itself: building it, showing it, laying it out for the
// docked edge and pulling it back off the edge.
#include "CQK4Workbench.h"
#include "WorkbenchBarSupport.h"

#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3PanelStateManager.h"
#include "CTextList.h"
#include "CTimeStep.h"
#include "CTxWidget.h"
#include "CWidgetConstructor.h"
#include "CWidgetEffectTexture.h"
#include "ToolboxSupport.h"
#include "gCImageList.h"

namespace
{
using workbenchbar::Vertical;
// Where a widget goes in its parent: from the near or the far side on each
// axis, fixed or a fraction of the parent, or the parent's size less a
// number of pixels.
struct SPlace
{
    // DoBarLayout fills these by position in brace lists, so the order of the members matters:
    // offsets, far flags, sizes, then the kinds of the sizes. The far flags also change where an
    // offset is measured from: x = 20 with xFar set means 20 px in from the right side.
    float x = 0.0f;
    float y = 0.0f;
    bool xFar = false;
    bool yFar = false;
    float w = 0.0f;
    float h = 0.0f;
    enum ESize
    {
        kFixed,
        kFraction,
        kLess
    };
    ESize wKind = kFixed;
    ESize hKind = kFixed;
};

void Apply(CWidget* widget, const SPlace& p)
{
    if (!widget)
        return;
    // Every placement flag is written, including those set to 0, because the same widget is placed
    // again when the bar changes edge and a flag left from the old edge would mix with the new
    // values. A width of 1.0 as a fraction is the parent's full width; a width of 376 as kLess is
    // the parent's width minus 376.
    CWidget::CPositioner* q = widget->Positioner();
    q->m_rX = p.x;
    q->m_rY = p.y;
    q->m_fXPercent = q->m_fYPercent = 0;
    q->m_fXCentre = q->m_fYCentre = 0;
    q->m_fXFromRight = q->m_fXFarEdge = p.xFar ? 1 : 0;
    q->m_fYFromBottom = q->m_fYFarEdge = p.yFar ? 1 : 0;
    q->m_rWidth = p.w;
    q->m_rHeight = p.h;
    q->m_fWidthPercent = p.wKind == SPlace::kFraction ? 1 : 0;
    q->m_fWidthRelative = p.wKind == SPlace::kLess ? 1 : 0;
    q->m_fHeightPercent = p.hKind == SPlace::kFraction ? 1 : 0;
    q->m_fHeightRelative = p.hKind == SPlace::kLess ? 1 : 0;
    (void)widget->RecalcSizePosition(0);
}

// The direct child of that id, or null.
CWidget* DirectChild(CWidget* parent, uint32_t id)
{
    // A null parent ends the loop at once and gives null, so the callers can pass the result of a
    // failed search.
    for (long k = 0; parent && k < parent->ChildCount(); ++k)
        if (parent->Child(k)->GetResourceID() == int32_t(id))
            return parent->Child(k);
    return nullptr;
}

void RemoveAllWithID(CWidget* parent, uint32_t id)
{
    while (CWidget* child = DirectChild(parent, id))
        (void)parent->RemoveChild(child, 0);
}

void AddFromRes(CWidget* parent, int32_t id)
{
    if (!parent)
        return;
    // The parent owns the new widget only when AddChild returns 0; otherwise it is deleted here.
    if (CWidget* made = CWidgetConstructor::Construct(id, CCoWidget::kTypeID, nullptr, nullptr))
        if (parent->AddChild(made, 0))
            delete made;
}

// A command tooltip's text comes from the command-name table; the others
// are texts of the string table.
struct SButtonTip
{
    int32_t id;
    uint32_t tip;
    bool command;
};
// Searched by id in MakeFixedControls. Buttons 150420, 150421 and 150424 have no row and so get no
// tip there.
constexpr SButtonTip kButtonTips[] = {
    {150422, 0xB2DFA0BE, true}, {150423, 0xB2D05E80, false}, {150425, 0xB2DFA0AF, true},
    {150426, 0xB2DFA0B3, true}, {150427, 0xB2DFA0B2, true},  {150428, 0xB2DFA0B0, true},
    {150429, 0xB2DFA159, true}, {150430, 0xB2DFA0B1, true},  {150431, 0xB2DFA0B4, true},
    {150432, 0xB2DFA0B5, true}, {150433, 0xB2DFA0B6, true},  {150434, 128040, false},
    {150435, 0xB2DFA0BB, true},
};

// Kept by the root: tells the bar when the root is deleted with its window.
class CRootWatch : public gCResourceObject
{
public:
    explicit CRootWatch(CQK4Workbench* bar) : m_pBar(bar) {}
    ~CRootWatch() override
    {
        // Null once the bar is deleting the root itself; only a root deleted from outside calls
        // back into the bar.
        if (m_pBar)
            m_pBar->ForgetRoot();
    }
    CQK4Workbench* m_pBar;
};

constexpr uint32_t kWatchSlot = 0;
} // namespace

CQK4Workbench::CQK4Workbench() = default;

CQK4Workbench::~CQK4Workbench()
{
    // The watch is disarmed before anything is deleted. Otherwise deleting the root below would
    // call ForgetRoot on a bar that is already being destroyed. After ForgetRoot has run, m_pRoot
    // is null and this step is skipped.
    if (m_pRoot)
        if (auto* watch = dynamic_cast<CRootWatch*>(m_pRoot->GetUserObject(kWatchSlot)))
            watch->m_pBar = nullptr;
    DeleteControls();
    delete m_pBarMenu;
    delete m_pEntryMenu;
    delete m_pRoot; // takes itself out of its parent
}

void CQK4Workbench::ForgetRoot()
{
    // The root's children still stand: the controls take their handlers
    // back from them.
    DeleteControls();
    // Only the pointers are dropped: the root is already being deleted by its window, and the
    // texture effects belong to its widgets. With m_pRoot null, SetupRoot can build the bar again.
    m_pRoot = m_pTray = nullptr;
    for (CWidgetEffectTexture*& texture : m_apTextures)
        texture = nullptr;
}

void CQK4Workbench::DeleteControls()
{
    // These two point at controls owned elsewhere, so they are cleared and not deleted. Clearing
    // them first leaves no moment at which they point at a deleted control.
    m_pActiveLayerEntry = m_pLayerThumbButton = nullptr;
    CQK2Control::DeleteAllIn(m_aFixedControls);
    CQK2Control::DeleteAllIn(m_aToolTray);
    CQK2Control::DeleteAllIn(m_aSwatchTray);
    CQK2Control::DeleteAllIn(m_aParked);
    delete m_pRetractButton;
    delete m_pExtendButton;
    delete m_pPageBack;
    delete m_pPageForward;
    delete m_pSwatchBack;
    delete m_pSwatchForward;
    // Nulled because this can run twice, once from ForgetRoot and again from the destructor, and
    // the second run must find nothing to delete.
    m_pRetractButton = m_pExtendButton = m_pPageBack = m_pPageForward = m_pSwatchBack = m_pSwatchForward = nullptr;
    // The parked widgets go after the parked controls, since a control takes its handlers back
    // from its widget when it is deleted.
    for (long k = 0; k < m_aParkedWidgets.GetSize(); ++k)
        delete m_aParkedWidgets[k];
    m_aParkedWidgets.RemoveAll();
}

CWidget* CQK4Workbench::Find(int32_t id) const
{
    return m_pRoot ? m_pRoot->FindByID(uint32_t(id)) : nullptr;
}

CQK2Button* CQK4Workbench::MakeButton(CWidget* widget, long id)
{
    if (!widget)
        return nullptr;
    // Held by a unique_ptr until SetupRoot has succeeded, so a button that fails is deleted on
    // return. The caller gets null both for that and for a missing widget, and owns whatever else
    // it gets.
    auto button = std::make_unique<CQK2Button>();
    if (button->SetupRoot(widget, this, 0, id))
        return nullptr;
    // The bar's containers take no press of their own: the press must still
    // come down through them to the button.
    (void)widget->EnableEvent(widget->EventsHandled() & (CWidget::kEventButtonL | CWidget::kEventButtonR), 1);
    return button.release();
}

long CQK4Workbench::SetupRoot(CWidget* parent)
{
    if (m_pRoot)
        return 0;
    CWidget* root = CWidget::CreateFromRes(kRootID, nullptr, nullptr);
    if (!root)
        return 24;
    // Until the insertion succeeds the root has no parent to delete it, so it is deleted here.
    // With a null parent the insertion is not tried at all.
    if (!parent || parent->AddChild(root, 0))
    {
        delete root;
        return 24;
    }
    m_pRoot = root;
    (void)root->SetUserData(0, 0);
    auto watch = std::make_unique<CRootWatch>(this);
    if (root->SetUserObject(kWatchSlot, watch.get()))
        (void)watch.release();
    // What was made so far goes with the root on a failure, so that the UI
    // manager, which does not keep a bar that failed, leaves nothing behind.
    auto fail = [this](long code) {
        // Disarmed first, as in the destructor, so that deleting the root does not re-enter
        // ForgetRoot. The controls then go before the widgets they are attached to.
        if (auto* held = dynamic_cast<CRootWatch*>(m_pRoot->GetUserObject(kWatchSlot)))
            held->m_pBar = nullptr;
        DeleteControls();
        delete m_pRoot;
        m_pRoot = m_pTray = nullptr;
        for (CWidgetEffectTexture*& texture : m_apTextures)
            texture = nullptr;
        return code;
    };
    CWidget* groupOne = Find(kGroupOneID);
    CWidget* groupTwo = Find(kGroupTwoID);
    CWidget* tray = Find(kTrayID);
    CWidget* strip = Find(kEdgeStripID);
    // These four pieces are required, and a missing one gives 22. A missing button is tolerated:
    // MakeButton returns null and the bar works without it.
    if (!groupOne || !groupTwo || !tray || !strip)
        return fail(22);
    m_pTray = tray;
    CWidget* textured[4] = {groupOne, groupTwo, strip, tray};
    for (int k = 0; k < 4; ++k)
    {
        auto texture = std::make_unique<CWidgetEffectTexture>();
        (void)texture->SetBlendMode(0, 0);
        // The widget owns the effect once AddEffectB has returned 0. On a failure the effect is
        // deleted and its slot stays null, which DoBarLayout checks before it sets a texture.
        if (textured[k]->AddEffectB(texture.get(), 0, 0) == 0)
            m_apTextures[k] = texture.release();
    }
    const gCString fields[3] = {toolbox::TableText(kColourLabelsText, 0), toolbox::TableText(kColourLabelsText, 1),
                                toolbox::TableText(kColourLabelsText, 2)};
    // The separators are built into the labels, so that putting a number after each is enough.
    // With the fields R, G and B the labels are "R: ", ", G: " and ", B: ", which gives "R: 10, G:
    // 20, B: 30".
    m_csRedLabel = fields[0];
    m_csRedLabel += u": ";
    m_csGreenLabel = gCString(u", ");
    m_csGreenLabel += fields[1];
    m_csGreenLabel += u": ";
    m_csBlueLabel = gCString(u", ");
    m_csBlueLabel += fields[2];
    m_csBlueLabel += u": ";
    MakeFixedControls(groupOne, groupTwo);
    m_pRetractButton = MakeButton(strip->FindByID(kRetractID), -1);
    m_pExtendButton = MakeButton(Find(kExtendID), -1);
    m_pButtonImages = gCImageList::CreateSharedFromRes(kHolderImages, nullptr, nullptr);
    if (!m_pButtonImages)
        return fail(24);
    m_pPageBack = MakeButton(tray->FindByID(kPageBackID), -1);
    m_pPageForward = MakeButton(tray->FindByID(kPageForwardID), -1);
    return 0;
}

void CQK4Workbench::MakeFixedControls(CWidget* groupOne, CWidget* groupTwo)
{
    // Relies on the ids running without a break from 150420 to 150435. The first two are looked
    // for in group one and the rest in group two.
    for (int32_t id = kLeaveID; id <= kLastButtonID; ++id)
    {
        CWidget* group = id <= kMenuButtonID ? groupOne : groupTwo;
        CQK2Button* button = MakeButton(group->FindByID(uint32_t(id)), -1);
        if (!button)
            continue;
        // A nonzero result means the list did not take the button, so it is still owned here and
        // must be deleted.
        if (m_aFixedControls.Add(button))
        {
            delete button;
            continue;
        }
        for (const SButtonTip& tip : kButtonTips)
            if (tip.id == id)
            {
                if (tip.command)
                    button->SetTipID(long(tip.tip));
                else
                    button->SetTipString(toolbox::TableText(tip.tip));
            }
        if (id == kSizeID && button->Root()->ChildCount() > 0)
            if (auto* label = dynamic_cast<CTxWidget*>(button->Root()->Child(0)))
            {
                (void)label->SetFontPointHeight(13.0f, 0, 0);
                (void)label->SetClientColour(CPixel(0xFFFFFFFF), 0);
                (void)label->SetOpacity(225, 0);
            }
        if (id == kLayerID)
        {
            // Borrowed from m_aFixedControls, which owns the button; DeleteControls clears this
            // pointer before it empties the list.
            m_pLayerThumbButton = button;
            if (CWidget* thumb = button->Root()->FindByID(kIconID))
                (void)thumb->SetOpaqueBlit(1);
        }
    }
}

long CQK4Workbench::Show(long edge, long redraw)
{
    // The layout comes first and without a redraw, then each display is refreshed from current
    // values, and the root is made visible last. The bar thus appears once, already placed and
    // filled in.
    if (!m_pRoot)
        return 6;
    (void)DoBarLayout(edge, 0);
    // A refresh that finds nothing to show leaves the bar as it was.
    (void)UpdateColour(nullptr, nullptr, 0);
    (void)UpdateTraceIndicator(nullptr, nullptr, 0);
    (void)UpdateToolSize(-1.0f, nullptr, 0);
    (void)UpdateSelectedTool(-1, nullptr, 0);
    (void)UpdateZoomLevel(-1.0f, nullptr, 0);
    (void)UpdatePinboardContents(0);
    (void)UpdateActiveLayerObject(-1);
    (void)UpdateLayerThumb(-1, nullptr, 0, 1, nullptr);
    (void)m_pRoot->SetVisibility(1, redraw);
    return 0;
}

long CQK4Workbench::Hide(long redraw)
{
    if (!m_pRoot)
        return 6;
    (void)m_pRoot->SetVisibility(0, redraw);
    return 0;
}

long CQK4Workbench::Visible() const
{
    return m_pRoot && m_pRoot->Visible() ? 1 : 0;
}

long CQK4Workbench::DockedEdge() const
{
    return m_pRoot ? long(m_pRoot->GetUserData(0)) : 0;
}

CQK2Control* CQK4Workbench::GetFixedControl(long id) const
{
    return CQK2Control::FindInList(m_aFixedControls, id);
}

void CQK4Workbench::PlaceBand()
{
    CWidget* band = Find(kBandID);
    const long edge = DockedEdge();
    if (!band || !edge)
        return;
    SPlace p;
    // The band is 60 px thick and the offset is -60, so a retracted band lies wholly outside the
    // root. The offset is measured from the docked side, far or near, so one value serves all four
    // edges.
    const float offset = m_fRetracted ? float(kRetractOffset) : 0.0f;
    if (Vertical(edge))
    {
        p.x = offset;
        p.xFar = edge == 4;
        p.w = 60.0f;
        p.h = 1.0f;
        p.hKind = SPlace::kFraction;
    }
    else
    {
        p.y = offset;
        p.yFar = edge == 2;
        p.w = 1.0f;
        p.wKind = SPlace::kFraction;
        p.h = 60.0f;
    }
    Apply(band, p);
}

long CQK4Workbench::DoBarLayout(long edge, long redraw)
{
    if (!m_pRoot || !m_pRoot->Parent())
        return 0;
    CWidget* band = Find(kBandID);
    CWidget* groupOne = Find(kGroupOneID);
    CWidget* groupTwo = Find(kGroupTwoID);
    CWidget* tray = Find(kTrayID);
    CWidget* strip = Find(kEdgeStripID);
    CWidget* corner = Find(kCornerID);
    // An edge outside 1 to 4, or a missing piece, leaves the layout as it was and still returns 0,
    // so the caller cannot tell from the result.
    if (!band || !groupOne || !groupTwo || !tray || !strip || !corner || edge < 1 || edge > 4)
        return 0;
    // Before the first layout the stored edge is 0, which no valid edge equals, so the first call
    // always does the full placing. Later calls for the same edge repeat only the steps after this
    // block.
    const bool changed = uint32_t(edge) != m_pRoot->GetUserData(0);
    const bool vertical = Vertical(edge);
    if (changed)
    {
        (void)m_pRoot->SetUserData(0, uint32_t(edge));
        SPlace root;
        if (vertical)
        {
            root.xFar = edge == 4;
            root.w = 80.0f;
            root.h = 1.0f;
            root.hKind = SPlace::kFraction;
        }
        else
        {
            root.yFar = edge == 2;
            root.w = 1.0f;
            root.wKind = SPlace::kFraction;
            root.h = 80.0f;
        }
        Apply(m_pRoot, root);
        PlaceBand();
        SPlace one, two, edgeStrip, trayPlace;
        // What the other pieces take along the bar: 32 for group one, 324 for group two and 20 for
        // the edge strip, 376 in all. The tray gets the rest, so on a bar 1000 px long it is 624
        // px. A change to one of these sizes below must be made here too.
        const float less = 32.0f + 324.0f + 20.0f;
        if (vertical)
        {
            one = {0, 0, false, false, 1.0f, 32.0f, SPlace::kFraction, SPlace::kFixed};
            two = {0, 32.0f, false, false, 1.0f, 324.0f, SPlace::kFraction, SPlace::kFixed};
            edgeStrip = {0, 0, false, true, 1.0f, 20.0f, SPlace::kFraction, SPlace::kFixed};
            trayPlace = {0, 20.0f, false, true, 1.0f, less, SPlace::kFraction, SPlace::kLess};
        }
        else
        {
            one = {0, 0, false, false, 32.0f, 1.0f, SPlace::kFixed, SPlace::kFraction};
            two = {32.0f, 0, false, false, 324.0f, 1.0f, SPlace::kFixed, SPlace::kFraction};
            edgeStrip = {0, 0, true, false, 20.0f, 1.0f, SPlace::kFixed, SPlace::kFraction};
            trayPlace = {20.0f, 0, true, false, less, 1.0f, SPlace::kLess, SPlace::kFraction};
        }
        Apply(groupOne, one);
        Apply(groupTwo, two);
        Apply(strip, edgeStrip);
        Apply(tray, trayPlace);
        if (auto* arrow = dynamic_cast<CImWidget*>(strip->FindByID(kEdgeArrowID)))
            (void)arrow->SetImage(long(edge == 3 ? 0 : edge == 4 ? 1 : edge == 1 ? 2 : 3), 0, 0);
        const int32_t textureID = edge == 3 ? 150366 : edge == 4 ? 150367 : edge == 1 ? 150364 : 150365;
        // One shared image serves all the effects. If it cannot be loaded, they keep the texture
        // they have.
        if (CImage* texture = CImage::CreateSharedFromRes(textureID, nullptr, nullptr))
            for (CWidgetEffectTexture* effect : m_apTextures)
                if (effect)
                    (void)effect->SetTexture(texture, 0);
        SwapDecorations(edge);
        PlaceButtons(edge);
    }
    // Done on every call, not only when the edge changes: the corner is placed in pixels from the
    // root's present size, which can change while the edge stays the same.
    PlaceCorner(edge);
    PlacePageButtons(edge);
    (void)UpdateSwatchScrollers(edge);
    if (CQK3UIManagerFace* ui = toolbox::UI())
        if (auto* states = dynamic_cast<CQK3PanelStateManager*>(ui->Manager(CQK3PanelStateManager::kManagerKey)))
        {
            states->m_nWorkbenchLayout = int32_t(edge);
            states->m_fWorkbenchFlag = 0;
        }
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

void CQK4Workbench::SwapDecorations(long edge)
{
    CWidget* one = Find(kGroupOneID);
    CWidget* two = Find(kGroupTwoID);
    const bool vertical = Vertical(edge);
    // The ids removed are those that belong to the other direction. A vertical bar loses 150450,
    // 150454 and 150457 and gains 150452, 150455 and 150456; a horizontal bar does the reverse.
    const uint32_t goneFirst = vertical ? 150450 : 150452;
    RemoveAllWithID(one, goneFirst);
    RemoveAllWithID(two, goneFirst);
    RemoveAllWithID(two, vertical ? 150454 : 150455);
    RemoveAllWithID(two, vertical ? 150457 : 150456);
    const uint32_t first = vertical ? 150452 : 150450;
    // Moving from left to right, or from top to bottom, keeps the direction, so the decorations
    // are already there and adding them again would double them.
    if (DirectChild(one, first))
        return;
    AddFromRes(one, int32_t(first));
    AddFromRes(two, int32_t(first));
    AddFromRes(two, vertical ? 150455 : 150454);
    AddFromRes(two, vertical ? 150456 : 150457);
}

void CQK4Workbench::PlaceButtons(long edge)
{
    const bool horizontal = !Vertical(edge);
    if (CQK2Control* menu = GetFixedControl(kMenuButtonID))
    {
        // The menu button goes next to the leave button, across the bar's length: below it on a
        // horizontal bar, to its right on a vertical one. The offset is the menu button's own
        // size.
        CWidget* w = menu->Root();
        (void)w->SetPosition(horizontal ? 0 : w->Width(), horizontal ? w->Height() : 0, 0);
    }
    // p runs along the bar and c across it, and put turns the pair into x and y for the bar's
    // direction. A control that is missing takes no room.
    long p = 5;
    long c = 5;
    for (long id = kToolID; id <= kLastButtonID; ++id)
    {
        CQK2Control* control = GetFixedControl(id);
        if (!control)
            continue;
        CWidget* w = control->Root();
        const long along = horizontal ? w->Width() : w->Height();
        const long across = horizontal ? w->Height() : w->Width();
        auto put = [&](long a, long b) { (void)w->SetPosition(horizontal ? a : b, horizontal ? b : a, 0); };
        put(p, c);
        switch (id)
        {
        case kToolID:
            p += along + 5;
            break;
        case kSizeID:
            // On a horizontal bar p stays where it is, because the colour button shares this
            // stretch of the bar and is placed under the size button.
            if (!horizontal)
                p += along;
            break;
        case kColourID:
            // The button's own height plus 8 sets how far down it goes: at 20 px high its y is 28.
            // The step along the bar after it therefore covers the size button as well.
            if (horizontal)
                (void)w->SetPosition(p, w->Height() + 8, 0);
            else
            {
                p += 3;
                // Placed a second time because the call before the switch used p without the 3 px
                // gap.
                put(p, c);
            }
            p += along + 5;
            break;
        case kLayerID:
            p += along + 7;
            c = 0;
            break;
        default:
            // The panel buttons stand in pairs: the second of a pair moves
            // beside the first and the next pair starts 30 px on.
            if ((id - 150426) % 2 == 1)
            {
                // On a horizontal bar with p = 100 and buttons 28 px high, 150426 stands at (100,
                // 0), 150427 at (100, 28), and 150428 starts the next pair at (130, 0).
                put(p, c + across);
                p += 30;
            }
            break;
        }
    }
}

void CQK4Workbench::PlaceCorner(long edge)
{
    CWidget* corner = Find(kCornerID);
    if (!corner)
        return;
    // Read in pixels, so the root must have been given its new place and size before this runs.
    const long w = corner->Width();
    const long h = corner->Height();
    const long rw = m_pRoot->Width();
    const long rh = m_pRoot->Height();
    long x = 0, y = 0;
    switch (edge)
    {
    case 1:
        x = rw - w / 2;
        y = -w / 2;
        break;
    case 2:
        x = rw - w / 2;
        y = rh - w / 2;
        break;
    // The piece is centred on the bar's lower left corner and half of it hangs outside. For a 40
    // by 40 piece on a root 600 px high, x is -20 and y is 580.
    case 3:
        x = -w / 2;
        y = rh - h / 2;
        break;
    default:
        x = rw - w / 2;
        y = rh - h / 2;
        break;
    }
    (void)corner->SetPosition(x, y, 0);
}

void CQK4Workbench::PlacePageButtons(long edge)
{
    if (!m_pPageBack || !m_pPageForward)
        return;
    const bool vertical = Vertical(edge);
    // The holder has room for exactly two buttons: 50 by 23 for two of 25 by 23 side by side on a
    // vertical bar, and 23 by 50 for two stacked on a horizontal one.
    if (auto* holder = dynamic_cast<CImWidget*>(m_pPageBack->Root()->Parent()))
    {
        (void)holder->SetSize(vertical ? 50 : 23, vertical ? 23 : 50, 0);
        if (m_pButtonImages && holder->ImageList() != m_pButtonImages)
            (void)holder->SetImageList(m_pButtonImages);
        (void)holder->SetImage(long(vertical ? 1 : 0), 0, 0);
    }
    CQK2Control* buttons[2] = {m_pPageBack, m_pPageForward};
    for (int k = 0; k < 2; ++k)
    {
        CWidget* w = buttons[k]->Root();
        (void)w->SetSize(vertical ? 25 : 23, vertical ? 23 : 25, 0);
        // The forward button sits at the holder's far end.
        CWidget::CPositioner* q = w->Positioner();
        q->m_rX = q->m_rY = 0.0f;
        // Only the forward button (k = 1) is tied to the far side, on the axis along which the
        // holder is long. Both flags are also written as 0, which undoes the setting from the
        // other direction.
        q->m_fXFromRight = q->m_fXFarEdge = k == 1 && vertical ? 1 : 0;
        q->m_fYFromBottom = q->m_fYFarEdge = k == 1 && !vertical ? 1 : 0;
        (void)w->RecalcSizePosition(0);
        // Images 0 and 1 are back and forward for a vertical bar, 2 and 3 the same for a
        // horizontal one.
        if (auto* image = dynamic_cast<CImWidget*>(w))
            (void)image->SetImage(long(vertical ? k : 2 + k), 0, 0);
    }
}

long CQK4Workbench::SetRetracted(long retract, long animate)
{
    const int32_t wanted = retract ? 1 : 0;
    CWidget* band = Find(kBandID);
    // Asking for the state the bar is already in does nothing. Without a band the state is not
    // changed either.
    if (wanted == m_fRetracted || !band)
        return 0;
    const bool vertical = Vertical(DockedEdge());
    const float target = wanted ? float(kRetractOffset) : 0.0f;
    CAppBase* app = CAppBase::m_pApp;
    // Before the first layout there is no edge to slide from, so the state is only stored below;
    // the first DoBarLayout then places the band by it through PlaceBand.
    if (animate && app && DockedEdge())
    {
        CWidget::CPositioner* q = band->Positioner();
        CTimeStep step(vertical ? q->m_rX : q->m_rY, target, 3.0f, 1.0f, 1);
        gCRect old = band->ClientRect();
        while (step.m_fRunning)
        {
            // Each beat lets the application run, so anything can happen to the bar in here. A
            // nonzero result or a replaced application stops the slide early, and the band is
            // still put in its final place afterwards.
            if (app->AppHeartbeat() || app != CAppBase::m_pApp)
                break;
            // The bar may have been taken apart by what the beat ran.
            band = Find(kBandID);
            if (!band)
                return 0;
            const float value = step.CalcVal();
            if (vertical)
                band->Positioner()->m_rX = value;
            else
                band->Positioner()->m_rY = value;
            (void)band->RecalcSizePosition(1);
        }
        // Looked up again because the loop can also be left straight after a beat, before the
        // search inside it has run.
        band = Find(kBandID);
        if (!band)
            return 0;
        // Set only now, so during the slide Retracted still reports the old state. PlaceBand then
        // gives the exact resting offset, wherever the last step left the band.
        m_fRetracted = wanted;
        PlaceBand();
        (void)m_pRoot->InvalidateArea(old, 0);
        (void)m_pRoot->InvalidateClient(1);
        return 0;
    }
    m_fRetracted = wanted;
    PlaceBand();
    (void)m_pRoot->InvalidateTotal(1);
    return 0;
}
