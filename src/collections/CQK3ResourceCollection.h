#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CQK3ResourceCategory.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCString.h"

class CTextList;
class gCFile;
class gCFRef;
class gCFolderRef;
class gCStream;

// The model behind every kind of user-extensible resource: the categories of
// one kind of resource file under the application root (installed files)
// and the user root (the user's own), same-named folders of the two roots
// paired into one category; a favourites list of at most ten files; the
// last category and item chosen, kept in the preferences with the
// favourites. The owner decides through callbacks which files are valid,
// which extra categories exist, what choosing an item does and which
// category names are allowed. The collection also builds its category
// menus and deletes and renames its files, never the installed ones.
//
// Interface thread only.
class CQK3ResourceCollection : public gCCmdTarget
{
public:
    using ValidityProc = long (*)(gCFile*, CQK3ResourceCategory*);
    using SpecialCategoryProc = long (*)(gCArray<gCFolderRef*>*);
    using SelectItemProc = long (*)(CQK3ResourceCollection*, long, long);
    using CategoryNameValidProc = long (*)(gCString);

    // The favourites group's title, a name no category may take.
    static constexpr uint32_t kFavouritesTitle = 0xB2D05F5B;
    // The error shown when the saved block cannot be read.
    static constexpr uint32_t kReadFailedText = 0xB2D05EE2;
    // The one-button message of a rename onto a name that is taken.
    static constexpr uint32_t kNameTakenTitle = 0xB2D06086;
    static constexpr uint32_t kNameTakenText = 0xB2D06087;
    static constexpr uint32_t kOKLabel = 0xB2D05E0F;
    static constexpr long kShowYesNoDialog = 0xB2DFA194;
    // The menu separator's command, whose name the menu manager draws as a
    // line.
    static constexpr long kSeparatorCommand = 0xB2DFA1CE;
    static constexpr long kMaxFavourites = 10;
    // The records of the saved block.
    enum : int32_t
    {
        kFavouriteTag = 100,
        kLastItemTag = 101,
        kLastCategoryTag = 102
    };

    CQK3ResourceCollection();
    ~CQK3ResourceCollection() override;
    CQK3ResourceCollection(const CQK3ResourceCollection&) = delete;
    CQK3ResourceCollection& operator=(const CQK3ResourceCollection&) = delete;

    // --- Set-up and scanning ---
    // Binds the collection to its owner and copies of the roots, makes the
    // roots on disk when missing, scans with `scanNow`, and reads the saved
    // block of `persistencyID` (-1: none). 6 for a null owner or root; 24
    // when a root cannot be copied. 0.
    [[nodiscard]] long SetupCollection(long id, gCCmdTarget* owner, const gCFolderRef* appFolder,
                                       const gCFolderRef* userFolder, long scanNow, long persistencyID);
    // Finds the categories: the application root (when it is one), its
    // sub-folders, the owner's special ones, then the folders only the user
    // root has; user folders pair with application ones by name, case
    // ignored. A root that cannot be listed leaves no categories and the
    // scan is tried again on the next lookup. 0.
    long UpdateCategoryLists();
    long RescanCollection() { return UpdateCategoryLists(); }
    // A collection of the file kind's shipped and user folders (a missing
    // user folder leaves the collection working on the shipped one), with
    // the validity test, set up for the owner without scanning yet. Null
    // with the code in `result` when the shipped folder or the set-up fails.
    static std::unique_ptr<CQK3ResourceCollection> MakeForFileKind(long fileKind, gCCmdTarget* owner,
                                                                   ValidityProc valid, long persistencyID,
                                                                   long& result);
    // Rescans every collection that is set up (after files were installed
    // behind their backs). 0.
    static long RescanAll();
    // Deletes every category; the listed flag keeps its value. 0.
    long ClearCategoryLists();
    // The owner's special categories appended to the folders: its answer,
    // 0 without a callback.
    long AddSpecialCategories(gCArray<gCFolderRef*>* folders);
    // Makes a new category folder under the user root and rescans. 6 for a
    // name that is not allowed or would leave the user root; the folder
    // creation's code when it fails. 0.
    [[nodiscard]] long AddCategory(const gCString& name, long flag);

    // --- Lookups that scan first when the collection has not ---
    long CategoryCount();
    CQK3ResourceCategory* CategoryByIndex(long index);
    CQK3ResourceCategory* CategoryByName(const gCString& name);
    gCString CategoryNameByIndex(long index);
    gCFRef* ItemByUID(long categoryID, long index);
    // Appends, category by category, the first object of each whose name
    // matches (the references stay the categories'). 0, or 6 for no array.
    long FindItemsWithName(const gCString& name, gCArray<gCFRef*>* found);
    long ObjectCount();

    // --- Lookups that never scan ---
    long CategoryIndexByName(const gCString& name) const;
    long CategoryUIDByName(const gCString& name) const;
    long CategoryIndexByUID(long categoryID) const;
    CQK3ResourceCategory* CategoryByUID(long categoryID) const;

    // 1 when the folder is a category's primary folder or existing synonym
    // (canonical paths compared exactly); else 0.
    long IsFolderInCollection(gCFolderRef* folder);
    // 1 when the file lies in the application root or below it (canonical
    // paths compared exactly); else 0.
    long IsInstalledItem(gCFRef* file);

    // --- Favourites and the remembered choice ---
    // Puts a copy of a valid file first in the favourites, dropping the
    // oldest beyond ten; a file already there changes nothing. With
    // `notify` a new favourite is announced (0xFF001140). 0.
    long AddFavourite(gCFRef* file, long notify);
    CQK3ResourceCategory& Favourites() { return m_Favourites; }
    // Remembers the choice, then answers the owner's select callback, or 2
    // without one.
    long SelectItem(long categoryID, long index);
    long UpdateSelectedItemData(long categoryID, long index);
    long UpdateSelectedItemData(long categoryID, gCFRef* file);
    long ClearSelectedItemData(long keepCategory);
    long SetLastCategoryByName(const gCString& name);
    // 0 for the favourites' title in any case; else the owner's callback's
    // answer, 1 without one.
    long IsCategoryNameValid(const gCString& name);
    const gCString& LastCategory() const { return m_csLastCategory; }
    const gCString& LastItem() const { return m_csLastItem; }
    // An owner that keeps the choice in a record of its own gives back the
    // file reference text it kept, whether the file is still there or not.
    void SetLastItemText(const gCString& fileReference) { m_csLastItem = fileReference; }

    // --- The owner's callbacks: each stores the procedure and answers it ---
    virtual ValidityProc SetValidityProc(ValidityProc proc);
    virtual SpecialCategoryProc SetSpecialCategoryProc(SpecialCategoryProc proc);
    virtual SelectItemProc SetSelectItemProc(SelectItemProc proc);
    virtual CategoryNameValidProc SetCategoryNameValidProc(CategoryNameValidProc proc);
    // The validity callback's answer for the open file; 0 without one.
    long IsObjectValid(gCFile* file, CQK3ResourceCategory* category);

    // --- The saved block ---
    // Reads the block from the preferences store: the favourites that are
    // still valid, the last category when it exists and the last item when
    // its file does. 0, or 2 after a read failure was reported.
    long ReadPersistencyData();
    // Reads the block's records from a stream of its own.
    long ReadPersistencyData(gCStream* records);
    // Writes the block when the favourites, the last category or the last
    // item hold anything: the writer's result; 0 when nothing was written.
    long WritePersistencyData(gCStream* stream);

    // --- Menus and editing of object files ---
    // Appends one sub-menu item per category that holds objects (after a
    // separator when the list holds items) and pools the sub-menus as text
    // lists. 6 without a UI module or list. 0.
    long GenerateCollectionMenu(CTextList* list);
    // Destroys the sub-menus the last generation pooled. 0.
    long ClearCollectionMenus();
    // Deletes a user file on disk and drops it from its category: 6 for an
    // unknown category or object or an installed file; 1 when the file
    // could not be deleted. 0.
    [[nodiscard]] long DeleteResourceObject(long categoryID, long index);
    [[nodiscard]] long DeleteResourceObject(long categoryID, const gCString& name);
    // Renames an object file in its folder, extension kept: 6 for an
    // unknown category or object or a name that would leave the folder; 2
    // after telling the user the name is taken (nothing renamed); the
    // move's code when it fails. 0.
    [[nodiscard]] long RenameResourceObject(long categoryID, long index, const gCString& newName);
    [[nodiscard]] long RenameResourceObject(long categoryID, const gCString& oldName, const gCString& newName);

    long ID() const { return m_nID; }
    int32_t UID() const { return m_nUID; }
    long PersistencyID() const { return m_nPersistencyID; }
    gCCmdTarget* Owner() const { return m_pOwner; }
    const gCFolderRef* AppFolder() const { return m_pAppFolder.get(); }
    const gCFolderRef* UserFolder() const { return m_pUserFolder.get(); }
    bool CategoriesListed() const { return m_fCategoriesListed != 0; }
    // The sub-menus of the last generation (pooled; not the collection's).
    const std::vector<CTextList*>& Menus() const { return m_aMenus; }

    // The application root itself is the first category; owners may clear
    // it before setting up.
    int32_t m_fRootIsCategory = 1;

    static inline int32_t m_nNextUID = 1000;

private:
    // Every collection in existence, in the order made.
    static std::vector<CQK3ResourceCollection*>& LiveCollections();
    // Scans when that has not happened.
    void EnsureScanned();
    // The category's text shown in a menu item: '>' ends the item's text
    // there, so it is drawn as a look-alike.
    static gCString MenuName(const gCString& categoryName);
    // Tells the user a rename's name is taken.
    void ShowNameTaken();

    long m_nID = -1;
    int32_t m_nUID;
    gCCmdTarget* m_pOwner = nullptr;
    std::unique_ptr<gCFolderRef> m_pAppFolder;
    std::unique_ptr<gCFolderRef> m_pUserFolder;
    int32_t m_fCategoriesListed = 0;
    std::vector<std::unique_ptr<CQK3ResourceCategory>> m_aCategories;
    CQK3ResourceCategory m_Favourites;
    long m_nPersistencyID = -1;
    ValidityProc m_pValidityProc = nullptr;
    SpecialCategoryProc m_pSpecialCategoryProc = nullptr;
    SelectItemProc m_pSelectItemProc = nullptr;
    CategoryNameValidProc m_pCategoryNameValidProc = nullptr;
    std::vector<CTextList*> m_aMenus;
    gCString m_csLastCategory;
    gCString m_csLastItem;
};
