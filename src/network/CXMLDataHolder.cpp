/*
 * Builds a fixed debug line for a bare node and discards it.
 */
#include "CXMLDataHolder.h"

void CXMLDataHolder::ShowDebug(long)
{
    gCString line(u"ROOT DATA HOLDER SHOWN: ERROR!!");
    (void)line;
}
