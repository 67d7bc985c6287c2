/*
 * Shows a list of choices as a row of cells on a bar and keeps one of them marked. Setup takes the
 * lists, finds the bar, skins it and then fills it from the list. Each cell is a widget placed in
 * the bar, with a button kept in m_aButtons, and UpdateValue later works through those buttons to
 * mark one. Rebuilding the skin covers the whole highlight again, so it stays hidden until
 * UpdateValue next opens it over a cell.
 */
#include "CQK3TypeControl.h"

#include <vector>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3TypeControlData.h"
#include "CTextList.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "CWidgetConstructor.h"
#include "CWidgetEffectBase.h"
#include "ChoiceListSupport.h"
#include "MessageIds.h"
#include "gCImageList.h"

// Only the record, the text list and the bar are required. The results of the last two calls are
// dropped, so a missing skin or a cell that fails still leaves a control that was set up.
long CQK3TypeControl::LocalSetup(int64_t creator)
{
    const auto* record = reinterpret_cast<const CQK3TypeControlData*>(intptr_t(creator));
    if (!record)
        return 6;
    gCImageList* images = nullptr;
    CTextList* list = TakeLists(record->m_nTextListID, record->m_nImageListID, images);
    if (!list)
        return 24;
    m_pBar = m_pRoot->FindByID(uint32_t(kBarID));
    if (!m_pBar)
        return 24;
    (void)m_pBar->SetButtonDownR(&ListMenuPress, this);
    if (auto* label = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kLabelID))))
        (void)label->SetText(choicelist::ControlLabel(m_nID), 1, 0);
    (void)RebuildContents(0);
    (void)CreateBarContents(list, images);
    return 0;
}

long CQK3TypeControl::RebuildContents(long redraw)
{
    if (!m_pBar)
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    // Asks only whether the skin can be had; without it the bar's picture and highlight stay
    // untouched.
    if (!app || !CImage::CreateSharedFromRes(kSkinID, app->GetResourceFile(), app->GetResourceIndex()))
        return 24;
    ShowPooledSkin(dynamic_cast<CImWidget*>(m_pBar), u"CQK3TypeControl_", kSkinID, 1, 0);
    // The highlight shows nowhere until a value is set.
    if (CWidgetEffectBase* highlight = m_pBar->EffectOver(0))
        (void)highlight->AddExclusion(gCRect(0, 0, m_pBar->Width(), m_pBar->Height()), 0);
    if (auto* bar = dynamic_cast<CImWidget*>(m_pBar))
        (void)bar->AlphaChanged(redraw);
    else if (redraw)
        (void)m_pBar->InvalidateTotal(1);
    return 0;
}

long CQK3TypeControl::CreateBarContents(CTextList* list, gCImageList* images)
{
    if (!m_pBar)
        return 0;
    if (!ListsToShow(list, images))
        return 24;
    const long n = list->GetCount();
    if (n > kMaxChoices)
        return 0;
    // The buttons go first, while the cells that are their roots still exist.
    m_aButtons.clear();
    m_nCurrent = -1;
    if (long r = m_pBar->RemoveChildren(0))
        return r;
    if (n <= 0)
        return 0;
    // One pixel for each separator; the cells share the rest.
    std::vector<int32_t> widths(size_t(n), 0);
    // With 4 choices on a bar 203 wide, 3 pixels go to separators and the cells share 200.
    choicelist::ShareWidths(m_pBar->Width() - int32_t(n - 1), n, false, widths.data());
    int32_t x = 0;
    for (long j = 0; j < n; ++j)
    {
        if (long r = AddCell(list, images, j, x, widths[size_t(j)]))
            return r;
        x += widths[size_t(j)];
        if (j == n - 1)
            break;
        CWidget* separator = CWidgetConstructor::Construct(kSeparatorID, CCoWidget::kTypeID, nullptr, nullptr);
        if (!separator)
            continue;
        // The bar did not take the separator, so it is deleted here; x stays put and the next cell
        // closes the gap.
        if (m_pBar->AddChild(separator, 0))
        {
            delete separator;
            continue;
        }
        (void)separator->SetXPos(x, 0);
        x += separator->Width();
    }
    return 0;
}

long CQK3TypeControl::AddCell(CTextList* list, gCImageList* images, long j, int32_t x, int32_t w)
{
    const bool image = images != nullptr;
    CWidget* cell =
        CWidgetConstructor::Construct(image ? kImageCellID : kTextCellID, CWidget::kTypeID, nullptr, nullptr);
    if (!cell)
        return 24;
    // A non-zero answer leaves the cell with this method, which must delete it. Once added it
    // belongs to the bar, so the later failure return does not delete it.
    if (m_pBar->AddChild(cell, 0))
    {
        delete cell;
        return 24;
    }
    (void)cell->SetUserData(0, uint32_t(list->ID(j)));
    (void)cell->SetUserData(1, uint32_t(j));
    (void)cell->SetWidth(w, 0);
    (void)cell->SetXPos(x, 0);
    choicelist::ShowCellChoice(cell, kCellImageID, kCellTextID, list, images, j);
    std::unique_ptr<CQK2Button> button = choicelist::MakeCellButton(cell, this, list, j, image);
    if (!button)
        return 24;
    m_aButtons.push_back(std::move(button));
    return 0;
}

void CQK3TypeControl::UpdateValue(long index, long redraw)
{
    // An index without a cell returns before m_nCurrent changes, so the earlier choice stays
    // marked.
    CQK2Button* chosen = GetControlByIndex(index);
    if (!chosen)
        return;
    m_nCurrent = int32_t(index);
    for (const auto& cell : m_aButtons)
    {
        if (cell.get() == chosen)
            (void)cell->LockState(1, 1, 0);
        else
            (void)cell->UnlockState();
    }
    // Picture cells show no text, so a separate widget names the choice, through the id AddCell
    // stored in slot 0.
    if (m_fImageCells)
        if (auto* name = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kNameID))))
        {
            // The item's id names its string.
            const gCString text = choicelist::AppString(chosen->Root()->GetUserData(0));
            (void)name->SetText(choicelist::NoText(text) ? gCString() : text, 1, 0);
        }
    // Excluding the whole bar first closes the opening over the former cell. The cell is a direct
    // child of the bar, so its rectangle needs no conversion: one at x 51 and 50 wide opens 51 to
    // 101.
    if (CWidgetEffectBase* highlight = m_pBar ? m_pBar->EffectOver(0) : nullptr)
    {
        CWidget* cell = chosen->Root();
        (void)highlight->AddExclusion(gCRect(0, 0, m_pBar->Width(), m_pBar->Height()), 0);
        (void)highlight->RemoveExclusion(cell->ClientRect(), 0);
    }
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
}

long CQK3TypeControl::UpdateCustomColourItems(CPixel colour, long redraw)
{
    return TintHighlight(m_pBar ? m_pBar->EffectOver(0) : nullptr, colour, redraw);
}
