#pragma once
#include <cstdint>

#include "CAppBase.h"
#include "CResourcePool.h"
#include "gCResourceObject.h"
#include "gCString.h"

class CImageBase;
class gCFile;

// What loading images from the resource file shares between the depth
// classes that load ('imag' blocks) and the image lists that name them.
class CImageResource
{
public:
    // 0 when a load may go on; 6 when it asks for the application's resource
    // file (a null file) and there is no application or no such file.
    [[nodiscard]] static long CheckFile(const gCFile* file);

    // Reads the class's own data of an 'imag' block at the file's position:
    // the int32 length of an encoded image file and its bytes, decoded
    // through the platform's image codecs into the image, which is sized to
    // the picture (32-bit images get straight colour with fully transparent
    // pixels as 0; 8-bit images grey). A length that cannot be read reports
    // `sizeText` under code 23 and answers the read's code. A negative length
    // or one longer than the rest of the file reports `loadText` under 23 and
    // answers 23; so do a failed read (its code), memory running out (5)
    // and bytes that decode to no picture (16).
    [[nodiscard]] static long ReadPayload(gCFile& file, CImageBase& image, const gCString& sizeText,
                            const gCString& loadText);

    // The shared image of that id (or name) and class in the application's
    // image pool; null when none. Both depths live in the one pool, so the
    // class is part of the match: an 8-bit image is never a 32-bit one.
    template <class TImage, class Key> static TImage* FindShared(const Key& key)
    {
        CAppBase* app = CAppBase::m_pApp;
        CResourcePool* pool = app ? app->GetPool(eResourcePoolImages) : nullptr;
        if (!pool)
            return nullptr;
        for (long k = 0; k < pool->GetSize(); ++k)
        {
            TImage* image = dynamic_cast<TImage*>(pool->GetResourceAtIndex(k));
            if (image && Matches(*image, key))
                return image;
        }
        return nullptr;
    }

    // Loads a new image of the class with GetFromRes; null (the image
    // deleted) on any failure.
    template <class TImage, class Key>
    static TImage* Create(const Key& key, gCFile* file, gCResourceIndex* index)
    {
        TImage* image = new TImage();
        if (!image)
            return nullptr;
        if (image->GetFromRes(key, file, index) != 0)
        {
            delete image;
            return nullptr;
        }
        return image;
    }

    // The pooled image of the key and class, else a new one loaded and added
    // to the image pool; null when it cannot be loaded or pooled (a new image
    // is then deleted).
    template <class TImage, class Key>
    static TImage* CreateShared(const Key& key, gCFile* file, gCResourceIndex* index)
    {
        if (TImage* shared = FindShared<TImage>(key))
            return shared;
        TImage* image = Create<TImage>(key, file, index);
        if (image && AddToPool(image) != 0)
        {
            delete image;
            return nullptr;
        }
        return image;
    }

    // Adds the object to the application's image pool: 0, 6 without an
    // application, or the pool's code.
    [[nodiscard]] static long AddToPool(gCResourceObject* object);

private:
    static bool Matches(const gCResourceObject& object, int32_t id)
    {
        return uint32_t(object.GetResourceID()) == uint32_t(id);
    }
    static bool Matches(const gCResourceObject& object, const gCString& name)
    {
        return object.GetName() == name;
    }
};
