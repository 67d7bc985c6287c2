#pragma once
#include "CQK4ToolboxObject.h"

// A toolbox object backed by a named item of a category of a resource
// collection: named by the item, and the same as another when category and
// item are, case ignored.
class CQK4ToolboxCollectionObject : public CQK4ToolboxObject
{
public:
    gCString LocalObjectName() override { return m_csItem; }
    long LocalMatches(CQK4ToolboxObject* other) override;

    // Told the new names at the end of SetSourceData: its answer is that
    // call's.
    virtual long LocalSetSourceData(const gCString&, const gCString&) { return 0; }
    long SetSourceData(const gCString& collection, const gCString& item);

    // The category's name and the item's.
    gCString m_csCollection;
    gCString m_csItem;
};
