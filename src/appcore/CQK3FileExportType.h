#pragma once
#include <cstdint>

#include "gCBaseObject.h"

class gCStream;

// The file type the user last saved one file kind in, remembered between
// runs as a run of records {tag 0: int32 kind; tag 1: int32 type number}.
class CQK3FileExportType : public gCBaseObject
{
public:
    CQK3FileExportType();
    virtual ~CQK3FileExportType();

    // The two records: 0; 6 for no stream; 2, with nothing written, for the
    // type -1 (none); else the failing write's code.
    [[nodiscard]] long WritePersistencyData(gCStream* stream);
    // Reads the records from the stream's position to its end; a record that
    // does not fit ends the reading, keeping what was read, and a value
    // shorter than 4 bytes is passed over. 0; 6 for no stream; 24 when a
    // value cannot be read.
    [[nodiscard]] long ReadPersistencyData(gCStream* stream);

    // The file kind; -1 until set.
    int32_t m_nLocationID = -1;
    // A type number of a type list (an eFileType, one of the kinds' own
    // types, or an operating-system image type); 0 until set, -1 for none.
    int32_t m_nFileType = 0;
};
