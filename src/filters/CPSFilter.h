#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "CPSChannelDesc.h"
#include "CPSFilterImageBuffer.h"
#include "CPSLayerDesc.h"
#include "FilterPluginAbi.h"
#include "gCCmdTarget.h"
#include "gCString.h"

class CPSFilterPluginManagerFace;
class CImage;
class gCProgress;
struct CPluginFilterTargetInfo;

// One filter of a plug-in bundle: what its property list says of it, and
// the run of the filter on a target layer through the plug-in's selectors.
// The record handed to the plug-in, its procedure tables and the document
// description are shared by every filter: only one filter runs at a time,
// on the interface thread.
class CPSFilter : public gCCmdTarget
{
public:
    static constexpr size_t kFilterCases = 7;

    CPSFilter();
    ~CPSFilter() override;

    // --- The property list ---
    // Judges a list and reads its modes, version and filter cases: 0 when it
    // describes a filter for grey or RGB with a version, 22 otherwise.
    [[nodiscard]] long FindResources(const unsigned char* pipl, size_t length);
    // The text of a property ('catg', 'name', 'mach'); empty when absent.
    static gCString GetResource(const unsigned char* pipl, size_t length, uint32_t key);
    // The property of that vendor and key, or null: the first match decides,
    // refused when shorter than the minimum. A property running past the
    // list's end ends the walk.
    static const PIProperty* GlobalFindProperty(const unsigned char* pipl, size_t length, uint32_t vendor,
                                                uint32_t key, uint32_t minimumLength);

    // --- The run ---
    // Fills the shared tables and clears the shared record.
    static void InitializeSuiteStructures();
    // Runs the filter on the prepared target: 0 done, 4 cancelled, 6 when
    // the bundle cannot be loaded, 8 without its entry point, or the code of
    // a failure, reported once.
    [[nodiscard]] long ApplyFilter(CPluginFilterTargetInfo& target, long repeat, CPSFilterPluginManagerFace* manager);
    void SetupPhotoshopStructures(CPluginFilterTargetInfo& target);
    // Fills the record's data pointers for its current rectangles: 0 or a
    // code (6 for a rectangle or plane range the target cannot serve).
    [[nodiscard]] long LockFilterRecordMapsFromTarget();
    // Shows an operating-system error as the framework's code with the
    // plug-in's text; answers the code (0 shows nothing).
    static long ReportMacError(long error, const unsigned char* text);
    // The framework code of an operating-system error.
    static long MapMacError(long error);
    // Disposes the record's parameters.
    static void CleanGlobalBuffers();
    // The filter case of a run: with a selection 5 (or 2), without 4 (or 1).
    long ChooseFilterCase(long selection) const;
    // The channel a port id names; null when there is none.
    static CPSChannelDesc* GetChannelPort(uint32_t port);
    // A scratch channel of the plug-in's own, in the first empty slot (its
    // port numbered by the slot); null for a depth other than 8 or 16 or
    // when memory runs out.
    CPSChannelDesc* CreateCustomChannel(const VRect& rect, int32_t depth);
    // Deletes a scratch channel only when its slot holds that very channel,
    // and empties the slot.
    void DeleteCustomChannel(CPSChannelDesc* channel);

    // --- Direct callbacks of the record ---
    static Boolean DirectCallback_TestAbort();
    static void DirectCallback_Progress(int32_t done, int32_t total);
    static void DirectCallback_Host(int16_t selector, intptr_t* data);
    static void DirectCallback_ProcessEvent(void* event);
    static OSErr DirectCallback_DisplayPixels(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow,
                                              int32_t dstCol, void* platformContext);
    static OSErr DirectCallback_AdvanceState();
    static OSErr DirectCallback_ColorServices(ColorServicesInfo* info);
    // The picture the display callback shows for a map's rectangle drawn at
    // (dstCol, dstRow): each pixel over a checkerboard of 4-pixel squares
    // by its mask. paramErr for a map without pixels or a rectangle outside
    // its bounds, memFullErr when the picture cannot be made.
    static OSErr ComposeDisplayPixels(const PSPixelMap& source, const VRect& rect, int32_t dstRow, int32_t dstCol,
                                      CImage& picture);
    // The basic suite of the record (its tables filled by
    // InitializeSuiteStructures).
    static SPBasicSuite* BasicSuite();

    int32_t m_nDLL = -1;
    uint32_t m_nModes = 0;
    int32_t m_nVersion = 0;
    gCString m_csName;
    gCString m_csEntryPoint;
    int32_t m_nID = 0;
    int32_t m_fIncompatible = 0;
    int32_t m_fAbort = 0;
    FilterCaseInfo m_FilterCases[kFilterCases];
    CPSFilterPluginManagerFace* m_pManager = nullptr;
    CPluginFilterTargetInfo* m_pTarget = nullptr;
    std::unique_ptr<gCProgress> m_pProgress;
    int32_t m_fGray = 0;
    int32_t m_fTransparency = 0;
    int32_t m_nLayout = 0;

    // Shared by all filters and runs.
    static inline int32_t m_nIDSeed = 0;
    static inline bool m_fSuitesInitialized = false;
    static inline std::vector<std::unique_ptr<CPSChannelDesc>> m_aCustomChannel;
    static inline FilterRecord m_sFRec{};
    static inline BigDocumentStruct m_BigDocStruct{};
    static inline ReadImageDocumentDesc m_ReadDocDesc{};
    static inline std::vector<std::unique_ptr<CPSLayerDesc>> m_LayerDescriptor;
    static inline std::unique_ptr<CPSChannelDesc> m_SelectionChannel;
    static inline CPSFilter* m_pThisFilter = nullptr;
    static inline BufferProcs m_BufferProcs{};
    static inline ResourceProcs m_ResourceProcs{};
    static inline HandleProcs m_HandleProcs{};
    static inline ImageServicesProcs m_ImageServicesProcs{};
    static inline PropertyProcs m_PropertyProcs{};
    static inline ChannelPortProcs m_ChannelPortProcs{};
    static inline int32_t m_PlatformData[4] = {};
    // The exchange buffers of a run's pixels.
    static inline CPSFilterImageBuffer m_InputBuffer;
    static inline CPSFilterImageBuffer m_MaskBuffer;

private:
    // One selector call, the data word and result kept for the whole run.
    int16_t CallPlugin(PluginEntryProc entry, int16_t selector, intptr_t& data);
    void ChooseTargetKind(const CPluginFilterTargetInfo& target);
    void SetupDocumentDescription(const CPluginFilterTargetInfo& target);
    // The record's rectangles, in their 32-bit forms when the plug-in
    // works with those.
    static VRect InRect();
    static VRect OutRect();
    static VRect MaskRect();
    long MapInput(int32_t planesOfTarget);
    long MapOutput(int32_t planesOfTarget);
    long MapMask();
    // Sends a pixel request to the layer side through the manager.
    long ExchangePixels(CPSFilterImageBuffer& buffer, int32_t lo, int32_t hi, const VRect& source, int32_t mask,
                        int32_t interpolate);
};
