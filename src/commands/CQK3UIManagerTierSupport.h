#pragma once
// What the command files of the tiers share: reading the command's 64-bit
// value as a layer or list index, or as the address of the record or number
// it points at, and the commands that are one request, recorded.
#include <cstdint>
#include <limits>

#include "CAppBase.h"
#include "CQK3UIManager.h"
#include "MessageIds.h"
#include "gCCmdTarget.h"
#include "gCString.h"
#include "gCStringTable.h"

namespace tiercommands
{
// The refusal of a value that cannot be what the command reads: an index
// outside 32 bits, a null address.
inline constexpr long kRefused = 6;

// The tool setting the pressure commands set.
inline constexpr uint32_t kPressureSetting = 0xB2D05E34;

// The value as a 32-bit index. A value outside that range is refused
// rather than cut to its low half: 0x1'0000'0003 is not layer 3.
[[nodiscard]] inline bool AsIndex(int64_t value, int32_t& index)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    index = int32_t(value);
    return true;
}

// The record or number at the address the value holds; null for none.
template <class T> T* At(int64_t value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

// An address as a message's value.
inline int64_t AddressOf(const void* at)
{
    return int64_t(reinterpret_cast<intptr_t>(at));
}
// The backbone's current layer; -1 without a painting.
inline long CurrentLayer(gCCmdTarget& asker)
{
    long layer = -1; // the stack answers a long
    (void)asker.GetBackboneData(msgSetActiveLayer, &asker, AddressOf(&layer));
    return layer;
}

// The text naming the resources folder: the help's sub-folder beside the
// program and the sub-folder of the application's data folder.
inline constexpr uint32_t kResourceFolderText = 230;

// The application's text of the id.
inline gCString ApplicationText(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCStringTable::ErrorText();
}

// How the request names what it acts on.
enum class EAbout
{
    kNothing,      // no data, value 0
    kManager,      // the manager as data, value 0
    kCurrentLayer, // the manager as data, the current layer as value
};

// What fails is the stack's or the history's to tell: the command answers
// 0 and is recorded as the user gave it.
template <uint32_t Command, uint32_t Message, EAbout About>
long SendAndRecord(CQK3UIManager& ui, int64_t, gCCmdTarget*)
{
    if (About == EAbout::kNothing)
        (void)ui.SetBackboneData(Message, nullptr, 0);
    else
        (void)ui.SetBackboneData(Message, &ui,
                                 About == EAbout::kCurrentLayer ? int64_t(CurrentLayer(ui)) : 0);
    ui.Script(Command);
    return 0;
}
} // namespace tiercommands
