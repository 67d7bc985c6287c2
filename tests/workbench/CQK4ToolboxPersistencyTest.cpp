// The toolbox block and the toolbox file: the bytes written, what reads
// back, what a damaged or crafted block does, and the file's commands.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "AppDouble.h"
#include "CFakeUIManager.h"
#include "CHeadlessAlertService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManager.h"
#include "CQK4CreatePresetData.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxLayer.h"
#include "CQK4ToolboxPicker.h"
#include "CQK4ToolboxPreset.h"
#include "CQK4ToolboxTracing.h"
#include "CTracingImageDef.h"
#include "CRawImageCodec.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "MessageIds.h"
#include "ToolboxRecords.h"
#include "ToolboxTestSupport.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStringTable.h"

namespace toolboxpersistencytest
{
using toolboxtest::CLayerBackbone;
using Bytes = std::vector<uint8_t>;

// Command ids lie above the range of int32_t, so in a 32-bit record this one reads as a negative
// number. Tests cast it to int32_t to write it and compare through uint32_t, which leaves the sign
// out of the comparison.
constexpr long kOilBrush = 0xB2DFA06E;

// Copies the written length out of the memory block, so the bytes outlive the file. Callers pass a
// local gCMemFile that is gone when the helper returns.
Bytes Of(gCMemFile& file)
{
    const auto* data = static_cast<const uint8_t*>(file.GetBlock()->m_pData);
    return Bytes(data, data + file.Length());
}

// Two digits, a blank and the terminator fill the four chars exactly; the last blank is dropped
// afterwards. {0x80, 0x45} becomes "80 45".
std::string Hex(const Bytes& bytes)
{
    std::string text;
    char two[4];
    for (uint8_t b : bytes)
    {
        std::snprintf(two, sizeof two, "%02X ", b);
        text += two;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

// Records built by hand, as a crafted or damaged file holds them.
void Put32(Bytes& out, int32_t v)
{
    // Shifting writes the low byte first whatever the host's byte order, and the cast to unsigned
    // keeps a negative value's bits as they are: 48 gives 30 00 00 00, -1 gives FF FF FF FF.
    for (int k = 0; k < 4; ++k)
        out.push_back(uint8_t(uint32_t(v) >> (8 * k)));
}
void Put64(Bytes& out, int64_t v)
{
    for (int k = 0; k < 8; ++k)
        out.push_back(uint8_t(uint64_t(v) >> (8 * k)));
}
// Stands for "use the payload's real size". An ordinary negative number could not serve here,
// because tests pass sizes such as -12 as false claims.
constexpr int64_t kPayloadSize = INT64_MIN;
// Lays a record out as a 4-byte tag, an 8-byte size and the payload, so its header takes 12 bytes.
// Rec(3, Int(1)) is 16 bytes long with a size field of 4. Passing a size makes the record claim
// something other than what it holds, which is how the overrun and negative cases are built.
Bytes Rec(int32_t tag, const Bytes& payload, int64_t size = kPayloadSize)
{
    Bytes out;
    Put32(out, tag);
    Put64(out, size == kPayloadSize ? int64_t(payload.size()) : size);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
Bytes Int(int32_t v)
{
    Bytes out;
    Put32(out, v);
    return out;
}
// Gives UTF-16 with the low byte first, ended by CR LF and, unless nul is false, a zero unit.
// Units are split by hand so that the host's byte order plays no part. The toolbox writes its
// header line without the zero, and the reader is expected to take both forms.
Bytes Text(const char16_t* text, bool nul = true)
{
    Bytes out;
    std::u16string units(text);
    units += u"\r\n";
    if (nul)
        units += char16_t(0);
    for (char16_t u : units)
    {
        out.push_back(uint8_t(u));
        out.push_back(uint8_t(u >> 8));
    }
    return out;
}
// Joins records with nothing between them. A joined run can be a whole payload or, wrapped by Rec,
// the content of an outer record.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// An object record of the kind with the data's records.
Bytes Object(int32_t kind, const Bytes& data)
{
    // The kind comes ahead of the data record, tag 2, whose content is itself a run of records.
    return Rec(CQK4Toolbox::kTagObject, Cat({Rec(CQK4Toolbox::kTagKind, Int(kind)), Rec(2, data)}));
}
// Record 1 holds the pinboard slot, where -1 means not pinned; 1000 and 1001 hold the two source
// strings, of which the second is the name the tests see.
Bytes Picker(const char16_t* name, int32_t slot = -1)
{
    return Object(CQK4ToolboxObject::kPicker, Cat({Rec(1, Int(slot)), Rec(1000, Text(u"Cat")), Rec(1001, Text(name))}));
}
// Position is the place in the tray, with -1 for a swatch outside it. The colour goes through
// int32_t because a record holds four raw bytes; an opaque colour such as 0xFF000007 is negative
// on the way and comes back unchanged.
Bytes Swatch(uint32_t colour, int32_t position, const char16_t* name = u"s")
{
    return Rec(CQK4Toolbox::kTagSwatch,
               Cat({Rec(8, Int(int32_t(colour))), Rec(9, Text(name)), Rec(10, Int(position))}));
}

// A picture of w x h in one colour.
std::unique_ptr<CImage> Plain(int32_t w, int32_t h, uint32_t colour)
{
    auto image = std::make_unique<CImage>(w, h);
    CImNav nav(image.get());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            nav.Row(y)[x] = CPixel(colour);
    return image;
}

std::string Utf8(const gCString& text)
{
    return std::string(text.Ascii());
}

// A file that cannot be opened gives an empty result, so a comparison with expected bytes fails
// instead of throwing.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class CToolboxFileTest : public ::testing::Test
{
protected:
    // Runs before each test. The texts go into the table first, because Alert() looks them up
    // there to build the message a test expects.
    void SetUp() override
    {
        for (const auto& [id, text] : std::vector<std::pair<uint32_t, const char16_t*>>{
                 {CQK4ToolboxLayer::kDefaultNameText, u"Untitled"},
                 {CQK4Toolbox::kDialogFailedText, u"No file."},
                 {CQK4Toolbox::kNotWritableText, u"Not opened to write."},
                 {CQK4Toolbox::kNotToolboxText, u"Not a toolbox."},
                 {CQK4Toolbox::kUnreadableText, u"Unreadable."},
                 {CQK4Toolbox::kWriteFailedText, u"Not written."}})
            ASSERT_EQ(m_Strings.AddEntry(id, gCString(text), gCString()), 0);
        m_App.SetStringTable(&m_Strings);
        // The fake UI takes ownership of both managers. The pointers fetched below are borrowed,
        // typed as the concrete classes so that tests can reach members beyond the interface, and
        // hold only as long as ui does.
        ui.AdoptManager(CQK4ToolboxFace::kManagerKey, std::make_unique<CQK4Toolbox>());
        ui.AdoptManager(CQK3SwatchManagerFace::kManagerKey, std::make_unique<CQK3SwatchManager>());
        box = dynamic_cast<CQK4Toolbox*>(ui.Manager(CQK4ToolboxFace::kManagerKey));
        swatches = dynamic_cast<CQK3SwatchManager*>(ui.Manager(CQK3SwatchManagerFace::kManagerKey));
        // The order gives AddLayerObject its index: 0 is Back, 1 is Middle and 2 is Top.
        for (const char16_t* name : {u"Back", u"Middle", u"Top"})
            backbone.AddLayer(name);
    }

    // The block as written (header included).
    Bytes Block(long toolboxFile)
    {
        gCMemFile file;
        EXPECT_EQ(box->WritePersistencyData(&file, toolboxFile), 0);
        return Of(file);
    }
    // A block's payload (without the 12 header bytes) read back.
    void ReadPayload(const Bytes& payload)
    {
        gCMemFile file;
        // An empty vector may have a null data pointer, so nothing is written for it and the
        // reader gets a file of length zero.
        if (!payload.empty())
        {
            EXPECT_EQ(file.WriteBlock(payload.data(), int64_t(payload.size())), 0);
        }
        EXPECT_EQ(box->ParsePersistencyData(&file), 0);
    }
    // Drops the block's 4-byte tag and 8-byte size, as the parser starts at the first record
    // inside. The block must hold at least those 12 bytes.
    void ReadBack(const Bytes& block) { ReadPayload(Bytes(block.begin() + 12, block.end())); }
    // The tags of the records of a payload, in order.
    static std::vector<int32_t> Tags(const Bytes& payload)
    {
        std::vector<int32_t> tags;
        size_t at = 0;
        // Steps from header to header without looking inside: a version record of 12 + 4 bytes
        // moves on by 16. Sizes are taken as they stand, so this is meant for blocks the toolbox
        // wrote, not for damaged ones.
        while (at + 12 <= payload.size())
        {
            int32_t tag;
            int64_t size;
            // Fields need not be aligned within the payload, so they are copied out and not read
            // through a cast pointer.
            std::memcpy(&tag, &payload[at], 4);
            std::memcpy(&size, &payload[at + 4], 8);
            tags.push_back(tag);
            at += 12 + size_t(size);
        }
        return tags;
    }
    // The icon stays the caller's. The returned pointer is borrowed: it is noted before release()
    // hands the preset to the toolbox, and it must not be used once a read or a clear has replaced
    // the objects.
    CQK4ToolboxPreset* AddPreset(const char16_t* name, CImage* icon)
    {
        auto preset = std::make_unique<CQK4ToolboxPreset>();
        const CQK4CreatePresetData data(gCString(name), gCString(u"Oils"), icon, 0, 0);
        EXPECT_EQ(preset->SetCreationData(&data, kOilBrush), 0);
        CQK4ToolboxPreset* kept = preset.get();
        EXPECT_EQ(box->AddUserObject(preset.release(), 0, 1), 0);
        return kept;
    }
    CQK4ToolboxObject* AddPicker(const char16_t* name)
    {
        auto picker = std::make_unique<CQK4ToolboxPicker>();
        (void)picker->SetSourceData(gCString(u"Cat"), gCString(name));
        CQK4ToolboxObject* kept = picker.get();
        EXPECT_EQ(box->AddUserObject(picker.release(), 0, 1), 0);
        return kept;
    }
    CQK4ToolboxObject* AddLayerObject(long index)
    {
        auto layer = std::make_unique<CQK4ToolboxLayer>();
        // A layer object refers to its layer by unique id alone. The index must be one of the
        // three layers SetUp adds.
        layer->m_nLayerUID = uint32_t(backbone.m_aLayers[size_t(index)]->m_nLayerUID);
        CQK4ToolboxObject* kept = layer.get();
        EXPECT_EQ(box->AddUserObject(layer.release(), 0, 1), 0);
        return kept;
    }
    // Goes into list 1, the painting's own swatches, the same list LocalSwatches() shows. The id
    // stays -1 if the manager sets none.
    int32_t AddSwatch(uint32_t colour, const char16_t* name)
    {
        int32_t uid = -1;
        EXPECT_EQ(swatches->AddSwatch(1, CPixel(colour), gCString(name), 0, &uid), 0);
        return uid;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (long k = 0; k < box->UserObjectCount(); ++k)
            names.push_back(Utf8(box->GetUserObjectByIndex(k)->ObjectName()));
        return names;
    }
    std::vector<std::string> LocalSwatches() const
    {
        std::vector<std::string> shown;
        gCArray<CQK3SwatchInfo*>* set = swatches->SwatchArray(1);
        for (long k = 0; k < set->GetSize(); ++k)
        {
            char colour[16];
            // Only the colour passes through the format; the name is appended as it is. A swatch
            // named "%%" therefore shows both signs, and a name that lost one on the way through
            // the file would be noticed.
            std::snprintf(colour, sizeof colour, "%08X ", uint32_t((*set)[k]->m_pxColour.Value()));
            shown.push_back(colour + Utf8((*set)[k]->m_csName));
        }
        return shown;
    }
    std::vector<std::string> Alerts() const
    {
        std::vector<std::string> shown;
        for (const auto& alert : alerts.Shown())
            shown.push_back(Utf8(alert.message));
        return shown;
    }
    // Builds the whole message expected in an alert: the general error string, a line break, then
    // the text of the given id. Taking the words from the same table as the toolbox lets a test
    // compare complete messages.
    std::string Alert(uint32_t text) const
    {
        gCString words;
        GetErrorString(16, &words);
        words += u'\n';
        words += m_Strings.GetString(text, 0);
        return Utf8(words);
    }

    // Members are destroyed in reverse order, so the order here matters. Each scope object is
    // declared after the double it points to and goes first, and the codec, at the top, outlives
    // the managers and the pictures they hold.
    CRawImageCodec codec;
    CAppDouble m_App;
    gCStringTable m_Strings;
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_Alerts{&alerts};
    CFakeUIManager ui;
    CScopedUIModule m_UIModule{&ui};
    CLayerBackbone backbone;
    CScopedBackboneModule m_Backbone{&backbone};
    CTempFolder folder;
    CQK4Toolbox* box = nullptr;
    CQK3SwatchManager* swatches = nullptr;
};

// --- The bytes ---

TEST_F(CToolboxFileTest, AnEmptyToolboxWritesItsVersionAloneInTheBlock)
{
    // Reads as the block's tag (80 45 00 FF), its size of 16, then a single record: tag 3, size 4,
    // value 1. That makes 28 bytes, of which the size counts only the 16 after the block's own
    // header.
    EXPECT_EQ(Hex(Block(0)), "80 45 00 FF 10 00 00 00 00 00 00 00 03 00 00 00 04 00 00 00 00 00 00 00 01 00 00 00");
    gCMemFile file;
    EXPECT_EQ(box->WritePersistencyData(nullptr, 0), 6);
}

TEST_F(CToolboxFileTest, AToolboxFileBeginsWithItsHeaderLineInUtf16)
{
    (void)AddPicker(u"p");
    gCFRef target(folder.Path("a.toolbox"));
    ASSERT_EQ(box->SaveToolboxTo(&target), 0);
    const Bytes bytes = ReadFile(folder.Native("a.toolbox"));
    // Must stop the test if it fails, since the slice below would otherwise run past the end of
    // the vector. The 60 bytes are a 12-byte record header and 48 bytes of text.
    ASSERT_GE(bytes.size(), 60u);
    // The size 0x30 is 48: 22 characters plus CR and LF make 24 units of two bytes. No zero unit
    // follows the line, so the block's tag comes straight after 0A 00.
    std::string expected = "04 00 00 00 30 00 00 00 00 00 00 00";
    for (char c : std::string("PIGMORA 4 TOOLBOX FILE"))
    {
        char two[8];
        std::snprintf(two, sizeof two, " %02X 00", uint8_t(c));
        expected += two;
    }
    expected += " 0D 00 0A 00";
    EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.begin() + 60)), expected);
    // The toolbox block follows at once and the file ends with it.
    EXPECT_EQ(Tags(Bytes(bytes.begin(), bytes.end())), (std::vector<int32_t>{4, CQK4Toolbox::kBlockTag}));
}

// A layer object belongs to its painting: a toolbox file leaves it out but
// keeps the painting's swatches.
TEST_F(CToolboxFileTest, ALayerOnlyToolboxFileHoldsTheVersionAndTheSwatchRecord)
{
    (void)AddLayerObject(1);
    (void)AddSwatch(0xFF112233, u"one");
    // One layer object and one swatch, written both ways: the toolbox file drops the object
    // record, while the painting's block keeps it between the version and the swatches.
    const Bytes block = Block(1);
    EXPECT_EQ(Tags(Bytes(block.begin() + 12, block.end())),
              (std::vector<int32_t>{CQK4Toolbox::kTagVersion, CQK4Toolbox::kTagSwatches}));
    const Bytes painting = Block(0);
    EXPECT_EQ(Tags(Bytes(painting.begin() + 12, painting.end())),
              (std::vector<int32_t>{CQK4Toolbox::kTagVersion, CQK4Toolbox::kTagObject, CQK4Toolbox::kTagSwatches}));
}

// Without a file location manager every dialog fails: an alert shows that
// one was asked for.
TEST_F(CToolboxFileTest, SwatchesAloneAreNotSavedAndAskForNoFile)
{
    (void)AddSwatch(0xFF112233, u"one");
    EXPECT_EQ(box->SaveToolbox(), 0);
    EXPECT_TRUE(Alerts().empty());
    (void)AddPicker(u"Wheel");
    // The result is 0 in both calls, so it cannot tell a skipped save from a failed dialog. The
    // alert does: none for swatches alone, one as soon as there is an object to save.
    EXPECT_EQ(box->SaveToolbox(), 0);
    EXPECT_EQ(Alerts(), (std::vector<std::string>{Alert(CQK4Toolbox::kDialogFailedText)}));
}

// --- Round trips ---

TEST_F(CToolboxFileTest, APaintingsBlockBringsBackEveryObjectItsSlotsAndSwatches)
{
    auto icon = Plain(6, 4, 0xFF336699);
    CQK4ToolboxPreset* preset = AddPreset(u"Thick", icon.get());
    preset->m_csName = gCString(u"My oil");
    CQK4ToolboxObject* picker = AddPicker(u"Wheel");
    CQK4ToolboxObject* layer = AddLayerObject(2);
    // The layer was added last but is pinned first, so the board's order differs from the list's.
    // A reader that rebuilt the board in list order would fail the check further down. Slot -1
    // appends.
    ASSERT_EQ(box->PinToBoard(layer, -1), 0);
    ASSERT_EQ(box->PinToBoard(preset, -1), 0);
    (void)AddSwatch(0xFF112233, u"one");
    (void)AddSwatch(0xFF445566, u"%%");
    // Taken before the read, which replaces these objects and leaves the three pointers above
    // unusable.
    const std::vector<uint32_t> oldIDs = {preset->m_nUID, picker->m_nUID, layer->m_nUID};
    const Bytes block = Block(0);

    ReadBack(block);
    ASSERT_EQ(box->UserObjectCount(), 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"My oil", "Wheel", "Top"}));
    auto* readPreset = dynamic_cast<CQK4ToolboxPreset*>(box->GetUserObjectByIndex(0));
    ASSERT_NE(readPreset, nullptr);
    EXPECT_EQ(uint32_t(readPreset->m_nToolCommandID), uint32_t(kOilBrush));
    EXPECT_EQ(Utf8(readPreset->m_csCollection), "Oils");
    EXPECT_EQ(Utf8(readPreset->m_csItem), "Thick");
    ASSERT_NE(readPreset->Thumbnail(), nullptr);
    EXPECT_EQ(readPreset->Thumbnail()->GetWidth(), 6);
    // Row 3, column 5 is the last pixel of the 6 x 4 picture, so a thumbnail cut short or read at
    // the wrong width would show here.
    EXPECT_EQ(uint32_t(CImNav(readPreset->Thumbnail()).Row(3)[5].Value()), 0xFF336699u);
    auto* readLayer = dynamic_cast<CQK4ToolboxLayer*>(box->GetUserObjectByIndex(2));
    ASSERT_NE(readLayer, nullptr);
    EXPECT_EQ(readLayer->m_nLayerUID, uint32_t(backbone.m_aLayers[2]->m_nLayerUID));
    // The pinboard's order, the same objects pinned.
    ASSERT_EQ(box->PinnedCount(), 2);
    EXPECT_EQ(box->PinnedObject(0), readLayer);
    EXPECT_EQ(box->PinnedObject(1), readPreset);
    EXPECT_EQ(box->GetUserObjectByIndex(1)->m_nPinboardSlot, -1);
    // The painting's swatches, pinned again to the toolbox's list.
    EXPECT_EQ(LocalSwatches(), (std::vector<std::string>{"FF112233 one", "FF445566 %%"}));
    // The pinboard refers to swatches by unique id, so its entries must match the ids the swatch
    // manager gave during this read.
    ASSERT_EQ(box->PinnedSwatchCount(), 2);
    EXPECT_EQ(box->PinboardSwatchByIndex(0), uint32_t((*swatches->SwatchArray(1))[0]->m_nUID));
    // New unique ids every read; the block written again is the same.
    for (long k = 0; k < 3; ++k)
        for (uint32_t old : oldIDs)
            EXPECT_NE(box->GetUserObjectByIndex(k)->m_nUID, old);
    // The objects have new ids by now, yet the bytes match, so no object id finds its way into the
    // block. The comparison also covers any field not checked one by one above.
    EXPECT_EQ(Hex(Block(0)), Hex(block));
}

TEST_F(CToolboxFileTest, AToolboxFileLeavesOutLayersAndLoadingItReplacesTheObjects)
{
    (void)AddPicker(u"Wheel");
    (void)AddLayerObject(0);
    // Neither the stencil nor the reference is among the names expected after the load; only the
    // picker and the tracing come back.
    ASSERT_EQ(box->AddStencil(7, 0), 0);
    ASSERT_EQ(box->AddReference(9, 0), 0);
    auto tracing = std::make_unique<CQK4ToolboxTracing>();
    tracing->Definition()->m_csPath = gCString(u"/pictures/trace.png");
    tracing->Definition()->m_nFitMode = CTracingImageDef::kTile;
    tracing->m_csName = gCString(u"Trace");
    ASSERT_EQ(box->AddUserObject(tracing.release(), 0, 1), 0);
    gCFRef target(folder.Path("kept.toolbox"));
    ASSERT_EQ(box->SaveToolboxTo(&target), 0);
    // Held now: two others, whose ids are never handed out again.
    box->ClearUserObjects(0);
    // The two ids are copied at once, because the load below replaces the objects they belong to.
    const uint32_t a = AddPicker(u"Other")->m_nUID;
    const uint32_t b = AddLayerObject(1)->m_nUID;
    // Forgets the requests of the setup, so that the loading messages counted below come from this
    // load alone.
    ui.m_aRequests.clear();
    ASSERT_EQ(box->LoadToolboxFrom(&target), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Wheel", "Trace"}));
    auto* readTracing = dynamic_cast<CQK4ToolboxTracing*>(box->GetUserObjectByIndex(1));
    ASSERT_NE(readTracing, nullptr);
    EXPECT_EQ(readTracing->Definition()->m_nFitMode, CTracingImageDef::kTile);
    EXPECT_NE(box->GetUserObjectByIndex(0)->m_nUID, a);
    EXPECT_NE(box->GetUserObjectByIndex(0)->m_nUID, b);
    // Ids only count upwards: the loaded objects get numbers above the newest one in use before
    // the load, so an old id cannot come to mean a new object.
    EXPECT_GT(box->GetUserObjectByIndex(0)->m_nUID, b);
    // Redrawing is held off from the first change to the last.
    std::vector<int64_t> loading;
    for (const auto& request : ui.m_aRequests)
        if (request.m_nId == msgToolboxLoading)
            loading.push_back(request.m_nValue);
    // Exactly one pair is expected, 0 before the change and 1 after it. A missing 1 would leave
    // redrawing held off.
    EXPECT_EQ(loading, (std::vector<int64_t>{0, 1}));
    EXPECT_TRUE(Alerts().empty());
}

// --- Reading what is damaged or crafted ---

TEST_F(CToolboxFileTest, TheHeaderIsFoundAmongTheFirstFiveRecordsCaseAndBlanksIgnored)
{
    // A sound record with a tag the search does not want. Four of them put the header fifth, the
    // last place looked at; five put it sixth, where it is no longer found.
    const Bytes other = Rec(77, Int(1));
    struct Case
    {
        const char* what;
        Bytes bytes;
        long expected;
    } cases[] = {
        {"as written", Rec(4, Text(u"PIGMORA 4 TOOLBOX FILE", false)), 1},
        {"lower case", Rec(4, Text(u"pigmora 4 toolbox file")), 1},
        {"blanks around", Rec(4, Text(u" \tPIGMORA 4 TOOLBOX FILE  ")), 1},
        {"fifth record", Cat({other, other, other, other, Rec(4, Text(u"PIGMORA 4 TOOLBOX FILE"))}), 1},
        {"sixth record", Cat({other, other, other, other, other, Rec(4, Text(u"PIGMORA 4 TOOLBOX FILE"))}), 0},
        {"another text", Rec(4, Text(u"PIGMORA 4 SWATCH FILE")), 0},
        {"another tag", Rec(5, Text(u"PIGMORA 4 TOOLBOX FILE")), 0},
        {"cut off header", Bytes{4, 0, 0, 0, 48}, 0},
        {"empty", Bytes{}, 0},
    };
    for (const Case& c : cases)
    {
        gCMemFile file;
        if (!c.bytes.empty())
        {
            ASSERT_EQ(file.WriteBlock(c.bytes.data(), int64_t(c.bytes.size())), 0);
        }
        EXPECT_EQ(CQK4Toolbox::IsToolboxFile(&file), c.expected) << c.what;
        // The position must be back at the start whether or not the header was found, so that the
        // caller can go on to read the same file from its first record.
        EXPECT_EQ(file.GetFilePos(), 0) << c.what;
    }
    // The cast gives the null pointer its type for the call. A null file counts as no toolbox
    // file.
    EXPECT_EQ(CQK4Toolbox::IsToolboxFile(static_cast<gCFile*>(nullptr)), 0);
}

TEST_F(CToolboxFileTest, UnknownKindsAndUndecodableThumbnailsAreSkippedAndTheRestRead)
{
    // Complete but for its picture: the five bytes in record 1003 are no image, and the whole
    // preset is expected to be dropped, not kept without a thumbnail.
    const Bytes badPreset = Object(CQK4ToolboxObject::kPreset,
                                   Cat({Rec(1000, Int(int32_t(kOilBrush))), Rec(1001, Text(u"Oils")),
                                        Rec(1002, Text(u"Broken")), Rec(1003, Bytes{1, 2, 3, 4, 5})}));
    // Good pickers stand between the bad objects, so every skip must end exactly at the next
    // record. A skip of the wrong length would lose "b" or "c".
    ReadPayload(Cat({Rec(3, Int(1)), Picker(u"a"), Object(7, Rec(1, Int(-1))), Picker(u"b"),
                     Object(99, Rec(1000, Int(5))), badPreset, Picker(u"c")}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
}

// The program makes thumbnails at a tile's size; a file of a few kilobytes
// must not give an object a picture of hundreds of megabytes. A larger one
// reads as a thumbnail that does not decode: its preset is skipped.
TEST_F(CToolboxFileTest, AThumbnailLargerThanAnyThumbnailReadsAsOneThatDoesNotDecode)
{
    // Ties the cases below to the limit: 1024 x 1024 is exactly on it and 1025 x 1024 is 1024
    // pixels over. If the limit changes, the sizes have to change with it.
    ASSERT_EQ(toolboxrecords::kLargestThumbnailPixels, 1024 * 1024);
    const auto raw = [](int32_t w, int32_t h)
    {
        // Four 32-bit fields, then four bytes for each pixel. Width and height are widened before
        // they are multiplied, so the product is not formed in 32 bits.
        Bytes out = Cat({Int(int32_t(CRawImageCodec::kMagic)), Int(w), Int(h), Int(32)});
        out.resize(out.size() + size_t(w) * size_t(h) * 4, 0xFF);
        return out;
    };
    struct SCase
    {
        int32_t width, height, declaredW, declaredH;
        std::vector<std::string> names;
        int decodes;
    };
    // The first picture is at the limit and kept. The second is decoded once and then found too
    // large. The third holds just 3 x 2 pixels but declares 30000 x 30000, 900 million in all, and
    // must be turned down with no decoding, before memory of that size is asked for.
    const SCase cases[] = {{1024, 1024, 0, 0, {"Wide", "p"}, 1},
                           {1025, 1024, 0, 0, {"p"}, 1},
                           {3, 2, 30000, 30000, {"p"}, 0}};
    for (const SCase& c : cases)
    {
        codec.SetDeclaredSize(c.declaredW, c.declaredH);
        // The codec's count runs on through all cases, so each one looks at the difference.
        const int before = codec.m_nDecodes;
        ReadPayload(Cat({Rec(3, Int(1)),
                         Object(CQK4ToolboxObject::kPreset,
                                Cat({Rec(1000, Int(int32_t(kOilBrush))), Rec(1001, Text(u"Oils")),
                                     Rec(1002, Text(u"Wide")), Rec(1003, raw(c.width, c.height))})),
                         Picker(u"p")}));
        EXPECT_EQ(Names(), c.names) << c.width;
        EXPECT_EQ(codec.m_nDecodes - before, c.decodes) << c.width;
    }
    codec.SetDeclaredSize(0, 0);
}

// A preset object belongs to a tool, and a click on it chooses that tool by
// its command: a file naming another command there (closing the
// application, say) must not have the click run it.
TEST_F(CToolboxFileTest, PresetsNamingNoToolAreSkipped)
{
    // Leaves out record 1003: a preset without a thumbnail is complete and is read.
    const auto preset = [](int32_t tool, const char16_t* name)
    {
        return Object(CQK4ToolboxObject::kPreset,
                      Cat({Rec(1000, Int(tool)), Rec(1001, Text(u"Oils")), Rec(1002, Text(name))}));
    };
    // The first id is a command that belongs to no tool, and 0 is no command at all; both presets
    // are dropped. -1 stands for a tool that is not known and is kept, so the check must not
    // refuse everything outside the list of tools.
    ReadPayload(Cat({Rec(3, Int(1)), preset(int32_t(0xB2DFA111), u"quit"), preset(0, u"none"),
                     preset(-1, u"unknown"), preset(int32_t(kOilBrush), u"oil"), Picker(u"p")}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"unknown", "oil", "p"}));
}

// What was read before a damaged record stays; the damaged level ends.
TEST_F(CToolboxFileTest, ACutOffOrOverrunningRecordEndsItsLevelAndKeepsWhatCameBefore)
{
    const Bytes two = Cat({Picker(u"a"), Picker(u"b")});
    Bytes cut = Cat({two, Picker(u"c")});
    // Removes five of the last eight bytes of the name. The name record, the data record around it
    // and the object record around that now all claim more than is left.
    cut.resize(cut.size() - 5);
    // The third object's data claims more than its object record holds.
    const Bytes overrun = Cat({two, Rec(0, Cat({Rec(1, Int(6)), Rec(2, Rec(1000, Text(u"Cat")), 500)}))});
    // A record claiming more than the block holds, or a negative size.
    const Bytes tooLong = Cat({two, Rec(0, Picker(u"c"), int64_t(1) << 40), Picker(u"d")});
    // A reader that added this size to its position after the 12-byte header would land on the
    // start of the same record and read it for ever. Picker "d" behind it must not appear, as the
    // level ends here.
    const Bytes negative = Cat({two, Rec(0, Bytes{}, -12), Picker(u"d")});
    int which = 0;
    for (const Bytes& payload : {cut, overrun, tooLong, negative})
    {
        ReadPayload(payload);
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"})) << which++;
    }
}

TEST_F(CToolboxFileTest, TrayPositionsCloseTheirGapsAndColourlessSwatchesAreSkipped)
{
    // Positions 7 and 3 become tray places 1 and 0. The colourless swatch at position 1 is dropped
    // and leaves no hole, and the one at -1 joins the list but not the tray. Record 6 carries the
    // slot.
    const Bytes record = Cat({Rec(6, Int(2)), Swatch(0xFF000007, 7, u"seven"), Swatch(0, 1, u"none"),
                              Swatch(0xFF000003, 3, u"three"), Swatch(0xFF0000AA, -1, u"untrayed")});
    gCMemFile file;
    ASSERT_EQ(file.WriteBlock(record.data(), int64_t(record.size())), 0);
    // Starts at a value the record does not hold, so the 2 checked below must have come from the
    // file.
    long slot = -1;
    gCArray<long> tray;
    ASSERT_EQ(box->ParsePersistedSwatches(&file, &slot, &tray), 0);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(LocalSwatches(), (std::vector<std::string>{"FF000007 seven", "FF000003 three", "FF0000AA untrayed"}));
    gCArray<CQK3SwatchInfo*>* set = swatches->SwatchArray(1);
    ASSERT_EQ(tray.GetSize(), 2);
    // The list keeps the order of the file while the tray goes by position, so the first tray
    // entry is the second swatch, "three".
    EXPECT_EQ(tray[0], (*set)[1]->m_nUID);
    EXPECT_EQ(tray[1], (*set)[0]->m_nUID);
}

// Positions and slots come from the file: the largest a file can hold
// makes no room beyond what was read.
TEST_F(CToolboxFileTest, HugeSlotsAndTrayPositionsMakeNoRoomBeyondWhatWasRead)
{
    // The slots serve only to put the objects in order: "b" at 0 comes first and "a" at INT32_MAX
    // second, with nothing between them. An array sized by the slot would need more than two
    // thousand million entries.
    ReadPayload(Cat({Picker(u"a", INT32_MAX), Picker(u"b", 0),
                     Rec(5, Cat({Rec(6, Int(INT32_MAX)), Swatch(0xFF000001, INT32_MAX)}))}));
    ASSERT_EQ(box->PinnedCount(), 2);
    EXPECT_EQ(Utf8(box->PinnedObject(0)->ObjectName()), "b");
    EXPECT_EQ(Utf8(box->PinnedObject(1)->ObjectName()), "a");
    long slot = -1;
    gCArray<long> tray;
    const Bytes record = Cat({Swatch(0xFF000001, INT32_MAX), Swatch(0xFF000002, INT32_MAX - 1)});
    gCMemFile file;
    ASSERT_EQ(file.WriteBlock(record.data(), int64_t(record.size())), 0);
    ASSERT_EQ(box->ParsePersistedSwatches(&file, &slot, &tray), 0);
    // Two swatches were read, so the tray has two entries, although their positions are the two
    // highest an int32_t can hold.
    EXPECT_EQ(tray.GetSize(), 2);
}

// Random damage to a block of every record the reader knows: it never
// crashes, never loops, and never holds more than the block described.
TEST_F(CToolboxFileTest, DamagedBlocksNeverCrashLoopOrGrowBeyondTheirContent)
{
    auto icon = Plain(3, 2, 0xFF0000FF);
    (void)AddPreset(u"Thick", icon.get());
    (void)AddPicker(u"Wheel");
    ASSERT_EQ(box->PinToBoard(AddLayerObject(1), -1), 0);
    (void)AddSwatch(0xFF112233, u"one");
    // The painting's form is used because it also holds the layer object, which a toolbox file
    // would leave out.
    const Bytes block = Block(0);
    const Bytes seed(block.begin() + 12, block.end());
    // A fixed seed gives the same damage in the same order on each run, so the round number
    // printed by a failure is enough to reach it again.
    std::mt19937 random(20261215);
    const char* seconds = std::getenv("PIGMORA_TOOLBOX_FUZZ_SECONDS");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds ? std::atoi(seconds) : 0);
    // Both conditions have to run out: at least 3000 rounds are made, and more if the environment
    // variable sets a time that has not yet passed. Unset, the time is zero.
    for (long round = 0; round < 3000 || std::chrono::steady_clock::now() < until; ++round)
    {
        Bytes damaged = seed;
        const int changes = 1 + int(random() % 8);
        for (int k = 0; k < changes; ++k)
        {
            // The vector cannot be empty here, so the remainder is defined: the seed has content,
            // and the cut below keeps at least one byte.
            const size_t at = random() % damaged.size();
            switch (random() % 4)
            {
            case 0:
                damaged[at] = uint8_t(random());
                break;
            case 1:
                // In the top byte of a size, 0xFF makes it negative and 0x7F makes it enormous,
                // the two kinds of claim the reader has to turn down. Purely random bytes would
                // hit them less often.
                damaged[at] = random() % 2 ? 0xFF : 0x7F;
                break;
            case 2:
                damaged.resize(at + 1);
                break;
            default:
                // Moves everything behind it by one byte, so later tags and sizes are read from
                // the wrong places.
                damaged.insert(damaged.begin() + long(at), uint8_t(random()));
                break;
            }
        }
        // The doubles' records of what was asked would grow with the
        // rounds; the reader's own memory is what is watched.
        ui.m_aRequests.clear();
        ui.m_aWorkbenchAsks.clear();
        backbone.m_aRequests.clear();
        ReadPayload(damaged);
        // The seed describes three objects and one swatch, and each read replaces what the last
        // one left. More than that would mean content made up from damage or piling up over the
        // rounds.
        ASSERT_LE(box->UserObjectCount(), 3) << round;
        ASSERT_LE(box->PinnedCount(), box->UserObjectCount()) << round;
        ASSERT_LE(swatches->SwatchCount(1), 1) << round;
    }
}

// --- The file's commands ---

TEST_F(CToolboxFileTest, AFailedSaveLeavesTheOldFileAndIsReported)
{
    (void)AddPicker(u"Wheel");
    const Bytes old = {1, 2, 3};
    WriteFile(folder.Native("old.toolbox"), old);
    // A disk that is full: the write fails and nothing is put in place.
    if (std::filesystem::exists("/dev/full"))
    {
        // On Linux every write to this device fails for want of space. The result has to be the
        // one for a failed write, not the one for a file that could not be opened.
        gCFRef full(gCString(u"/dev/full"));
        EXPECT_EQ(box->SaveToolboxTo(&full), long(CQK4Toolbox::kWriteFailedText));
    }
    // A folder that cannot be written (not for a user above permissions).
    if (geteuid() != 0)
    {
        // The folder can still be entered and listed, but no entry can be made or replaced in it.
        // The old file keeps its own write permission, so the refusal shows that a save needs to
        // make a new entry in the folder and does not write over the old file directly.
        std::filesystem::permissions(folder.Root(), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_exec);
        gCFRef target(folder.Path("old.toolbox"));
        EXPECT_EQ(box->SaveToolboxTo(&target), long(CQK4Toolbox::kNotWritableText));
        // Given back before the test ends, as the temporary folder could not be emptied otherwise.
        // The check above is an EXPECT, so a failure there still reaches this line.
        std::filesystem::permissions(folder.Root(), std::filesystem::perms::owner_all);
    }
    EXPECT_EQ(ReadFile(folder.Native("old.toolbox")), old);
}

TEST_F(CToolboxFileTest, NamesThatLeaveTheirFolderAreRefused)
{
    (void)AddPicker(u"Wheel");
    // With "sub" in place, "sub/../up.toolbox" leads to a real location where a file could be
    // made. Without it the save could fail merely because the path does not exist.
    std::filesystem::create_directory(folder.Native("sub"));
    // The second name stays inside its folder and is refused all the same: two dots in a row are
    // enough, even in the middle of a file name.
    for (const gCString& path : {folder.Path("sub/../up.toolbox"), folder.Path("a..b.toolbox"), folder.Path("sub/..")})
    {
        gCFRef target(path);
        EXPECT_EQ(box->SaveToolboxTo(&target), long(CQK4Toolbox::kDialogFailedText)) << Utf8(path);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Native("up.toolbox")));
    EXPECT_FALSE(std::filesystem::exists(folder.Native("a..b.toolbox")));
}

TEST_F(CToolboxFileTest, LoadingWhatIsNoToolboxFileChangesNothing)
{
    (void)AddPicker(u"Wheel");
    // A well-formed record with the right tag, so only its text can give the file away. This is
    // reported as no toolbox, while the missing file below is reported as unreadable.
    WriteFile(folder.Native("not.toolbox"), Rec(4, Text(u"PIGMORA 4 SWATCH FILE")));
    gCFRef notOne(folder.Path("not.toolbox"));
    EXPECT_EQ(box->LoadToolboxFrom(&notOne), long(CQK4Toolbox::kNotToolboxText));
    gCFRef missing(folder.Path("missing.toolbox"));
    EXPECT_EQ(box->LoadToolboxFrom(&missing), long(CQK4Toolbox::kUnreadableText));
    // A block that runs past the end of the file fails the load.
    WriteFile(folder.Native("cut.toolbox"),
              Cat({Rec(4, Text(u"PIGMORA 4 TOOLBOX FILE", false)), Bytes{0x80, 0x45, 0, 0xFF, 99, 0, 0, 0}}));
    // The header line is good, so the file passes as a toolbox. Behind it stand only 8 of the 12
    // bytes of the block's header: the tag and half of the size.
    gCFRef cut(folder.Path("cut.toolbox"));
    EXPECT_EQ(box->LoadToolboxFrom(&cut), long(CQK4Toolbox::kUnreadableText));
    // After three failed loads the picker is still there, so the held objects may be cleared only
    // once the file has proved readable.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Wheel"}));
}
} // namespace toolboxpersistencytest
