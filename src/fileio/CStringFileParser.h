#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCString.h"

class gCFile;
class gCStringTable;

// The string-file generator: turns a string script, a UTF-16 text that lists
// the interface's texts by name, into a string-table file (.gsf, see
// gCStringTable) and an 8-bit C++ header with one enumeration constant
// "es<name>" per string holding its id.
//
// A script starts with settings, one "KEY=value" a line (keys in any case,
// no blanks around '='; "//" starts a comment; empty lines and lines without
// '=' are skipped):
//   OUTPUT=path     the string-table file, relative to the application root
//   HEADER=path     the header, relative to the application root
//   OFFSET=number   added to the id of the next string (several add up)
// The line "+strings" ends the settings; every following "name=text" line is
// one string (its text may hold '|'-separated fields). Strings take ids in
// script order from 3000000000 plus the offsets, unless the resource listing
// fixes a name's id; a string with an empty text is skipped and takes none.
//
// A resource listing (UTF-16 text) fixes ids: every line starting with '+'
// but "+resources" and "+header" announces an entry, and the line after it
// reads "id-name".
class CStringFileParser
{
public:
    CStringFileParser();
    // Closes and deletes the output and header files.
    ~CStringFileParser();
    CStringFileParser(const CStringFileParser&) = delete;
    CStringFileParser& operator=(const CStringFileParser&) = delete;

    // The whole generation. 0; 6 without an open script; 24 when the strings
    // start with no output file open, or a file cannot be made; the first
    // read or write error (a script that ends before "+strings" gives the
    // read error of its end, and no record is written). After an error the
    // files stay open until the parser goes.
    [[nodiscard]] long ParseFile(gCFile* script, gCFile* resourceList);
    // Reads the listing from its position, which is restored afterwards. A
    // null or closed file is no error. 0, or the first read error.
    [[nodiscard]] long ParseResFile(gCFile* resourceList);
    // Creates the string-table file, replacing one made before: 24 when it
    // cannot be made or is not open, or the open's error.
    [[nodiscard]] long ParseOutput(const gCString& path);
    // Creates the header, forgets the enumeration lines collected so far and
    // writes the header's opening; 24 when it cannot be made.
    [[nodiscard]] long ParseHeader(const gCString& relativePath);
    // Writes one string to the output (and remembers its header line): 0,
    // also for a string with an empty text, which is skipped; 24 without an
    // output file; else a write error.
    [[nodiscard]] long ParseEntry(const gCString& name, const gCString& text);
    // Writes every entry of the table, each under its own id, to the open
    // output file and closes it; the file stays the caller's. Empty texts
    // are skipped. 6 for a null table or file; else 0 or the first error.
    [[nodiscard]] long ParseFile(gCStringTable* table, gCFile* output);

    // The id the next string without a fixed id takes.
    uint32_t GetNextID() const { return m_nNextID; }

private:
    static constexpr uint32_t kFirstID = 3000000000u;

    [[nodiscard]] long WriteRecord(gCFile* output, uint32_t id, const gCString& name, const gCString& text);
    [[nodiscard]] long FinishHeader();

    gCFile* m_pScript = nullptr;
    gCFile* m_pOutput = nullptr;
    gCFile* m_pHeader = nullptr;
    gCString m_csOutputName;
    gCArray<gCString> m_aResNames;
    gCArray<uint32_t> m_aResIDs;
    uint32_t m_nNextID = kFirstID;
    gCArray<gCString> m_aEnumLines;
};
