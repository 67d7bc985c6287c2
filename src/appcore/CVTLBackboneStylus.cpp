/*
 * Keeps tool, colour and preset settings for each stylus and swaps them when another stylus is
 * used. StylusIDChanged stores the current settings in the outgoing stylus's state, then restores
 * the incoming one's or makes a new state; m_nCurrentStylusID tells whose settings are in use,
 * with 0 for none. The states are saved as tagged records nested in one container and read back
 * record by record. Finger wheel values reach the tool at a limited rate, and HandleStylusRequest
 * opens the states to other parts of the program.
 */
#include <algorithm>
#include <cmath>

#include "BackbonePayload.h"
#include "CAppBase.h"
#include "CImage.h"
#include "CMemBlock.h"
#include "CQK3UIManagerFace.h"
#include "CVTLBackbone.h"
#include "MessageIds.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStringTable.h"

using BackbonePayload::AsValue;
using BackbonePayload::Payload;

// Named, so that its helpers never meet another file's in a unity build.
namespace backbonestylus
{
// The container of every state and the record of one.
constexpr int32_t kContainerTag = int32_t(0xFF004501u);
constexpr int32_t kStateTag = int32_t(0xFF004502u);
// A record's tag and length.
constexpr int64_t kHeaderBytes = 12;

const gCString& Blanks()
{
    static const gCString blanks(u"\t \n\r");
    return blanks;
}

// The payload of `length` bytes at the stream's position into `bytes`:
// 0 or the read's error (16 for a short read).
long ReadPayload(gCStream& stream, int64_t length, CMemBlock& bytes)
{
    if (length == 0)
        return bytes.Resize(0, 0), 0;
    if (!bytes.Resize((unsigned long)length, 0))
        return 5;
    return stream.ReadBlock(bytes.m_pData, length);
}

// The bytes held by a memory file.
const void* Bytes(const gCMemFile& file)
{
    return file.GetBlock() ? file.GetBlock()->m_pData : nullptr;
}
} // namespace backbonestylus

// --- One state ---

CVTLBackbone::CStylusState::CStylusState()
{
    m_sColourState.m_colMain = {};
    m_sColourState.m_colSecondary = {};
}

CVTLBackbone::CStylusState::~CStylusState() = default;

// Writes each field as a record with its own tag and length. The reader goes by the tag, so the
// order is free and a record may be missing: empty tool data and an absent picture write nothing.
long CVTLBackbone::CStylusState::PersistStylusState(gCStream* stream)
{
    if (!stream)
        return 6;
    using U = gCPersistencyUtils;
    const CColourHi::CColourPoint& colour = m_sColourState.m_colMain;
    if (long r = U::WritePersistencyData(stream, kTagStylusID, m_nStylusID))
        return r;
    if (long r = U::WritePersistencyData(stream, kTagEnabled, int32_t(m_fEnabled ? 1 : 0)))
        return r;
    if (long r = U::WritePersistencyData(stream, kTagToolType, m_nToolType))
        return r;
    if (long r = U::WritePersistencyData(stream, kTagLocked, int32_t(m_fLocked ? 1 : 0)))
        return r;
    if (long r = U::WritePersistencyData(stream, kTagName, m_csName))
        return r;
    if (long r = U::WritePersistencyData(stream, kTagPresetName, m_csPresetName))
        return r;
    if (const int64_t size = int64_t(m_mfToolData.GetSize()); size > 0)
        if (long r = U::WritePersistencyBlock(stream, kTagToolData, backbonestylus::Bytes(m_mfToolData), size))
            return r;
    if (m_pImage)
    {
        // A picture that cannot be encoded is left out.
        gCMemFile png;
        if (gCImageIO::WriteImage(png, *m_pImage, gCString(u"PNG"),
                                  gCImageIO::m_sDefaultSaveParams) == 0 &&
            png.GetSize() > 0)
            if (long r =
                    U::WritePersistencyBlock(stream, kTagImage, backbonestylus::Bytes(png), int64_t(png.GetSize())))
                return r;
    }
    // Lightness stands before saturation. InitialiseFromStream hands x, y and z to SetHLS in this
    // same order, so the two must change together.
    const C3RPoint hls(colour.m_rHue, colour.m_rLightness, colour.m_rSaturation);
    if (long r = U::WritePersistencyData(stream, kTagColour, hls))
        return r;
    return U::WritePersistencyData(stream, kTagMetallic, m_sColourState.m_rMetallic);
}

// Reads records until the stream is used up. An error leaves the fields read so far changed, so
// the caller should drop the whole state, as ReadPersistedStylusSettings does.
long CVTLBackbone::CStylusState::InitialiseFromStream(gCStream* stream)
{
    if (!stream)
        return 6;
    for (;;)
    {
        int64_t position = 0;
        if (long r = stream->GetFilePos(position))
            return r;
        const int64_t left = stream->Length() - position;
        if (left <= 0)
            return 0;
        // A header is a 4-byte tag and an 8-byte length, so a rest of 1 to 11 bytes cannot hold
        // one. With 40 bytes left, the payload can have at most 28.
        if (left < backbonestylus::kHeaderBytes)
            return 2;
        int32_t tag = 0;
        int64_t length = 0;
        if (long r = stream->ReadInt32(tag))
            return r;
        if (long r = stream->ReadInt64(length))
            return r;
        // A length beyond the bytes that remain is refused before anything
        // is made for it.
        if (length < 0 || length > left - backbonestylus::kHeaderBytes)
            return tag == kTagImage ? 16 : 2;
        const int64_t start = position + backbonestylus::kHeaderBytes;
        CMemBlock bytes;
        if (long r = backbonestylus::ReadPayload(*stream, length, bytes))
            return tag == kTagImage ? 24 : r;
        // The field is read from a copy that ends with the record, so a payload too short for its
        // type cannot take bytes from the next record.
        gCMemFile record(&bytes);
        switch (tag)
        {
        case kTagStylusID:
            if (long r = record.ReadUint64(m_nStylusID))
                return r;
            break;
        case kTagEnabled:
        case kTagLocked:
        {
            // Exactly 1 means on; 0 and all other numbers are read as off.
            int32_t flag = 0;
            if (long r = record.ReadInt32(flag))
                return r;
            (tag == kTagEnabled ? m_fEnabled : m_fLocked) = flag == 1 ? 1 : 0;
            break;
        }
        case kTagToolType:
            if (long r = record.ReadUint32(m_nToolType))
                return r;
            break;
        case kTagToolData:
            // Emptied and rewound first, so that a shorter block leaves no old bytes behind it.
            if (long r = m_mfToolData.SetLength(0))
                return r;
            if (long r = m_mfToolData.Rewind())
                return r;
            if (length > 0)
                if (long r = m_mfToolData.WriteBlock(bytes.m_pData, length))
                    return r;
            break;
        case kTagColour:
        {
            C3RPoint hls;
            if (long r = record.Read3RPoint(hls))
                return r;
            m_sColourState.m_colMain.SetHLS(hls.x, hls.y, hls.z);
            break;
        }
        case kTagName:
        case kTagPresetName:
        {
            gCString text;
            if (long r = record.ReadString(text))
                return r;
            text.Trim(backbonestylus::Blanks());
            (tag == kTagName ? m_csName : m_csPresetName) = text;
            break;
        }
        case kTagImage:
        {
            // The old picture goes first. An empty or unreadable picture record ends the reading
            // of the whole state with 24.
            m_pImage.reset();
            auto image = std::make_unique<CImage>();
            if (!image || length == 0 || gCImageIO::ReadImage(bytes, *image) != 0)
                return 24;
            m_pImage = std::move(image);
            break;
        }
        case kTagMetallic:
        {
            float metallic = 0.0f;
            if (long r = record.ReadReal(metallic))
                return r;
            // NaN, like anything not above 0, gives 0.
            m_sColourState.m_rMetallic = metallic > 0.0f ? std::min(metallic, 1.0f) : 0.0f;
            break;
        }
        default:
            break;
        }
        // The next position comes from the record's start and length, whatever the case above did;
        // an unknown tag is passed over in this way.
        if (long r = stream->SetFilePos(start + length))
            return r;
    }
}

gCString CVTLBackbone::CStylusState::GetStylusTypeName() const
{
    uint32_t id = 0xB2D060EDu;
    // The mask keeps bits 1, 2 and 8 to 11 of the id: 0x812 and 0x80A both become 0x802. An id
    // that matches no case keeps the string number set above.
    switch (uint32_t(m_nStylusID) & 0xF06u)
    {
    case 0x802u:
        id = 0xB2D060EAu;
        break;
    case 0x902u:
        id = 0xB2D060EBu;
        break;
    case 0x804u:
        id = 0xB2D060ECu;
        break;
    default:
        break;
    }
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// --- The backbone's states ---

CVTLBackbone::CStylusState* CVTLBackbone::FindStylusState(uint64_t id) const
{
    // The states are held by unique_ptr, so the pointer returned stays good when the list grows,
    // but not once the state is removed or the list is read anew.
    for (const auto& state : m_aStylusStates)
        if (state->m_nStylusID == id)
            return state.get();
    return nullptr;
}

// Copies the current tool's type and data and the colours into the state. m_pCurrentTool must not
// be null; StylusIDChanged and AssignSettingsToStylus check it before they call.
long CVTLBackbone::StoreSettings(CStylusState& state)
{
    state.m_nToolType = uint32_t(m_pCurrentTool->Type());
    state.m_sColourState = m_sColourState;
    if (long r = state.m_mfToolData.SetLength(0))
        return r;
    if (long r = state.m_mfToolData.Rewind())
        return r;
    if (long r = m_pCurrentTool->SaveToolData(state.m_mfToolData))
        return r;
    // The preset the settings came from, as the tool's preset collection
    // remembers it: the stylus pane names it.
    state.m_csPresetName = gCString();
    if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
    {
        const long command = ui->GetToolCommandFromToolID(m_pCurrentTool->Type());
        if (command != -1)
            state.m_csPresetName = ui->SelectedToolPreset(command);
    }
    return 0;
}

void CVTLBackbone::RestoreStylusState(CStylusState& state)
{
    (void)Own(msgSelectTool, int64_t(state.m_nToolType)); // an unknown tool selects the oil brush
    // If the stored tool is unknown, another one is now current, and the stored data must not be
    // loaded into that. The colours are restored below either way.
    if (m_pCurrentTool && uint32_t(m_pCurrentTool->Type()) == state.m_nToolType)
    {
        m_pCurrentTool->ResetTool();
        // Storing leaves the file's position at the end of the data, so it must be rewound before
        // the tool can read it.
        if (state.m_mfToolData.GetSize() > 0 && state.m_mfToolData.Rewind() == 0)
            (void)m_pCurrentTool->LoadToolData(state.m_mfToolData,
                                               1); // a bad block leaves the reset tool
        (void)Own(msgToolSettingsLoaded, 0);       // an announcement
    }
    (void)Own(msgColourState, AsValue(&state.m_sColourState)); // always 0
}

// Stores for the outgoing stylus, restores for the incoming one, then moves the id. Restoring
// first would overwrite the settings that still have to be stored. A null id counts as 0, no
// stylus, and the same id again does nothing.
long CVTLBackbone::StylusIDChanged(const void* id)
{
    const uint64_t next = id ? *static_cast<const uint64_t*>(id) : 0;
    const uint64_t current = m_nCurrentStylusID;
    if (!m_fPerStylusSettings || next == current)
        return 0;
    if (m_pCurrentTool && current != 0)
        if (CStylusState* going = FindStylusState(current);
            going && going->m_fEnabled && !going->m_fLocked)
        {
            // A stylus whose settings cannot be stored keeps its old ones.
            (void)StoreSettings(*going);
            (void)Notify(msgStylusUpdated, int64_t(current));
        }
    if (next == 0)
    {
        m_nCurrentStylusID = 0;
        (void)Notify(msgStylusUpdated, 0);
        return 0;
    }
    if (CStylusState* coming = FindStylusState(next))
    {
        // Type 0 marks a state without settings, as ClearStylusSettings leaves it; the current
        // tool and colours then stay in use.
        if (coming->m_fEnabled && coming->m_nToolType > 0)
            RestoreStylusState(*coming);
        m_nCurrentStylusID = next;
        (void)Notify(msgStylusUpdated, int64_t(next));
        return 0;
    }
    // A stylus not met before gets a state with just its id and goes on with the current tool and
    // colours.
    auto state = std::make_unique<CStylusState>();
    state->m_nStylusID = next;
    m_aStylusStates.push_back(std::move(state));
    m_nCurrentStylusID = next;
    (void)Notify(msgNewStylus, int64_t(next));
    return 0;
}

// Passes a value on only if kWheelDelayMs have gone by since the timer was last started and the
// value differs from the one applied before. Values in between are not queued, but
// m_rLastFingerWheel holds the latest.
long CVTLBackbone::StylusFingerWheelChanged(float wheel)
{
    m_rLastFingerWheel = wheel;
    // Until the wheel first moves there is nothing to apply: the start value
    // would drive every wheel-driven setting to its end.
    if (wheel == kNoFingerWheel)
        return 0;
    if (!m_fWheelTimerStarted)
    {
        m_timWheelDelay.StartTimer();
        m_fWheelTimerStarted = true;
    }
    if (m_timWheelDelay.ElapsedMilliSeconds() < kWheelDelayMs)
        return 0;
    if (wheel == m_rPreviousWheel)
        return 0;
    m_rPreviousWheel = wheel;
    if (m_pCurrentTool)
    {
        m_pCurrentTool->StylusFingerWheelChanged(wheel);
        if (m_mgrSymmetry)
            m_mgrSymmetry->StylusFingerWheelChanged(wheel);
    }
    m_timWheelDelay.StartTimer();
    return 0;
}

// Unlike StylusIDChanged, this does not look at the enabled and locked marks. An unknown id, or no
// current tool, gives 0 and stores nothing.
long CVTLBackbone::AssignSettingsToStylus(uint64_t id)
{
    for (auto state = m_aStylusStates.rbegin(); state != m_aStylusStates.rend(); ++state)
        if ((*state)->m_nStylusID == id)
            return m_pCurrentTool ? StoreSettings(**state) : 0;
    return 0;
}

// An id of 0 clears every state. The states stay in the list with their names, and type 0 keeps
// StylusIDChanged from restoring them.
long CVTLBackbone::ClearStylusSettings(uint64_t id)
{
    for (const auto& state : m_aStylusStates)
        if (id == 0 || state->m_nStylusID == id)
        {
            state->m_nToolType = 0;
            (void)state->m_mfToolData.SetLength(0); // emptying a memory file cannot fail
            (void)state->m_mfToolData.Rewind();
        }
    return 0;
}

long CVTLBackbone::RemoveStylusState(uint64_t id)
{
    for (long k = long(m_aStylusStates.size()) - 1; k >= 0; --k)
        if (id == 0 || m_aStylusStates[size_t(k)]->m_nStylusID == id)
            m_aStylusStates.erase(m_aStylusStates.begin() + k);
    // With the old id kept, StylusIDChanged would take the same stylus for unchanged and not make
    // it a new state.
    if (id == 0 || id == m_nCurrentStylusID)
        m_nCurrentStylusID = 0;
    return 0;
}

long CVTLBackbone::PersistStylusSettings(gCStream* stream)
{
    // Changing to no stylus lets the one in use store its settings, so they are saved too. With
    // per-stylus settings on, the current id is 0 afterwards, and the next stylus event restores
    // from the list.
    const uint64_t none = 0;
    (void)StylusIDChanged(&none); // always 0
    if (m_aStylusStates.empty())
        return 0;
    gCMemFile all;
    for (const auto& state : m_aStylusStates)
    {
        // A state that cannot be written is left out. The others each get a header of their own:
        // 100 bytes of fields take 112 in the container.
        gCMemFile one;
        if (state->PersistStylusState(&one) != 0)
            continue;
        if (gCPersistencyUtils::WritePersistencyBlock(&all, backbonestylus::kStateTag, backbonestylus::Bytes(one),
                                                      int64_t(one.GetSize())) != 0)
            return 0;
    }
    return gCPersistencyUtils::WritePersistencyBlock(stream, backbonestylus::kContainerTag, backbonestylus::Bytes(all),
                                                     int64_t(all.GetSize()));
}

// Expects the contents of the container, a row of kStateTag records; other tags are stepped over.
// The old states go first, and a damaged record ends the reading while the states before it are
// kept. The result is 0 even then.
long CVTLBackbone::ReadPersistedStylusSettings(gCStream* stream, long notify)
{
    m_aStylusStates.clear();
    for (int32_t tag = 0; stream;)
    {
        int64_t length = 0;
        // Fewer bytes than a header, or a length past the end, end the
        // reading before anything is made for the record.
        if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, length) != 0)
            break;
        const int64_t start = stream->GetFilePos();
        if (tag == backbonestylus::kStateTag)
        {
            CMemBlock bytes;
            if (backbonestylus::ReadPayload(*stream, length, bytes) != 0)
                break;
            gCMemFile record(&bytes);
            auto state = std::make_unique<CStylusState>();
            if (state->InitialiseFromStream(&record) != 0)
                break;
            m_aStylusStates.push_back(std::move(state));
        }
        if (stream->SetFilePos(start + length) != 0)
            break;
    }
    // With the id at 0, the next stylus counts as a change and is looked up in the list just read.
    if (notify)
    {
        m_nCurrentStylusID = 0;
        (void)Notify(msgStylusStatesLoaded, 0, false);
    }
    return 0;
}

// For removing, assigning and clearing, the value is the stylus id itself; in the other cases it
// is the address of a variable or request.
bool CVTLBackbone::HandleStylusRequest(uint32_t id, const void* data, int64_t value, long flag,
                                       long& result)
{
    switch (id)
    {
    case msgStylusStates:
        if (auto* p = Payload<CStylusStates*>(value); p && !flag)
            *p = &m_aStylusStates;
        break;
    case msgRemoveStylus:
        (void)RemoveStylusState(uint64_t(value));
        break;
    case msgAssignToStylus:
        if (long r = AssignSettingsToStylus(uint64_t(value)))
            return result = r, true;
        break;
    case msgClearStylusSettings:
        (void)ClearStylusSettings(uint64_t(value));
        break;
    case msgFindStylusState:
    {
        auto* request = Payload<SStylusStateRequest>(value);
        if (!request)
            return result = 0, true;
        // m_pState is written only when a state is found, so the caller must set it to null
        // beforehand.
        if (CStylusState* state = FindStylusState(request->m_nStylusID))
            request->m_pState = state;
        break;
    }
    case msgCurrentStylusID:
        if (auto* p = Payload<uint64_t>(value); p && !flag)
            *p = m_nCurrentStylusID;
        break;
    case msgPerStylusSettings:
        if (auto* p = Payload<int32_t>(value))
        {
            if (flag)
            {
                // Switching off also sets the id to 0, so the first stylus after switching on
                // again counts as a change.
                m_fPerStylusSettings = *p;
                if (!*p)
                    m_nCurrentStylusID = 0;
            }
            else
                *p = m_fPerStylusSettings;
        }
        break;
    default:
        return false;
    }
    result = Relay(id, data, value, flag);
    return true;
}
