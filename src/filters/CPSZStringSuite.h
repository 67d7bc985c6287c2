#pragma once
#include <cstdint>

#include "FilterPluginAbi.h"
#include "gCString.h"

class CPSFilter;

// Localised texts for plug-ins: reference-counted strings made, measured
// and copied out. The host does no replacement, trimming or accelerator
// handling; those procedures leave the text as it is.
class CPSZStringSuite
{
public:
    // The host's string behind an ASZString.
    struct CPSZString
    {
        gCString m_csText;
        long m_nRefCount = 1;
    };

    static CPSZStringSuite& Instance();
    void SetupProcPointers(CPSFilter* filter);

    // A new string of reference count 1 holding the text; null when memory
    // runs out.
    static ASZString Make(const gCString& text);
    // Live strings made by the suite (for leak checks).
    static long LiveCount();

    static SPErr MakeFromUnicode(const uint16_t* text, size_t length, ASZString* out);
    static SPErr MakeFromCString(const char* text, size_t length, ASZString* out);
    static SPErr MakeFromPascalString(const unsigned char* text, size_t length, ASZString* out);
    static SPErr MakeRomanizationOfInteger(int32_t value, ASZString* out);
    static SPErr MakeRomanizationOfFixed(Fixed value, int16_t places, Boolean trim, Boolean separate,
                                         ASZString* out);
    static SPErr MakeRomanizationOfDouble(double value, ASZString* out);
    static ASZString GetEmpty();
    static SPErr Copy(ASZString source, ASZString* copy);
    static SPErr Replace(ASZString text, uint32_t index, ASZString replacement);
    static SPErr TrimEllipsis(ASZString text);
    static SPErr TrimSpaces(ASZString text);
    static SPErr RemoveAccelerators(ASZString text);
    static SPErr AddRef(ASZString text);
    static SPErr Release(ASZString text);
    static Boolean IsAllWhiteSpace(ASZString text);
    static Boolean IsEmpty(ASZString text);
    static Boolean WillReplace(ASZString text, uint32_t index);
    static uint32_t LengthAsUnicodeCString(ASZString text);
    static SPErr AsUnicodeCString(ASZString text, uint16_t* buffer, uint32_t size, Boolean checkBufferSize);
    static uint32_t LengthAsCString(ASZString text);
    static SPErr AsCString(ASZString text, char* buffer, uint32_t size, Boolean checkBufferSize);
    static uint32_t LengthAsPascalString(ASZString text);
    static SPErr AsPascalString(ASZString text, unsigned char* buffer, uint32_t size, Boolean checkBufferSize);

    ASZStringSuite1 m_Suite{};
    CPSFilter* m_pFilter = nullptr;

private:
    CPSZStringSuite() = default;
};
