#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCString.h"

class CQK3ResourceCollection;

// What an owner fills in before running "CID_ShowAddItemToCategory" with
// the record's address: the collection to add to, the dialog's title, the
// proposed name, the extension of the owner's file kind and the category to
// start in. The dialog keeps a copy, so the record may live on the asker's
// stack; the copy comes back with the answer, the id telling the asker's
// requests apart.
class CQK4AddToCategorySetup : public gCBaseObject
{
public:
    CQK4AddToCategorySetup();
    virtual ~CQK4AddToCategorySetup();
    CQK4AddToCategorySetup(const CQK4AddToCategorySetup& other) = default;
    CQK4AddToCategorySetup& operator=(const CQK4AddToCategorySetup& other) = default;

    // Not owned; the dialog refuses to open without one.
    CQK3ResourceCollection* m_pCollection = nullptr;
    // The asker's own value, echoed back with the answer so that it knows
    // which of its requests is answered.
    int32_t m_nRequestID = -1;
    gCString m_csTitle;
    // Empty: the dialog proposes its default name.
    gCString m_csName;
    // With its dot: ".png".
    gCString m_csExtension;
    // Empty: the category last chosen in the collection.
    gCString m_csCategory;
};
