// A collection's category menus, and the deleting and renaming of its
// object files on disk.
#include "CQK3ResourceCollection.h"

#include <memory>

#include "CAppBase.h"
#include "CQK3UIManagerFace.h"
#include "CQK3YesNoDialogSetup.h"
#include "CResourcePool.h"
#include "CTextList.h"
#include "CollectionPaths.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCStringTable.h"

namespace
{
constexpr const char16_t* kMenuPrefix = u"QK3RCMG_";
// Menu ids are the category's id, and the object's index, plus this.
constexpr int32_t kMenuIDOffset = 100;
// What a '>' of a category name is shown as: the menu manager reads
// "name>submenu", so the name itself must hold none.
constexpr char16_t kArrowLookAlike = u'\u203A';

gCString AppString(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}

CResourcePool* ListPool()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->GetPool(eResourcePoolLists) : nullptr;
}
} // namespace

gCString CQK3ResourceCollection::MenuName(const gCString& categoryName)
{
    gCString shown = categoryName;
    shown.Replace(u'>', kArrowLookAlike);
    return shown;
}

long CQK3ResourceCollection::GenerateCollectionMenu(CTextList* list)
{
    (void)ClearCollectionMenus();
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (!m_pUIModule || !list)
        return 6;
    EnsureScanned();
    bool separated = list->GetCount() == 0;
    for (auto& category : m_aCategories)
    {
        if (!category || category->ObjectCount() == 0)
            continue;
        const gCString shown = MenuName(category->CategoryName());
        gCString subName(kMenuPrefix);
        subName += long(m_nUID);
        subName += u"_";
        subName += shown;
        const int32_t menuID = category->UID() + kMenuIDOffset;
        auto menu = std::make_unique<CTextList>();
        (void)menu->Clear();
        menu->SetName(subName);
        menu->SetResourceID(menuID);
        for (long k = 0; k < category->ObjectCount(); ++k)
            if (gCFRef* file = category->ObjectFileByIndex(k))
                (void)menu->Add(file->FileName(), int32_t(k) + kMenuIDOffset);
        if (menu->GetCount() == 0)
            continue;
        // The separator only comes before the first category that shows.
        if (!separated)
        {
            const gCString line = ui ? ui->GetLocalisedStringForCommandID(kSeparatorCommand) : gCString();
            if (list->Add(line, int32_t(kSeparatorCommand)) != 0)
                continue;
            separated = true;
        }
        gCString item = shown;
        item += u">";
        item += subName;
        if (list->Add(item, menuID) != 0)
            continue;
        CResourcePool* pool = ListPool();
        if (pool && pool->Add(menu.get()) == 0)
            m_aMenus.push_back(menu.release());
    }
    return 0;
}

long CQK3ResourceCollection::ClearCollectionMenus()
{
    CResourcePool* pool = ListPool();
    for (CTextList* menu : m_aMenus)
    {
        const long index = pool ? pool->GetIndex(menu) : -1;
        if (index >= 0)
            pool->DestroyAt(index);
    }
    m_aMenus.clear();
    return 0;
}

long CQK3ResourceCollection::DeleteResourceObject(long categoryID, long index)
{
    CQK3ResourceCategory* category = CategoryByUID(categoryID);
    gCFRef* file = category ? category->ObjectFileByIndex(index) : nullptr;
    if (!file || IsInstalledItem(file))
        return 6;
    if (gCFileIO::FileDelete(*file) != 0)
        return 1;
    return category->DeleteObjectByIndex(index);
}

long CQK3ResourceCollection::DeleteResourceObject(long categoryID, const gCString& name)
{
    CQK3ResourceCategory* category = CategoryByUID(categoryID);
    const long index = category ? category->ObjectIndexByName(name) : -1;
    return index < 0 ? 6 : DeleteResourceObject(categoryID, index);
}

void CQK3ResourceCollection::ShowNameTaken()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (!ui)
        return;
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = int32_t(kNameTakenTitle);
    gCString message = AppString(kNameTakenText);
    message.Replace(u'@', u'\n');
    setup.m_sMessage = message;
    setup.m_nFirstLabel = int32_t(kOKLabel);
    setup.m_fSingleButton = 1;
    // Nothing waits on the answer: the message only tells.
    (void)ui->ExecuteCommand(kShowYesNoDialog, int64_t(reinterpret_cast<intptr_t>(&setup)), this, 1);
}

long CQK3ResourceCollection::RenameResourceObject(long categoryID, long index, const gCString& newName)
{
    CQK3ResourceCategory* category = CategoryByUID(categoryID);
    gCFRef* file = category ? category->ObjectFileByIndex(index) : nullptr;
    // A name that would leave the folder is refused before the disk is
    // touched.
    if (!file || !CollectionPaths::IsSafeName(newName))
        return 6;
    gCFRef renamed(*file);
    if (renamed.SetName(newName) != 0)
        return 6;
    if (gCFileIO::Verify(renamed))
    {
        ShowNameTaken();
        // Not 0: callers act on a rename only when it happened.
        return 2;
    }
    if (long r = gCFileIO::FileMove(*file, renamed))
        return r;
    // The list keeps the object at its index under its new name.
    return file->SetName(newName) ? 24 : 0;
}

long CQK3ResourceCollection::RenameResourceObject(long categoryID, const gCString& oldName,
                                                  const gCString& newName)
{
    CQK3ResourceCategory* category = CategoryByUID(categoryID);
    const long index = category ? category->ObjectIndexByName(oldName) : -1;
    return index < 0 ? 6 : RenameResourceObject(categoryID, index, newName);
}
