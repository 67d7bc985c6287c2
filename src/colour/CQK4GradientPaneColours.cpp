// The gradient editor's connections: the colour samples and the pickers
// they open, the colour-source and pane menus, the answers of pickers,
// dialogs and panes, and gradient files.
#include <memory>
#include <new>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CColourHi.h"
#include "CCoWidget.h"
#include "CLifeToken.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManager.h"
#include "CQK4AddToCategoryDialog.h"
#include "CQK4AddToCategorySetup.h"
#include "CQK4GradientPane.h"
#include "CQK4GradientPoint.h"
#include "CTimer.h"
#include "GradientSupport.h"
#include "MessageIds.h"
#include "GradientFiles.h"
#include "SwatchManagerSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"

namespace gradientpanecolours
{
// Packs an address into the 64-bit value that commands and backbone messages carry;
// ProcessContentData does the reverse cast. Only the address travels, so the object must stay
// alive for as long as the receiver uses it, and both ends must agree on its type.
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

CPixel Opaque(CPixel colour)
{
    colour.SetAlpha(255);
    return colour;
}

// Takes x, y and z as red, green and blue and goes through CColourPoint to get the pixel. The
// alpha is forced to 255, so a sample never shows a colour as see-through.
CPixel PixelOf(const C3RPoint& c)
{
    CColourHi::CColourPoint point;
    point.SetRGB(c.x, c.y, c.z);
    return Opaque(point.Pixel());
}

} // namespace gradientpanecolours

namespace gcols = gradientpanecolours;

// --- The samples ---

CPixel CQK4GradientPane::SampleColour(long id) const
{
    // The samples are looked up by id each time. Without contents, or when the widget is not a
    // colour widget, the answer is the default pixel 0xFF000000, so callers need no null check.
    auto* sample = m_pContents ? dynamic_cast<CCoWidget*>(m_pContents->FindByID(uint32_t(id))) : nullptr;
    return sample ? sample->GetClientColour() : CPixel(0xFF000000u);
}

void CQK4GradientPane::ShowSample(long id, CPixel colour, long redraw)
{
    if (auto* sample = m_pContents ? dynamic_cast<CCoWidget*>(m_pContents->FindByID(uint32_t(id))) : nullptr)
        (void)sample->SetClientColour(gcols::Opaque(colour), redraw);
}

// A colour of -1 means "ask the backbone"; any other value is cut to its low 32 bits and used as
// the pixel. The test is on all 64 bits: pixel 0xFFFFFFFF passed unsigned arrives as 4294967295
// and is shown, but sign-extended from a 32-bit int it would be -1 and trigger the query.
long CQK4GradientPane::UpdateMainColourSample(int64_t colour, long redraw)
{
    CPixel shown = CPixel(uint32_t(colour));
    if (colour == -1)
    {
        // Set before the query, so that a defined pixel is shown even if nothing writes to it.
        shown = CPixel(0xFF000000u);
        (void)GetBackboneData(msgMainColourPixel, this, gcols::At(&shown));
    }
    ShowSample(kMainSampleID, shown, redraw);
    return 0;
}

long CQK4GradientPane::UpdateSecondaryColourSample(int64_t colour, long redraw)
{
    CPixel shown = CPixel(uint32_t(colour));
    if (colour == -1)
    {
        shown = CPixel(0xFF000000u);
        (void)GetBackboneData(msgSecondaryColourPixel, this, gcols::At(&shown));
    }
    ShowSample(kSecondarySampleID, shown, redraw);
    return 0;
}

// Brings the selected point's handle and sample 150282 into line with its record. It does nothing
// unless a colour point with a record is selected, so callers may use it after any change without
// checking the selection first.
void CQK4GradientPane::ShowSelectedColour(long redraw)
{
    if (!m_pSelected || m_pSelected->Kind() != CQK4GradientPoint::kColourPoint || !m_pGradient)
        return;
    const CQKGradientPoint* record = m_pGradient->ColourPointWithID(uint32_t(m_pSelected->UniqueID()));
    if (!record)
        return;
    (void)m_pSelected->UpdateColour(0, record);
    // ActualColour is what the point shows at present, which for a point following an interface
    // colour is that colour and not the one stored in the record.
    ShowSample(kPointSampleID, gcols::PixelOf(record->ActualColour()), redraw);
}

// Runs its own wait loop while the button is down. A hold past kHoldMilliseconds opens the
// floating picker and returns 2; a release before that returns 0 and leaves the precise picker to
// HandleLocalButtonClick.
long CQK4GradientPane::HoldSample(CQK2Control* control)
{
    CWidget* widget = control->Root();
    CAppBase* app = CAppBase::m_pApp;
    if (!widget || !app)
        return 0;
    // The loop below runs the application's heartbeat, so a press can come in while a hold is
    // already being timed. The widget is then the top modal one, and a second loop must not start
    // inside the first.
    if (CBackdrop::TopModal() == widget)
        return 2;
    CBackdrop* backdrop = widget->Backdrop();
    // A non-zero result from DoModal means the widget did not become modal, so there is nothing to
    // wait on or to end.
    if (!backdrop || backdrop->DoModal(widget))
        return 0;
    const long id = control->ID();
    // Taken before the loop, because a heartbeat may destroy the pane and the check must not
    // depend on its members.
    const CLifeToken::CCheck live = Alive();
    const uint64_t pressed = CTimer::MilliSeconds();
    while (app->LButtonStillDown())
    {
        // The comparison is strict: pressed at 10000, the picker stays closed at 10500 and opens
        // at 10501.
        if (CTimer::MilliSeconds() - pressed > kHoldMilliseconds)
        {
            (void)backdrop->EndModal();
            // Recorded before the picker opens, since TakePickedColour decides by this id where a
            // picked colour goes.
            m_nSampleID = id;
            CColourHi::CColourPoint colour;
            colour.SetPixel(gcols::Opaque(SampleColour(id)));
            if (CQK3UIManagerFace* ui = UIManager())
                (void)ui->ExecuteCommand(kCmdFloatingColour, gcols::At(&colour), this, 1);
            return 2;
        }
        // The wait ends at the next event or the idle timer's tick, which
        // also lets the hold's time pass.
        (void)app->WaitForEvent();
        (void)app->AppHeartbeat();
        // Must come straight after the heartbeat. If the pane or the application has gone, neither
        // members, widget nor backdrop may be touched again, so the modal state is not ended here.
        if (app != CAppBase::m_pApp || !live())
            return 2;
    }
    // Released in time. The modal state is ended only if this widget still holds it; something
    // else may have become the top modal one during the wait.
    if (CBackdrop::TopModal() == widget)
        (void)backdrop->EndModal();
    return 0;
}

long CQK4GradientPane::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kMainSampleID:
    case kSecondarySampleID:
    case kPointSampleID:
        return HoldSample(control);
    default:
        return 0;
    }
}

long CQK4GradientPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    const long id = control->ID();
    switch (id)
    {
    case kMainSampleID:
    case kSecondarySampleID:
    case kPointSampleID:
    {
        // The same routing as in HoldSample: the answer arrives later as a message, and this id
        // tells TakePickedColour which sample it is for.
        m_nSampleID = id;
        CColourHi::CColourPoint colour;
        colour.SetPixel(SampleColour(id));
        if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->ExecuteCommand(kCmdPreciseColour, gcols::At(&colour), this, 1);
        return 2;
    }
    case kColourStripID:
    case kAlphaStripID:
    {
        CWidget* strip = control->Root();
        if (!strip || !CAppBase::m_pApp)
            return 2;
        // The cursor is read in desktop coordinates and converted, because AddPointAt measures x
        // from the strip's left edge.
        gCPoint at = CAppBase::m_pApp->CursorLoc();
        strip->DesktopToLocal(at);
        return AddPointAt(id == kAlphaStripID ? CQK4GradientPoint::kAlphaPoint : CQK4GradientPoint::kColourPoint,
                          at.x);
    }
    // Both delete buttons act on the selection, whichever was clicked. A null selection is fine
    // here: DeleteGradientPoint returns 6 for it.
    case kColourDeleteID:
    case kAlphaDeleteID:
        (void)DeleteGradientPoint(m_pSelected, 1);
        return 2;
    case kMenuButtonID:
        (void)PopupMenu(kPaneMenuID, control->Root(), {});
        return 2;
    case kColourSourceID:
        (void)ShowSourceMenu();
        return 2;
    default:
        return 0;
    }
}

// --- Menus ---

long CQK4GradientPane::PopupMenu(int32_t menu, CWidget* anchor, std::vector<uint32_t> ticked)
{
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    // One id serves as both the text list and the menu, and the menu id is what
    // HandlePopupSelection tests to tell the two menus apart.
    info.m_nTextListID = menu;
    info.m_nMenuID = menu;
    info.m_pAnchor = anchor;
    info.m_nPlacement = 6;
    info.m_aTicked = std::move(ticked);
    info.m_fOnlyTheseTicks = 1;
    return menus->DoPopupMenu(&info, this);
}

long CQK4GradientPane::ShowSourceMenu()
{
    if (!m_pSelected || m_pSelected->Kind() != CQK4GradientPoint::kColourPoint || !m_pGradient)
        return 0;
    const CQKGradientPoint* record = m_pGradient->ColourPointWithID(uint32_t(m_pSelected->UniqueID()));
    if (!record)
        return 0;
    // Any source other than the two interface colours ticks the own-colour item.
    const uint32_t ticked = record->m_nColourSource == CQKGradientPoint::kSecondaryColour ? kItemSecondaryColour
                            : record->m_nColourSource == CQKGradientPoint::kMainColour    ? kItemMainColour
                                                                                          : kItemOwnColour;
    CQK2Control* button = GetControl(kColourSourceID);
    return PopupMenu(kSourceMenuID, button ? button->Root() : nullptr, {ticked});
}

// Changes where the selected colour point takes its colour from. An unknown item returns before
// anything is altered or rendered.
long CQK4GradientPane::ChooseSource(uint32_t item)
{
    if (!m_pSelected || m_pSelected->Kind() != CQK4GradientPoint::kColourPoint || !m_pGradient)
        return 0;
    CQKGradientPoint* record = m_pGradient->ColourPointWithID(uint32_t(m_pSelected->UniqueID()));
    if (!record)
        return 0;
    switch (item)
    {
    case kItemOwnColour:
        // What the point shows now stays, whatever the interface colours do.
        record->SetColour(record->ActualColour());
        // Must follow SetColour: ActualColour depends on the source, so switching first would lose
        // the interface colour the point was showing.
        record->m_nColourSource = CQKGradientPoint::kOwnColour;
        break;
    case kItemSecondaryColour:
        // Only the source changes; the colour stored in the record is left as it is.
        record->m_nColourSource = CQKGradientPoint::kSecondaryColour;
        break;
    case kItemMainColour:
        record->m_nColourSource = CQKGradientPoint::kMainColour;
        break;
    default:
        return 0;
    }
    ShowSelectedColour(0);
    return RenderGradient(1);
}

long CQK4GradientPane::HandlePopupSelection(long menu, long item)
{
    if (menu == kSourceMenuID)
    {
        (void)ChooseSource(uint32_t(item));
        return 2;
    }
    if (menu != kPaneMenuID)
        return 0;
    // The item ids are above 0x7FFFFFFF, so a long may hold them as negative numbers. Cutting to
    // 32 bits makes the comparison work either way.
    switch (uint32_t(item))
    {
    // A null gradient stands for the gradient manager's current one, so this throws the edits
    // away.
    case kItemDiscard:
        (void)SetGradientFromCurrent(nullptr, 1);
        break;
    case kItemLoad:
        if (auto* ui = dynamic_cast<CQK3UIManager*>(UIManager()))
            (void)ui->GetGradientFromDiskFile(this, 1); // failures are told to the painter
        break;
    case kItemCollection:
        if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->ExecuteCommand(kCmdShowCollection, 0, this, 1);
        break;
    case kItemSave:
        (void)SaveToCollection();
        break;
    default:
        break;
    }
    return 2;
}

// --- Messages ---

long CQK4GradientPane::ProcessContentData(uint32_t id, const void* data, int64_t value, long)
{
    // For the messages below, value is an address whose type depends on the message id, so each
    // case casts it for itself. data identifies the sender.
    const void* at = reinterpret_cast<const void*>(intptr_t(value));
    switch (id)
    {
    case msgControlValueChanged:
    {
        const auto* control = static_cast<const CQK2Control*>(data);
        // Only controls that report to this pane count; changes of other controls are ignored.
        if (control && at && control->Target() == static_cast<const gCCmdTarget*>(this))
            (void)HandleSliderValue(control, *static_cast<const float*>(at));
        return 0;
    }
    case msgCategoryFileChosen:
    {
        const auto* dialog = static_cast<const CQK4AddToCategoryDialog*>(data);
        // The dialog may be answering someone else's request. SaveToCollection stored kItemSave as
        // a signed 32-bit number, which makes it negative, so it is cast back to unsigned before
        // comparing.
        if (dialog && uint32_t(dialog->Setup().m_nRequestID) == kItemSave)
            (void)SaveToFile(static_cast<const gCFRef*>(at));
        return 0;
    }
    case msgColourPicked:
        (void)TakePickedColour(at);
        return 0;
    // Unlike msgColourPicked, this one is meant for a single receiver and is taken only when data
    // is this pane.
    case msgColourPickedForSender:
        if (data == static_cast<const void*>(this))
            (void)TakePickedColour(at);
        return 0;
    case msgCollectionFileChosen:
    {
        const CQK3UIManagerFace* ui = UIManager();
        if (ui && ui->IsOpenPaneOf(data, kCollectionPanel))
            (void)LoadFile(static_cast<const gCFRef*>(at));
        return 0;
    }
    case msgColourChanged:
        (void)TakeInterfaceColours(at);
        return 0;
    case msgGradientsChosen:
    {
        const auto* chosen = static_cast<const gCArray<CQKGradient*>*>(at);
        // Only the first gradient is used. The null test matters, because SetGradientFromCurrent
        // would take null as a request for the current gradient and discard the edits.
        if (chosen && chosen->GetSize() > 0 && (*chosen)[0])
            (void)SetGradientFromCurrent((*chosen)[0], 1);
        return 0;
    }
    default:
        return 0;
    }
}

long CQK4GradientPane::TakePickedColour(const void* at)
{
    const auto* colour = static_cast<const CColourHi::CColourPoint*>(at);
    if (!colour)
        return 0;
    float rgb[3] = {colour->m_rRed, colour->m_rGreen, colour->m_rBlue};
    // The last sample pressed or clicked decides the target. Before any was, the id is -1 and the
    // colour is dropped.
    switch (m_nSampleID)
    {
    case kPointSampleID:
    {
        if (!m_pSelected || m_pSelected->Kind() != CQK4GradientPoint::kColourPoint || !m_pGradient)
            return 0;
        CQKGradientPoint* record = m_pGradient->ColourPointWithID(uint32_t(m_pSelected->UniqueID()));
        if (!record)
            return 0;
        record->SetColour(C3RPoint(rgb[0], rgb[1], rgb[2]));
        // Picking a colour also ends any following of an interface colour; otherwise the picked
        // one would be stored but not shown.
        record->m_nColourSource = CQKGradientPoint::kOwnColour;
        ShowSelectedColour(0);
        return RenderGradient(1);
    }
    // Interface colours belong to the backbone, so they are only sent there. The samples here are
    // repainted by TakeInterfaceColours when msgColourChanged arrives.
    case kSecondarySampleID:
        (void)SetBackboneData(msgSecondaryColourRGB, this, gcols::At(rgb));
        return 0;
    case kMainSampleID:
        (void)SetBackboneData(msgSetCurrentColour, this, gcols::At(rgb));
        return 0;
    default:
        return 0;
    }
}

long CQK4GradientPane::TakeInterfaceColours(const void* at)
{
    const auto* colours = static_cast<const CColourHi*>(at);
    if (!colours)
        return 0;
    // These updates pass no redraw; the RenderGradient(1) at the end does it once for all of them.
    ShowSample(kMainSampleID, colours->m_colMain.Pixel(), 0);
    ShowSample(kSecondarySampleID, colours->m_colSecondary.Pixel(), 0);
    // Points that follow an interface colour change with it.
    for (const auto& point : m_aColourPoints)
        (void)point->UpdateColour(0);
    ShowSelectedColour(0);
    (void)RenderGradient(1);
    return 0;
}

// --- Files ---

long CQK4GradientPane::SaveToCollection()
{
    // Only opens the dialog. The file is written by SaveToFile when msgCategoryFileChosen comes
    // back with the request id set here.
    CGradientManager* manager = GradientManager();
    if (!manager)
        return 0;
    CQK4AddToCategorySetup request;
    request.m_pCollection = manager->Collection();
    request.m_nRequestID = int32_t(kItemSave);
    request.m_csTitle = swatches::TableText(kSaveTitleText);
    request.m_csExtension = swatches::TableText(kExtensionText);
    if (CQK3UIManagerFace* ui = UIManager())
        (void)ui->ExecuteCommand(kCmdAddToCategory, gcols::At(&request), this, 1);
    return 0;
}

long CQK4GradientPane::SaveToFile(const gCFRef* chosen)
{
    CGradientManager* manager = GradientManager();
    if (!manager || !chosen || !m_pGradient)
        return 0;
    // Written under its new name into a file aside, which takes the old
    // file's place only when complete; the working gradient takes the name
    // once the file is there, so a failure leaves both as they were.
    return gradientfiles::SaveNamed(*manager, *chosen, *m_pGradient, kSaveFailedText);
}

long CQK4GradientPane::LoadFile(const gCFRef* chosen)
{
    if (!chosen)
        return 0;
    // Read into a gradient of its own, so a failed read leaves the working gradient untouched. The
    // non-throwing new lets lack of memory be reported as code 24 like other failures.
    std::unique_ptr<CQKGradient> read(new (std::nothrow) CQKGradient);
    if (!read)
    {
        swatches::Report(24, kReadFailedText);
        return 24;
    }
    if (const long r = gradientfiles::Read(*chosen, *read, kNotAGradientFile, kReadFailedText))
        return r;
    // The pane takes a copy, so the gradient read here can be freed on return.
    return SetGradientFromCurrent(read.get(), 1);
}
