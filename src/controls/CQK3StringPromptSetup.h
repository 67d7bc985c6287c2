#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCPoint.h"
#include "gCRelocatable.h"
#include "gCString.h"

class CStringPrompt;

// A keyed value the asker puts into a prompt and reads back from it when the
// answer comes, so that one asker can tell its prompts apart (the askers
// use keys in the 0xB2DFA1xx range).
class CQK3StringPromptCustomData : public gCBaseObject
{
public:
    CQK3StringPromptCustomData() = default;
    CQK3StringPromptCustomData(int32_t key, int64_t value) : m_nKey(key), m_nValue(value) {}

    int32_t m_nKey = 0;
    int64_t m_nValue = 0;
};

template <> struct gCRelocatable<CQK3StringPromptCustomData> : std::true_type
{
};

// Checks the text before the prompt closes with it: 0 refuses it and the
// prompt stays open. Both ids come in as -1; a refusal may name the text
// that says why (a string id) and the question id of the dialog that shows
// it, which also gives that dialog its title.
using StringPromptValidator = int32_t (*)(CStringPrompt* prompt, gCString text, int32_t& messageID,
                                          int32_t& questionID);

// What the asker fills in before running the show-prompt command with the
// record's address: the prompt copies what it needs at once, so the record
// may live on the asker's stack.
class CQK3StringPromptSetup : public gCBaseObject
{
public:
    // The entry rules of `numeric`.
    static constexpr int32_t kAnyText = -1;
    static constexpr int32_t kWholeNumbers = 0;
    static constexpr int32_t kRealNumbers = 1;

    CQK3StringPromptSetup(int32_t id, const gCPoint& position, const gCString& text, int32_t numeric,
                          const gCString& title, int32_t maximumLength, int32_t reportCancel)
        : m_nID(id), m_ptPosition(position), m_sText(text), m_nNumeric(numeric), m_sTitle(title),
          m_nMaximumLength(maximumLength), m_fReportCancel(reportCancel ? 1 : 0)
    {
    }
    CQK3StringPromptSetup(const CQK3StringPromptSetup&) = delete;
    CQK3StringPromptSetup& operator=(const CQK3StringPromptSetup&) = delete;

    // The title's string id when no title text is given; -1 for no title.
    int32_t m_nID = -1;
    // Where the asker would like the prompt; the prompt stays where it was
    // placed or last dragged.
    gCPoint m_ptPosition;
    // What the field starts with.
    gCString m_sText;
    // kAnyText, kWholeNumbers, or any other value for whole or real numbers.
    int32_t m_nNumeric = kAnyText;
    // Wins over the id when not empty.
    gCString m_sTitle;
    // Most characters the field takes; 0 or less for no limit.
    int32_t m_nMaximumLength = 0;
    // The asker hears of a prompt closed without OK.
    int32_t m_fReportCancel = 0;
    // Set by the asker after construction: the string id of a line of help
    // shown under the title; -1 (or a text beginning "%") shows none.
    int32_t m_nCaptionID = -1;
    gCArray<CQK3StringPromptCustomData> m_aCustomData;
    // Set by the asker after construction; null accepts every text.
    StringPromptValidator m_pValidate = nullptr;
};
