/*
 * Turns a yes/no box into a stored answer: while m_nAnswer is negative, Ask builds the question
 * and shows it; afterwards it replies from the field until Reset sets -1 again.
 */
#include "CScriptFileConsent.h"

#include "ScriptStrings.h"
#include "gCAppUtils.h"

long CScriptFileConsent::Ask(const gCString& path)
{
    if (m_nAnswer < 0)
    {
        using namespace ScriptStrings;
        // "@" starts a line in the table's text, never in a name or path.
        const auto part = [](long field)
        {
            gCString text = Text(kWriteQuestion, field);
            (void)text.Replace(u'@', u'\n');
            return text;
        };
        gCString message = m_csScriptName.IsEmpty() ? part(0) : part(1) + m_csScriptName + part(2);
        message += part(3) + path + part(4);
        m_nAnswer = GetYesNoBox(message, Text(kWriteTitle));
    }
    // Only 1 lets the change go ahead; other answers give 4.
    return m_nAnswer == 1 ? 0 : 4;
}

void CScriptFileConsent::Reset(const gCString& scriptName)
{
    m_csScriptName = scriptName;
    m_nAnswer = -1;
}
