#include "CScriptFileConsent.h"

#include "gCAppUtils.h"

long CScriptFileConsent::Ask(const gCString& path)
{
    if (m_nAnswer < 0)
    {
        const gCString script = m_csScriptName.IsEmpty()
                                    ? gCString(u"A script")
                                    : u"The script \"" + m_csScriptName + u"\"";
        const gCString message = script + u" wants to create or change the file \"" + path +
                                 u"\".\nAllow this script to write files until it ends?";
        m_nAnswer = GetYesNoBox(message, gCString(u"Script"));
    }
    return m_nAnswer == 1 ? 0 : 4;
}

void CScriptFileConsent::Reset(const gCString& scriptName)
{
    m_csScriptName = scriptName;
    m_nAnswer = -1;
}
