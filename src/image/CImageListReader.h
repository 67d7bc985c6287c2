#pragma once
#include <cstdint>

#include "CImageResource.h"
#include "gCArray.h"
#include "gCErrors.h"
#include "gCFile.h"
#include "gCString.h"

// Reads the class's own data of an image-list block ('imlt' or 'iml8') into
// a list of images of one class, at the file's position: the int32
// exclusivity, the int32 count and that many image names, each a line of the
// file's string form; then loads the named images in order, privately or
// through the application's image pool. Shared by gCImageList (CImage) and
// gCImageList8 (CImage8).
template <class TList, class TImage> class CImageListReader
{
public:
    [[nodiscard]] static long Read(TList& list, gCFile& file)
    {
        int32_t exclusive = 0;
        if (long r = file.ReadInt32(exclusive))
        {
            ReportError(23, gCString(u"Error reading exclusivity"));
            return r;
        }
        list.m_fOwnsImages = exclusive != 0 ? 1 : 0;
        int32_t count = 0;
        if (long r = file.ReadInt32(count))
        {
            ReportError(23, gCString(u"Error reading number of entries"));
            return r;
        }
        if (count <= 0)
            return 0;
        // All names first: the images are read from the same file, which
        // moves it. A count larger than the block ends at the end of the file
        // with the read's code.
        gCArray<gCString> names;
        for (int32_t k = 0; k < count; ++k)
        {
            gCString name;
            if (long r = file.ReadString(name))
                return r;
            const long n = name.GetLength();
            if (n > 0 && name[n - 1] == u'\n')
                name.RemoveChar(n - 1, 1);
            if (long r = names.Add(name))
                return r;
        }
        for (long k = 0; k < names.GetSize(); ++k)
            if (long r = AddNamed(list, names[k], file))
                return r;
        return 0;
    }

private:
    [[nodiscard]] static long AddNamed(TList& list, const gCString& name, gCFile& file)
    {
        TImage* image = list.m_fOwnsImages ? nullptr : CImageResource::FindShared<TImage>(name);
        const bool found = image != nullptr;
        if (!found)
            image = TImage::CreateFromRes(name, &file, nullptr);
        if (!image)
        {
            ReportError(22, name);
            return 23;
        }
        if (!found && !list.m_fOwnsImages)
            if (long r = CImageResource::AddToPool(image))
            {
                delete image;
                return r;
            }
        if (long r = list.Add(image))
        {
            // Not listed: a private copy has no other owner.
            if (!image->IsPoolOwned())
                delete image;
            return r;
        }
        return 0;
    }
};
