/*
 * Lists the gradients of one file in a modal pane and hands the chosen ones to m_pTarget.
 * SetupContents finds the viewport and content widgets, PrepareForShow copies the request and
 * reads the file into m_aGradients, and UpdateListContents builds a row widget and a button for
 * the gradients it can show. The button's widget holds the gradient's index and the mark holds the
 * chosen state, so clicks, keys and CloseModalPane work from the widgets with no separate
 * selection list. The pane owns the buttons in m_aRows and must delete them before the widgets
 * they are bound to.
 */
#include "CQK4PSGradientImportPane.h"

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CMaskWidget.h"
#include "CQK2Button.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CTxWidget.h"
#include "GradientPaneSupport.h"
#include "MessageIds.h"
#include "SwatchManagerSupport.h"
#include "gCFile.h"
#include "gCFileIO.h"

using CQKGradient = CGradientManager::CQKGradient;

namespace
{
// The mark of a row's choice button, whichever widget kind shows it.
long ShowMark(CWidget* mark, long index)
{
    // A null mark, or one of neither kind, fails both casts and the result is 0.
    if (auto* masked = dynamic_cast<CMaskWidget*>(mark))
        return masked->SetImage(index, 0, 0);
    if (auto* image = dynamic_cast<CImWidget*>(mark))
        return image->SetImage(index, 0, 0);
    return 0;
}

// Draws the gradient across the strip, first giving the strip a picture of
// its own size when it has none.
void DrawStrip(CImWidget* strip, const CQKGradient& gradient)
{
    if (!strip || strip->Width() <= 0 || strip->Height() <= 0)
        return;
    // A picture is reused only when both its sides match the strip, so a strip that has changed
    // size gets a new one.
    CImage* image = strip->Image();
    if (!image || image->GetWidth() != strip->Width() || image->GetHeight() != strip->Height())
    {
        auto* made = new CImage(int32_t(strip->Width()), int32_t(strip->Height()));
        // A nonzero result from SetImage means the strip did not take the picture, so it is still
        // ours to delete. After success it must not be deleted here.
        if (!made->HasPixels() || strip->SetImage(made, 0, 0))
        {
            delete made;
            return;
        }
        image = strip->Image();
    }
    {
        CImNav nav(image);
        if (gradient.RenderProxy(nav, 0, 1, 0))
            return; // the strip keeps what it showed
    }
    (void)strip->AlphaChanged(0);
}
} // namespace

CQK4PSGradientImportPane::CQK4PSGradientImportPane()
{
    m_nContentsResource = kPanelID;
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fResizable = 1;
    m_nMinContentsHeight = kMinimumHeight;
}

CQK4PSGradientImportPane::~CQK4PSGradientImportPane()
{
    // The controls let go of their widgets while those are still there.
    DeleteRows();
    // After msgDeleteAllPanels the rows are already gone and this pointer is null, so the
    // destructor then has nothing left to delete twice.
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
    m_aGradients.RemoveAll();
}

// Deletes the button controls only; the row widgets stay in m_pContent until UpdateListContents
// removes them.
void CQK4PSGradientImportPane::DeleteRows()
{
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        delete m_aRows[k];
    m_aRows.RemoveAll();
}

// --- Set-up and showing ---

long CQK4PSGradientImportPane::SetupContents(int64_t)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 24;
    // The shaded ground is optional: without it the set-up goes on, whereas a missing viewport or
    // content ends it with 24.
    if (auto* shaded = dynamic_cast<CCoWidget*>(root->FindByID(uint32_t(kShadedAreaID))))
        (void)GenerateShadedArea(nullptr, nullptr, 1, shaded);
    m_pViewport = root->FindByID(uint32_t(kViewportID));
    m_pContent = m_pViewport ? m_pViewport->FindByID(uint32_t(kContentID)) : nullptr;
    if (!m_pViewport || !m_pContent)
        return 24;
    // A layout without a scroll bar is accepted. m_pScrollBar then stays null, which is why its
    // other uses test it first.
    CWidget* bar = root->FindByID(uint32_t(kScrollBarID));
    if (!bar)
        return 0;
    // The record lives on the stack and is passed by address as an integer, so it must outlast the
    // SetupRoot call.
    CQK3ScrollBarConstruction construction;
    construction.m_pView = m_pViewport;
    construction.m_pContent = m_pContent;
    m_pScrollBar = new CQK3ScrollBar;
    if (m_pScrollBar->SetupRoot(bar, this, int64_t(reinterpret_cast<intptr_t>(&construction)), kScrollBarID))
    {
        delete m_pScrollBar;
        m_pScrollBar = nullptr;
        return 24;
    }
    return 0;
}

// The file is tested twice before the import: that it can be verified, then that it opens. Either
// failure is reported and still ends in UpdateListContents, so the pane comes up with an empty
// list instead of failing to show.
long CQK4PSGradientImportPane::PrepareForShow(long, long, int64_t value)
{
    const auto* setup = reinterpret_cast<const CQK4PSGradientImportSetup*>(intptr_t(value));
    if (!setup)
        return 6;
    m_Setup.m_frFile = setup->m_frFile;
    m_Setup.m_nSinglePick = setup->m_nSinglePick;
    // Emptied before the first test, so that a failure cannot leave the gradients of an earlier
    // file in the list.
    m_aGradients.RemoveAll();
    if (!gCFileIO::Verify(m_Setup.m_frFile))
    {
        swatches::Report(kOpenFailedCode, kOpenFailedText);
        return UpdateListContents();
    }
    {
        // A file that is there but will not open is told as a missing one
        // is: the manager's import would give back its code without a word.
        gCFile probe;
        const long opened = probe.Open(&m_Setup.m_frFile, 1);
        const bool open = opened == 0 && probe.IsOpen();
        (void)probe.Close(); // read only
        if (!open)
        {
            swatches::Report(kOpenFailedCode, kOpenFailedText);
            return UpdateListContents();
        }
    }
    if (CGradientManager* manager = gradientpanes::Manager())
        (void)manager->ImportGradient(&m_Setup.m_frFile, &m_aGradients); // read errors are told by the manager
    return UpdateListContents();
}

// --- The list ---

long CQK4PSGradientImportPane::UpdateListContents()
{
    // The widgets are null before set-up and again after msgDeleteAllPanels; there is then nothing
    // to build into.
    if (!m_pViewport || !m_pContent)
        return 0;
    // The buttons go before RemoveChildren takes away the row widgets they are bound to.
    DeleteRows();
    (void)m_pContent->RemoveChildren(0);
    long y = 0;
    // A row that cannot be made is skipped and the rest go on. Positions in m_aRows can therefore
    // fall behind gradient indices: if gradient 1 fails, m_aRows[1] shows gradient 2. That is why
    // the index is stored on the button's widget and read back by RowGradient.
    for (long index = 0; index < m_aGradients.GetSize(); ++index)
    {
        const CQKGradient& gradient = m_aGradients[index];
        CWidget* row = CCoWidget::CreateFromRes(kRowID, nullptr, nullptr);
        if (!row)
            continue;
        auto* preview = dynamic_cast<CImWidget*>(row->FindByID(uint32_t(kRowPreviewID)));
        auto* label = dynamic_cast<CTxWidget*>(row->FindByID(uint32_t(kRowNameID)));
        const gCString name = gradientpanes::ShownName(gradient.m_csName);
        if (label && !name.IsEmpty())
            (void)label->SetText(name, 0, 0);
        // The height must change before y is advanced below. A nameless row with a strip 30 high
        // becomes 50 high; with no strip it becomes 10.
        if (!label || name.IsEmpty())
        {
            if (label)
                (void)label->SetVisibility(0, 0);
            (void)row->SetHeight(preview ? long(preview->Height()) + kUnnamedRowMargin : kUnnamedRowWithoutPreview,
                                 0);
        }
        CQK2Button* button = nullptr;
        if (CWidget* buttonWidget = row->FindByID(uint32_t(kRowButtonID)))
        {
            button = new CQK2Button;
            button->m_rRolloverOpacity = kRowRolloverOpacity;
            // If binding fails, Add is not tried, so the button is not in m_aRows on either
            // failure. It is deleted before the row that holds its widget.
            if (button->SetupRoot(buttonWidget, this, 0, kRowButtonID) || m_aRows.Add(button))
            {
                delete button;
                delete row;
                continue;
            }
            (void)buttonWidget->SetUserData(0, uint32_t(index));
        }
        if (m_pContent->AddChild(row, 0))
        {
            // The row's button goes with it.
            if (button)
            {
                // The button was added last in this same pass, so the last entry is the one to
                // take out.
                m_aRows.RemoveAt(m_aRows.GetSize() - 1, 1);
                delete button;
            }
            delete row;
            continue;
        }
        (void)row->SetPosition(0, y, 0);
        // One pixel separates the rows. Two rows 40 high stand at 0 and 41 and leave y at 82; the
        // content height of y - 1, 81, drops the gap after the last row.
        y += long(row->Height()) + 1;
        DrawStrip(preview, gradient);
    }
    (void)m_pContent->SetYPos(0, 0);
    (void)m_pContent->SetHeight(y - 1, 0);
    if (m_pScrollBar)
    {
        (void)m_pScrollBar->SetGripSize(0);
        (void)m_pScrollBar->SetGripPos(0);
    }
    return 0;
}

// The lock, the mark's image and its user datum change together, and none of them changes when the
// row has no mark. IsChosen reads only the datum, so a choice made elsewhere without this method
// would go unseen. Callers that change many rows pass redraw 0 and call RedrawList once.
void CQK4PSGradientImportPane::SetActiveState(CQK2Control* row, long chosen, long redraw)
{
    CWidget* root = row ? row->Root() : nullptr;
    CWidget* mark = root ? root->FindByID(uint32_t(kRowMarkID)) : nullptr;
    if (!mark)
        return;
    if (chosen)
        (void)row->LockState(1, 1, 0);
    else
        (void)row->UnlockState();
    (void)ShowMark(mark, chosen ? 1 : 0);
    (void)mark->SetUserData(0, chosen ? 1u : 0u);
    if (redraw)
        (void)root->InvalidateTotal(1);
}

bool CQK4PSGradientImportPane::IsChosen(CQK2Control* row)
{
    CWidget* root = row ? row->Root() : nullptr;
    CWidget* mark = root ? root->FindByID(uint32_t(kRowMarkID)) : nullptr;
    return mark && mark->GetUserData(0) != 0;
}

const CQKGradient* CQK4PSGradientImportPane::RowGradient(CQK2Control* row) const
{
    if (!row || !row->Root())
        return nullptr;
    // The index is checked against the present array. The pointer returned points into
    // m_aGradients and is good only until that array changes.
    const long index = long(row->Root()->GetUserData(0));
    return index >= 0 && index < m_aGradients.GetSize() ? &m_aGradients[index] : nullptr;
}

void CQK4PSGradientImportPane::RedrawList()
{
    if (m_pViewport)
        (void)m_pViewport->InvalidateTotal(1);
}

// --- Choosing ---

long CQK4PSGradientImportPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kRowButtonID)
        return 0;
    // The row is found by comparing pointers, and its position in m_aRows is what the range choice
    // below counts in.
    long clicked = -1;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        if (m_aRows[k] == control)
            clicked = k;
    if (clicked < 0)
        return 0;
    const CAppBase* app = CAppBase::m_pApp;
    // The clicked row is set, not toggled, so a second click on it leaves it chosen.
    if (SinglePick())
    {
        for (long k = 0; k < m_aRows.GetSize(); ++k)
            SetActiveState(m_aRows[k], k == clicked ? 1 : 0, 0);
        RedrawList();
        return 0;
    }
    if (app && app->IsCtrlKeyDown())
    {
        // Only this row changes, so it redraws itself and the list is left alone.
        SetActiveState(control, IsChosen(control) ? 0 : 1, 1);
        return 0;
    }
    if (app && app->IsShiftKeyDown())
    {
        // From the nearest chosen row before the click, else from the click
        // to the first chosen row after it; alone when neither is chosen.
        long first = clicked, last = clicked;
        // With rows 2 and 7 chosen, Shift and a click on 5 finds 2 first and chooses 2 to 5; row 7
        // is unchosen. With only row 4 chosen, a click on 1 finds nothing before it and chooses 1
        // to 4.
        long before = clicked - 1;
        while (before >= 0 && !IsChosen(m_aRows[before]))
            --before;
        if (before >= 0)
            first = before;
        else
        {
            long after = clicked + 1;
            while (after < m_aRows.GetSize() && !IsChosen(m_aRows[after]))
                ++after;
            if (after < m_aRows.GetSize())
                last = after;
        }
        for (long k = 0; k < m_aRows.GetSize(); ++k)
            SetActiveState(m_aRows[k], k >= first && k <= last ? 1 : 0, 0);
        RedrawList();
        return 0;
    }
    // A plain click toggles too when several may be chosen, leaving the other rows as they are.
    SetActiveState(control, IsChosen(control) ? 0 : 1, 0);
    RedrawList();
    return 0;
}

long CQK4PSGradientImportPane::HandleLocalKey(void*, CWidget*, CWidget*&, uint32_t key)
{
    const CAppBase* app = CAppBase::m_pApp;
    // With a single pick both shortcuts are ignored, since Ctrl+A would choose more than one row.
    if (SinglePick() || !app || !app->IsCtrlKeyDown())
        return 0;
    long chosen = -1;
    if (key == 'A' || key == 'a')
        chosen = 1;
    else if (key == 'D' || key == 'd')
        chosen = 0;
    if (chosen < 0)
        return 0;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
        SetActiveState(m_aRows[k], chosen, 0);
    RedrawList();
    return 2;
}

long CQK4PSGradientImportPane::CloseModalPane(long result)
{
    // The target gets pointers into m_aGradients, so the message must be sent before Hide, after
    // which the pane and its gradients go.
    if (result == kOKID && m_aRows.GetSize() > 0 && m_pTarget)
    {
        gCArray<CQKGradient*> chosen;
        for (long k = 0; k < m_aRows.GetSize(); ++k)
            if (IsChosen(m_aRows[k]))
                if (const CQKGradient* gradient = RowGradient(m_aRows[k]))
                    if (chosen.Add(const_cast<CQKGradient*>(gradient)))
                        break; // out of memory: what was gathered goes
        (void)m_pTarget->ProcessData(msgGradientsChosen, this, int64_t(reinterpret_cast<intptr_t>(&chosen)),
                                     1); // the receiver's business
    }
    return Hide(0, 1, 0);
}

// --- Sizes, colours and teardown ---

long CQK4PSGradientImportPane::ContentsResized()
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(1);
    return 0;
}

long CQK4PSGradientImportPane::UpdateLocalPanelStyle(CPixel colour)
{
    // Only the rows get the replaced tint: a lightness of 0.15 gives kDullTint, while 0.2 keeps
    // the colour. The scroll bar is given the colour unchanged.
    const CPixel tint = gradientpanes::Lightness(colour) < kDarkestTint ? CPixel(gradientpanes::kDullTint) : colour;
    for (long k = 0; k < m_aRows.GetSize(); ++k)
    {
        CWidget* widget = m_aRows[k]->Root();
        // The button's widget lies inside the row, so the search climbs to the widget made from
        // kRowID. If it runs out of parents, the cast of null fails and the row is passed over.
        while (widget && widget->GetResourceID() != uint32_t(kRowID))
            widget = widget->Parent();
        if (auto* row = dynamic_cast<CCoWidget*>(widget))
            (void)row->SetClientColour(tint, 0);
    }
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(colour, 0);
    return 0;
}

long CQK4PSGradientImportPane::ProcessContentData(uint32_t code, const void*, int64_t, long)
{
    if (code == msgDeleteAllPanels)
    {
        // The frame lets go of its controls and contents next: the rows and
        // the scroll bar go first.
        DeleteRows();
        delete m_pScrollBar;
        m_pScrollBar = nullptr;
        // Cleared so that a later UpdateListContents or RedrawList does nothing instead of using
        // widgets that are gone.
        m_pViewport = nullptr;
        m_pContent = nullptr;
    }
    return 0;
}
