#pragma once
#include <cstdint>

#include "gCResourceObject.h"
#include "gCString.h"

class gCFile;
class gCResourceIndex;

// One text from the resource file ('text'): its data is one UTF-16 string as
// the stream's ReadString reads it (the resource compiler ends it with a 0
// unit, so the text comes back as written).
class CText : public gCResourceObject
{
public:
    // 'text'.
    static constexpr uint32_t kResourceType = 0x74657874;

    CText();
    ~CText() override;

    // Finds the resource in the file (null, or the application's resource
    // file: that file with its index while the index holds entries) and
    // reads it. 0; 6 for the application's file without an application; the
    // chunk scan's code (22 when the resource is not there); the reading
    // error.
    [[nodiscard]] virtual long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] virtual long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    // Reads the string at the file's position. A failed read is reported
    // (23, "Error reading CText string.") and answered.
    [[nodiscard]] long SetFromResData(gCFile* file);

    // A new text loaded from the resource; null (nothing kept) when loading
    // fails.
    static CText* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    static CText* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    gCString m_csText;
};
