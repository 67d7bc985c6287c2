#pragma once
#include <cstdint>
#include <memory>

#include "CQK3UIBaseObject.h"

class gCFile;
class gCFRef;

// The settings kept between runs: one preferences file, "Pigmora4.prs" in the
// preferences folder, holding a header-less run of records {int32 id, int64
// payload length, payload}. The store locates the file, seeds it from the
// shipped default copy when it is missing, and answers each owner's lookup
// of its own record by id; it never writes records (the UI manager writes the
// whole file at shut-down). Lookups scan the small file afresh each time.
//
// Interface thread only.
class CQK3PersistencyManager : public CQK3UIBaseObject
{
public:
    static constexpr const char16_t* kFileName = u"Pigmora4.prs";
    static constexpr const char16_t* kDefaultCopy = u"Resources:default.prs";

    // How a record's payload is read; kRefused for every id the store does
    // not hand out.
    enum EPayload
    {
        kRefused,
        kFlag,    // into a long
        kInteger, // into a long
        kReal,    // into a float
        kPoint,   // into a gCPoint
        kUint64,  // into a uint64_t
        kString,  // into a gCString, trimmed of blanks at both ends
        kBlock,   // appended to a gCStream, which is then rewound
    };
    static EPayload PayloadOf(uint32_t id);

    CQK3PersistencyManager();
    ~CQK3PersistencyManager() override;

    // Fills the reference with the preferences file: with nameOnly whether it
    // exists or not; otherwise only an existing one, seeded first from the
    // default copy when asked. 0 found, 2 no file, 6 no reference.
    [[nodiscard]] static long GetPersistencyFile(gCFRef* file, long nameOnly, long createFromDefault);

    // Finds (or seeds) the file and keeps its reference: 0, also without a
    // file (every lookup then answers 2).
    [[nodiscard]] long SetupManager();
    // Delivers the first record of the id to the object at the destination
    // address (see EPayload): 0; 2 when the store is off, has no file, or
    // the record is not there or not one it hands out (the destination is
    // then untouched, so callers preset their default); 6 for a record that
    // runs past the file's end or a null destination; 24 when the value
    // cannot be read, the record is too short for it or a real is no finite
    // number (the destination untouched); 5 without memory for a block.
    [[nodiscard]] long GetPersistedData(long id, int64_t destination);
    // Reads the payload of a found record at the file's position.
    [[nodiscard]] long ParsePersistencyBlock(gCFile& file, long id, int64_t length, int64_t destination);
    // Switches the store off for the rest of the run and deletes the file,
    // so that nothing is written at shut-down and the next start seeds the
    // file from the default copy again. 0.
    long ClearPreferences();

    bool Enabled() const { return m_fEnabled != 0; }
    const gCFRef* PersistencyFile() const { return m_pPersistencyFile.get(); }

    long ProcessData(uint32_t, const void*, int64_t, long) override { return 0; }

private:
    std::unique_ptr<gCFRef> m_pPersistencyFile;
    int32_t m_fEnabled = 1;
};
