#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <new>
#include <set>
#include <vector>

#include "BackbonePayload.h"
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CColourHi.h"
#include "CPSFilterPluginManagerFace.h"
#include "CQK3FileLocationManager.h"
#include "CQK3PersistencyManager.h"
#include "CStartupUIManager.h"
#include "CTabletServices.h"
#include "CToolBase.h"
#include "CVTLBackbone.h"
#include "CVTLBackdrop.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFolderRef.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStringTable.h"

using BackbonePayload::AsValue;
using P = gCPersistencyUtils;

namespace
{
// The records of the interface state, in the order they are written.
enum : uint32_t
{
    kSoundsRecord = 0xFF003013,
    kAnimationRecord = 0xFF003094,
    kGlobalWeightRecord = 0xFF00301F,
    kMouseModeRecord = 0xFF0030A0,
    kRTSRecord = 0xFF004080,
    kVendorRecord = 0xFF004083,
    kChosenUnitRecord = 0xFF003403,
    kInterfaceColourRecord = 0xFF003F81,
    kPodPickerRecord = 0xFF003F85,
    kOptionARecord = 0xFF003F8A,
    kOptionBRecord = 0xFF003F8B,
    kBackdropRecord = 0xFF0030A1,
    kWheelZoomRecord = 0xFF003F91,
    kPrecisePickerRecord = 0xFF003F92,
    kSwatchDisplayRecord = 0xFF003F93,
    kMenuBarHiddenRecord = 0xFF003022,
    kFullScreenRecord = 0xFF003021,
    kWindowPositionRecord = 0xFF003F87,
    kWindowSizeRecord = 0xFF003F86,
    kToolTypeRecord = 0xFF003004,
    kToolDataRecord = 0xFF003082,
    kMainPixelRecord = 0xFF00301B,
    kMetallicRecord = 0xFF00308E,
    kMainHLSRecord = 0xFF004240,
    kSecondaryHLSRecord = 0xFF004241,
    kRecentLimitRecord = 0xFF003900,
    kRecentFileRecord = 0xFF003901,
    kTooltipDelayRecord = 0xFF003F90,
    kRealBlendingRecord = 0xFF004000,
    kWholePixelMovesRecord = 0xFF004600,
    kWrittenAtRecord = 0xFF003280,
    kVersionRecord = 0xFF003281,
    kExportQualityRecord = 0xFF003F95,
    kMultiThreadRecord = 0xFF004200,
    kScratchFolderRecord = 0xFF004201,
    kGenerationsRecord = 0xFF004202,
    kStylusTrackingRecord = 0xFF004503,
    // Read only: the gradient and texture managers write these, and nothing
    // writes the update checks' stored word.
    kGradientListRecord = 0xFF004380,
    kCurrentGradientRecord = 0xFF004383,
    kCurrentTextureRecord = 0xFF004480,
    kUpdateWordRecord = 0xFF003204,
    // Written with the trailing settings: the update page's choice would
    // otherwise last only until the next start.
    kUpdateCheckRecord = 0xFF003203,
};
constexpr uint32_t kStylusBlock = CStartupUIManager::kStylusBlockRecord;
constexpr uint32_t kVersionText = 100;
constexpr long kOldFileKept = 0;

long Write(gCStream& out, uint32_t tag, int32_t value)
{
    return P::WritePersistencyData(&out, int32_t(tag), value);
}

// 0..1, NaN to 0.
float UnitRange(float value)
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// A picker mode outside 0..6 is the default mode.
long PickerMode(int32_t mode)
{
    return mode >= 0 && mode <= 6 ? mode : 2;
}

gCString AppText(uint32_t id)
{
    if (CAppBase* app = CAppBase::m_pApp)
        if (gCStringTable* table = app->GetStringTable())
            return table->GetString(id, 0);
    return gCString();
}

CVTLBackbone* Backbone()
{
    return dynamic_cast<CVTLBackbone*>(CVTLBackboneFace::Current());
}

// A backbone request answered into a value preset to a mark: whether
// anybody answered.
template <class T> bool AskBackbone(gCCmdTarget& asker, uint32_t id, T& value, T unanswered)
{
    value = unanswered;
    (void)asker.GetBackboneData(id, &asker, AsValue(&value)); // unanswered leaves the mark
    return !(value == unanswered);
}

// The ids of the records of a stream, read from its start.
std::set<uint32_t> RecordIds(gCStream& stream)
{
    std::set<uint32_t> ids;
    if (stream.Rewind())
        return ids;
    int32_t tag = 0;
    int64_t size = 0;
    while (P::ReadPersistencyHeader(&stream, tag, size) == 0)
    {
        ids.insert(uint32_t(tag));
        if (stream.SetFilePos(stream.GetFilePos() + size))
            break;
    }
    return ids;
}

// Appends the records of the old file whose ids are not in `written`, up to
// the first damaged one: 0, or the first failing write.
long CarryOver(gCFRef& old, const std::set<uint32_t>& written, gCStream& out)
{
    gCFile in;
    if (in.Open(&old, 1))
        return kOldFileKept;
    int32_t tag = 0;
    int64_t size = 0;
    std::vector<unsigned char> payload;
    while (P::ReadPersistencyHeader(&in, tag, size) == 0)
    {
        // The header check keeps the size within the file.
        if (written.count(uint32_t(tag)))
        {
            if (in.SetFilePos(in.GetFilePos() + size))
                break;
            continue;
        }
        payload.resize(size_t(size));
        if (size && in.ReadBlock(payload.data(), size))
            break;
        if (long r = P::WritePersistencyBlock(&out, tag, payload.data(), size))
            return r;
    }
    return 0;
}

// The records into the file, written aside and put in its place only when
// whole; with `carryFrom`, the old file's records nobody wrote follow.
long WriteWhole(gCFRef& file, gCMemFile& records, gCFRef* carryFrom)
{
    gCFile out;
    long r = out.OpenToReplace(&file, 2);
    if (!r && records.Length())
    {
        std::vector<unsigned char> bytes(size_t(records.Length()));
        if (records.Rewind() || records.ReadBlock(bytes.data(), int64_t(bytes.size())))
            r = 24;
        else
            r = out.WriteBlock(bytes.data(), int64_t(bytes.size()));
    }
    if (!r && carryFrom)
        r = CarryOver(*carryFrom, RecordIds(records), out);
    if (r)
    {
        (void)out.Discard();
        return r;
    }
    return out.Close();
}

// The payload of a record, at most the bytes the caller found left, copied
// into a stream of its own so that no reader runs past the record.
long PayloadStream(gCStream& in, int64_t size, CMemBlock& block)
{
    if (size <= 0)
        return 16;
    if (!block.Resize((unsigned long)size, 0))
        return 5;
    return in.ReadBlock(block.m_pData, size);
}

// The recent files as the backbone lists them, first entry first.
std::vector<gCString> RecentFiles(gCCmdTarget& asker)
{
    std::vector<gCString> files;
    int32_t count = 0;
    (void)asker.GetBackboneData(msgRecentFileCount, &asker, AsValue(&count)); // none: 0
    for (int32_t k = 0; k < count; ++k)
    {
        BackbonePayload::SRecentFile entry;
        entry.m_nIndex = k;
        (void)asker.GetBackboneData(msgRecentFile, &asker, AsValue(&entry)); // none: empty
        files.push_back(entry.m_csText);
    }
    return files;
}
} // namespace

// --- Writing ---

gCPoint CStartupUIManager::WindowSizeToWrite()
{
    const gCPoint remembered(int32_t(std::lround(m_ptWindowSize.x)),
                             int32_t(std::lround(m_ptWindowSize.y)));
    CWindowBase* window = CWindowBase::AppWindow();
    if (!window || window->m_fFullScreen)
        return remembered;
    const gCRect area = window->ClientArea();
    if (area.Width() < 1 || area.Height() < 1)
        return remembered;
    return gCPoint(area.Width(), area.Height());
}

long CStartupUIManager::WriteOwnRecords(gCStream& out, long full)
{
    // What only the preferences keep ends the write on a failure, as does
    // what the backbone cannot answer for the tool and the colour; the
    // settings after the tool data are written whatever becomes of them.
    if (long r = WriteInterfaceRecords(out, full))
        return r;
    if (long r = WriteToolRecords(out))
        return r;
    if (long r = WriteColourRecords(out))
        return r;
    if (full)
        if (long r = WriteRecentFileRecords(out))
            return r;
    return WriteTrailingRecords(out, full);
}

long CStartupUIManager::WriteInterfaceRecords(gCStream& out, long full)
{
    if (full)
    {
        const struct
        {
            uint32_t tag;
            int32_t value;
        } leading[] = {
            {kSoundsRecord, int32_t(InterfaceSounds() ? 1 : 0)},
            {kAnimationRecord, int32_t(PanelAnimation() ? 1 : 0)},
        };
        for (const auto& record : leading)
            if (long r = Write(out, record.tag, record.value))
                return r;
        if (long r = P::WritePersistencyData(&out, int32_t(kGlobalWeightRecord),
                                             CTabletServices::m_rGlobalWeight))
            return r;
        const struct
        {
            uint32_t tag;
            int32_t value;
        } tablet[] = {
            {kMouseModeRecord, CTabletServices::m_fTabletRequiresMouseMode},
            {kRTSRecord, int32_t(m_fTabletRTS)},
            {kVendorRecord, int32_t(m_fTabletVendor)},
            {kChosenUnitRecord, int32_t(MeasurementUnit())},
        };
        for (const auto& record : tablet)
            if (long r = Write(out, record.tag, record.value))
                return r;
    }
    if (long r = Write(out, kInterfaceColourRecord, int32_t(m_nPanelColour)))
        return r;
    if (long r = Write(out, kPodPickerRecord, int32_t(PodPickerStyle())))
        return r;
    if (full)
        if (long r = Write(out, kOptionARecord, int32_t(m_fOptionA)))
            return r;
    if (long r = Write(out, kOptionBRecord, int32_t(m_fOptionB)))
        return r;
    if (m_pBackdrop)
        if (long r = Write(out, kBackdropRecord, int32_t(uint32_t(m_pBackdrop->m_pxBackground))))
            return r;
    if (full)
    {
        long wheel = 0;
        (void)GetBackboneData(msgWheelZoomNeedsControl, this, AsValue(&wheel)); // unanswered: off
        if (long r = Write(out, kWheelZoomRecord, int32_t(wheel ? 1 : 0)))
            return r;
    }
    if (long r = Write(out, kPrecisePickerRecord, int32_t(m_nPrecisePickerMode)))
        return r;
    if (full)
    {
        if (long r = Write(out, kSwatchDisplayRecord, int32_t(SwatchDisplayMode())))
            return r;
        if (CWindowBase* window = CWindowBase::AppWindow())
        {
            if (long r = Write(out, kMenuBarHiddenRecord, int32_t(window->m_fOSMenuHidden ? 1 : 0)))
                return r;
            if (long r = Write(out, kFullScreenRecord, int32_t(window->m_fFullScreen ? 1 : 0)))
                return r;
            // A full-screen window's place is the screen's corner: the one
            // it comes back to stays as last written.
            if (!window->m_fFullScreen)
                if (long r = P::WritePersistencyData(&out, int32_t(kWindowPositionRecord),
                                                     window->Position()))
                    return r;
        }
        if (long r = P::WritePersistencyData(&out, int32_t(kWindowSizeRecord), WindowSizeToWrite()))
            return r;
    }
    return 0;
}

long CStartupUIManager::WriteToolRecords(gCStream& out)
{
    int32_t tool = 0;
    if (long r = GetBackboneData(msgCurrentToolType, this, AsValue(&tool)))
        return r;
    if (long r = Write(out, kToolTypeRecord, tool))
        return r;
    CToolBase::CToolStore* store = nullptr;
    if (long r = GetBackboneData(msgGetToolStore, this, AsValue(&store)))
        return r;
    if (store)
    {
        gCMemFile data;
        for (long k = 0; k < store->GetSize(); ++k)
        {
            CToolBase* each = (*store)[k];
            if (!each)
                continue;
            if (data.Rewind() || data.SetLength(0))
                return 24;
            if (long r = each->SaveToolData(data))
                return r;
            const CMemBlock* block = data.GetBlock();
            if (!block || !block->m_pData)
                return 24;
            if (long r = P::WritePersistencyBlock(&out, int32_t(kToolDataRecord), block->m_pData,
                                                  data.Length()))
                return r;
        }
    }
    return 0;
}

long CStartupUIManager::WriteColourRecords(gCStream& out)
{
    CPixel main;
    if (long r = GetBackboneData(msgMainColourPixel, this, AsValue(&main)))
        return r;
    main.SetAlpha(0xFF);
    if (long r = Write(out, kMainPixelRecord, int32_t(main.Value())))
        return r;
    float metallic = 0.0f;
    if (long r = GetBackboneData(msgSetCurrentMetallicity, this, AsValue(&metallic)))
        return r;
    if (long r = P::WritePersistencyData(&out, int32_t(kMetallicRecord), metallic))
        return r;
    CColourHi colour;
    (void)GetBackboneData(msgColourState, this,
                          AsValue(&colour)); // unanswered: the default colours
    for (const auto& [tag, point] : {std::pair{kMainHLSRecord, &colour.m_colMain},
                                     std::pair{kSecondaryHLSRecord, &colour.m_colSecondary}})
        if (long r = P::WritePersistencyData(
                &out, int32_t(tag),
                C3RPoint(point->m_rHue, point->m_rLightness, point->m_rSaturation)))
            return r;
    return 0;
}

long CStartupUIManager::WriteRecentFileRecords(gCStream& out)
{
    int32_t limit = 0;
    if (AskBackbone(*this, msgRecentFileLimit, limit, int32_t(-1)))
        if (long r = Write(out, kRecentLimitRecord, limit))
            return r;
    // Last entry first: each one read goes to the front of the list.
    const std::vector<gCString> files = RecentFiles(*this);
    for (auto it = files.rbegin(); it != files.rend(); ++it)
    {
        gCString path = *it;
        path.Trim(gCString(u"\t \n\r"));
        if (path.IsEmpty())
            continue;
        if (long r = P::WritePersistencyData(&out, int32_t(kRecentFileRecord), path))
            return r;
    }
    if (long r = Write(out, kTooltipDelayRecord, int32_t(m_nTooltipDelay)))
        return r;
    return 0;
}

long CStartupUIManager::WriteTrailingRecords(gCStream& out, long full)
{
    (void)Write(out, kRealBlendingRecord, CToolBase::m_BlendProfile.m_fRealBlending);
    int32_t whole = 1;
    (void)GetBackboneData(msgXFormWholePixelMoves, this, AsValue(&whole)); // unanswered: on
    (void)Write(out, kWholePixelMovesRecord, whole);
    if (full)
    {
        if (long r = P::WritePersistencyData(&out, int32_t(kWrittenAtRecord),
                                             int64_t(std::time(nullptr))))
            return r;
        if (long r = P::WritePersistencyData(&out, int32_t(kVersionRecord), AppText(kVersionText)))
            return r;
        float quality = 0.85f;
        if (CVTLBackbone* backbone = Backbone())
            quality = backbone->ExportQuality();
        if (long r = P::WritePersistencyData(&out, int32_t(kExportQualityRecord),
                                             float(std::round(double(quality) * 100.0) / 100.0)))
            return r;
        (void)Write(out, kMultiThreadRecord, int32_t(CAppBase::m_fMultiThreadEnabled ? 1 : 0));
        gCFolderRef scratch;
        (void)GetBackboneData(msgScratchFolder, this, AsValue(&scratch)); // unanswered: no folder
        if (scratch.Reference().GetLength() > 1)
            (void)P::WritePersistencyData(&out, int32_t(kScratchFolderRecord), scratch.Reference());
        uint32_t generations = 0;
        if (AskBackbone(*this, msgGenerationLimit, generations, uint32_t(0xFFFFFFFFu)))
            (void)Write(out, kGenerationsRecord, int32_t(generations));
        int32_t automatic = 0;
        if (AskBackbone(*this, msgAutoUpdateCheck, automatic, int32_t(-1)))
            (void)Write(out, kUpdateCheckRecord, int32_t(automatic ? 1 : 0));
    }
    // The backbone keeps the tool in hand with the stylus in use first;
    // without a stylus known nothing is written.
    if (CVTLBackbone* backbone = Backbone())
        (void)backbone->PersistStylusSettings(&out);
    int32_t tracking = 0;
    (void)GetBackboneData(msgPerStylusSettings, this, AsValue(&tracking)); // unanswered: off
    (void)Write(out, kStylusTrackingRecord, tracking);
    return 0;
}

long CStartupUIManager::WritePersistency(gCFRef& file, long full)
{
    if (full)
    {
        // The user cleared the preferences: none are kept until the next
        // start seeds them again. A saved state is no preferences file:
        // what a script's playback put aside must still come back.
        if (m_fPreferencesWritten || (m_pStore && !m_pStore->Enabled()))
        {
            m_fPreferencesWritten = 1;
            return 0;
        }
        m_fPreferencesWritten = 1;
    }
    gCMemFile records;
    if (full)
    {
        // Every object that keeps state appends its records first, each
        // answering for its own: one that fails costs only its records (the
        // old ones are carried over), never the others'.
        (void)Broadcast(msgWritePersistentData, this, AsValue(static_cast<gCStream*>(&records)), 1);
        // The backbone's gradient manager keeps preferences too, and is no
        // interface object.
        if (CGradientManagerFace* gradients = Backbone() ? Backbone()->GradientManager() : nullptr)
            (void)gradients->ProcessData(msgWritePersistentData, this, AsValue(static_cast<gCStream*>(&records)), 1);
        // And its texture fill manager, the fill tool's current texture.
        if (CTextureFillManagerFace* textures = Backbone() ? Backbone()->TextureFillManager() : nullptr)
            (void)textures->ProcessData(msgWritePersistentData, this, AsValue(static_cast<gCStream*>(&records)), 1);
        // So is the filter host, which keeps the plug-in folders the user
        // added and reads them back at the next start.
        if (CPSFilterPluginManagerFace* filters = Backbone() ? Backbone()->m_pFilterPluginManager.get() : nullptr)
            (void)filters->ProcessData(msgWritePersistentData, this, AsValue(static_cast<gCStream*>(&records)), 1);
        if (records.FastForward())
            return 24;
    }
    if (long r = WriteOwnRecords(records, full))
        return r;
    return WriteWhole(file, records, full ? &file : nullptr);
}

long CStartupUIManager::WritePreferences()
{
    if (!HasSettingsStore())
    {
        m_fPreferencesWritten = 1;
        return 0;
    }
    gCFRef file;
    if (long r = CQK3PersistencyManager::GetPersistencyFile(&file, 1, 0))
        return r;
    const long r = WritePersistency(file, 1);
    // At shut-down the log may be all that is left to tell.
    if (r)
        std::fprintf(stderr,
                     "Pigmora: the preferences could not be saved (code %ld); the old ones stay.\n",
                     r);
    return r;
}

// --- Reading ---

long CStartupUIManager::ReadPersistency(const gCString& name)
{
    gCFRef ref;
    if (name.IsEmpty())
    {
        if (!m_pStore || !m_pStore->Enabled() ||
            CQK3PersistencyManager::GetPersistencyFile(&ref, 0, 0))
            return 2;
    }
    else
    {
        gCFolderRef folder;
        // A state never saved answers 9, as the callers that offer the
        // saved states expect.
        if (CQK3FileLocationManager::GetPigmoraPrefsFolder(folder) ||
            folder.GetFileRef(name, ref) || !ref.Exists())
            return 9;
    }
    gCFile in;
    if (in.Open(&ref, 1))
        return 2;
    return ReadPersistencyFrom(in);
}

long CStartupUIManager::ReadPersistencyFrom(gCStream& in)
{
    const int64_t length = in.Length();
    for (;;)
    {
        // The data's end, also inside a header a cut file leaves, is the
        // walk's normal end: nothing to tell.
        const int64_t at = in.GetFilePos();
        if (at < 0 || length - at < 4)
            break;
        int32_t tag = 0;
        if (long r = in.ReadInt32(tag))
        {
            if (r == 2)
                break;
            if (CAppBase* app = CAppBase::m_pApp)
                (void)app->ShowErrorMessage(r, AppText(kSettingsReadFailedText));
            return 0;
        }
        if (length - in.GetFilePos() < 8)
            break;
        int64_t size = 0;
        if (in.ReadInt64(size))
            break;
        const int64_t start = in.GetFilePos();
        // A length past the end is damage: nothing of it is read or made.
        if (size < 0 || size > length - start)
            return 16;
        // An empty record (an object with nothing to keep) holds nothing to
        // apply, and the records after it still count.
        if (size > 0)
            ApplyRecord(uint32_t(tag), in, size);
        if (long r = in.SetFilePos(start + size))
            return r;
    }
    // The colour controls show the colour read.
    CColourHi colour;
    (void)GetBackboneData(msgColourState, this, AsValue(&colour)); // unanswered: nothing to show
    (void)SetBackboneData(msgColourChanged, this, AsValue(&colour));
    return 0;
}

void CStartupUIManager::ApplyRecord(uint32_t tag, gCStream& in, int64_t size)
{
    // Fixed-size values are read only from a record that holds them whole;
    // a value that cannot be read is ignored.
    int32_t value = 0;
    const auto integer = [&]() { return size >= 4 && in.ReadInt32(value) == 0; };
    float real = 0.0f;
    const auto readReal = [&]() { return size >= 4 && in.ReadReal(real) == 0; };
    switch (tag)
    {
    case kToolTypeRecord:
        if (integer())
            m_nCurrentToolType = value;
        break;
    case kSoundsRecord:
        if (integer())
            SetInterfaceSounds(value == 1);
        break;
    case kAnimationRecord:
        if (integer())
            SetPanelAnimation(value == 1);
        break;
    case kGlobalWeightRecord:
        if (readReal())
            CTabletServices::m_rGlobalWeight = UnitRange(real);
        break;
    case kMouseModeRecord:
        if (integer())
            CTabletServices::m_fTabletRequiresMouseMode = value;
        break;
    case kUpdateWordRecord:
        if (integer())
            m_nUpdateCheckWord = uint32_t(value);
        break;
    case kChosenUnitRecord:
        if (integer())
            SetMeasurementUnit(value);
        break;
    case kInterfaceColourRecord:
        if (integer())
            m_nPanelColour = uint32_t(value);
        break;
    case kPodPickerRecord:
        if (integer())
            SetPodPickerStyle(PickerMode(value));
        break;
    case kOptionARecord:
        if (integer())
            m_fOptionA = value;
        break;
    case kOptionBRecord:
        if (integer())
            m_fOptionB = value;
        break;
    case kTooltipDelayRecord:
        if (integer())
            m_nTooltipDelay = value;
        break;
    case kPrecisePickerRecord:
        if (integer())
            m_nPrecisePickerMode = PickerMode(value);
        break;
    case kSwatchDisplayRecord:
        if (integer())
            SetSwatchDisplayMode(value);
        break;
    case kRealBlendingRecord:
        if (integer())
            CToolBase::m_BlendProfile.m_fRealBlending = value;
        break;
    case kRTSRecord:
        if (integer())
            CTabletServices::m_fTabletUseRTSServices = int32_t(m_fTabletRTS = value);
        break;
    case kVendorRecord:
        if (integer())
            CTabletServices::m_fTabletUseWacomServices = int32_t(m_fTabletVendor = value);
        break;
    default:
        if (ApplyBackboneRecord(tag, in, size))
            break;
        // The backdrop takes the menu bar's record and ignores the others.
        if (auto* backdrop = dynamic_cast<CVTLBackdrop*>(m_pBackdrop))
            (void)backdrop->ReadPersistency(long(tag), &in);
        break;
    }
}

bool CStartupUIManager::ApplyBackboneRecord(uint32_t tag, gCStream& in, int64_t size)
{
    // Fixed-size values are read only from a record that holds them whole;
    // a value that cannot be read is ignored.
    int32_t value = 0;
    const auto integer = [&]() { return size >= 4 && in.ReadInt32(value) == 0; };
    float real = 0.0f;
    const auto readReal = [&]() { return size >= 4 && in.ReadReal(real) == 0; };
    C3RPoint hls;
    const auto triple = [&]() { return size >= 12 && in.Read3RPoint(hls) == 0; };
    switch (tag)
    {
    case kMainPixelRecord:
        if (integer())
        {
            const uint32_t pixel = uint32_t(value);
            float rgb[3] = {float((pixel >> 16) & 0xFF) / 255.0f,
                            float((pixel >> 8) & 0xFF) / 255.0f, float(pixel & 0xFF) / 255.0f};
            (void)SetBackboneData(msgSetCurrentColour, this,
                                  AsValue(rgb)); // no backbone: kept nowhere
        }
        break;
    case kToolDataRecord:
    {
        CToolBase::CToolStore* store = nullptr;
        (void)GetBackboneData(msgGetToolStore, this, AsValue(&store)); // none: skipped
        if (!store || size < 4)
            break;
        CMemBlock block;
        if (PayloadStream(in, size, block))
            break;
        gCMemFile data(&block);
        int32_t type = 0;
        if (data.ReadInt32(type) || data.Rewind())
            break;
        if (CToolBase* tool = store->FindByType(type))
            (void)tool->LoadToolData(data, 1); // a damaged record leaves what it could not read
        break;
    }
    case kMetallicRecord:
        if (readReal())
            (void)SetBackboneData(msgSetCurrentMetallicity, this, AsValue(&real));
        break;
    case kUpdateCheckRecord:
        if (integer())
            (void)SetBackboneData(msgAutoUpdateCheck, this, AsValue(&value));
        break;
    case kRecentLimitRecord:
        if (integer())
        {
            int32_t limit = std::clamp(value, int32_t(0), int32_t(100));
            (void)SetBackboneData(msgRecentFileLimit, this, AsValue(&limit));
        }
        break;
    case kRecentFileRecord:
    {
        gCString path;
        if (in.ReadString(path) == 0)
            (void)SetBackboneData(msgAddRecentFile, this, AsValue(&path));
        break;
    }
    case kWheelZoomRecord:
        if (integer())
        {
            long on = value;
            (void)SetBackboneData(msgWheelZoomNeedsControl, this, AsValue(&on));
        }
        break;
    case kMainHLSRecord:
    case kSecondaryHLSRecord:
        if (triple())
        {
            float values[3] = {hls.x, hls.y, hls.z};
            (void)SetBackboneData(tag == kMainHLSRecord ? msgMainColourHLS : msgSecondaryColourHLS,
                                  this, AsValue(values));
        }
        break;
    case kGradientListRecord:
    case kCurrentGradientRecord:
        if (CGradientManagerFace* gradients = Backbone() ? Backbone()->GradientManager() : nullptr)
            (void)(tag == kGradientListRecord ? gradients->LoadGradients(in, size, 1)
                                              : gradients->LoadCurrentGradient(in, size)); // keeps what it read
        break;
    case kCurrentTextureRecord:
        if (CTextureFillManagerFace* textures = Backbone() ? Backbone()->TextureFillManager() : nullptr)
            (void)textures->LoadCurrentTexture(in, size); // keeps what it read
        break;
    case kWholePixelMovesRecord:
        if (integer())
            (void)SetBackboneData(msgXFormWholePixelMoves, this, AsValue(&value));
        break;
    default:
        return false;
    }
    return true;
}

void CStartupUIManager::ReadStoredStylusSettings()
{
    if (CVTLBackbone* backbone = Backbone())
    {
        gCMemFile block;
        if (m_pStore && m_pStore->GetPersistedData(long(kStylusBlock),
                                                   AsValue(static_cast<gCStream*>(&block))) == 0)
            (void)backbone->ReadPersistedStylusSettings(&block,
                                                        0); // a damaged block leaves what it read
    }
    bool found = false;
    const long tracking = PersistedLong(kStylusTrackingRecord, 0, &found);
    if (found)
    {
        int32_t on = int32_t(tracking);
        (void)SetBackboneData(msgPerStylusSettings, this, AsValue(&on));
    }
}

long CStartupUIManager::ReadShowPanelPersistency()
{
    // The panes library's step reopens the panes its panel states list as
    // shown, in their order, the pods' corner panes only when they floated.
    return RunStartupSteps();
}
