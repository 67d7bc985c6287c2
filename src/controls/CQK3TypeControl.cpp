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

CQK3TypeControl::~CQK3TypeControl()
{
    // Before the cells they are bound to go with the bar.
    m_aCells.clear();
}

CTextList* CQK3TypeControl::OwnList() const
{
    return choicelist::SharedList(m_nTextListID);
}

gCImageList* CQK3TypeControl::OwnImages() const
{
    return m_fImageCells ? choicelist::LoadCellLists(m_nTextListID, m_nImageListID).m_pImages : nullptr;
}

long CQK3TypeControl::LocalSetup(int64_t creator)
{
    const auto* record = reinterpret_cast<const CQK3TypeControlData*>(intptr_t(creator));
    if (!record)
        return 6;
    m_nTextListID = record->m_nTextListID;
    m_nImageListID = record->m_nImageListID;
    const choicelist::SCellLists lists = choicelist::LoadCellLists(m_nTextListID, m_nImageListID);
    if (!lists.m_pList)
        return 24;
    // Pictures that cannot be loaded give text cells; the list stays, and
    // with it the right-click menu.
    m_fImageCells = lists.m_pImages ? 1 : 0;
    m_pBar = m_pRoot->FindByID(uint32_t(kBarID));
    if (!m_pBar)
        return 24;
    (void)m_pBar->SetButtonDownR(&BarRightClick, this);
    if (auto* label = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kLabelID))))
        (void)label->SetText(choicelist::ControlLabel(m_nID), 1, 0);
    (void)RebuildContents(0);
    (void)CreateBarContents(lists.m_pList, lists.m_pImages);
    return 0;
}

long CQK3TypeControl::RebuildContents(long redraw)
{
    if (!m_pBar)
        return 0;
    CAppBase* app = CAppBase::m_pApp;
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
    if (!list && !(list = OwnList()))
        return 24;
    if (!images && m_fImageCells && !(images = OwnImages()))
        return 24;
    if (!m_fImageCells)
        images = nullptr;
    const long n = list->GetCount();
    if (n > kMaxChoices)
        return 0;
    m_aCells.clear();
    m_nCurrent = -1;
    if (long r = m_pBar->RemoveChildren(0))
        return r;
    if (n <= 0)
        return 0;
    // One pixel for each separator; the cells share the rest.
    std::vector<int32_t> widths(size_t(n), 0);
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
    m_aCells.push_back(std::move(button));
    return 0;
}

CQK2Button* CQK3TypeControl::GetControlByIndex(long index) const
{
    for (const auto& cell : m_aCells)
        if (cell->Root() && long(int32_t(cell->Root()->GetUserData(1))) == index)
            return cell.get();
    return nullptr;
}

void CQK3TypeControl::UpdateValue(long index, long redraw)
{
    CQK2Button* chosen = GetControlByIndex(index);
    if (!chosen)
        return;
    m_nCurrent = int32_t(index);
    for (const auto& cell : m_aCells)
    {
        if (cell.get() == chosen)
            (void)cell->LockState(1, 1, 0);
        else
            (void)cell->UnlockState();
    }
    if (m_fImageCells)
        if (auto* name = dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kNameID))))
        {
            // The item's id names its string.
            const gCString text = choicelist::AppString(chosen->Root()->GetUserData(0));
            (void)name->SetText(choicelist::NoText(text) ? gCString() : text, 1, 0);
        }
    if (CWidgetEffectBase* highlight = m_pBar ? m_pBar->EffectOver(0) : nullptr)
    {
        CWidget* cell = chosen->Root();
        (void)highlight->AddExclusion(gCRect(0, 0, m_pBar->Width(), m_pBar->Height()), 0);
        (void)highlight->RemoveExclusion(cell->ClientRect(), 0);
    }
    if (redraw)
        (void)m_pRoot->InvalidateTotal(1);
}

void CQK3TypeControl::HandlePopupSelection(long menuID, long itemID)
{
    CTextList* list = OwnList();
    if (!list || int32_t(menuID) != m_nTextListID)
        return;
    const long index = choicelist::FirstIndexOf(list, int32_t(itemID));
    if (index < 0)
        return;
    UpdateValue(index, 0);
    float value = float(index);
    (void)Notify(msgControlValueChanged, &value);
}

long CQK3TypeControl::ProcessLocalData(uint32_t code, const void* data, int64_t value, long)
{
    switch (code)
    {
    case msgControlClicked:
        for (const auto& cell : m_aCells)
        {
            if (static_cast<const void*>(static_cast<const CQK2Control*>(cell.get())) != data)
                continue;
            const long index = long(int32_t(cell->Root()->GetUserData(1)));
            UpdateValue(index, 1);
            float chosen = float(index);
            (void)Notify(msgControlValueChanged, &chosen);
            break;
        }
        return 0;
    case msgPopupMenuChoice:
        HandlePopupSelection(long(int32_t(reinterpret_cast<intptr_t>(data))), long(int32_t(value)));
        return 2;
    case msgControlValue:
        // Always a setting: these controls never write their value back.
        if (const auto* real = reinterpret_cast<const float*>(intptr_t(value)))
            UpdateValue(choicelist::Rounded(*real), 0);
        return 0;
    default:
        return 0;
    }
}

long CQK3TypeControl::BarRightClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    auto* self = static_cast<CQK3TypeControl*>(context);
    handled = widget;
    if (!choicelist::HoldUntilRelease(widget, true) || !self->m_nTextListID)
        return 0;
    CTextList* list = self->OwnList();
    if (!list)
        return 0;
    const bool tick = self->m_nCurrent >= 0 && self->m_nCurrent < list->GetCount();
    return choicelist::OpenListMenu(list, self->m_nTextListID, tick, tick ? list->ID(self->m_nCurrent) : -1, self);
}

long CQK3TypeControl::UpdateCustomColourItems(CPixel colour, long redraw)
{
    return TintHighlight(m_pBar ? m_pBar->EffectOver(0) : nullptr, colour, redraw);
}
