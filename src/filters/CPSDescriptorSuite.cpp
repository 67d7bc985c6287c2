/*
 * Gives a plug-in complete tables of descriptor procedures that behave as if there were nothing to
 * read and nowhere to write. SetupProcPointers fills both tables and points the parameter block at
 * them, and must run before the block is handed to a plug-in. Opening either way yields a null
 * descriptor, which the other procedures accept because they ignore that argument. Reads of values
 * then fail, while writes report success, so a plug-in that saves its settings carries on
 * undisturbed.
 */
#include "CPSDescriptorSuite.h"

// The one object is built on first use and keeps its address. That matters because m_Params holds
// pointers to the tables inside this same object.
CPSDescriptorSuite& CPSDescriptorSuite::Instance()
{
    static CPSDescriptorSuite suite;
    return suite;
}

// May be called again for another run: it rebuilds both tables and the block from scratch and
// replaces the filter pointer.
void CPSDescriptorSuite::SetupProcPointers(CPSFilter* filter)
{
    // The list is positional, so its order must match the members of the record; a swap of two
    // procedures with like signatures would compile unnoticed. The 18 procedures listed agree with
    // kReadProcCount.
    m_ReadProcs = ReadDescriptorProcs{0,
                                      kReadProcCount,
                                      OpenRead,
                                      CloseRead,
                                      GetKey,
                                      GetInteger,
                                      GetFloat,
                                      GetUnitFloat,
                                      GetBoolean,
                                      GetText,
                                      GetAlias,
                                      GetEnumerated,
                                      GetClass,
                                      GetSimpleReference,
                                      GetObject,
                                      GetCount,
                                      GetString,
                                      GetPinnedInteger,
                                      GetPinnedFloat,
                                      GetPinnedUnitFloat};
    // Sixteen procedures are listed against a count of 14. The two scoped ones must stay last, so
    // that the count still covers the first fourteen.
    m_WriteProcs = WriteDescriptorProcs{0,           kWriteProcCount, OpenWrite,       CloseWrite,
                                        PutInteger,  PutFloat,        PutUnitFloat,    PutBoolean,
                                        PutText,     PutAlias,        PutEnumerated,   PutClass,
                                        PutSimpleReference, PutObject, PutCount,       PutString,
                                        PutScopedClass, PutScopedObject};
    // Each run starts with nothing to play back, whatever the last plug-in
    // left in the block.
    m_Params = PIDescriptorParameters{0, 1, 1, nullptr, &m_WriteProcs, &m_ReadProcs};
    // Only the pointer is stored; this class does not own the filter.
    m_pFilter = filter;
}

// Null is the answer for any descriptor, and the key list is not looked at.
PIReadDescriptor CPSDescriptorSuite::OpenRead(PIDescriptorHandle, DescriptorKeyID*)
{
    return nullptr;
}

// There is nothing to release. Success is reported even for the null that OpenRead gave, so a
// plug-in that pairs its calls sees no error.
OSErr CPSDescriptorSuite::CloseRead(PIReadDescriptor)
{
    return noErr;
}

Boolean CPSDescriptorSuite::GetKey(PIReadDescriptor, DescriptorKeyID* key, DescriptorTypeID* type, int32_t* flags)
{
    // No key: the plug-in's loop over the descriptor ends at once.
    if (key)
        *key = 0;
    // Each output is optional and is cleared only if the caller supplied it.
    if (type)
        *type = 0;
    if (flags)
        *flags = 0;
    // Zero means that no key was read; this is a Boolean, not an error code, so zero does not
    // stand for success here.
    return 0;
}

// The typed reads: an empty descriptor has no value to give.
OSErr CPSDescriptorSuite::GetInteger(PIReadDescriptor, int32_t*)
{
    return errPlugInHostInsufficient;
}

OSErr CPSDescriptorSuite::GetFloat(PIReadDescriptor, double*)
{
    return errPlugInHostInsufficient;
}

// Neither the unit nor the value is written, so the caller must go by the error code.
OSErr CPSDescriptorSuite::GetUnitFloat(PIReadDescriptor, DescriptorUnitID*, double*)
{
    return errPlugInHostInsufficient;
}

OSErr CPSDescriptorSuite::GetBoolean(PIReadDescriptor, Boolean*)
{
    return errPlugInHostInsufficient;
}

// Unlike the number reads, this one clears its output, so a plug-in that overlooks the error does
// not go on to use or dispose of a stale handle.
OSErr CPSDescriptorSuite::GetText(PIReadDescriptor, Handle* text)
{
    if (text)
        *text = nullptr;
    return errPlugInHostInsufficient;
}

// Cleared for the same reason as in GetText.
OSErr CPSDescriptorSuite::GetAlias(PIReadDescriptor, Handle* alias)
{
    if (alias)
        *alias = nullptr;
    return errPlugInHostInsufficient;
}

OSErr CPSDescriptorSuite::GetEnumerated(PIReadDescriptor, DescriptorEnumID*)
{
    return errPlugInHostInsufficient;
}

OSErr CPSDescriptorSuite::GetClass(PIReadDescriptor, DescriptorTypeID*)
{
    return errPlugInHostInsufficient;
}

OSErr CPSDescriptorSuite::GetSimpleReference(PIReadDescriptor, PIDescriptorSimpleReference*)
{
    return errPlugInHostInsufficient;
}

// Only the object handle is cleared; the type argument is left untouched.
OSErr CPSDescriptorSuite::GetObject(PIReadDescriptor, DescriptorTypeID*, PIDescriptorHandle* value)
{
    if (value)
        *value = nullptr;
    return errPlugInHostInsufficient;
}

// An error is returned rather than a count of zero, and the caller's count is left as it was.
OSErr CPSDescriptorSuite::GetCount(PIReadDescriptor, uint32_t*)
{
    return errPlugInHostInsufficient;
}

OSErr CPSDescriptorSuite::GetString(PIReadDescriptor, Str255*)
{
    return errPlugInHostInsufficient;
}

// The limits are ignored: no value is made up from them, not even the minimum.
OSErr CPSDescriptorSuite::GetPinnedInteger(PIReadDescriptor, int32_t, int32_t, int32_t*)
{
    return errPlugInHostInsufficient;
}

// The limits are pointers here and are not dereferenced, so null ones do no harm. The same holds
// for GetPinnedUnitFloat.
OSErr CPSDescriptorSuite::GetPinnedFloat(PIReadDescriptor, const double*, const double*, double*)
{
    return errPlugInHostInsufficient;
}

OSErr CPSDescriptorSuite::GetPinnedUnitFloat(PIReadDescriptor, const double*, const double*, DescriptorUnitID*,
                                             double*)
{
    return errPlugInHostInsufficient;
}

// The null is no failure signal on this side: the Put procedures and CloseWrite take it and report
// success.
PIWriteDescriptor CPSDescriptorSuite::OpenWrite()
{
    return nullptr;
}

OSErr CPSDescriptorSuite::CloseWrite(PIWriteDescriptor, PIDescriptorHandle* made)
{
    // Nothing was kept, so no descriptor is handed back; the plug-in must
    // not take its own variable for one.
    if (made)
        *made = nullptr;
    // Success together with a null descriptor means that the write session ended normally but
    // produced nothing.
    return noErr;
}

// The writes: the host records nothing, so each is accepted and dropped.
OSErr CPSDescriptorSuite::PutInteger(PIWriteDescriptor, DescriptorKeyID, int32_t)
{
    return noErr;
}

// The value comes by pointer but is not read, so null is accepted.
OSErr CPSDescriptorSuite::PutFloat(PIWriteDescriptor, DescriptorKeyID, const double*)
{
    return noErr;
}

OSErr CPSDescriptorSuite::PutUnitFloat(PIWriteDescriptor, DescriptorKeyID, DescriptorUnitID, const double*)
{
    return noErr;
}

OSErr CPSDescriptorSuite::PutBoolean(PIWriteDescriptor, DescriptorKeyID, Boolean)
{
    return noErr;
}

// The handle is neither read, kept nor disposed of, so its ownership does not change through this
// call. PutAlias and the two object writes treat their handles likewise.
OSErr CPSDescriptorSuite::PutText(PIWriteDescriptor, DescriptorKeyID, Handle)
{
    return noErr;
}

OSErr CPSDescriptorSuite::PutAlias(PIWriteDescriptor, DescriptorKeyID, Handle)
{
    return noErr;
}

OSErr CPSDescriptorSuite::PutEnumerated(PIWriteDescriptor, DescriptorKeyID, DescriptorTypeID, DescriptorEnumID)
{
    return noErr;
}

OSErr CPSDescriptorSuite::PutClass(PIWriteDescriptor, DescriptorKeyID, DescriptorTypeID)
{
    return noErr;
}

OSErr CPSDescriptorSuite::PutSimpleReference(PIWriteDescriptor, DescriptorKeyID, const PIDescriptorSimpleReference*)
{
    return noErr;
}

OSErr CPSDescriptorSuite::PutObject(PIWriteDescriptor, DescriptorKeyID, DescriptorTypeID, PIDescriptorHandle)
{
    return noErr;
}

OSErr CPSDescriptorSuite::PutCount(PIWriteDescriptor, DescriptorKeyID, uint32_t)
{
    return noErr;
}

// The string is not read, so neither its length nor its encoding is checked.
OSErr CPSDescriptorSuite::PutString(PIWriteDescriptor, DescriptorKeyID, const unsigned char*)
{
    return noErr;
}

OSErr CPSDescriptorSuite::PutScopedClass(PIWriteDescriptor, DescriptorKeyID, DescriptorTypeID)
{
    return noErr;
}

// Must give the same answer as PutObject, so that a plug-in can use either form.
OSErr CPSDescriptorSuite::PutScopedObject(PIWriteDescriptor, DescriptorKeyID, DescriptorTypeID, PIDescriptorHandle)
{
    return noErr;
}
