/*
 * Composes one debug line, indented by depth, and discards it.
 */
#include "CXMLText.h"

void CXMLText::ShowDebug(long depth)
{
    gCString line = gCString::GetRepeatChar(u' ', depth) + u"TEXT: " + m_csText;
    (void)line;
}
