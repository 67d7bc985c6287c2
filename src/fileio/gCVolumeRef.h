#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCString.h"

class gCFRef;
class gCFolderRef;

// One mounted volume: the text by which files and folders on it are named
// (its mount point followed by ':', which the path helpers read as '/') and
// the number the volume list gives it. A plain object; the references it
// makes are the caller's.
class gCVolumeRef : public gCBaseObject
{
public:
    // Empty text, number 0.
    gCVolumeRef();
    // The text as `SetReference` stores it; number 0.
    explicit gCVolumeRef(const gCString& text);
    gCVolumeRef(const gCVolumeRef& other);
    virtual ~gCVolumeRef();

    // Stores the text without the tabs, blanks and line ends around it.
    void SetReference(const gCString& text);
    gCString Reference() const;
    // Copies the text and the number.
    gCVolumeRef& operator=(const gCVolumeRef& other);

    // A new file reference whose text is the volume text followed directly
    // by the given one; null when no memory can be had.
    gCFRef* GetFileRef(const gCString& text);
    // A new folder reference set to the volume text followed by the given
    // one; null when the folder reference refuses it or no memory can be had.
    gCFolderRef* GetChildFolder(const gCString& text);

    // Non-zero when the volume of that number (as the volume list numbers
    // them) is mounted and can be written, so that files can be copied onto
    // it; 0 for a number that names no volume.
    [[nodiscard]] static long VolSupportsCopy(long volumeRefNum);

    gCString m_csVolume;
    int16_t m_nVolumeRefNum;
};
