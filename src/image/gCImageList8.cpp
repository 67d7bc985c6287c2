#include "gCImageList8.h"

#include <type_traits>

#include "CImageListReader.h"
#include "CImageResource.h"

namespace
{
template <class Key> gCImageList8* Create(const Key& key, gCFile* file, gCResourceIndex* index)
{
    gCImageList8* list = new gCImageList8(1);
    if (!list)
        return nullptr;
    if (list->GetFromRes(key, file, index) != 0)
    {
        delete list;
        return nullptr;
    }
    return list;
}

template <class Key>
gCImageList8* CreateShared(const Key& key, gCFile* file, gCResourceIndex* index)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return nullptr;
    // The pool holds string lists as well: only a list of this class will do.
    CResourcePool* pool = app->GetPool(eResourcePoolLists);
    for (long k = 0; pool && k < pool->GetSize(); ++k)
    {
        gCImageList8* shared = dynamic_cast<gCImageList8*>(pool->GetResourceAtIndex(k));
        if constexpr (std::is_same_v<Key, int32_t>)
        {
            if (shared && uint32_t(shared->GetResourceID()) == uint32_t(key))
                return shared;
        }
        else if (shared && shared->GetName() == key)
            return shared;
    }
    gCImageList8* list = Create(key, file, index);
    if (list && (!pool || pool->Add(list) != 0))
    {
        delete list;
        return nullptr;
    }
    return list;
}
} // namespace

gCImageList8::gCImageList8(long ownsImages)
    : gCResourceObject(kResourceType), m_fOwnsImages(ownsImages ? 1 : 0)
{
}

gCImageList8::~gCImageList8()
{
    RemoveImages();
}

template <class Key> long gCImageList8::Load(const Key& key, gCFile* file, gCResourceIndex* index)
{
    if (long r = CImageResource::CheckFile(file))
        return r;
    if (long r = LocateFromRes(kResourceType, key, file, index))
        return r;
    return CImageListReader<gCImageList8, CImage8>::Read(*this, *file);
}

long gCImageList8::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Load(id, file, index);
}

long gCImageList8::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Load(name, file, index);
}

gCImageList8* gCImageList8::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Create(id, file, index);
}

gCImageList8* gCImageList8::CreateFromRes(const gCString& name, gCFile* file,
                                          gCResourceIndex* index)
{
    return Create(name, file, index);
}

gCImageList8* gCImageList8::CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return CreateShared(id, file, index);
}

gCImageList8* gCImageList8::CreateSharedFromRes(const gCString& name, gCFile* file,
                                                gCResourceIndex* index)
{
    return CreateShared(name, file, index);
}

long gCImageList8::Add(CImage8* image)
{
    // Only the pool marks an image as its own: a private image stays
    // unmarked, so that the owning list deletes it when it lets it go.
    if (!m_fOwnsImages && image && !image->IsPoolOwned())
        if (long r = CImageResource::AddToPool(image))
            return r;
    return m_aImages.Add(image);
}

long gCImageList8::RemoveImages()
{
    if (m_fOwnsImages)
        for (long k = 0; k < m_aImages.GetSize(); ++k)
        {
            // A pooled image belongs to its pool, which deletes it.
            CImage8* image = m_aImages[k];
            if (image && !image->IsPoolOwned())
                delete image;
        }
    m_aImages.RemoveAll();
    return 0;
}

long gCImageList8::IndexFromImageID(int32_t id) const
{
    for (long k = 0; k < m_aImages.GetSize(); ++k)
        if (m_aImages[k] && m_aImages[k]->GetResourceID() == id)
            return k;
    return -1;
}

CImage8* gCImageList8::Image(long index)
{
    m_nCurrentIndex = index;
    return m_aImages.GetSize() ? m_aImages[index] : nullptr;
}
