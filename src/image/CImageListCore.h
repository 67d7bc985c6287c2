#pragma once
#include <cstdint>
#include <type_traits>

#include "CAppBase.h"
#include "CImageListReader.h"
#include "CImageResource.h"
#include "CResourcePool.h"

// What the image lists of the two depths share (gCImageList of CImage,
// gCImageList8 of CImage8): loading, pooling whole lists, and the ownership
// of the images. An owning list deletes its images unless a pool owns them;
// a sharing list puts its images into the application's image pool.
template <class TList, class TImage> class CImageListCore
{
public:
    template <class Key>
    [[nodiscard]] static long Load(TList& list, const Key& key, gCFile* file, gCResourceIndex* index)
    {
        if (long r = CImageResource::CheckFile(file))
            return r;
        if (long r = list.LocateFromRes(TList::kResourceType, key, file, index))
            return r;
        return CImageListReader<TList, TImage>::Read(list, *file);
    }

    // A new owning list loaded by GetFromRes; null on any failure.
    template <class Key> static TList* Create(const Key& key, gCFile* file, gCResourceIndex* index)
    {
        TList* list = new TList(1);
        if (!list)
            return nullptr;
        if (list->GetFromRes(key, file, index) != 0)
        {
            delete list;
            return nullptr;
        }
        return list;
    }

    // The list of the key in the application's list pool, else a new one
    // loaded and added to it; null when it cannot be loaded or pooled.
    template <class Key>
    static TList* CreateShared(const Key& key, gCFile* file, gCResourceIndex* index)
    {
        CAppBase* app = CAppBase::m_pApp;
        if (!app)
            return nullptr;
        // The pool holds string lists as well: only a list of this class will
        // do.
        CResourcePool* pool = app->GetPool(eResourcePoolLists);
        for (long k = 0; pool && k < pool->GetSize(); ++k)
        {
            TList* shared = dynamic_cast<TList*>(pool->GetResourceAtIndex(k));
            if constexpr (std::is_same_v<Key, int32_t>)
            {
                if (shared && uint32_t(shared->GetResourceID()) == uint32_t(key))
                    return shared;
            }
            else if (shared && shared->GetName() == key)
                return shared;
        }
        TList* list = Create(key, file, index);
        if (list && (!pool || pool->Add(list) != 0))
        {
            delete list;
            return nullptr;
        }
        return list;
    }

    [[nodiscard]] static long Add(TList& list, TImage* image)
    {
        // Only the pool marks an image as its own: a private image stays
        // unmarked, so that the owning list deletes it when it lets it go.
        if (!list.m_fOwnsImages && image && !image->IsPoolOwned())
            if (long r = CImageResource::AddToPool(image))
                return r;
        return list.m_aImages.Add(image);
    }

    [[nodiscard]] static long RemoveImages(TList& list)
    {
        if (list.m_fOwnsImages)
            for (long k = 0; k < list.m_aImages.GetSize(); ++k)
            {
                // A pooled image belongs to its pool, which deletes it.
                TImage* image = list.m_aImages[k];
                if (image && !image->IsPoolOwned())
                    delete image;
            }
        list.m_aImages.RemoveAll();
        return 0;
    }

    static long IndexFromImageID(const TList& list, int32_t id)
    {
        for (long k = 0; k < list.m_aImages.GetSize(); ++k)
            if (list.m_aImages[k] && list.m_aImages[k]->GetResourceID() == id)
                return k;
        return -1;
    }

    static TImage* Image(TList& list, long index)
    {
        list.m_nCurrentIndex = index;
        return list.m_aImages.GetSize() ? list.m_aImages[index] : nullptr;
    }
};
