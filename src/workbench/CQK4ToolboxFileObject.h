#pragma once
#include <memory>

#include "CQK4ToolboxObject.h"

class gCFRef;
class gCFTypeList;

// A toolbox object backed by a file (the tracing image): named by the file,
// and the same as another when both name the same file, case ignored.
class CQK4ToolboxFileObject : public CQK4ToolboxObject
{
public:
    CQK4ToolboxFileObject();
    ~CQK4ToolboxFileObject() override;

    gCString LocalObjectName() override;
    long LocalMatches(CQK4ToolboxObject* other) override;

    // Told the new source at the end of SetSourceFile: its answer is that
    // call's.
    virtual long LocalSetSource(gCFRef*) { return 0; }
    // 2: no list.
    virtual long GetTypeListForReparenting(gCFTypeList*) { return 2; }

    // Copies the reference as the source: 6 for none (the old source
    // stays), 24 when no reference can be made, else LocalSetSource's
    // answer.
    long SetSourceFile(gCFRef* file);
    gCFRef* Source() const { return m_pSource.get(); }

protected:
    std::unique_ptr<gCFRef> m_pSource;
};
