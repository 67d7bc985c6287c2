// The preset menu of the tool settings pane and the pods, and the
// settings-store block of the remembered categories and presets.
#include "CQK3PresetManager.h"

#include <vector>

#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManagerFace.h"
#include "CQK4ToolboxFace.h"
#include "CTextList.h"
#include "CToolBase.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "CMemBlock.h"
#include "CQK3PersistencyManager.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"

using presets::Report;

long CQK3PresetManager::DoPresetPopupMenu()
{
    CQK3ResourceCollection* collection = GetCollectionForTool(ServedToolCommand(), 1);
    m_pPopupList.reset();
    auto list = std::make_unique<CTextList>();
    // The menu made of the list carries the list's id back with a choice:
    // without it the fixed items would be taken for a collection's and
    // their commands would never run.
    list->SetResourceID(int32_t(kPopupListID));
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    static constexpr long kItems[] = {kCmdResetTool,   kCmdSeparator,     kCmdStylusPanel,  kCmdStylusCentre,
                                      kCmdSeparator,   kCmdTogglePresets, kCmdCreatePreset, kCmdAddToToolbox};
    for (long item : kItems)
        if (list->Add(ui ? ui->GetLocalisedStringForCommandID(item) : gCString(), int32_t(uint32_t(item))) != 0)
            return 24;
    if (collection && collection->GenerateCollectionMenu(list.get()) != 0)
        return 24;
    m_pPopupList = std::move(list);
    CQK3MenuInfo info;
    info.m_nTextListID = int32_t(kPopupListID);
    info.m_pTextList = m_pPopupList.get();
    info.m_nMenuID = int32_t(kPopupMenuID);
    info.m_fOnlyTheseTicks = 1;
    // Nothing to keep before a preset was chosen, and nowhere to keep it
    // without a toolbox.
    if (!collection || collection->LastItem().IsEmpty() || !CQK4ToolboxFace::Installed())
        info.m_aDisabled.push_back(uint32_t(kCmdAddToToolbox));
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return 0;
    (void)menus->DoPopupMenu(&info, this); // the menu manager tells its own failures
    return 0;
}

long CQK3PresetManager::HandlePopupSelection(long menuID, long itemID)
{
    CQK3ResourceCollection* collection = GetCollectionForTool(ServedToolCommand(), 1);
    if (menuID == kPopupListID || menuID == kPopupMenuID)
    {
        if (collection)
            (void)collection->ClearCollectionMenus();
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            (void)ui->ExecuteCommand(long(uint32_t(itemID)), 0, nullptr, 1); // the command tells its failures
        return 2;
    }
    if (uint32_t(menuID) >= uint32_t(kFirstInputMenu) && uint32_t(menuID) <= uint32_t(kLastInputMenu))
    {
        CToolBase* tool = nullptr;
        (void)GetBackboneData(msgCurrentTool, this, presets::At(&tool));
        const long inputType = long((uint32_t(itemID) >> 16) & 0xFFFF) - 1;
        if (!tool || inputType < 0 || inputType >= CToolBase::kInputTypeCount)
            return 2;
        const gCArray<CToolBase::CStylusInputEffect>& effects = tool->m_aInputEffects[inputType];
        if (effects.IsEmpty())
            return 2;
        long index = long(uint32_t(itemID) & 0xFFFF) - 1;
        index = index < 0 ? 0 : index >= effects.GetSize() ? effects.GetSize() - 1 : index;
        const CToolBase::CStylusInputEffect& effect = effects[index];
        CToolBase::SInputEffectRecord record;
        record.m_nToolType = int32_t(tool->Type());
        record.m_nInputType = int32_t(inputType);
        record.m_nSettingID = effect.m_nSettingID;
        record.m_rAmount = effect.m_rAmount == 0.0f ? 1.0f : 0.0f;
        (void)SetBackboneData(msgToolInputEffect, this, presets::At(&record)); // the tool tells its own failures
        return 2;
    }
    // Every choice of a menu nobody before took comes here: only a
    // category of the collection's menu is this manager's, and any other
    // (the canvas's menu, say) goes on to run its command.
    if (!collection || !collection->CategoryByUID(menuID - 100))
        return 0;
    (void)collection->SelectItem(menuID - 100, itemID - 100); // the preset tells its own failures
    (void)collection->ClearCollectionMenus();
    return 2;
}

// ---------------------------------------------------------------------------
// The settings store

long CQK3PresetManager::ReadPersistencyData()
{
    CQK3PersistencyManager* store = presets::Store();
    if (!store)
        return 0;
    gCMemFile block;
    if (store->GetPersistedData(kPersistencyID, presets::At(static_cast<gCStream*>(&block))) != 0 ||
        block.Length() == 0)
        return 0;
    return ReadPersistencyData(block);
}

long CQK3PresetManager::ReadPersistencyData(gCStream& records)
{
    (void)records.Rewind(); // a memory stream always rewinds
    const int64_t end = records.Length();
    while (end - records.GetFilePos() >= 12)
    {
        int32_t tag = 0;
        int64_t size = 0;
        // A length that is negative or runs past the block stops the walk:
        // what came before it stays.
        if (long r = gCPersistencyUtils::ReadPersistencyHeader(&records, tag, size, end))
        {
            Report(r, kSettingsReadText);
            return 2;
        }
        const int64_t payload = records.GetFilePos();
        if (tag == 0)
        {
            std::vector<char16_t> units(size_t(size / 2));
            if (!units.empty() && records.ReadBlock(units.data(), int64_t(units.size() * 2)) != 0)
            {
                Report(16, kSettingsReadText);
                return 2;
            }
            std::u16string text(units.begin(), units.end());
            while (!text.empty() && (text.back() == 0 || text.back() == u'\r' || text.back() == u'\n' ||
                                     text.back() == u' ' || text.back() == u'\t'))
                text.pop_back();
            size_t first = 0;
            while (first < text.size() && (text[first] == u' ' || text[first] == u'\t'))
                ++first;
            std::vector<std::u16string> fields;
            for (size_t start = first;;)
            {
                const size_t bar = text.find(u'|', start);
                fields.push_back(text.substr(start, bar == std::u16string::npos ? std::u16string::npos : bar - start));
                if (bar == std::u16string::npos)
                    break;
                start = bar + 1;
            }
            long command = 0;
            if (presets::ParseDecimal(fields[0], command))
                if (CQK3ResourceCollection* collection = GetCollectionForTool(command, 1))
                {
                    const std::u16string& category = fields.size() > 1 ? fields[1] : fields[0];
                    (void)collection->SetLastCategoryByName(gCString(category.c_str()));
                    if (fields.size() > 2)
                    {
                        if (fields[2].empty())
                            (void)collection->ClearSelectedItemData(1);
                        else
                            collection->SetLastItemText(gCString(fields[2].c_str()));
                    }
                }
        }
        if (records.SetFilePos(payload + size) != 0)
            break;
    }
    return 0;
}

long CQK3PresetManager::WritePersistencyData(gCStream* stream)
{
    if (!stream)
        return 0;
    gCMemFile records;
    long written = 0;
    for (long k = 0; k < m_aCollections.GetSize(); ++k)
    {
        CQK3ResourceCollection* collection = m_aCollections[k];
        if (collection->LastCategory().IsEmpty() && collection->LastItem().IsEmpty())
            continue;
        gCString text = presets::Decimal(int32_t(collection->ID()));
        text += u'|';
        text += collection->LastCategory();
        text += u'|';
        text += collection->LastItem();
        if (long r = gCPersistencyUtils::WritePersistencyData(&records, 0, text))
            return r;
        ++written;
    }
    if (!written)
        return 0;
    return gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kPersistencyID), records.GetBlock()->m_pData,
                                                     int64_t(records.Length()));
}
