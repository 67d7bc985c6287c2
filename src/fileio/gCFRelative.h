#pragma once
#include "gCFPath.h"

// A file named relative to one of the installation's roots: the application
// root (flag 0) or the support root. The name is stored with '/' separators
// (':' and '\' are turned into '/'); the resolved reference is the root
// followed by the name.
class gCFRelative : public gCFPath
{
public:
    gCFRelative();
    gCFRelative(gCString name, long supportRoot);
    // Copies the kind, the relative name (not the resolved text), both codes
    // and the root flag; the cached file-system reference is not copied.
    gCFRelative(const gCFRelative& other);
    gCFRelative& operator=(const gCFRelative& other);
    ~gCFRelative() override;

    // Clears the root flag as well.
    void Invalidate() override;
    // Non-zero when a file or folder exists at the resolved reference.
    long Exists() override;
    using gCFPath::SetReference;
    [[nodiscard]] long SetReference(gCString name) override;
    // The root followed by the name; empty for an empty name.
    gCString Reference() const override;

    int32_t m_fSupportRoot;
};
