#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCString.h"

// The root of the path family: a kind and one reference text, kept exactly as
// it was given. Separators are read only when the text is taken apart.
class gCBasePath : public gCBaseObject
{
public:
    enum eFPathType : int32_t
    {
        kFPathNone = 0,
        kFPathFile = 1,
        kFPathFileRef = 2,
        kFPathRelative = 3,
        kFPathFolder = 4
    };

    explicit gCBasePath(const gCString& text = gCString(), eFPathType kind = kFPathNone);
    gCBasePath(const gCBasePath&) = default;
    gCBasePath& operator=(const gCBasePath&) = default;
    virtual ~gCBasePath();

    // Non-zero when the stored text is not empty.
    virtual long IsValid() const;
    // Empties the stored text; the kind stays.
    virtual void Invalidate();
    // 0 here; the references that name something on disk answer for it.
    virtual long Exists();
    // 10 here (not offered); folders create themselves.
    [[nodiscard]] virtual long Create();
    // Stores the text as given; 0.
    [[nodiscard]] virtual long SetReference(gCString text);
    // The resolved reference: here the stored text.
    virtual gCString Reference() const;

    eFPathType m_ePathType;
    gCString m_csPath;
};
