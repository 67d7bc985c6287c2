#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCRelocatable.h"
#include "gCString.h"

class gCCmdTarget;

// A keyed value the asker puts into a question and gets back with the
// answer, so that one asker can tell its questions apart.
class CQK3YesNoCustomData : public gCBaseObject
{
public:
    CQK3YesNoCustomData() = default;
    CQK3YesNoCustomData(int32_t key, int64_t value) : m_nKey(key), m_nValue(value) {}

    int32_t m_nKey = 0;
    int64_t m_nValue = 0;
};

template <> struct gCRelocatable<CQK3YesNoCustomData> : std::true_type
{
};

// What the asker fills in before running the show-question command with the
// record's address: read and copied by the dialog at once, so the record may
// live on the asker's stack.
class CQK3YesNoDialogSetup : public gCBaseObject
{
public:
    CQK3YesNoDialogSetup() = default;
    CQK3YesNoDialogSetup(const CQK3YesNoDialogSetup&) = delete;
    CQK3YesNoDialogSetup& operator=(const CQK3YesNoDialogSetup&) = delete;

    // Tells the answer's receiver which question this was; also names the
    // title when no title text is given.
    int32_t m_nQuestionID = -1;
    // Not read by the dialog.
    int32_t m_nValue1 = -1;
    int32_t m_nValue2 = -1;
    gCString m_sMessage;
    gCString m_sTitle;
    // String ids of the three buttons' labels: -1 keeps the default, and the
    // third button shows only with a label of its own.
    int32_t m_nFirstLabel = -1;
    int32_t m_nSecondLabel = -1;
    int32_t m_nThirdLabel = -1;
    // Hides the second button.
    int32_t m_fSingleButton = 0;
    // When set, the answer goes here rather than to the command's target.
    gCCmdTarget* m_pReplyTarget = nullptr;
    gCArray<CQK3YesNoCustomData> m_aCustomData;
};
