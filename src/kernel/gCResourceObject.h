#pragma once
#include <cstdint>

#include "gCCmdTarget.h"
#include "gCString.h"

class CResourcePool;
class gCFile;
class gCResourceIndex;

// Base of every object that can be loaded from the resource file and shared
// through the application's resource pools. Objects that are never loaded
// (timers, ramps) keep the identity empty.
//
// The resource file is a run of chunks {int32 tag, int32 size, payload}; a
// resource's payload starts with its int32 id and its UTF-16 name ended by
// CR LF, followed by the class's own data. The operations that read the file
// (FindBlock, LocateFromRes) live with the file streams in the fileio
// library: a resource class that loads itself links it.
// The command target is a virtual base: a window's root widget is both a
// resource object and the window's backdrop face, and stays one command
// target.
class gCResourceObject : public virtual gCCmdTarget
{
public:
    gCResourceObject() = default;
    explicit gCResourceObject(uint32_t type) : m_nType(type) {}
    ~gCResourceObject() override;

    virtual float Version() { return 0.7f; }

    int32_t GetResourceID() const { return m_nResourceID; }
    uint32_t GetType() const { return m_nType; }
    const gCString& GetName() const { return m_csName; }
    // For objects made in code that a pool finds by id or name.
    void SetResourceID(int32_t id) { m_nResourceID = id; }
    void SetName(const gCString& name) { m_csName = name; }
    // 1 while a pool owns the object: a holder then leaves deleting it to the
    // pool.
    long IsPoolOwned() const { return m_fPoolOwned; }

    // Positions the file just after the name of the chunk with tag `type`
    // and resource id `id` (or name `name`), takes that chunk's id and name
    // (by name: the chunk's id and the name asked for) and answers 0. The
    // scan starts at the file's position and wraps to the start once. A null
    // file means the application's resource file. 17 when the file is not
    // open; 22 after a whole pass without the chunk; 23 for a chunk whose
    // size is negative or runs past the end of the file; read and seek
    // errors as they come.
    [[nodiscard]] long FindBlock(uint32_t type, int32_t id, gCFile* file);
    [[nodiscard]] long FindBlock(uint32_t type, const gCString& name, gCFile* file);

protected:
    // The common start of every class's GetFromRes: picks the file (the
    // application's resource file, with its index while that holds entries,
    // when `file` is null or is that file; else the file and index given),
    // moves to the offset the index gives for the key, and finds the chunk
    // with FindBlock. On 0 `file` is the file used, positioned at the
    // class's own data. A file given explicitly needs no application
    // object; with no file and no application object the answer is
    // `withoutApp` (1 for most classes; a class whose callers expect
    // another code passes it). Else FindBlock's result or a seek error.
    [[nodiscard]] long LocateFromRes(uint32_t type, int32_t id, gCFile*& file, gCResourceIndex* index,
                       long withoutApp = 1);
    [[nodiscard]] long LocateFromRes(uint32_t type, const gCString& name, gCFile*& file,
                       gCResourceIndex* index, long withoutApp = 1);

    // 0 until loaded.
    int32_t m_nResourceID = 0;
    // The four-character code of the resource's class.
    uint32_t m_nType = 0;
    // 1 while a pool owns the object.
    long m_fPoolOwned = 0;
    // Empty until loaded.
    gCString m_csName;

private:
    friend class CResourcePool;
};
