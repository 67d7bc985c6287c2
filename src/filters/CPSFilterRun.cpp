// The run of a filter: the record filled for the target, the plug-in's
// selectors in order with the checks between them, and the outcome.
#include <algorithm>
#include <cmath>
#include <string>

#include "CModuleLoaderService.h"
#include "CNativePath.h"
#include "CPSChannelPortSuite.h"
#include "CPSColorSpaceSuite.h"
#include "CPSDescriptorSuite.h"
#include "CPSDictionarySuite.h"
#include "CPSFilter.h"
#include "CPSFilterPluginManagerFace.h"
#include "CPSHandles.h"
#include "CPSZStringSuite.h"
#include "CPluginFilterTargetInfo.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCMemory.h"
#include "gCProgress.h"

namespace
{
constexpr uint32_t kLayerNameAndType = 0xFF0010DB;
constexpr uint32_t kLayerCount = 0xFF0010DA;

// The record the layer side fills for a layer's name and type.
struct SLayerNameAndType
{
    // The index is the question; the name and type are the answer. The caller starts both from
    // empty and 0, which then stand if nothing is filled in.
    int32_t m_nIndex;
    int32_t m_nUnused;
    gCString m_csName;
    int32_t m_nType;
};

int64_t FreeSpace()
{
    // The result goes into the record's 32-bit maxSpace, where a larger amount would turn
    // negative.
    return std::clamp<int64_t>(gCMemory::m_pFreeSpaceProc(), 0, 0x7FFFFFFF);
}

bool RunRectEmpty(const VRect& r)
{
    // A rectangle turned inside out counts as empty too. The run's loop relies on this to tell
    // when the plug-in asks for no more data.
    return r.right <= r.left || r.bottom <= r.top;
}

// Names the filter the suites serve: the running one, or none.
void SetupSuiteFilter(CPSFilter* filter)
{
    CPSChannelPortSuite::Instance().SetupProcPointers(filter);
    CPSZStringSuite::Instance().SetupProcPointers(filter);
    CPSDictionarySuite::Instance().SetupProcPointers(filter);
    CPSColorSpaceSuite::Instance().SetupProcPointers(filter);
    CPSDescriptorSuite::Instance().SetupProcPointers(filter);
}

// The bundle stays loaded from the load to the end of the run, whichever
// way the run ends, an exception from the plug-in included.
struct SLoadedBundle
{
    void* module = nullptr;
    ~SLoadedBundle()
    {
        if (module)
            CModuleLoaderService::Current()->Unload(module);
    }
};

// What a run leaves behind, dropped at its end however it ends.
struct SRunCleanUp
{
    CPSFilter& filter;
    ~SRunCleanUp()
    {
        CPSFilter::m_aCustomChannel.clear();
        // Between runs the suites have no filter to serve.
        SetupSuiteFilter(nullptr);
        filter.m_pProgress.reset();
        CPSFilter::m_InputBuffer.Reset();
        CPSFilter::m_MaskBuffer.Reset();
    }
};

int16_t Cut16(int64_t v)
{
    // Limits instead of cutting off bits: 40000 becomes 32767, where a plain cast would give
    // -25536.
    return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}
} // namespace

void CPSFilter::ChooseTargetKind(const CPluginFilterTargetInfo& target)
{
    // Bits per pixel over bits per channel gives the channel count, and together they fix gray or
    // colour, transparency and layout. The order of the tests matters, as the last branch takes
    // whatever is left.
    const int32_t bpp = target.m_nBitsPerPixel, bpc = target.m_nBitsPerChannel;
    if (bpp == 8)
    {
        m_fGray = 1, m_fTransparency = 0, m_nLayout = 0;
    }
    else if (bpp == 16)
    {
        // Sixteen bits can mean two things: 16 / 8 is two channels, gray with transparency, while
        // 16 / 16 is a single deep gray channel without it.
        m_fGray = 1, m_fTransparency = bpc == 8 ? 1 : 0, m_nLayout = bpc == 8 ? 0 : 1;
    }
    else if (bpp == 32 && bpc == 16)
    {
        m_fGray = 1, m_fTransparency = 1, m_nLayout = 1;
    }
    else if (bpp == 64)
    {
        m_fGray = 0, m_fTransparency = 1, m_nLayout = 3;
    }
    else
    {
        m_fGray = 0, m_fTransparency = 1, m_nLayout = 2;
    }
}

void CPSFilter::SetupDocumentDescription(const CPluginFilterTargetInfo& target)
{
    // The document description points into these descriptors, so it is reset together with them
    // and filled again from the new ones.
    m_LayerDescriptor.clear();
    m_SelectionChannel.reset();
    ReadImageDocumentDesc& doc = m_ReadDocDesc;
    doc = ReadImageDocumentDesc{};
    // Starts at 1, so a document whose count is not answered is described with one layer.
    long count = 1;
    (void)m_pManager->GetBackboneData(kLayerCount, m_pManager, int64_t(reinterpret_cast<intptr_t>(&count)));
    if (count < 0)
        count = 0;
    for (long i = 0; i < count; ++i)
    {
        SLayerNameAndType info{int32_t(i), 0, gCString(), 0};
        (void)m_pManager->GetBackboneData(kLayerNameAndType, m_pManager, int64_t(reinterpret_cast<intptr_t>(&info)));
        auto layer = std::make_unique<CPSLayerDesc>();
        // A channel that cannot be set up leaves its layer without it; the
        // plug-in then sees fewer channels, never a broken list.
        (void)layer->Setup(target, i, info.m_nType == 0 ? 1 : 0, info.m_csName);
        // Each descriptor is a separate heap object, so these links stay valid while the vector
        // grows and moves its pointers.
        if (!m_LayerDescriptor.empty())
            m_LayerDescriptor.back()->m_Desc.next = &layer->m_Desc;
        m_LayerDescriptor.push_back(std::move(layer));
    }
    const long filterCase = m_sFRec.filterCase;
    const bool transparencyPlane = m_fTransparency && (filterCase == 4 || filterCase == 5);
    // The target's layer number may lie outside the list; the document then keeps null target
    // channels instead of pointing past the end.
    const bool inList = target.m_nLayer >= 0 && target.m_nLayer < int64_t(m_LayerDescriptor.size());
    if (inList)
    {
        CPSLayerDesc& layer = *m_LayerDescriptor[size_t(target.m_nLayer)];
        if (transparencyPlane)
            doc.targetTransparency = &layer.m_Transparency.m_Desc;
        doc.targetCompositeChannels = layer.m_Desc.compositeChannelsList;
    }
    if (target.m_fSelection)
    {
        m_SelectionChannel = std::make_unique<CPSChannelDesc>();
        (void)m_SelectionChannel->Setup(CPSLayerDesc::TargetBounds(target), target.m_nBitsPerChannel, 19,
                                        CPSChannelDesc::kSelection, 1, gCString("Selection"));
        doc.selection = &m_SelectionChannel->m_Desc;
    }
    doc.layersDescriptor = m_LayerDescriptor.empty() ? nullptr : &m_LayerDescriptor.front()->m_Desc;
    (void)CPSLayerDesc::SetupMerged(target);
    doc.mergedCompositeChannels =
        CPSLayerDesc::m_MergedCompositeChannel.empty() ? nullptr : &CPSLayerDesc::m_MergedCompositeChannel[0]->m_Desc;
    if (transparencyPlane && inList && CPSLayerDesc::m_MergedTransparencyChannel)
        doc.mergedTransparency = &CPSLayerDesc::m_MergedTransparencyChannel->m_Desc;
    doc.minVersion = 0;
    doc.maxVersion = 2;
    doc.imageMode = m_fGray ? plugInModeGrayScale : plugInModeRGBColor;
    doc.depth = target.m_nBitsPerChannel;
    doc.bounds = VRect{0, 0, target.m_nHeight, target.m_nWidth};
    doc.hResolution = doc.vResolution = m_sFRec.imageHRes;
}

void CPSFilter::SetupPhotoshopStructures(CPluginFilterTargetInfo& target)
{
    FilterRecord& r = m_sFRec;
    const int32_t w = target.m_nWidth, h = target.m_nHeight;
    const gCRect bounds = CPSLayerDesc::TargetBounds(target);
    // Cases are counted from 1, hence the - 1 where the case's flags are looked up below.
    const long filterCase = ChooseFilterCase(target.m_fSelection);
    const bool transparencyPlane = m_fTransparency && (filterCase == 4 || filterCase == 5);
    const int16_t colourPlanes = m_fGray ? 1 : 3;
    // 16 bits give 2 bytes. The lower limit keeps the strides below from becoming 0 for a depth
    // under 8 bits.
    const int32_t bytesPerSample = std::max(1, target.m_nBitsPerChannel / 8);

    r.serialNumber = PI_CODE('S', 'l', 'v', 'D');
    r.abortProc = &DirectCallback_TestAbort;
    r.progressProc = &DirectCallback_Progress;
    r.imageSize = Point16{Cut16(h), Cut16(w)};
    r.planes = int16_t(colourPlanes + (transparencyPlane ? 1 : 0));
    r.filterRect = Rect16{0, 0, Cut16(h), Cut16(w)};
    const CPixel& bg = target.m_pxBackground;
    const CPixel& fg = target.m_pxForeground;
    // 257 spreads 0..255 over the full 16-bit range: 255 becomes 65535 and 128 becomes 32896.
    r.background = RGBColor16{uint16_t(bg.R() * 257), uint16_t(bg.G() * 257), uint16_t(bg.B() * 257)};
    r.foreground = RGBColor16{uint16_t(fg.R() * 257), uint16_t(fg.G() * 257), uint16_t(fg.B() * 257)};
    r.maxSpace = 0;
    r.bufferSpace = 0;
    r.haveMask = target.m_fSelection ? 1 : 0;
    r.autoMask = (m_FilterCases[filterCase - 1].flags1 & PIFilterWritesOutsideSelection) ? 0 : 1;
    r.backColor[0] = uint8_t(bg.R()), r.backColor[1] = uint8_t(bg.G()), r.backColor[2] = uint8_t(bg.B());
    r.backColor[3] = 255;
    r.foreColor[0] = uint8_t(fg.R()), r.foreColor[1] = uint8_t(fg.G()), r.foreColor[2] = uint8_t(fg.B());
    r.foreColor[3] = 255;
    r.hostSig = PIVendor8BIM;
    r.hostProc = &DirectCallback_Host;
    r.processEvent = &DirectCallback_ProcessEvent;
    r.displayPixels = &DirectCallback_DisplayPixels;
    r.advanceState = &DirectCallback_AdvanceState;
    r.colorServices = &DirectCallback_ColorServices;
    r.imageMode = m_fGray ? plugInModeGrayScale : plugInModeRGBColor;
    // Fixed holds 16 bits of whole number and 16 of fraction, so a resolution of 72 is stored as
    // 72 * 65536 = 4718592. The rates of 0x10000 below are 1.0 in the same form.
    const Fixed resolution = Fixed(std::lround(double(target.m_rResolution) * 65536.0));
    r.imageHRes = r.imageVRes = resolution;
    r.floatCoord = Point16{Cut16(bounds.top), Cut16(bounds.left)};
    r.wholeSize = Point16{Cut16(h), Cut16(w)};
    r.platformData = m_PlatformData;
    r.bufferProcs = &m_BufferProcs;
    r.resourceProcs = &m_ResourceProcs;
    r.handleProcs = &m_HandleProcs;
    r.imageServicesProcs = &m_ImageServicesProcs;
    r.propertyProcs = &m_PropertyProcs;
    r.channelPortProcs = &m_ChannelPortProcs;
    r.getPropertyObsolete = m_PropertyProcs.getPropertyProc;
    r.filterCase = int16_t(filterCase);
    r.samplingSupport = 1;
    r.inputRate = r.maskRate = 0x10000;
    r.inLayerPlanes = r.outLayerPlanes = r.absLayerPlanes = colourPlanes;
    r.inTransparencyMask = r.outTransparencyMask = transparencyPlane ? 1 : 0;
    r.absTransparencyMask = int16_t(m_fTransparency);
    r.inLayerMasks = r.outLayerMasks = r.absLayerMasks = 0;
    r.inInvertedLayerMasks = r.outInvertedLayerMasks = r.absInvertedLayerMasks = 0;
    r.inNonLayerPlanes = r.outNonLayerPlanes = r.absNonLayerPlanes = 0;
    r.inPlaneBytes = r.outPlaneBytes = bytesPerSample;
    // The samples of one pixel lie side by side, so a column step spans all planes: three colours
    // and transparency at 16 bits take 4 * 2 = 8 bytes.
    r.inColumnBytes = r.outColumnBytes = r.planes * bytesPerSample;
    r.inTileHeight = r.inTileWidth = r.absTileHeight = r.absTileWidth = 256;
    r.outTileHeight = r.outTileWidth = r.maskTileHeight = r.maskTileWidth = 256;
    r.descriptorParameters = &CPSDescriptorSuite::Instance().m_Params;
    BigDocumentStruct& big = m_BigDocStruct;
    // The 16-bit sizes in the main record stop at 32767; these carry the full width and height of
    // a larger image.
    big.imageSize32 = VPoint{h, w};
    big.filterRect32 = VRect{r.filterRect.top, r.filterRect.left, r.filterRect.bottom, r.filterRect.right};
    big.floatCoord32 = VPoint{bounds.top, bounds.left};
    big.wholeSize32 = VPoint{h, w};
    r.bigDocumentData = &big;
    r.sSPBasic = BasicSuite();
    r.plugInRef = this;
    r.depth = target.m_nBitsPerChannel;
    // Must follow the lines above: the description reads filterCase and imageHRes back from the
    // record.
    SetupDocumentDescription(target);
    r.documentInfo = &m_ReadDocDesc;
}

int16_t CPSFilter::CallPlugin(PluginEntryProc entry, int16_t selector, intptr_t& data)
{
    // Starts at 0, so an entry point that writes no result counts as successful. data is passed by
    // reference, which lets the plug-in keep a value of its own from one selector to the next.
    int16_t result = 0;
    entry(selector, &m_sFRec, &data, &result);
    return result;
}

long CPSFilter::ApplyFilter(CPluginFilterTargetInfo& target, long repeat, CPSFilterPluginManagerFace* manager)
{
    m_pThisFilter = this;
    m_pManager = manager;
    m_pTarget = &target;
    m_fAbort = 0;
    target.m_fPlanarOutput = 0;
    ChooseTargetKind(target);
    // A repeat keeps the buffers and suite structures of the earlier run, because the plug-in is
    // not asked for its parameters again. They are built anew only if they were not yet set up.
    if (!repeat || !m_fSuitesInitialized)
    {
        CleanGlobalBuffers();
        InitializeSuiteStructures();
    }
    // The setup below calls through the manager, so a null one has to end the run here.
    if (!manager)
        return 6;
    SetupPhotoshopStructures(target);
    SRunCleanUp cleanUp{*this};
    SetupSuiteFilter(this);

    const gCString bundle = manager->GetDLLBundlePath(m_nDLL);
    if (bundle.GetLength() == 0)
        return 6;
    // Declared after the clean-up object and so destroyed before it: the bundle is unloaded first,
    // then the suites lose their filter and the buffers are reset.
    SLoadedBundle loaded;
    loaded.module = CModuleLoaderService::Current()->Load(CNativePath::FromString(bundle) + "/plugin.so");
    if (!loaded.module)
        return 6;
    auto entry = reinterpret_cast<PluginEntryProc>(
        CModuleLoaderService::Current()->Symbol(loaded.module, CNativePath::FromString(m_csEntryPoint)));
    if (!entry)
        return 8;

    FilterRecord& r = m_sFRec;
    intptr_t data = 0;
    // The plug-in names the areas it wants by filling these rectangles. Left over from an earlier
    // run, they would make the loop below ask for data nobody requested.
    r.inRect = r.outRect = r.maskRect = Rect16{};
    m_BigDocStruct.inRect32 = m_BigDocStruct.outRect32 = m_BigDocStruct.maskRect32 = VRect{};
    r.inData = r.outData = r.maskData = nullptr;
    r.errorString = nullptr;

    if (!repeat)
    {
        const int16_t result = CallPlugin(entry, filterSelectorParameters, data);
        // A cancel in the plug-in's dialog ends the run as any other cancel
        // does: nothing is applied.
        if (result == userCanceledErr)
            return 4;
        if (result != noErr)
        {
            CleanGlobalBuffers();
            return ReportMacError(result, r.errorString);
        }
    }

    r.maxSpace = int32_t(FreeSpace());
    int16_t result = CallPlugin(entry, filterSelectorPrepare, data);
    if (result == noErr)
    {
        // Whole-image sizes in 64 bits: a large layer's product overflows 32.
        const int64_t whole = int64_t(m_BigDocStruct.imageSize32.v) * m_BigDocStruct.imageSize32.h * r.planes * 16 +
                              std::max<int32_t>(r.bufferSpace, 0);
        // Offers at least the computed whole-image amount, even when less is free. 1000 by 1000
        // with 4 planes gives 64000000 plus bufferSpace; 20000 by 20000 gives 25600000000 and is
        // cut to the 32-bit limit.
        r.maxSpace = int32_t(std::min<int64_t>(std::max(FreeSpace(), whole), 0x7FFFFFFF));
        result = CallPlugin(entry, filterSelectorStart, data);
    }

    long failure = 0; // a framework code from filling the data pointers
    int16_t continueResult = 0;
    // If prepare or start fails, neither continue nor finish is called. A result of 1 is treated
    // as a cancel, here and after the later selectors.
    if (result != noErr)
    {
        if (m_fAbort || result == 1)
            result = userCanceledErr;
    }
    else
    {
        // The plug-in drives the loop: each continue call may set new rectangles, and leaving all
        // three empty says that it is done. If start leaves them empty, continue is not called at
        // all.
        while ((!RunRectEmpty(InRect()) || !RunRectEmpty(OutRect()) || !RunRectEmpty(MaskRect())) && !m_fAbort)
        {
            // Repeated before every continue call, because the data pointers have to match the
            // rectangles the plug-in has just set.
            failure = LockFilterRecordMapsFromTarget();
            if (failure)
                break;
            continueResult = CallPlugin(entry, filterSelectorContinue, data);
            if (continueResult != noErr || m_fAbort)
                break;
        }
        // The plug-in may free what it holds, whatever went wrong.
        result = CallPlugin(entry, filterSelectorFinish, data);
        if (result == 1)
            result = userCanceledErr;
        // A cancel outranks everything else. Next comes an error from finish, and an error from
        // continue is used only if finish itself reported none.
        if (m_fAbort || continueResult == userCanceledErr || continueResult == 1)
            result = userCanceledErr;
        else if (result == noErr && continueResult != noErr)
            result = continueResult;
    }

    // Tested before the error branches, so a cancelled run returns 4 without a message and without
    // cleaning the global buffers.
    if (m_fAbort || result == userCanceledErr)
        return 4;
    if (result != noErr)
    {
        CleanGlobalBuffers();
        return ReportMacError(result, r.errorString);
    }
    // Reached only when the plug-in itself reported no error, so the user gets one message for a
    // run, not two.
    if (failure)
    {
        CleanGlobalBuffers();
        ReportError(failure, gCString());
        return failure;
    }
    return 0;
}
