#pragma once
#include "FilterPluginAbi.h"

class CPSFilter;

// Scripting parameters for plug-ins. The host neither records a filter's
// parameters nor plays them back: every descriptor it opens is empty and
// every descriptor written to it is dropped, so a plug-in always shows its
// own dialog and keeps its own defaults. A read that would hand back a value
// it does not have answers errPlugInHostInsufficient and writes nothing,
// rather than succeeding with the plug-in's variable left as it was.
class CPSDescriptorSuite
{
public:
    static constexpr int16_t kReadProcCount = 18;
    // The two scoped write procedures are offered but not counted.
    static constexpr int16_t kWriteProcCount = 14;

    static CPSDescriptorSuite& Instance();
    // Fills the tables and resets the block for a run of the filter.
    void SetupProcPointers(CPSFilter* filter);

    static PIReadDescriptor OpenRead(PIDescriptorHandle descriptor, DescriptorKeyID* keys);
    static OSErr CloseRead(PIReadDescriptor descriptor);
    static Boolean GetKey(PIReadDescriptor descriptor, DescriptorKeyID* key, DescriptorTypeID* type, int32_t* flags);
    static OSErr GetInteger(PIReadDescriptor descriptor, int32_t* value);
    static OSErr GetFloat(PIReadDescriptor descriptor, double* value);
    static OSErr GetUnitFloat(PIReadDescriptor descriptor, DescriptorUnitID* unit, double* value);
    static OSErr GetBoolean(PIReadDescriptor descriptor, Boolean* value);
    static OSErr GetText(PIReadDescriptor descriptor, Handle* text);
    static OSErr GetAlias(PIReadDescriptor descriptor, Handle* alias);
    static OSErr GetEnumerated(PIReadDescriptor descriptor, DescriptorEnumID* value);
    static OSErr GetClass(PIReadDescriptor descriptor, DescriptorTypeID* value);
    static OSErr GetSimpleReference(PIReadDescriptor descriptor, PIDescriptorSimpleReference* value);
    static OSErr GetObject(PIReadDescriptor descriptor, DescriptorTypeID* type, PIDescriptorHandle* value);
    static OSErr GetCount(PIReadDescriptor descriptor, uint32_t* count);
    static OSErr GetString(PIReadDescriptor descriptor, Str255* value);
    static OSErr GetPinnedInteger(PIReadDescriptor descriptor, int32_t min, int32_t max, int32_t* value);
    static OSErr GetPinnedFloat(PIReadDescriptor descriptor, const double* min, const double* max, double* value);
    static OSErr GetPinnedUnitFloat(PIReadDescriptor descriptor, const double* min, const double* max,
                                    DescriptorUnitID* unit, double* value);

    static PIWriteDescriptor OpenWrite();
    static OSErr CloseWrite(PIWriteDescriptor descriptor, PIDescriptorHandle* made);
    static OSErr PutInteger(PIWriteDescriptor descriptor, DescriptorKeyID key, int32_t value);
    static OSErr PutFloat(PIWriteDescriptor descriptor, DescriptorKeyID key, const double* value);
    static OSErr PutUnitFloat(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorUnitID unit,
                              const double* value);
    static OSErr PutBoolean(PIWriteDescriptor descriptor, DescriptorKeyID key, Boolean value);
    static OSErr PutText(PIWriteDescriptor descriptor, DescriptorKeyID key, Handle text);
    static OSErr PutAlias(PIWriteDescriptor descriptor, DescriptorKeyID key, Handle alias);
    static OSErr PutEnumerated(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID type,
                               DescriptorEnumID value);
    static OSErr PutClass(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID value);
    static OSErr PutSimpleReference(PIWriteDescriptor descriptor, DescriptorKeyID key,
                                    const PIDescriptorSimpleReference* value);
    static OSErr PutObject(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID type,
                           PIDescriptorHandle value);
    static OSErr PutCount(PIWriteDescriptor descriptor, DescriptorKeyID key, uint32_t count);
    static OSErr PutString(PIWriteDescriptor descriptor, DescriptorKeyID key, const unsigned char* value);
    static OSErr PutScopedClass(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID value);
    static OSErr PutScopedObject(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID type,
                                 PIDescriptorHandle value);

    PIDescriptorParameters m_Params{};
    CPSFilter* m_pFilter = nullptr;
    ReadDescriptorProcs m_ReadProcs{};
    WriteDescriptorProcs m_WriteProcs{};

private:
    CPSDescriptorSuite() = default;
};
