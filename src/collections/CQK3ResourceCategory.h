#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "gCBaseObject.h"
#include "gCString.h"

class CQK3ResourceCollection;
class gCFRef;
class gCFolderRef;

// One category of a resource collection: a folder under the collection's
// application root, optionally paired with its synonym (the folder of the
// same name under the user root), and the valid object files of both,
// sorted by name without regard to case. The favourites are a category of
// the second kind: no folder, references added and removed one by one.
//
// Files are only opened for the collection's validity test; nothing here
// writes, moves or deletes a file, and the category never touches the disk
// but to make a synonym folder it is asked for.
//
// Interface thread only.
class CQK3ResourceCategory : public gCBaseObject
{
public:
    // scanFolders: 1 for a folder category, 0 for the favourites.
    explicit CQK3ResourceCategory(long scanFolders);
    virtual ~CQK3ResourceCategory();
    CQK3ResourceCategory(const CQK3ResourceCategory&) = delete;
    CQK3ResourceCategory& operator=(const CQK3ResourceCategory&) = delete;

    // Binds the category, taking both folder references (either may be
    // null; the primary one only for the favourites). 6 for a null
    // collection, or a folder category without a primary folder; the
    // folders are then deleted. 0.
    [[nodiscard]] long InitialiseCategory(CQK3ResourceCollection* collection, gCFolderRef* primary,
                                          gCFolderRef* synonym);
    // Lists both folders: the files that open and pass the collection's
    // validity test, sorted by name. A category that scans no folders
    // returns at once and stays uninitialised. With `notify` the collection
    // announces the new contents. 0.
    long InitialiseCategoryContents(long notify);
    // Empties the list; the initialised flag keeps its value. 0.
    long ClearCategoryContents();

    // The lookups below list the folders first when that has not happened.
    long ObjectCount();
    // Null outside the list. The reference stays the category's.
    gCFRef* ObjectFileByIndex(long index);
    // The first object whose file name without extension equals the name,
    // case ignored; null, respectively -1, when none.
    gCFRef* ObjectFileByName(const gCString& name);
    long ObjectIndexByName(const gCString& name);

    // Takes a reference that opens and passes the validity test (index -1
    // appends, another is clamped to the list). 6, the reference deleted,
    // for one that does not. 0.
    [[nodiscard]] long AddObject(gCFRef* file, long index);
    // Deletes the reference at the index; an index outside the list is
    // ignored. The file on disk stays. 0.
    long DeleteObjectByIndex(long index);
    // Drops the references whose files are gone. 0.
    long CullInvalidContents();

    // The primary folder's own name, else the synonym's, else empty.
    gCString CategoryName() const;
    // The folder, primary or synonym, that holds the object; null when
    // neither does or the index is outside the list.
    gCFolderRef* FolderForObject(long index);
    // The folder new user files of the category go to, made on disk when
    // missing: the synonym; with `create` and no synonym, a new one under
    // the user root, or the primary folder itself when that already lies
    // there. Null without one.
    gCFolderRef* CategorySynonym(long create);
    // Where CategorySynonym(1) would put new user files, without making
    // anything on disk: 0 with the folder, or 6 when there is no such place.
    [[nodiscard]] long SynonymPlace(gCFolderRef& place) const;
    // Makes the synonym a copy of the folder and lists again, silently. 6
    // for null; 24 when the copy cannot be made. 0.
    [[nodiscard]] long SetSynonym(const gCFolderRef* folder);
    // Turns a reference to an existing file into one to a free name: the
    // name followed by " 2" to " 998", extension kept. 0 when the file was
    // free already; 2 when the reference changed; 24, the reference as it
    // was, when every suffix is taken.
    [[nodiscard]] static long GenerateUniqueReference(gCFRef& file);

    int32_t UID() const { return m_nUID; }
    CQK3ResourceCollection* Collection() const { return m_pCollection; }
    gCFolderRef* PrimaryFolder() const { return m_pFolder.get(); }
    gCFolderRef* Synonym() const { return m_pSynonym.get(); }
    bool ContentsInitialised() const { return m_fContentsInitialised != 0; }

    // Shared by every category of every collection: ids below 1000 stay free
    // for the fixed groups of resource panes.
    static inline int32_t m_nNextUID = 1000;

private:
    // Lists the folders when that has not happened yet.
    void EnsureListed();
    // Whether the file opens and the collection accepts it.
    bool IsAcceptable(gCFRef& file);

    int32_t m_nUID;
    CQK3ResourceCollection* m_pCollection = nullptr;
    std::unique_ptr<gCFolderRef> m_pFolder;
    std::unique_ptr<gCFolderRef> m_pSynonym;
    std::vector<std::unique_ptr<gCFRef>> m_aObjects;
    int32_t m_fScanFolders;
    int32_t m_fContentsInitialised = 0;
};
