/*
 * Checks the parts of CPSFilter one by one, without loading a plug-in or sending a selector.
 * Property lists built by PiPLWriter go to FindResources and GetResource, a small layered document
 * goes through SetupPhotoshopStructures, and the suites and callback tables are called the way a
 * plug-in would call them. Those tables are static and InitializeSuiteStructures prepares them, so
 * the tests that use them call it first. Error mapping and display drawing are plain calls,
 * checked against worked values.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CImage.h"
#include "CPSFilter.h"
#include "CPSHandles.h"
#include "CPSLayerDesc.h"
#include "CPluginFilterTargetInfo.h"
#include "PiPLWriter.h"
#include "PluginTestSupport.h"
#include "gCMemory.h"

namespace
{
using PiPLWriter::Code;
using PiPLWriter::List;
using PiPLWriter::Modes;
using PiPLWriter::Number;
using PiPLWriter::SProperty;
using PiPLWriter::Text;

// Gives FindResources' verdict on a complete list: 0 when the filter is accepted, 22 when it is
// refused.
long Judge(CPSFilter& filter, const std::vector<unsigned char>& list)
{
    return filter.FindResources(list.data(), list.size());
}

// Copies into a std::string, so that EXPECT_EQ compares characters and not pointers.
std::string Ascii(const gCString& text)
{
    return std::string(text.Ascii().c_str());
}

// The allocator failing every request above a size, for as long as it lives.
class CFailingAllocator
{
public:
    // The hooks are plain function pointers, so their lambdas cannot capture and the limit has to
    // be static. Two of these objects at once would share one limit. A request of exactly the
    // limit still succeeds.
    explicit CFailingAllocator(unsigned long limit)
    {
        // Set before the hooks go in, so no request is measured against an old limit.
        s_nLimit = limit;
        gCMemory::m_pAllocProc = [](unsigned long size) -> void* {
            return size > s_nLimit ? nullptr : gCMemory::MallocProc(size);
        };
        gCMemory::m_pReallocProc = [](void* block, unsigned long size) -> void* {
            return size > s_nLimit ? nullptr : gCMemory::ReallocProc(block, size);
        };
    }
    // Puts the usual procedures back for the whole program, even when an ASSERT leaves the test
    // early.
    ~CFailingAllocator() { gCMemory::ResetProcs(); }

private:
    static inline unsigned long s_nLimit = 0;
};
} // namespace

TEST(CPSFilterProperties, ListsAreJudgedByKindModeAndVersion)
{
    // The accepted list the cases start from: version 1, with grey and RGB modes. Each case
    // changes one property, so a refusal can be traced to it.
    const auto base = PiPLWriter::FilterProperties("Blur", "Tests", "PluginMain");
    auto without = [&](const std::string& key) {
        std::vector<SProperty> out;
        for (const SProperty& p : base)
            if (p.key != key)
                out.push_back(p);
        return out;
    };
    // Replaces data only where the key exists; an unknown key would return the list unchanged and
    // test nothing.
    auto with = [&](const std::string& key, std::vector<unsigned char> data) {
        std::vector<SProperty> out = base;
        for (SProperty& p : out)
            if (p.key == key)
                p.data = data;
        return out;
    };
    // Kind, version and modes must all be present and usable. Grey alone is enough and CMYK alone
    // is not; version 0 counts the same as none, and two bytes of a four-byte kind are not taken
    // as a match.
    struct Case
    {
        const char* name;
        std::vector<SProperty> properties;
        long result;
    } cases[] = {
        {"a grey and RGB filter", base, 0},
        {"grey only", with("mode", Modes({1})), 0},
        {"without a version", without("vers"), 22},
        {"version 0", with("vers", Number(0)), 22},
        {"CMYK only", with("mode", Modes({4})), 22},
        {"without modes", without("mode"), 22},
        {"not a filter", with("kind", Number(Code("8BAM"))), 22},
        {"a kind too short", with("kind", {'8', 'B'}), 22},
    };
    for (const Case& c : cases)
    {
        // A fresh filter for each case, so modes or a version from an earlier list cannot carry
        // over.
        CPSFilter filter;
        EXPECT_EQ(Judge(filter, List(c.properties)), c.result) << c.name;
    }
    CPSFilter filter;
    ASSERT_EQ(Judge(filter, List(base)), 0);
    // One bit for each mode number: grey is 1 and RGB is 3, so the value is 2 + 8 = 10.
    EXPECT_EQ(filter.m_nModes, (1u << 1) | (1u << 3));
    EXPECT_EQ(filter.m_nVersion, 1);
}

TEST(CPSFilterProperties, AShortFilterCaseTableChangesOnlyItsFirstEntries)
{
    auto properties = PiPLWriter::FilterProperties("Blur", "Tests", "PluginMain");
    // Two entries and half of a third: 10 bytes.
    properties.push_back({"fici", {0, 2, 8, 0, 3, 0, 0, 1, 0, 4}});
    CPSFilter filter;
    ASSERT_EQ(Judge(filter, List(properties)), 0);
    // Entries are four bytes each. The ten bytes fill the first two, then put 0 and 4 into the
    // first half of the third, whose other half keeps its default zeros. The remaining four stay
    // at the default {1, 1, 0, 0}.
    const FilterCaseInfo expected[7] = {{0, 2, 8, 0}, {3, 0, 0, 1}, {0, 4, 0, 0}, {1, 1, 0, 0},
                                        {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(std::memcmp(&filter.m_FilterCases[i], &expected[i], 4), 0) << i;
}

TEST(CPSFilterProperties, TextsAndTheEntryPoint)
{
    const auto list = PiPLWriter::Filter("Sharpen \x8A", "Mine", "Entry_1");
    EXPECT_EQ(Ascii(CPSFilter::GetResource(list.data(), list.size(), Code("catg"))), "Mine");
    EXPECT_EQ(Ascii(CPSFilter::GetResource(list.data(), list.size(), Code("mach"))), "Entry_1");
    // Mac Roman 0x8A is a with diaeresis.
    EXPECT_EQ(CPSFilter::GetResource(list.data(), list.size(), Code("name"))[8], u'\u00E4');
    // A missing key and an unreadable text look the same to the caller: both give an empty string.
    EXPECT_TRUE(CPSFilter::GetResource(list.data(), list.size(), Code("zzzz")).IsEmpty());
    // A length byte past the property's data gives no text.
    const auto bad = List({{"name", {9, 'a', 'b'}}});
    EXPECT_TRUE(CPSFilter::GetResource(bad.data(), bad.size(), Code("name")).IsEmpty());
}

TEST(CPSFilterProperties, AListCutShortIsNeverReadPastItsEnd)
{
    const auto properties = PiPLWriter::FilterProperties("Blur", "Tests", "PluginMain");
    const auto whole = List(properties);
    // Kind, version and modes come first; the mode word's two bytes end
    // them, before its padding.
    const size_t judged = List({properties[0], properties[1], properties[2]}).size() - 2;
    // Every cut of the list: no property past the cut is found, and the
    // sanitizers see no read beyond the copy.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        // Copied to a block of exactly this length, so that a read past the cut leaves the
        // allocation, where a sanitizer can see it.
        std::vector<unsigned char> part(whole.begin(), whole.begin() + long(cut));
        CPSFilter filter;
        EXPECT_EQ(filter.FindResources(part.data(), part.size()), cut < judged ? 22 : 0) << cut;
        // The entry point's text is the last data: it is there once its
        // bytes are, with or without the padding after them.
        const size_t machPadding = (4 - (8 + 1 + std::strlen("PluginMain")) % 4) % 4;
        // Worked out: 8 + 1 + 10 = 19 bytes need one byte of padding to reach 20. So only the
        // longest cut, one byte short of the whole list, still yields the entry point.
        EXPECT_EQ(CPSFilter::GetResource(part.data(), part.size(), Code("mach")).IsEmpty(),
                  cut < whole.size() - machPadding)
            << cut;
    }
    // The first match decides even when it is too short.
    const auto twice = List({{"vers", {0, 1}}, {"vers", Number(3)}});
    // The last argument is the least size wanted. The first vers has 2 bytes, not 4, and the
    // search ends there without going on to the complete one.
    EXPECT_EQ(CPSFilter::GlobalFindProperty(twice.data(), twice.size(), Code("8BIM"), Code("vers"), 4), nullptr);
}

// Builds the document description a plug-in reads, once without and once with a selection, and
// walks its linked lists. Write access is the point: only the target layer's channels and
// transparency carry a write port, while the other layers, the merged image and the selection can
// only be read.
TEST(CPSFilterDocument, ThreeLayersWithTheTargetInTheMiddle)
{
    PluginLayerFixture world(6, 4, 3);
    CPluginFilterTargetInfo target;
    target.m_nLayer = 1;
    target.m_nWidth = 6;
    target.m_nHeight = 4;
    target.m_nBitsPerPixel = 32;
    target.m_nBitsPerChannel = 8;
    for (long selection : {0L, 1L})
    {
        target.m_fSelection = int32_t(selection);
        CPSFilter filter;
        // Comes before the setup call, which fills the static record that the checks below read.
        CPSFilter::InitializeSuiteStructures();
        filter.m_pManager = &world.m_PluginManager;
        filter.SetupPhotoshopStructures(target);
        const ReadImageDocumentDesc& doc = *CPSFilter::m_sFRec.documentInfo;
        int layers = 0;
        for (const ReadLayerDesc* layer = doc.layersDescriptor; layer; layer = layer->next, ++layers)
        {
            int channels = 0;
            for (const ReadChannelDesc* c = layer->compositeChannelsList; c; c = c->next, ++channels)
                EXPECT_EQ(c->writePort != nullptr, layers == 1) << layers << " " << c->name;
            // Colour channels only; transparency hangs on the layer separately and is not part of
            // this list.
            EXPECT_EQ(channels, 3);
            ASSERT_NE(layer->transparency, nullptr);
            EXPECT_EQ(layer->transparency->writePort != nullptr, layers == 1);
            EXPECT_EQ(layer->sheetID, layers);
        }
        EXPECT_EQ(layers, 3);
        for (const ReadChannelDesc* c = doc.mergedCompositeChannels; c; c = c->next)
            EXPECT_EQ(c->writePort, nullptr);
        // Compares addresses: the target's channels are the second layer's own list, not a copy of
        // it.
        EXPECT_EQ(doc.targetCompositeChannels, doc.layersDescriptor->next->compositeChannelsList);
        EXPECT_EQ(doc.selection != nullptr, selection == 1);
        if (doc.selection)
        {
            EXPECT_EQ(doc.selection->writePort, nullptr);
            EXPECT_EQ(std::string(doc.selection->name), "Selection");
        }
        // Ports find their channels.
        EXPECT_EQ(CPSFilter::GetChannelPort(256 + 2), CPSFilter::m_LayerDescriptor[1]->m_aChannels[2].get());
        // A port number is the layer times 256 plus the channel, with 254 for transparency. So 258
        // is channel 2 of layer 1, and 766 is the transparency of layer 2.
        EXPECT_EQ(CPSFilter::GetChannelPort(2 * 256 + 254), &CPSFilter::m_LayerDescriptor[2]->m_Transparency);
        // The layers are 0 to 2, so 768 names one that does not exist. The next value has an even
        // larger layer part and must also give null, not an index out of range.
        EXPECT_EQ(CPSFilter::GetChannelPort(3 * 256), nullptr);
        EXPECT_EQ(CPSFilter::GetChannelPort(0xFFFFFF03u), nullptr);
    }
}

TEST(CPSFilterSuites, AcquireSuiteByNameAndVersion)
{
    CPSFilter::InitializeSuiteStructures();
    SPBasicSuite* basic = CPSFilter::BasicSuite();
    // Names match without regard to case. The handle suite exists in versions 1 and 2 and the
    // buffer suite in 1, while kPSExpresViewSuite is given out even for version 99.
    struct Case
    {
        const char* name;
        int32_t version;
        SPErr result;
    } cases[] = {
        {kPSHandleSuite, 2, kSPNoError},
        {kPSHandleSuite, 3, kSPSuiteNotFoundError},
        {"photoshop HANDLE suite for plug-ins", 1, kSPNoError},
        {kPSBufferSuite, 1, kSPNoError},
        {kPSBufferSuite, 2, kSPSuiteNotFoundError},
        {kPSExpresViewSuite, 99, kSPNoError},
        {"No Such Suite", 1, kSPSuiteNotFoundError},
    };
    for (const Case& c : cases)
    {
        // Starts non-null, so the check below also proves that a failed request clears the
        // caller's pointer.
        const void* suite = &c;
        EXPECT_EQ(basic->AcquireSuite(c.name, c.version, &suite), c.result) << c.name << " " << c.version;
        EXPECT_EQ(suite != nullptr, c.result == kSPNoError) << c.name;
    }
    EXPECT_EQ(basic->AcquireSuite(kPSHandleSuite, 2, nullptr), kSPBadParameterError);
    EXPECT_TRUE(basic->IsEqual("AS ZString Suite", "as zstring SUITE"));
    // One letter shorter: a common beginning does not make two names equal.
    EXPECT_FALSE(basic->IsEqual("AS ZString Suite", "AS ZString Suit"));
}

TEST(CPSFilterSuites, AllocationFailuresGiveTheirCodes)
{
    CPSFilter::InitializeSuiteStructures();
    SPBasicSuite* basic = CPSFilter::BasicSuite();
    const PSBufferSuite1* buffers = nullptr;
    ASSERT_EQ(basic->AcquireSuite(kPSBufferSuite, 1, reinterpret_cast<const void**>(&buffers)), kSPNoError);
    // Installed after the suite is acquired, so only the requests below meet the 4096-byte limit.
    const CFailingAllocator failing(4096);

    // New takes the wanted size here and the least acceptable one as its second argument. The
    // gigabyte fails, so it falls back to the minimum and writes back 100, not the largest size
    // that would have fitted.
    uint32_t size = 1u << 30;
    Ptr block = buffers->New(&size, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(buffers->GetSize(block), 100u);
    std::memset(block, 1, 100);
    buffers->Dispose(&block);
    EXPECT_EQ(block, nullptr);
    size = 1u << 30;
    // Here the minimum, 512 MB, is over the limit as well, so there is no block and the size comes
    // back as 0.
    EXPECT_EQ(buffers->New(&size, 1u << 29), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(buffers->New(nullptr, 0), nullptr);

    void* plain = &size;
    EXPECT_EQ(basic->AllocateBlock(1u << 20, &plain), kSPOutOfMemoryError);
    EXPECT_EQ(plain, nullptr);
    EXPECT_EQ(basic->AllocateBlock(16, &plain), kSPNoError);
    void* grown = &size;
    // A failed reallocation leaves the old block valid and still owned by the caller, which is why
    // plain is freed below.
    EXPECT_EQ(basic->ReallocateBlock(plain, 1u << 20, &grown), kSPOutOfMemoryError);
    EXPECT_EQ(grown, nullptr);
    EXPECT_EQ(basic->FreeBlock(plain), kSPNoError);

    BufferID id = &size;
    // The buffer procedures report the same shortage as -40, not with the suite's code, and clear
    // the ID as well.
    EXPECT_EQ(CPSFilter::m_BufferProcs.allocateProc(1 << 20, &id), -40);
    EXPECT_EQ(id, nullptr);
    EXPECT_EQ(CPSFilter::m_BufferProcs.allocateProc(64, nullptr), paramErr);
    ASSERT_EQ(CPSFilter::m_BufferProcs.allocateProc(64, &id), noErr);
    EXPECT_NE(CPSFilter::m_BufferProcs.lockProc(id, 0), nullptr);
    CPSFilter::m_BufferProcs.freeProc(id);
}

TEST(CPSFilterSuites, HandlesKeepTheirBlockThroughTheMasterPointer)
{
    CPSFilter::InitializeSuiteStructures();
    const PSHandleSuite2* suite = nullptr;
    ASSERT_EQ(CPSFilter::BasicSuite()->AcquireSuite(kPSHandleSuite, 2, reinterpret_cast<const void**>(&suite)),
              kSPNoError);
    // A handle points to a master pointer, which points to the block. Growing may move the block,
    // so the test reads *h again after SetSize and keeps no old address.
    Handle h = suite->New(8);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "abcdefgh", 8);
    EXPECT_EQ(suite->SetSize(h, 1 << 16), noErr);
    EXPECT_EQ(std::memcmp(*h, "abcdefgh", 8), 0);
    EXPECT_EQ(suite->GetSize(h), 1 << 16);
    Ptr address = nullptr;
    // Starts at 1, so the 0 expected below must have been written by SetLock as the earlier state.
    Boolean wasLocked = 1;
    suite->SetLock(h, 1, &address, &wasLocked);
    EXPECT_EQ(address, *h);
    EXPECT_EQ(wasLocked, 0);
    // A locked block cannot move, so it cannot grow.
    EXPECT_EQ(suite->SetSize(h, 1 << 20), memFullErr);
    // Unlocking accepts null for the address and still reports the earlier state, now 1.
    suite->SetLock(h, 0, nullptr, &wasLocked);
    EXPECT_EQ(wasLocked, 1);
    EXPECT_EQ(suite->GetSize(nullptr), 0);
    suite->Dispose(h);
    suite->Dispose(nullptr);
    // A handle of size 0 is a real handle with a master pointer. It differs from null and has to
    // be disposed of like the others.
    Handle empty = CPSFilter::m_HandleProcs.newProc(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CPSFilter::m_HandleProcs.getSizeProc(empty), 0);
    CPSFilter::m_HandleProcs.disposeProc(empty);
}

TEST(CPSFilterSuites, FixedAnswersOfTheProceduresNotOffered)
{
    CPSFilter::InitializeSuiteStructures();
    EXPECT_EQ(CPSFilter::m_ResourceProcs.countProc(Code("PiMI")), 0);
    EXPECT_EQ(CPSFilter::m_ResourceProcs.addProc(Code("PiMI"), nullptr), -40);
    EXPECT_EQ(CPSFilter::m_PropertyProcs.getPropertyProc(0, 0, 0, nullptr, nullptr), -40);
    ColorServicesInfo info{};
    // A block whose stated size does not fit the structure is refused before its contents are
    // used.
    info.infoSize = 36;
    EXPECT_EQ(CPSFilter::DirectCallback_ColorServices(&info), paramErr);
    EXPECT_EQ(CPSFilter::DirectCallback_ColorServices(nullptr), paramErr);
    info.infoSize = sizeof info;
    info.selector = 7;
    // Set to 1 to show that the call clears it: it succeeds but claims no gamut information.
    info.resultGamutInfoValid = 1;
    EXPECT_EQ(CPSFilter::DirectCallback_ColorServices(&info), noErr);
    EXPECT_EQ(info.resultGamutInfoValid, 0);
    PIChannelPort read = nullptr;
    int port = 0;
    EXPECT_EQ(CPSFilter::m_ChannelPortProcs.readPortForWritePortProc(&read, &port), noErr);
    // A write port serves as its own read port. The address of a local int comes back unchanged,
    // so no lookup takes place.
    EXPECT_EQ(read, &port);
    EXPECT_EQ(CPSFilter::m_ChannelPortProcs.readPortForWritePortProc(nullptr, &port), paramErr);
}

TEST(CPSFilterErrors, OperatingSystemErrorsMapToFrameworkCodes)
{
    // Several system errors share one code: the memory errors -108, -109 and -111 give 5, and -19,
    // -43 and -46 give 16. Codes without an entry of their own, such as -1 and 42, fall to 1.
    const std::pair<long, long> cases[] = {{0, 0},    {-128, 4}, {-108, 5}, {-109, 5}, {-111, 5}, {-50, 6},
                                           {-23, 14}, {-43, 16}, {-19, 16}, {-46, 16}, {-1, 1},   {42, 1}};
    for (const auto& [error, code] : cases)
        EXPECT_EQ(CPSFilter::MapMacError(error), code) << error;
}

TEST(CPSFilterDisplay, AnInvertedMaskShowsTheBareCheckerboardWhereItIsFull)
{
    // Two RGB pixels interleaved; the mask hides the first entirely.
    const uint8_t pixels[] = {200, 100, 50, 10, 20, 30};
    // The mask is inverted: 255 hides its pixel and 0 lets it through.
    uint8_t maskBytes[] = {255, 0};
    PSPixelMask mask{nullptr, maskBytes, 2, 1, 4, 0};
    PSPixelMap map{};
    map.version = 1;
    // Top, left, bottom, right: one row of two pixels.
    map.bounds = VRect{0, 0, 1, 2};
    map.imageMode = plugInModeRGBColor;
    // Two pixels of 3 bytes each. The planes lie one byte apart, so red, green and blue of a pixel
    // are neighbours.
    map.rowBytes = 6;
    map.colBytes = 3;
    map.planeBytes = 1;
    map.baseAddr = const_cast<uint8_t*>(pixels);
    map.masks = &mask;
    CImage picture;
    // Drawn at column 3: the first pixel falls on a dark square, the
    // second (column 4) on a light one.
    ASSERT_EQ(CPSFilter::ComposeDisplayPixels(map, map.bounds, 0, 3, picture), noErr);
    void* p = nullptr;
    ASSERT_EQ(picture.Lock(p), 0);
    // The row may be read only until Unlock, so both checks stand before it.
    const auto* row = static_cast<const CPixel*>(p);
    // The hidden pixel is replaced by the opaque grey of a dark square, with nothing left of 200,
    // 100, 50. The second keeps its own colour: 10, 20, 30 is 0A, 14, 1E in hex.
    EXPECT_EQ(row[0].Value(), 0xFFE0E0E0u);
    EXPECT_EQ(row[1].Value(), 0xFF0A141Eu);
    (void)picture.Unlock();
    // A rectangle reaching past the map is refused.
    EXPECT_EQ(CPSFilter::ComposeDisplayPixels(map, VRect{0, 0, 1, 3}, 0, 0, picture), paramErr);
    EXPECT_EQ(CPSFilter::DirectCallback_DisplayPixels(nullptr, &map.bounds, 0, 0, nullptr), paramErr);
}
