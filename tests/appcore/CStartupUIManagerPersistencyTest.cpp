// The interface state kept between runs: what the quit writes, what a saved
// state holds, and what reading either back restores.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "BackbonePayload.h"
#include "BackboneTestSupport.h"
#include "CBackdrop.h"
#include "CDialogService.h"
#include "CGradientManagerFace.h"
#include "CPSFilterPluginManagerFace.h"
#include "CHeadlessDialogService.h"
#include "CQK3PersistencyManager.h"
#include "CScopedService.h"
#include "CStartupUIManager.h"
#include "CTabletServices.h"
#include "CTextureFillManagerFace.h"
#include "CToolBase.h"
#include "CVTLAppTestSupport.h"
#include "CWindowDouble.h"
#include "MessageIds.h"
#include "RecordBytes.h"
#include "gCFRef.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

using namespace appcoretest;
using BackbonePayload::AsValue;

namespace uistatetest
{
using Bytes = std::vector<uint8_t>;

// The records of a file: tag and payload, in order.
std::vector<std::pair<uint32_t, Bytes>> Records(const Bytes& file)
{
    // A record is a 4-byte tag, an 8-byte length and the payload, with no padding between them, so
    // one holding an int32 takes 12 + 4 = 16 bytes. Fewer than 12 bytes left end the walk, and so
    // does a length that is negative or runs past the end. A damaged tail is therefore dropped
    // without any sign to the caller.
    std::vector<std::pair<uint32_t, Bytes>> out;
    size_t at = 0;
    while (at + 12 <= file.size())
    {
        uint32_t tag = 0;
        int64_t size = 0;
        // Copied bytewise because the fields have no alignment: the length starts 4 bytes into the
        // record.
        std::memcpy(&tag, &file[at], 4);
        std::memcpy(&size, &file[at + 4], 8);
        at += 12;
        if (size < 0 || at + size_t(size) > file.size())
            break;
        out.push_back({tag, Bytes(file.begin() + std::ptrdiff_t(at),
                                  file.begin() + std::ptrdiff_t(at + size_t(size)))});
        at += size_t(size);
    }
    return out;
}

// Keeps file order and repeats, so callers can count records of one tag as well as compare the
// sequence. Like Records, it stops quietly at a damaged record.
std::vector<uint32_t> Tags(const Bytes& file)
{
    std::vector<uint32_t> tags;
    for (const auto& [tag, payload] : Records(file))
        tags.push_back(tag);
    return tags;
}

// A UI manager that keeps the pod picker's style and the swatch mode, as
// the command system's does.
class CKeepingUI : public CStartupUIManager
{
public:
    long PodPickerStyle() const override { return m_nPod; }
    void SetPodPickerStyle(long style) override { m_nPod = style; }
    long SwatchDisplayMode() const override { return m_nSwatches; }
    void SetSwatchDisplayMode(long mode) override { m_nSwatches = mode; }
    using CStartupUIManager::m_nPanelColour;
    using CStartupUIManager::m_nTooltipDelay;
    // The read tests count on these starting values: a record that is ignored must leave 2 and 0
    // behind.
    long m_nPod = 2;
    long m_nSwatches = 0;
};

// Acts out restarts: Fresh() replaces the backbone and the interface, while the files under m_Root
// stay. Whatever the new pair holds must then have come from the preferences file or from static
// variables. The statics outlive Fresh(), so a test that checks one has to move it off the written
// value itself.
class CStartupUIManagerPersistencyTest : public CVTLAppTest
{
protected:
    void SetUp() override
    {
        CVTLAppTest::SetUp();
        // Listed in the order of m_Saved's fields: weight, mouse, rts, vendor, blending. These are
        // statics shared by the whole test program, so they are put back in TearDown.
        m_Saved = {CTabletServices::m_rGlobalWeight, CTabletServices::m_fTabletRequiresMouseMode,
                   CTabletServices::m_fTabletUseRTSServices,
                   CTabletServices::m_fTabletUseWacomServices,
                   CToolBase::m_BlendProfile.m_fRealBlending};
        // Set before Fresh(), which builds and initialises the backbone from whatever makers are
        // in place.
        CVTLBackbone::m_sMakers = StageMakers();
        m_pApp = std::make_unique<CTestApp>();
        Fresh();
    }
    void TearDown() override
    {
        // Both modules are unhooked before their objects are destroyed, so nothing can be sent to
        // a dead one. The interface goes before the backbone, and the application last because its
        // manager pointer has to be cleared first.
        gCCmdTarget::SetUIModule(nullptr);
        gCCmdTarget::SetBackboneModule(nullptr);
        m_pApp->m_pUIManager = nullptr;
        m_pUI.reset();
        m_pBackbone.reset();
        m_pApp.reset();
        // Some tests put makers of their own here, which must not reach the next test.
        CVTLBackbone::m_sMakers = CVTLBackbone::DefaultMakers();
        CTabletServices::m_rGlobalWeight = m_Saved.weight;
        CTabletServices::m_fTabletRequiresMouseMode = m_Saved.mouse;
        CTabletServices::m_fTabletUseRTSServices = m_Saved.rts;
        CTabletServices::m_fTabletUseWacomServices = m_Saved.vendor;
        CToolBase::m_BlendProfile.m_fRealBlending = m_Saved.blending;
        CVTLAppTest::TearDown();
    }
    // A new backbone and a new interface, as at the next start, both
    // registered; the interface's settings store is made.
    void Fresh()
    {
        // The old interface is unhooked and destroyed while the old backbone still exists, the
        // same order as in TearDown.
        gCCmdTarget::SetUIModule(nullptr);
        m_pApp->m_pUIManager = nullptr;
        m_pUI.reset();
        m_pBackbone = std::make_unique<CTestBackbone>();
        gCCmdTarget::SetBackboneModule(m_pBackbone.get());
        ASSERT_EQ(m_pBackbone->InitBackbone(), 0);
        m_pUI = std::make_unique<CKeepingUI>();
        m_pApp->m_pUIManager = m_pUI.get();
        gCCmdTarget::SetUIModule(m_pUI.get());
        // Setup reads the preferences file if there is one, and its records go to the backbone as
        // well as to the interface. The backbone must therefore be initialised and registered by
        // now, and statics a test wants to see restored must already hold other values.
        ASSERT_EQ(m_pUI->Setup(), 0);
    }
    fs::path Prefs() const { return m_Root / "config" / "Pigmora"; }
    fs::path PrefsFile() const { return Prefs() / "Pigmora4.prs"; }
    gCFRef Ref(const fs::path& path) const
    {
        gCFRef ref;
        EXPECT_EQ(ref.SetReference(Text(path.string())), 0);
        return ref;
    }
    static Bytes Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFile(const fs::path& path, const Bytes& bytes)
    {
        // An output stream does not create missing folders. The temporary stream below replaces
        // any old content and closes at the end of its statement, so the bytes can be read back at
        // once.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A saved state of these bytes read back: the answer.
    long ReadState(const Bytes& bytes)
    {
        // ReadPersistency takes a bare name and looks for it in the preferences folder, hence the
        // file is put there under the same name.
        WriteFile(Prefs() / "state", bytes);
        return m_pUI->ReadPersistency(gCString(u"state"));
    }
    Bytes WriteState(long full)
    {
        // With full = 1 this is the quit-time write, which an interface does once; calling it
        // again needs ForgetPreferencesWritten() first, or the bytes returned are those of the
        // earlier file. With 0 it is a saved state, which can be repeated.
        gCFRef file = Ref(Prefs() / "written");
        EXPECT_EQ(m_pUI->WritePersistency(file, full), 0);
        return Read(Prefs() / "written");
    }
    void AddRecent(const char16_t* path)
    {
        // Messages carry the address of their data as an integer, so the string has to live until
        // the call returns. The last argument is 1 to set a value and 0 to ask for it.
        gCString text(path);
        ASSERT_EQ(m_pBackbone->ProcessData(msgAddRecentFile, nullptr, AsValue(&text), 1), 0);
    }
    std::vector<std::string> RecentList() const
    {
        // Index 0 is the file added last.
        std::vector<std::string> list;
        for (long k = 0; k < m_pBackbone->m_aRecentFiles.GetSize(); ++k)
            list.push_back(Utf8(m_pBackbone->m_aRecentFiles[k]));
        return list;
    }
    // Counts what the recorder m_UI heard, so it stays at 0 unless a test installs the recorder as
    // the UI module.
    size_t ColourAnnouncements() const { return m_UI.RequestsOf(msgColourChanged).size(); }

    struct
    {
        float weight;
        int32_t mouse, rts, vendor, blending;
    } m_Saved{};
    CScopedBackboneTools m_Tools;
    CRecordingModule m_UI;
    CHeadlessDialogService m_Dialogs;
    // Declared after m_Dialogs so that it is destroyed before the service it points to.
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    std::unique_ptr<CTestApp> m_pApp;
    std::unique_ptr<CTestBackbone> m_pBackbone;
    std::unique_ptr<CKeepingUI> m_pUI;
};

// Every setting changed from its default, written at quit and read by the
// next start, comes back.
TEST_F(CStartupUIManagerPersistencyTest, EverySettingWrittenComesBackAtTheNextStart)
{
    // The tablet services the interface asks for change only by reading.
    ASSERT_EQ(ReadState(CRecords().Int(0xFF004080, 0).Int(0xFF004083, 0).bytes), 0);
    CKeepingUI& ui = *m_pUI;
    ui.SetInterfaceSounds(0);
    ui.SetPanelAnimation(0);
    ui.SetMeasurementUnit(2);
    ui.m_nPanelColour = 0xFF102030u;
    ui.m_nPod = 5;
    ui.m_nSwatches = 1;
    ui.SetPrecisePickerMode(4);
    ui.SetInterfaceOptionA(1);
    ui.SetInterfaceOptionB(1);
    ui.m_nTooltipDelay = 900;
    CTabletServices::m_rGlobalWeight = 0.25f;
    CTabletServices::m_fTabletRequiresMouseMode = 0;
    // The interface still remembers 0 for both services from the records read above, and that 0 is
    // what gets written, not these 1s. Neither static is reset before the restart, so finding 0 in
    // them afterwards shows that the set-up passed the remembered value on.
    CTabletServices::m_fTabletUseRTSServices = CTabletServices::m_fTabletUseWacomServices = 1;
    CToolBase::m_BlendProfile.m_fRealBlending = 1;
    CVTLBackbone& spine = *m_pBackbone;
    ASSERT_EQ(spine.ProcessData(msgSelectTool, nullptr, 4902, 1), 0);
    // The weight belongs to this one tool and not to the tool in hand in general, so it is set on
    // the object and later looked for under the same type.
    CToolBase* crayon = spine.m_aTools.FindByType(4902);
    ASSERT_NE(crayon, nullptr);
    crayon->SetToolWeight(0.3f);
    // The order is hue, lightness, saturation, as the checks after the restart show: 0.6 comes
    // back as the hue, 0.4 as the lightness and 0.7 as the saturation.
    float hls[3] = {0.6f, 0.4f, 0.7f};
    ASSERT_EQ(spine.ProcessData(msgMainColourHLS, nullptr, AsValue(hls), 1), 0);
    float secondary[3] = {0.1f, 0.8f, 0.2f};
    ASSERT_EQ(spine.ProcessData(msgSecondaryColourHLS, nullptr, AsValue(secondary), 1), 0);
    float metallic = 0.4f;
    ASSERT_EQ(spine.ProcessData(msgSetCurrentMetallicity, nullptr, AsValue(&metallic), 1), 0);
    int32_t limit = 7, tracking = 0;
    ASSERT_EQ(spine.ProcessData(msgRecentFileLimit, nullptr, AsValue(&limit), 1), 0);
    ASSERT_EQ(spine.ProcessData(msgPerStylusSettings, nullptr, AsValue(&tracking), 1), 0);
    int32_t automatic = 1; // the update page's toggle switched on
    ASSERT_EQ(spine.ProcessData(msgAutoUpdateCheck, nullptr, AsValue(&automatic), 1), 0);
    AddRecent(u"/p/one.ptg");
    ASSERT_EQ(ui.WritePreferences(), 0);

    // The next start: defaults everywhere until the file is read.
    CTabletServices::m_rGlobalWeight = 0.5f;
    // These statics survive Fresh(); left at the written values, they would match below even if
    // nothing were read.
    CTabletServices::m_fTabletRequiresMouseMode = 1;
    CToolBase::m_BlendProfile.m_fRealBlending = 0;
    Fresh();
    CKeepingUI& next = *m_pUI;
    CVTLBackbone& again = *m_pBackbone;
    EXPECT_EQ(next.InterfaceSounds(), 0);
    EXPECT_EQ(next.PanelAnimation(), 0);
    EXPECT_EQ(next.MeasurementUnit(), 2);
    EXPECT_EQ(next.PanelColour(), 0xFF102030u);
    EXPECT_EQ(next.m_nPod, 5);
    EXPECT_EQ(next.m_nSwatches, 1);
    EXPECT_EQ(next.PrecisePickerMode(), 4);
    EXPECT_EQ(next.InterfaceOptionA(), 1);
    EXPECT_EQ(next.InterfaceOptionB(), 1);
    EXPECT_EQ(next.TooltipDelay(), 900);
    EXPECT_EQ(next.TabletRTSServices(), 0);
    EXPECT_EQ(next.TabletVendorServices(), 0);
    EXPECT_EQ(CTabletServices::m_fTabletUseRTSServices, 0);
    EXPECT_EQ(CTabletServices::m_fTabletUseWacomServices, 0);
    EXPECT_FLOAT_EQ(CTabletServices::m_rGlobalWeight, 0.25f);
    EXPECT_EQ(CTabletServices::m_fTabletRequiresMouseMode, 0);
    EXPECT_EQ(CToolBase::m_BlendProfile.m_fRealBlending, 1);
    EXPECT_EQ(next.CurrentToolType(), 4902);
    int32_t inHand = 0;
    ASSERT_EQ(again.ProcessData(msgCurrentToolType, nullptr, AsValue(&inHand), 0), 0);
    EXPECT_EQ(inHand, 4902) << "the set-up puts the tool remembered in hand";
    ASSERT_NE(again.m_aTools.FindByType(4902), nullptr);
    EXPECT_FLOAT_EQ(again.m_aTools.FindByType(4902)->ToolWeight(), 0.3f);
    CColourHi colour;
    ASSERT_EQ(again.ProcessData(msgColourState, nullptr, AsValue(&colour), 0), 0);
    EXPECT_NEAR(colour.m_colMain.m_rHue, 0.6f, 1e-6);
    EXPECT_NEAR(colour.m_colMain.m_rLightness, 0.4f, 1e-6);
    EXPECT_NEAR(colour.m_colMain.m_rSaturation, 0.7f, 1e-6);
    EXPECT_NEAR(colour.m_colSecondary.m_rHue, 0.1f, 1e-6);
    EXPECT_NEAR(colour.m_colSecondary.m_rLightness, 0.8f, 1e-6);
    EXPECT_FLOAT_EQ(colour.m_rMetallic, 0.4f);
    // Both start at values other than those expected, so a request that is answered without
    // filling them in fails the check.
    int32_t readLimit = 0, readTracking = 1;
    ASSERT_EQ(again.ProcessData(msgRecentFileLimit, nullptr, AsValue(&readLimit), 0), 0);
    EXPECT_EQ(readLimit, 7);
    ASSERT_EQ(again.ProcessData(msgPerStylusSettings, nullptr, AsValue(&readTracking), 0), 0);
    EXPECT_EQ(readTracking, 0);
    int32_t readAutomatic = 0;
    ASSERT_EQ(again.ProcessData(msgAutoUpdateCheck, nullptr, AsValue(&readAutomatic), 0), 0);
    EXPECT_EQ(readAutomatic, 1) << "the update page's choice outlives the run";
    EXPECT_EQ(RecentList(), std::vector<std::string>({"/p/one.ptg"}));
}

// The walk over the records: what comes before damage stays applied, an
// unknown record is stepped over, the end of the data is no error.
TEST_F(CStartupUIManagerPersistencyTest, TheWalkAppliesWhatItCanAndStopsAtARecordLongerThanTheFile)
{
    // Two records of 16 bytes, 32 in all. The second one's tag ends at byte 20, its length at 28
    // and its payload at 32. The cut cases below stop at 16 + 14 = 30, two bytes into the payload,
    // at 22, inside the length, and at 18, inside the tag.
    const Bytes whole = CRecords().Int(0xFF003F85, 4).Int(0xFF003F93, 1).bytes;
    const struct
    {
        Bytes file;
        // 16 when a record's length does not fit the file, 0 when the walk reaches the end of the
        // data. Leftover bytes too few for a header count as the end, not as damage.
        long answer;
        long pod, swatches; // what the interface holds afterwards (2 and 0 before)
        // The colour change is announced once, after a walk that reached the end; a walk stopped
        // by damage keeps the settings already applied but announces nothing.
        bool announced;
        const char* what;
    } cases[] = {
        {CRecords().Int(0xFF003F85, 4).Record(0xFF003F93, {1, 0, 0, 0}, 5).bytes, 16, 4, 0, false,
         "a record one byte longer than the file"},
        {CRecords().Int(0xFF003F85, 4).Record(0xFF003F93, {1, 0, 0, 0}, -1).bytes, 16, 4, 0, false,
         "a negative length"},
        {CRecords().Int(0x12345678, 3).Int(0xFF003F85, 4).bytes, 0, 4, 0, true,
         "an unknown record is skipped"},
        {CRecords().Record(0xFF003F85, {}).Int(0xFF003F93, 1).bytes, 0, 2, 1, true,
         "an empty record holds nothing and stops nothing"},
        {CRecords().Record(0xFF003F85, {9}).Int(0xFF003F93, 1).bytes, 0, 2, 1, true,
         "a value shorter than its type is ignored"},
        {CRecords().Int(0xFF003F85, 7).bytes, 0, 2, 0, true, "picker mode 7 reads as 2"},
        {CRecords().Int(0xFF003F85, -1).bytes, 0, 2, 0, true, "picker mode -1 reads as 2"},
        {whole, 0, 4, 1, true, "whole"},
        {Bytes(whole.begin(), whole.begin() + 16 + 14), 16, 4, 0, false,
         "cut in half inside a payload"},
        {Bytes(whole.begin(), whole.begin() + 16 + 6), 0, 4, 0, true,
         "cut inside a length: the data ends"},
        {Bytes(whole.begin(), whole.begin() + 16 + 2), 0, 4, 0, true,
         "cut inside a tag: the data ends"},
        {{}, 0, 2, 0, true, "an empty file"},
    };
    for (const auto& c : cases)
    {
        // Values applied by one case would otherwise carry over into the next. It also has to come
        // before the recorder is cleared and installed, so that nothing from the set-up is
        // counted.
        Fresh();
        m_Alerts.Clear();
        m_UI.m_aRequests.clear();
        // ReadState calls m_pUI directly, so the interface need not be the registered UI module
        // during the read. That leaves the place free for the recorder, which catches the
        // announcement.
        CScopedUIModule listening(&m_UI);
        EXPECT_EQ(ReadState(c.file), c.answer) << c.what;
        EXPECT_EQ(m_pUI->m_nPod, c.pod) << c.what;
        EXPECT_EQ(m_pUI->m_nSwatches, c.swatches) << c.what;
        EXPECT_EQ(ColourAnnouncements(), c.announced ? 1u : 0u) << c.what;
        EXPECT_TRUE(m_Alerts.Shown().empty()) << c.what << ": nothing to tell";
    }
    // The precise pane's mode is held to the same range.
    Fresh();
    ASSERT_EQ(ReadState(CRecords().Int(0xFF003F92, 7).bytes), 0);
    EXPECT_EQ(m_pUI->PrecisePickerMode(), 2);
    // Mode 6 is kept where 7 fell back to 2, so 6 is the top of the range. The weight record holds
    // the bits of 2.0f, which is cut to 1.0.
    ASSERT_EQ(ReadState(CRecords().Int(0xFF003F92, 6).Int(0xFF00301F, 0x40000000 /* 2.0f */).bytes),
              0);
    EXPECT_EQ(m_pUI->PrecisePickerMode(), 6);
    EXPECT_FLOAT_EQ(CTabletServices::m_rGlobalWeight, 1.0f) << "the weight is held to 0..1";
    // No state of this name exists. The answer 9 sets a missing file apart from a damaged one,
    // which gives 16.
    EXPECT_EQ(m_pUI->ReadPersistency(gCString(u"never")), 9);
}

// Three recent files go last first and read back in their order; an empty
// entry is not kept.
TEST_F(CStartupUIManagerPersistencyTest, RecentFilesComeBackInTheirOrder)
{
    AddRecent(u"/p/c.ptg");
    AddRecent(u"");
    AddRecent(u"/p/b.ptg");
    AddRecent(u"/p/a.ptg");
    // Each addition goes to the front, so the list is the reverse of the order of the calls, with
    // the empty entry still in its place; it is the write that leaves it out.
    ASSERT_EQ(RecentList(), std::vector<std::string>({"/p/a.ptg", "/p/b.ptg", "", "/p/c.ptg"}));
    const Bytes file = WriteState(1);
    std::vector<std::string> written;
    for (const auto& [tag, payload] : Records(file))
        if (tag == 0xFF003901)
        {
            // The payload is a string in the stream's own format, so it goes through a memory
            // stream and ReadString. Writing leaves the position at the end, hence the rewind
            // before reading.
            gCMemFile in;
            ASSERT_EQ(in.WriteBlock(payload.data(), int64_t(payload.size())), 0);
            ASSERT_EQ(in.Rewind(), 0);
            gCString text;
            ASSERT_EQ(in.ReadString(text), 0);
            // Any line ends around the path are taken off so that bare paths are compared.
            text.Trim(gCString(u"\r\n"));
            written.push_back(Utf8(text));
        }
    // Oldest first, because reading adds each path to the front again: c, then b c, then a b c,
    // which is the order the list had.
    EXPECT_EQ(written, std::vector<std::string>({"/p/c.ptg", "/p/b.ptg", "/p/a.ptg"}));
    Fresh();
    ASSERT_EQ(m_pUI->ReadPersistency(gCString(u"written")), 0);
    EXPECT_EQ(RecentList(), std::vector<std::string>({"/p/a.ptg", "/p/b.ptg", "/p/c.ptg"}));
}

// The write at quit happens once a run; saved states are written whenever
// asked, without what only the preferences keep; a cleared store writes no
// preferences but still saved states.
TEST_F(CStartupUIManagerPersistencyTest, TheQuitWritesOnceAndSavedStatesAlways)
{
    gCFRef quit = Ref(Prefs() / "quit");
    ASSERT_EQ(m_pUI->WritePersistency(quit, 1), 0);
    ASSERT_TRUE(fs::exists(Prefs() / "quit"));
    // With the file removed, its absence after the next call proves that nothing was written,
    // although that call also answers 0.
    fs::remove(Prefs() / "quit");
    EXPECT_EQ(m_pUI->WritePersistency(quit, 1), 0);
    EXPECT_FALSE(fs::exists(Prefs() / "quit")) << "a second quit-time write writes nothing";
    const Bytes state = WriteState(0);
    ASSERT_FALSE(state.empty());
    std::vector<uint32_t> tags = Tags(state);
    const auto tools = std::count(tags.begin(), tags.end(), 0xFF003082u);
    EXPECT_EQ(tools, m_pBackbone->m_aTools.GetSize()) << "one record for each tool";
    // Only neighbours are merged, as the list is not sorted. The run of tool records shrinks to
    // one entry, while a tag turning up again further on would still show, so the comparison below
    // checks the order of the records too.
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    EXPECT_EQ(tags,
              std::vector<uint32_t>({0xFF003F81, 0xFF003F85, 0xFF003F8B, 0xFF003F92, 0xFF003004,
                                     0xFF003082, 0xFF00301B, 0xFF00308E, 0xFF004240, 0xFF004241,
                                     0xFF004000, 0xFF004600, 0xFF004503}));
    for (uint32_t quitOnly : {0xFF003013u, 0xFF003F86u, 0xFF003900u, 0xFF003280u})
        EXPECT_EQ(std::count(tags.begin(), tags.end(), quitOnly), 0) << std::hex << quitOnly;
    // Without this the once-a-run rule would stop the write by itself, and the check could not
    // show the effect of the cleared store.
    m_pUI->ForgetPreferencesWritten();
    ASSERT_EQ(m_pUI->PersistencyManager()->ClearPreferences(), 0);
    EXPECT_EQ(m_pUI->WritePersistency(quit, 1), 0);
    EXPECT_FALSE(fs::exists(Prefs() / "quit")) << "the user cleared the preferences";
    EXPECT_EQ(m_pUI->WritePersistency(quit, 0), 0);
    EXPECT_TRUE(fs::exists(Prefs() / "quit")) << "a saved state is still written";
}

// The window's size as written: the remembered windowed size while full
// screen or while the window has no area, else the area's.
TEST_F(CStartupUIManagerPersistencyTest, AFullScreenWindowWritesItsWindowedSize)
{
    // The interface finds the window through the static main-window pointer, and the test owns the
    // window: the pointer is cleared at the end before the delete.
    auto* window = new CWindowDouble;
    CAppBase::m_pMainWnd = window;
    // The remembered windowed size, expected back in the full-screen case and in the one with a
    // width of 0. A height of 700 does not help there: one zero side is enough for the window to
    // have no area.
    m_pUI->SetWindowSize(gCRPoint(800, 600));
    const struct
    {
        int32_t fullScreen;
        gCRect area;
        gCPoint written;
    } cases[] = {
        {1, gCRect(0, 0, 1920, 1080), gCPoint(800, 600)},
        {0, gCRect(0, 0, 1000, 700), gCPoint(1000, 700)},
        {0, gCRect(0, 0, 0, 700), gCPoint(800, 600)},
    };
    for (const auto& c : cases)
    {
        window->m_fFullScreen = c.fullScreen;
        window->m_rcClientArea = c.area;
        // Each case needs a quit-time write of its own; otherwise the second would read the first
        // one's file and find 800 by 600 again.
        m_pUI->ForgetPreferencesWritten();
        gCPoint size;
        for (const auto& [tag, payload] : Records(WriteState(1)))
            if (tag == 0xFF003F86 && payload.size() == 8)
                std::memcpy(&size, payload.data(), 8);
        EXPECT_EQ(size, c.written)
            << "full screen " << c.fullScreen << ", width " << c.area.Width();
    }
    CAppBase::m_pMainWnd = nullptr;
    delete window;
}

// The stylus block: absent without a stylus; a stylus file's other records
// are stepped over silently; damage reads nothing.
TEST_F(CStartupUIManagerPersistencyTest, StylusSettingsTravelOnlyWhenThereAreSome)
{
    const std::vector<uint32_t> without = Tags(WriteState(0));
    // The two tags behave differently: 0xFF004501 is written when there is a stylus to describe,
    // 0xFF004503 even when there is none.
    EXPECT_EQ(std::count(without.begin(), without.end(), 0xFF004501u), 0);
    EXPECT_EQ(std::count(without.begin(), without.end(), 0xFF004503u), 1);

    auto state = std::make_unique<CVTLBackbone::CStylusState>();
    state->m_nStylusID = 77;
    m_pBackbone->m_aStylusStates.push_back(std::move(state));
    gCMemFile block;
    // This writes a complete record, tag and length included, so its bytes can be joined onto
    // another file below just as they are.
    ASSERT_EQ(m_pBackbone->PersistStylusSettings(&block), 0);
    ASSERT_GT(block.Length(), 0);
    Bytes stylusRecord(size_t(block.Length()));
    ASSERT_EQ(block.Rewind(), 0);
    ASSERT_EQ(block.ReadBlock(stylusRecord.data(), int64_t(stylusRecord.size())), 0);
    const std::vector<uint32_t> with = Tags(WriteState(0));
    EXPECT_EQ(std::count(with.begin(), with.end(), 0xFF004501u), 1);

    // ReadStylusRecords is static and takes the stream from its current position, hence the
    // rewind. What it finds ends up in the registered backbone, where the checks look for it.
    const auto load = [&](const Bytes& bytes)
    {
        gCMemFile in;
        EXPECT_EQ(in.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
        EXPECT_EQ(in.Rewind(), 0);
        return CStartupUIManager::ReadStylusRecords(in);
    };
    // Emptied so that any stylus seen later can only have been loaded.
    m_pBackbone->m_aStylusStates.clear();
    EXPECT_EQ(load(CRecords().Int(0xFF003F85, 3).Int(0xFF004503, 1).bytes), 0);
    EXPECT_TRUE(m_pBackbone->m_aStylusStates.empty()) << "only other records: nothing loaded";
    Bytes file = CRecords().Int(0xFF003F85, 3).bytes;
    file.insert(file.end(), stylusRecord.begin(), stylusRecord.end());
    EXPECT_EQ(load(file), 0);
    ASSERT_EQ(m_pBackbone->m_aStylusStates.size(), 1u);
    EXPECT_EQ(m_pBackbone->m_aStylusStates[0]->m_nStylusID, 77u);
    m_pBackbone->m_aStylusStates.clear();
    // The record claims 2^60 bytes and has three. The length is held against the stream first, so
    // the answer is 16, as for a damaged saved state.
    EXPECT_EQ(load(CRecords().Record(0xFF004501, {1, 2, 3}, int64_t(1) << 60).bytes), 16)
        << "a length past the end is never read";
    EXPECT_TRUE(m_pBackbone->m_aStylusStates.empty());
}
// The styluses kept at quit reach the backbone again at the next start,
// read from the preferences as the interface is set up.
TEST_F(CStartupUIManagerPersistencyTest, TheStylusesKeptAtQuitComeBackAtTheNextStart)
{
    for (uint32_t id : {77u, 78u})
    {
        auto state = std::make_unique<CVTLBackbone::CStylusState>();
        state->m_nStylusID = id;
        m_pBackbone->m_aStylusStates.push_back(std::move(state));
    }
    ASSERT_EQ(m_pUI->WritePreferences(), 0);
    // The old backbone and its two styluses are destroyed here, so the pair found below comes from
    // the file, in the order it was written.
    Fresh();
    ASSERT_EQ(m_pBackbone->m_aStylusStates.size(), 2u);
    EXPECT_EQ(m_pBackbone->m_aStylusStates[0]->m_nStylusID, 77u);
    EXPECT_EQ(m_pBackbone->m_aStylusStates[1]->m_nStylusID, 78u);
}

// The stylus settings file the user names: exactly the stylus record,
// replacing a longer file whole; read back, the styluses return; a
// cancelled dialog does nothing.
TEST_F(CStartupUIManagerPersistencyTest, AStylusFileHoldsTheStylusRecordAndReadsBack)
{
    fs::create_directories(std::string(std::getenv("HOME")) + "/Documents");
    auto state = std::make_unique<CVTLBackbone::CStylusState>();
    state->m_nStylusID = 91;
    m_pBackbone->m_aStylusStates.push_back(std::move(state));
    // The kind's extension goes onto the name typed: the file is the one
    // the first save made.
    m_Dialogs.QueueFiles({Text((m_Root / "pens").string())});
    EXPECT_EQ(m_pUI->SaveStylusFile(), 0);
    fs::path file;
    // The test does not fix which extension the save adds, so it looks for the file whose name
    // begins with "pens".
    for (const auto& entry : fs::directory_iterator(m_Root))
        if (entry.path().filename().string().rfind("pens", 0) == 0)
            file = entry.path();
    ASSERT_FALSE(file.empty()) << "the stylus file is written";
    // Filler longer than the stylus record, so that a save which wrote over the start without
    // shortening the file would leave a tail.
    WriteFile(file, Bytes(4096, 0xAB));
    m_Dialogs.QueueFiles({Text(file.string())});
    EXPECT_EQ(m_pUI->SaveStylusFile(), 0);
    const Bytes written = Read(file);
    ASSERT_EQ(Tags(written), std::vector<uint32_t>({0xFF004501}))
        << "the stylus record and nothing of the old file";
    // The tag list alone would miss such a tail: eight 0xAB bytes read as a negative length, at
    // which Records stops without a word. The exact size, a 12-byte header plus the payload, is
    // what rules it out.
    EXPECT_EQ(written.size(), 12 + Records(written)[0].second.size());

    m_pBackbone->m_aStylusStates.clear();
    m_Dialogs.QueueCancel();
    EXPECT_EQ(m_pUI->LoadStylusFile(), 0);
    EXPECT_TRUE(m_pBackbone->m_aStylusStates.empty()) << "cancelled";
    m_Dialogs.QueueFiles({Text(file.string())});
    EXPECT_EQ(m_pUI->LoadStylusFile(), 0);
    ASSERT_EQ(m_pBackbone->m_aStylusStates.size(), 1u);
    EXPECT_EQ(m_pBackbone->m_aStylusStates[0]->m_nStylusID, 91u);
    EXPECT_TRUE(m_Alerts.Shown().empty());
}
} // namespace uistatetest

namespace uistatetest
{
namespace
{
// A gradient manager that keeps what it is handed.
class CRecordingGradients : public CGradientManagerFace
{
public:
    long LoadGradients(gCStream& stream, int64_t size, long global) override
    {
        // Each call becomes one line of text: the kind, the global flag and the payload, so a list
        // loaded with global = 1 and the bytes "list" reads "list 1 list".
        m_aCalls.push_back("list " + std::to_string(global) + " " + Payload(stream, size));
        return 0;
    }
    long LoadCurrentGradient(gCStream& stream, int64_t size) override
    {
        m_aCalls.push_back("current " + Payload(stream, size));
        return 0;
    }
    // At quit: a current-gradient record of its own.
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        if (id != msgWritePersistentData)
            return 0;
        ++m_nWrites;
        static const char saved[] = {'s', 'a', 'v', 'e', 'd'};
        // The value of this message is the address of the stream being written, passed as an
        // integer; the record goes straight into it.
        return gCPersistencyUtils::WritePersistencyBlock(reinterpret_cast<gCStream*>(intptr_t(value)),
                                                         int32_t(0xFF004383), saved, 5);
    }
    // Static, like m_aCalls, because the backbone makes the manager through a maker and Fresh()
    // replaces it: the test has no pointer to it, and the log has to outlast it.
    static inline int m_nWrites = 0;
    static std::string Payload(gCStream& stream, int64_t size)
    {
        // An empty text stands for an empty record or a failed read. A successful read takes
        // exactly the record's bytes, leaving the stream at the next record.
        std::string bytes(size_t(size), '\0');
        return size > 0 && stream.ReadBlock(bytes.data(), size) == 0 ? bytes : std::string();
    }
    static inline std::vector<std::string> m_aCalls;
};
} // namespace

// The preferences' gradient list goes to the global list, and the current
// gradient to the current one; what the manager writes at quit is read at
// the next start.
TEST_F(CStartupUIManagerPersistencyTest, TheGradientRecordsGoToTheGradientManager)
{
    // The backbone already standing was built with the earlier maker, so Fresh() has to follow
    // before the recorder is in use.
    CVTLBackbone::m_sMakers.m_pfnGradientManager = []() -> CGradientManagerFace* { return new CRecordingGradients; };
    Fresh();
    CRecordingGradients::m_aCalls.clear();
    ASSERT_EQ(ReadState(CRecords()
                            .Record(0xFF004380, RecordBytes{'l', 'i', 's', 't'})
                            .Int(0xFF003F85, 4)
                            .Record(0xFF004383, RecordBytes{'n', 'o', 'w'})
                            .bytes),
              0);
    // The picker record between the two gradient records checks that the walk finds its place
    // again after a manager has read from the stream.
    EXPECT_EQ(CRecordingGradients::m_aCalls, (std::vector<std::string>{"list 1 list", "current now"}));

    // What it writes at quit comes back at the next start.
    CRecordingGradients::m_nWrites = 0;
    ASSERT_EQ(m_pUI->WritePreferences(), 0);
    EXPECT_EQ(CRecordingGradients::m_nWrites, 1);
    // Cleared before the restart, not after, because the loading happens during the set-up inside
    // Fresh(). The recorder writes no list record, so a single "current" call is expected.
    CRecordingGradients::m_aCalls.clear();
    Fresh();
    EXPECT_EQ(CRecordingGradients::m_aCalls, (std::vector<std::string>{"current saved"}));
}
} // namespace uistatetest

namespace uistatetest
{
namespace
{
// A texture fill manager that keeps what it is handed and writes a
// current-texture record of its own at quit.
class CRecordingTextures : public CTextureFillManagerFace
{
public:
    long LoadCurrentTexture(gCStream& stream, int64_t size) override
    {
        // The buffer has the record's size, and a record that is empty or cannot be read is logged
        // as an empty text, so the call itself still shows.
        std::string bytes(size_t(size), '\0');
        m_aLoaded.push_back(size > 0 && stream.ReadBlock(bytes.data(), size) == 0 ? bytes : std::string());
        return 0;
    }
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        if (id != msgWritePersistentData)
            return 0;
        static const char saved[] = {'w', 'o', 'v', 'e', 'n'};
        return gCPersistencyUtils::WritePersistencyBlock(reinterpret_cast<gCStream*>(intptr_t(value)),
                                                         int32_t(0xFF004480), saved, 5);
    }
    // Static so that the log survives the manager's replacement in Fresh().
    static inline std::vector<std::string> m_aLoaded;
};
} // namespace

// The fill texture the texture manager keeps at quit is its current texture
// again at the next start.
TEST_F(CStartupUIManagerPersistencyTest, TheCurrentTextureRecordGoesToTheTextureFillManager)
{
    CVTLBackbone::m_sMakers.m_pfnTextureFillManager = []() -> CTextureFillManagerFace*
    { return new CRecordingTextures; };
    Fresh();
    CRecordingTextures::m_aLoaded.clear();
    ASSERT_EQ(ReadState(CRecords().Int(0xFF003F85, 4).Record(0xFF004480, RecordBytes{'s', 'i', 'l', 'k'}).bytes), 0);
    EXPECT_EQ(CRecordingTextures::m_aLoaded, (std::vector<std::string>{"silk"}));

    ASSERT_EQ(m_pUI->WritePreferences(), 0);
    // Drops "silk" from the log, so that "woven" can only come from the record the manager wrote
    // itself at quit.
    CRecordingTextures::m_aLoaded.clear();
    Fresh();
    EXPECT_EQ(CRecordingTextures::m_aLoaded, (std::vector<std::string>{"woven"}));
}
} // namespace uistatetest

namespace uistatetest
{
namespace
{
// A filter host with one extra plug-in folder: its record at quit.
class CFolderKeepingHost : public CPSFilterPluginManagerFace
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        if (id != msgWritePersistentData)
            return 0;
        static const char folders[] = {'/', 'p', 'l', 'u', 'g'};
        // Five bytes without a terminating zero, which is why the reading side compares by length.
        return gCPersistencyUtils::WritePersistencyBlock(reinterpret_cast<gCStream*>(intptr_t(value)),
                                                         int32_t(0xFF003F8F), folders, 5);
    }
};
} // namespace

// The filter host is no interface object: the folders it keeps are asked of
// it at quit all the same, and are in the store at the next start.
TEST_F(CStartupUIManagerPersistencyTest, TheFilterHostsFoldersAreWrittenAtQuit)
{
    Fresh();
    // Put directly into the finished backbone; it lasts until the next Fresh() and so has to be
    // set after the one above.
    m_pBackbone->m_pFilterPluginManager.reset(new CFolderKeepingHost);
    ASSERT_EQ(m_pUI->WritePreferences(), 0);
    m_pBackbone->m_pFilterPluginManager.reset();
    Fresh();
    ASSERT_NE(m_pUI->PersistencyManager(), nullptr);
    gCMemFile record;
    // The address is turned into a gCStream pointer before it becomes an integer, since the
    // receiver can only turn it back into that type and a base class may lie at a different
    // address than the whole object.
    ASSERT_EQ(m_pUI->PersistencyManager()->GetPersistedData(long(0xFF003F8F),
                                                            int64_t(reinterpret_cast<intptr_t>(static_cast<gCStream*>(&record)))),
              0);
    std::string bytes(5, '\0');
    ASSERT_EQ(record.Rewind(), 0);
    // The store hands over the payload alone: 5 bytes, without the 12 of the record's header.
    ASSERT_EQ(record.Length(), 5);
    ASSERT_EQ(record.ReadBlock(bytes.data(), 5), 0);
    EXPECT_EQ(bytes, "/plug");
}
} // namespace uistatetest
