#include "gCImageList.h"

#include <type_traits>

#include "CImageListReader.h"
#include "CImageResource.h"

namespace
{
template <class Key> gCImageList* Create(const Key& key, gCFile* file, gCResourceIndex* index)
{
    gCImageList* list = new gCImageList(1);
    if (!list)
        return nullptr;
    if (list->GetFromRes(key, file, index) != 0)
    {
        delete list;
        return nullptr;
    }
    return list;
}

template <class Key> gCImageList* CreateShared(const Key& key, gCFile* file, gCResourceIndex* index)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return nullptr;
    // The pool holds string lists as well: only a list of this class will do.
    CResourcePool* pool = app->GetPool(eResourcePoolLists);
    for (long k = 0; pool && k < pool->GetSize(); ++k)
    {
        gCImageList* shared = dynamic_cast<gCImageList*>(pool->GetResourceAtIndex(k));
        if constexpr (std::is_same_v<Key, int32_t>)
        {
            if (shared && uint32_t(shared->GetResourceID()) == uint32_t(key))
                return shared;
        }
        else if (shared && shared->GetName() == key)
            return shared;
    }
    gCImageList* list = Create(key, file, index);
    if (list && (!pool || pool->Add(list) != 0))
    {
        delete list;
        return nullptr;
    }
    return list;
}
} // namespace

gCImageList::gCImageList(long ownsImages)
    : gCResourceObject(kResourceType), m_fOwnsImages(ownsImages ? 1 : 0)
{
}

gCImageList::~gCImageList()
{
    RemoveImages();
}

template <class Key> long gCImageList::Load(const Key& key, gCFile* file, gCResourceIndex* index)
{
    if (long r = CImageResource::CheckFile(file))
        return r;
    if (long r = LocateFromRes(kResourceType, key, file, index))
        return r;
    return CImageListReader<gCImageList, CImage>::Read(*this, *file);
}

long gCImageList::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Load(id, file, index);
}

long gCImageList::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Load(name, file, index);
}

gCImageList* gCImageList::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Create(id, file, index);
}

gCImageList* gCImageList::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Create(name, file, index);
}

gCImageList* gCImageList::CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return CreateShared(id, file, index);
}

gCImageList* gCImageList::CreateSharedFromRes(const gCString& name, gCFile* file,
                                              gCResourceIndex* index)
{
    return CreateShared(name, file, index);
}

long gCImageList::Add(CImage* image)
{
    // Only the pool marks an image as its own: a private image stays
    // unmarked, so that the owning list deletes it when it lets it go.
    if (!m_fOwnsImages && image && !image->IsPoolOwned())
        if (long r = CImageResource::AddToPool(image))
            return r;
    return m_aImages.Add(image);
}

long gCImageList::RemoveImage(long index)
{
    if (index < 0 || index >= m_aImages.GetSize())
        return 6;
    CImage* image = m_aImages[index];
    if (m_fOwnsImages && image && !image->IsPoolOwned())
        delete image;
    m_aImages.RemoveAt(index, 1);
    return 0;
}

long gCImageList::RemoveImages()
{
    if (m_fOwnsImages)
        for (long k = 0; k < m_aImages.GetSize(); ++k)
        {
            // A pooled image belongs to its pool, which deletes it.
            CImage* image = m_aImages[k];
            if (image && !image->IsPoolOwned())
                delete image;
        }
    m_aImages.RemoveAll();
    return 0;
}

long gCImageList::IndexFromImageID(int32_t id) const
{
    for (long k = 0; k < m_aImages.GetSize(); ++k)
        if (m_aImages[k] && m_aImages[k]->GetResourceID() == id)
            return k;
    return -1;
}

CImage* gCImageList::Image(long index)
{
    m_nCurrentIndex = index;
    return m_aImages.GetSize() ? m_aImages[index] : nullptr;
}
