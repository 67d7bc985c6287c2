// Popup menus, the items chosen in any menu, and the lists whose entries
// come from the application (languages, recent files, filters, blend modes).
#include <cstdint>
#include <iterator>

#include "BackbonePayload.h"
#include "CAppBase.h"
#include "CQK2CursorManagerFace.h"
#include "CQK3MenuManager.h"
#include "CQK3UIManager.h"
#include "CTextList.h"
#include "CVTLApp.h"
#include "CWidget.h"
#include "CWindowBase.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "MenuManagerSupport.h"
#include "CBackdropFace.h"

using menusupport::AppText;
using menusupport::At;
using menusupport::Menus;

namespace menupopups
{
constexpr uint32_t kRedoLastFilter = 0xB2DFA122;

CVTLApp* App()
{
    return dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
}

// The blend-mode lists by menu: mode numbers, -1 a separator.
constexpr int8_t kBlend14[] = {0, -1, 25, 23, 24, -1, 26, -1, 9, -1, 1, 7, 16, 17, -1, 2, 8, 15, 18, -1,
                               10, 12, 11, 19, 20, 21, 22, -1, 13, 14, -1, 3, 4, 5, 6};
constexpr int8_t kBlend15[] = {9, -1, 1, 7, 16, 17, -1, 2, 8, 15, 18, -1, 10, 12, 11,
                               19, 20, 21, 22, -1, 13, 14, -1, 3, 4, 5, 6};
constexpr int8_t kBump16[] = {0, 1, 2};
constexpr int8_t kBlend17[] = {27, -1, 26, -1, 0, -1, 9, -1, 1, 7, 16, 17, -1, 2, 8, 15, 18, -1,
                               10, 12, 11, 19, 20, 21, 22, -1, 13, 14, -1, 3, 4, 5, 6};
constexpr int8_t kBlend18[] = {26, -1, 0, -1, 9, -1, 1, 7, 16, 17, -1, 2, 8, 15, 18, -1, 10, 12, 11,
                               19, 20, 21, 22, -1, 13, 14, -1, 3, 4, 5, 6};
} // namespace menupopups

// --- Custom data ---

CQK3MenuCustomData* CQK3MenuManager::GetCustomData(uint32_t key)
{
    for (CQK3MenuCustomData& data : m_aCustomData)
        if (data.m_nKey == key)
            return &data;
    return nullptr;
}

long CQK3MenuManager::RuleLayer()
{
    // A value that is no 32-bit index names no layer: the current one is
    // taken rather than a wrapped index.
    if (const CQK3MenuCustomData* data = GetCustomData(cidLayerKey))
        if (data->m_nValue != -1 && data->m_nValue >= INT32_MIN && data->m_nValue <= INT32_MAX)
            return long(data->m_nValue);
    long layer = -1;
    (void)GetBackboneData(msgSetActiveLayer, this, At(&layer)); // no painting: -1 stays
    return layer;
}

// --- Popups ---

CTextList* CQK3MenuManager::MenuList(long menuID)
{
    CTextList* list = nullptr;
    return ConstructMenu(menuID, &list, nullptr, nullptr, gCString()) ? nullptr : list;
}

long CQK3MenuManager::DoPopupMenu(CQK3MenuInfo* info, gCCmdTarget* target)
{
    // A second popup from inside the first one's choice would be built over
    // the menu being shown; without a window there is nowhere to show one.
    if (!info || m_fPopupOpen || !Menus().MenuBar())
        return 6;
    m_aCustomData = info->m_aCustomData;
    m_aPopupTicked = info->m_aTicked;
    m_aPopupDisabled = info->m_aDisabled;
    m_fOnlyTheseTicks = info->m_fOnlyTheseTicks;
    const auto forget = [this]() {
        m_aPopupTicked.clear();
        m_aPopupDisabled.clear();
        m_fOnlyTheseTicks = 0;
    };

    CTextList* list = info->m_pTextList;
    if (!list && ConstructMenu(info->m_nTextListID, &list, &m_aPopupTicked, &m_aPopupDisabled, gCString()))
    {
        forget();
        return 0; // reported as it failed
    }
    if (m_pPopupMenu)
        Menus().DeleteMenu(m_pPopupMenu);
    m_pPopupMenu = CreateOSMenu(list, &m_aPopupTicked, &m_aPopupDisabled, target, 0, 1, nullptr);
    if (!m_pPopupMenu)
    {
        forget();
        ReportError(6, AppText(kMenuFailedText));
        return 0;
    }

    // The custom data holds through the validation of the popup's items.
    m_fValidationPass = 1;
    m_fPopupOpen = true;
    const long shown = Menus().PopUp(m_pPopupMenu);
    m_fPopupOpen = false;
    m_fValidationPass = 0;
    // What the popup ticked, greyed and carried belongs to it alone: the
    // menu bar and the shortcuts are asked afresh.
    forget();
    ClearCustomData();
    return shown;
}

// --- Chosen items ---

long CQK3MenuManager::HandleMenuMessage(uint32_t menuID, long itemID, gCCmdTarget* handler)
{
    // The menu bar's own menus name this manager as their handler: it has
    // nothing to take there.
    if (handler && handler != this)
    {
        if (m_pUI)
            m_pUI->EndTransform(uint32_t(itemID));
        if (const long taken = handler->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(menuID)),
                                                    int64_t(itemID), 1))
        {
            ClearCustomData();
            return taken;
        }
    }
    const auto item = uint32_t(itemID);
    if (item >= kFirstTier1 && item <= kLastTier1)
    {
        if (m_pUI)
            (void)m_pUI->ExecuteCommand(itemID, 0, nullptr, 0); // a failure is shown there
    }
    else if (menuID == uint32_t(kLanguagesList))
    {
        if (CVTLApp* app = menupopups::App())
            (void)app->SetSelectedLanguage(itemID); // the choice tells its own outcome
    }
    else if (menuID == uint32_t(kRecentFilesList))
        return OpenRecentFile(itemID);
    else if (menuID >= uint32_t(kBlendList) && menuID <= uint32_t(kBlendListSticker))
    {
        if (const long r = RunBlendItem(long(menuID), itemID))
            return r;
    }
    else if (menuID >= kFirstFilterMenu && menuID <= kLastFilterMenu)
        return RunFilterItem(itemID);

    ClearCustomData();
    if (CQK2CursorManagerFace* cursors = m_pUI ? m_pUI->CursorManager() : nullptr)
        cursors->Rollover(nullptr, nullptr, 1);
    return 0;
}

long CQK3MenuManager::OpenRecentFile(long itemID)
{
    int32_t count = 0;
    (void)GetBackboneData(msgRecentFileCount, this, At(&count)); // no backbone: no files
    const long index = CVTLApp::RecentFileIndexOfID(int32_t(itemID), count);
    if (index < 0)
    {
        // The menu's other items ("Clear Recent File list") are commands.
        if (m_pUI)
            (void)m_pUI->ExecuteCommand(itemID, 0, nullptr, 0);
        ClearCustomData();
        return 0;
    }
    BackbonePayload::SRecentFile entry;
    entry.m_nIndex = int32_t(index);
    (void)GetBackboneData(msgRecentFile, this, At(&entry)); // unanswered: an empty path, gone below
    ClearCustomData();
    gCFRef file;
    if (!entry.m_csText.IsEmpty() && file.SetReference(entry.m_csText) == 0 && file.Exists())
    {
        long r = 0;
        if (m_pUI)
        {
            m_pUI->EndTransform(cidLoadSpecificFile);
            r = m_pUI->ExecuteTier2Command(cidLoadSpecificFile, At(&file), this);
        }
        if (r)
            if (CAppBase* app = CAppBase::m_pApp)
                (void)app->ShowErrorMessage(6, AppText(kRecentFileFailedText));
        return 0;
    }
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->ShowErrorMessage(16, AppText(kRecentFileGoneText));
    gCString path = entry.m_csText;
    (void)SetBackboneData(msgRemoveRecentFile, this, At(&path)); // a list that keeps it shows it again
    return 0;
}

long CQK3MenuManager::RunBlendItem(long menuID, long itemID)
{
    SLayerProp record;
    record.m_nLayer = int32_t(RuleLayer());
    record.m_nValue = int64_t(uint32_t(itemID));
    const uint32_t command = menuID == kBumpBlendList ? cidSetSpecificLayerBumpBlend : cidSetSpecificLayerBlend;
    if (m_pUI)
    {
        m_pUI->EndTransform(command);
        if (const long r = m_pUI->ExecuteTier2Command(command, At(&record), this))
            return r;
    }
    CWindowBase* window = CWindowBase::AppWindow();
    if (auto* backdrop = window ? dynamic_cast<CWidget*>(static_cast<gCCmdTarget*>(window->GetBackdrop())) : nullptr)
        (void)backdrop->PassRedraw();
    return 0;
}

long CQK3MenuManager::RunFilterItem(long itemID)
{
    long layer = -1;
    (void)GetBackboneData(msgSetActiveLayer, this, At(&layer)); // no painting: -1 stays
    if (layer >= 0)
    {
        int32_t selection = 0;
        (void)GetBackboneData(msgHasSelection, this, At(&selection));
        BackbonePayload::CPluginFilterStartInfo start;
        start.m_nValue = layer;
        start.m_nFilterID = int32_t(itemID);
        start.m_fFlag = selection;
        if (const long r = SetBackboneData(msgApplyFilter, this, At(&start)))
            ReportError(r, gCString());
    }
    return 2;
}

// --- Lists filled by the application ---

long CQK3MenuManager::UpdateMenuBeforeDisplay(long menuID, void* menu)
{
    if (menuID != kRecentFilesList && menuID != kFiltersList)
        return 0;
    CTextList* list = nullptr;
    if (ConstructMenu(menuID, &list, nullptr, nullptr, gCString()))
        return 0; // reported; the menu shows what it held
    return RebuildSubMenu(list, menu);
}

long CQK3MenuManager::HandleSpecialCaseConstruction(long menuID, CTextList* list, std::vector<uint32_t>* ticked,
                                                    std::vector<uint32_t>* disabled)
{
    CVTLApp* app = menupopups::App();
    switch (menuID)
    {
    case kLanguagesList:
        if (app)
            (void)app->GetFormattedLanguageList(list); // a list it cannot fill stays as loaded
        return 0;
    case kRecentFilesList:
        if (app && app->PopulateMRUList(list) == 0 && disabled)
            disabled->push_back(cidClearRecentFileList);
        return 0;
    case kFiltersList:
    {
        const long categories = app ? app->PopulatePluginList(list) : 0;
        BackbonePayload::CPluginFilterStartInfo last;
        (void)GetBackboneData(msgApplyFilter, this, At(&last)); // none run: -1 stays
        if ((categories == 0 || last.m_nFilterID == -1) && disabled)
            disabled->push_back(menupopups::kRedoLastFilter);
        return 0;
    }
    case kBlendList:
    case kBlendListNoBase:
    case kBumpBlendList:
    case kBlendListGroup:
    case kBlendListSticker:
        return PopulateBlendList(menuID, list, ticked);
    default:
        return 0;
    }
}

long CQK3MenuManager::PopulateBlendList(long menuID, CTextList* list, std::vector<uint32_t>* ticked)
{
    const bool bump = menuID == kBumpBlendList;
    // The resource holds one placeholder entry: it is filled once, and the
    // shared list keeps its modes from then on.
    if (list && list->GetCount() == 1)
    {
        const int8_t* modes = menupopups::kBlend14;
        size_t count = std::size(menupopups::kBlend14);
        switch (menuID)
        {
        case kBlendListNoBase:
            modes = menupopups::kBlend15, count = std::size(menupopups::kBlend15);
            break;
        case kBumpBlendList:
            modes = menupopups::kBump16, count = std::size(menupopups::kBump16);
            break;
        case kBlendListGroup:
            modes = menupopups::kBlend17, count = std::size(menupopups::kBlend17);
            break;
        case kBlendListSticker:
            modes = menupopups::kBlend18, count = std::size(menupopups::kBlend18);
            break;
        default:
            break;
        }
        (void)list->Clear();
        const gCString separator = SeparatorText();
        for (size_t k = 0; k < count; ++k)
        {
            const uint32_t id = (bump ? kFirstBumpItem : kFirstBlendItem) + uint32_t(modes[k]);
            // A list short of memory shows fewer modes.
            (void)(modes[k] < 0 ? list->Add(separator, CVTLApp::kSeparatorID) : list->Add(AppText(id), int32_t(id)));
        }
    }
    if (ticked)
    {
        SLayerProp mode;
        mode.m_nLayer = int32_t(RuleLayer());
        (void)GetBackboneData(bump ? msgLayerBumpBlendMode : msgLayerBlendMode, this, At(&mode));
        if (mode.m_nValue != 0)
            ticked->push_back(uint32_t(mode.m_nValue));
    }
    return 0;
}
