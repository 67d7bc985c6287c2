#pragma once
#include "gCString.h"

// Whether the running script may change files. Scripts come from anyone and
// travel inside paintings, so before a script first creates, empties or
// writes a file in a run the person is asked once, naming the file and the
// script; the answer holds for the rest of the run.
class CScriptFileConsent
{
public:
    explicit CScriptFileConsent(const gCString& scriptName = gCString())
        : m_csScriptName(scriptName)
    {
    }

    // 0 when the change may go ahead; 4 when the person said no (now or
    // earlier in the run).
    [[nodiscard]] long Ask(const gCString& path);
    // A new run: the next change asks again.
    void Reset(const gCString& scriptName);

private:
    gCString m_csScriptName;
    long m_nAnswer = -1;
};
