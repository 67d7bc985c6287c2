#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3UIManagerFace.h"
#include "gCArray.h"
#include "gCString.h"

class CQK3SwatchInfo;
class gCFRef;
class gCStream;

// The swatch manager as the painting-file reader and the command system call
// it: the colour library makes it (manager slot kSwatches) and the UI manager
// adopts it under kManagerKey.
class CQK3SwatchManagerFace
{
public:
    virtual ~CQK3SwatchManagerFace() = default;

    // The swatches of the global set (0), the painting's (1) or both (2); 0
    // for any other set.
    virtual long SwatchCount(long set) const = 0;
    // Appends a swatch of the colour and name to the global (0) or the
    // painting's (1) set, telling the interface when asked; its unique id
    // is written to `uid` when given. 0, 6 for another set, 24 when it
    // cannot be kept.
    [[nodiscard]] virtual long AddSwatch(long set, CPixel colour, const gCString& name, long notify,
                                         int32_t* uid) = 0;
    // With set -1 the one swatch of the id goes; with set 0 or 1 the whole
    // set. Always 0.
    virtual long RemoveSwatch(long uid, long set, long notify) = 0;
    // Reads one swatch block's payload from the stream's position into the
    // caller's array, or without one into set 0 or 1. 0 or a code.
    [[nodiscard]] virtual long LoadSwatchBlock(long set, gCStream* stream, gCArray<CQK3SwatchInfo*>* array) = 0;
    // Reads a swatch file (the user chooses one when null) into set 0 or
    // 1, replacing the set or adding to it; failures are told to the user.
    virtual long LoadSwatches(long set, gCFRef* file, long replace) = 0;
    // Writes set 0 or 1 to a swatch file (the user chooses one when null).
    virtual long SaveSwatches(long set, gCFRef* file) = 0;
    // Offers set 0 or 1 to the collection of swatch files.
    virtual long SaveSwatchesToCollection(long set) = 0;
    // Lets the user choose a swatch file of the collection for the command
    // (import or add, global or local) when no file is given.
    virtual long GetFromCollectionForCommand(long command, gCFRef* file) = 0;
    // Sorts set 0 or 1 by the key (1 name, 2 red, 3 green, 4 blue, 5 hue,
    // 6 lightness, 7 saturation); the same key again reverses the order.
    [[nodiscard]] virtual long SortBy(long key, long ascending, long set, long notify) = 0;

    // The interface's swatch manager; null when there is none.
    static CQK3SwatchManagerFace* Current()
    {
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        return ui ? dynamic_cast<CQK3SwatchManagerFace*>(ui->Manager(kManagerKey)) : nullptr;
    }

    static constexpr uint32_t kManagerKey = 0x73776174; // 'swat'
};
