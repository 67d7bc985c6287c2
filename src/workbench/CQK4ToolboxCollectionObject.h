#pragma once
#include <cstdint>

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

protected:
    // The category and item as two string records of the tags; 0 or the
    // first failing write's code.
    long WriteNames(gCStream* stream, int32_t categoryTag, int32_t itemTag);
    // A string record of either tag read into the category or item: 1 when
    // the tag was one of them (`code` then tells how the read went), else 0.
    bool ReadName(long tag, int64_t size, gCStream* stream, int32_t categoryTag, int32_t itemTag, long& code);

public:

    // The category's name and the item's.
    gCString m_csCollection;
    gCString m_csItem;
};
