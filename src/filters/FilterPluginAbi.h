/* The interface between Pigmora and a filter plug-in on 64-bit Linux.
 *
 * A plug-in is a folder "Name.plugin" holding "plugin.so" and its property
 * list "PiPL.bin". The host loads plugin.so, finds the entry point named by
 * the list's 'mach' property and calls it once per selector with the one
 * FilterRecord of the run. Every record here is laid out by this header
 * alone (natural alignment, fixed-width fields, pointers of 8 bytes); the
 * sizes are pinned below, so that a plug-in built against another copy of
 * this header fails to compile rather than misreads a field.
 *
 * Plain C, so that plug-ins may be written in C or in C++.
 */
#ifndef PIGMORA_FILTER_PLUGIN_ABI_H
#define PIGMORA_FILTER_PLUGIN_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
/* C++ spells the compile-time check static_assert, while C11 calls it _Static_assert. The wrapper
   gives the size checks below one spelling, and it is undefined at the end of the header so that
   the name does not leak into a plug-in. */
#define PIGMORA_ABI_ASSERT(what, why) static_assert(what, why)
#else
#define PIGMORA_ABI_ASSERT(what, why) _Static_assert(what, why)
#endif

/* Four characters as one big-endian 32-bit value: PI_CODE('8','B','I','M'). */
#define PI_CODE(a, b, c, d) \
    ((int32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | ((uint32_t)(uint8_t)(c) << 8) | \
               (uint32_t)(uint8_t)(d)))

/* The two error types differ in width. A four-character code such as kSPSuiteNotFoundError needs
   the 32 bits of SPErr; stored in an OSErr it would keep just its last two characters. */
typedef int16_t OSErr;
typedef int32_t SPErr;
/* The upper 16 bits are the whole part and the lower 16 the fraction: 1.5 is 0x18000, and a
   resolution of 72 is 72 * 65536 = 4718592. */
typedef int32_t Fixed; /* 16.16 */
/* One byte in both languages, so that the layout does not depend on the compiler's own bool. A
   wider value is truncated rather than turned into 1: 256 stored here becomes 0, so store the
   result of a comparison instead of a masked integer. */
typedef uint8_t Boolean;
typedef char* Ptr;
/* A relocatable block: a pointer to the block's master pointer. Lock it
 * before keeping the block's address. */
typedef char** Handle;
typedef void* BufferID;
/* Since this and BufferID are both void*, the compiler accepts one where the other is wanted;
   keeping them apart is up to the caller. */
typedef void* PIChannelPort;
/* Declared ahead of its definition because PluginEntryProc takes a pointer to it, while the struct
   itself needs the callback and table types that come later. */
typedef struct FilterRecord FilterRecord;

/* --- Selectors, handed to the entry point one after another --- */
enum
{
    /* These numbers are compiled into plug-ins that are already built, so an existing selector
       keeps its value and a new one takes an unused number. */
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5
};

/* The entry point: selector, the run's record, the plug-in's own data word
 * (kept for it across the selectors of a run), the result it sets (0 ok). */
typedef void (*PluginEntryProc)(int16_t selector, FilterRecord* filterRecord, intptr_t* data, int16_t* result);

/* --- Results --- */
enum
{
    /* The entry point reports through an int16_t, so a code added here must lie within -32768 to
       32767; -30900 still fits. */
    noErr = 0,
    userCanceledErr = -128,
    memFullErr = -108,
    nilHandleErr = -109,
    memWZErr = -111,
    paramErr = -50,
    filterBadParameters = -30100,
    errPlugInHostInsufficient = -30900
};
/* Test suite results against this value, not for being negative: the four-character errors are
   positive numbers, whereas kSPOutOfMemoryError is below zero. */
#define kSPNoError 0
#define kSPSuiteNotFoundError PI_CODE('S', '!', 'F', 'd')
#define kSPBadParameterError PI_CODE('f', 'b', 'a', 'r')
#define kSPOutOfMemoryError ((SPErr)-148)

/* --- Image modes, as the bits of the 'mode' property and imageMode --- */
enum
{
    /* A mode is a bit's position, not a mask: RGB is 3, so a set of modes has to be tested by bit
       number and not by and-ing with the constant. */
    plugInModeBitmap = 0,
    plugInModeGrayScale = 1,
    plugInModeIndexedColor = 2,
    plugInModeRGBColor = 3,
    plugInModeCMYKColor = 4
};

/* --- Filter cases --- */
enum
{
    /* Numbering starts at 1, so a zeroed filterCase names no case. Parity does not tell whether
       there is a selection: case 2 has one and so does case 5, while 4 and 6 have none. */
    filterCaseFlatImageNoSelection = 1,
    filterCaseFlatImageWithSelection = 2,
    filterCaseFloatingSelection = 3,
    filterCaseEditableTransparencyNoSelection = 4,
    filterCaseEditableTransparencyWithSelection = 5,
    filterCaseProtectedTransparencyNoSelection = 6,
    filterCaseProtectedTransparencyWithSelection = 7
};
/* flags1 bit 3: the filter writes outside the selection. */
#define PIFilterWritesOutsideSelection 0x08

/* Four single bytes, so unlike the numbers around it in the property list this record reads the
   same in either byte order. */
typedef struct FilterCaseInfo
{
    int8_t inputHandling;
    int8_t outputHandling;
    uint8_t flags1;
    uint8_t flags2;
} FilterCaseInfo;
PIGMORA_ABI_ASSERT(sizeof(FilterCaseInfo) == 4, "FilterCaseInfo");

/* --- Property list (PiPL.bin): every number big-endian --- */
#define PIVendor8BIM PI_CODE('8', 'B', 'I', 'M')
/* PI_CODE puts the first character in the top byte, so 'kind' is 0x6B696E64. A key copied straight
   from the big-endian file on a little-endian processor reads 0x646E696B and matches nothing until
   its bytes are swapped. */
#define PIKindProperty PI_CODE('k', 'i', 'n', 'd')
#define PIFilterKind PI_CODE('8', 'B', 'F', 'M')
#define PIImageModesProperty PI_CODE('m', 'o', 'd', 'e')
#define PIVersionProperty PI_CODE('v', 'e', 'r', 's')
#define PIFilterCaseInfoProperty PI_CODE('f', 'i', 'c', 'i')
#define PICategoryProperty PI_CODE('c', 'a', 't', 'g')
#define PINameProperty PI_CODE('n', 'a', 'm', 'e')
#define PIEntryPointProperty PI_CODE('m', 'a', 'c', 'h')

/* The list: version, count, then count properties. Each property is this
 * 16-byte header and propertyLength bytes of data padded to a multiple of
 * 4. Texts are a length byte and that many bytes; 'mach' holds 8 bytes the
 * host skips before its text. */
typedef struct PIProperty
{
    uint32_t vendorID;
    uint32_t propertyKey;
    uint32_t propertyID;
    /* Counts the data without its padding. A length of 5 takes 8 bytes in the list, so the next
       header starts 16 + 8 = 24 bytes after this one. Rounding up in 32 bits wraps to 0 for
       lengths above 0xFFFFFFFC, so compare the length with the bytes left in the list before
       rounding it. */
    uint32_t propertyLength;
} PIProperty;
typedef struct PIPropertyList
{
    uint32_t version;
    uint32_t count;
} PIPropertyList;
/* The header sizes must equal the byte counts in the file, since a reader steps from one property
   to the next by them; padding added by a new field would put each later property at the wrong
   offset. */
PIGMORA_ABI_ASSERT(sizeof(PIProperty) == 16, "PIProperty");
PIGMORA_ABI_ASSERT(sizeof(PIPropertyList) == 8, "PIPropertyList");

/* --- Geometry --- */
typedef struct Point16
{
    /* Vertical comes first, here and in VPoint: an image 800 wide and 600 high is {600, 800}. Both
       members have the same type, so a swapped initializer compiles. */
    int16_t v, h;
} Point16;
typedef struct Rect16
{
    /* Coordinates stop at 32767. An edge at column 40000 cannot be held here and needs the 32-bit
       rectangles of BigDocumentStruct. */
    int16_t top, left, bottom, right;
} Rect16;
typedef struct VPoint
{
    int32_t v, h;
} VPoint;
typedef struct VRect
{
    int32_t top, left, bottom, right;
} VRect;
typedef struct RGBColor16
{
    uint16_t red, green, blue;
} RGBColor16;
PIGMORA_ABI_ASSERT(sizeof(Point16) == 4 && sizeof(Rect16) == 8 && sizeof(VRect) == 16 && sizeof(RGBColor16) == 6,
                   "geometry");

/* --- Direct callbacks --- */
typedef Boolean (*TestAbortProc)(void);
typedef void (*ProgressProc)(int32_t done, int32_t total);
typedef void (*HostProc)(int16_t selector, intptr_t* data);
typedef void (*ProcessEventProc)(void* event);
/* Takes no arguments and returns just a status, so whatever the plug-in asks for and whatever it
   gets back travels through the fields of the FilterRecord. */
typedef OSErr (*AdvanceStateProc)(void);

/* A picture handed to the display callback. */
typedef struct PSPixelMask
{
    /* Masks form a singly linked list; follow next until it is null. */
    struct PSPixelMask* next;
    void* maskData;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t maskDescription; /* 4: inverted (0 shows the pixel) */
    int32_t reserved;
} PSPixelMask;
typedef struct PSPixelOverlay
{
    struct PSPixelOverlay* next;
    void* data;
    int32_t rowBytes;
    int32_t colBytes;
    uint8_t red, green, blue, opacity;
    int32_t overlayAlgorithm; /* 1: inverted */
} PSPixelOverlay;
typedef struct PSPixelMap
{
    int32_t version;
    VRect bounds;
    int32_t imageMode;
    /* The three steps locate a sample: baseAddr + row * rowBytes + column * colBytes + plane *
       planeBytes. For interleaved 8-bit RGB colBytes is 3 and planeBytes 1; for separate planes
       colBytes is 1 and planeBytes is the size of a whole plane. */
    int32_t rowBytes;
    int32_t colBytes;
    int32_t planeBytes;
    /* Four bytes of padding precede this pointer: the fields before it end at offset 36 and it
       sits at 40. That gap is part of the 72 bytes checked below. */
    void* baseAddr;
    PSPixelMask* masks;
    int32_t maskPhaseRow;
    int32_t maskPhaseCol;
    PSPixelOverlay* pixelOverlays; /* read from version 2 */
} PSPixelMap;
PIGMORA_ABI_ASSERT(sizeof(PSPixelMask) == 32 && sizeof(PSPixelOverlay) == 32 && sizeof(PSPixelMap) == 72,
                   "pixel map");
/* The target position is given row first, then column, as in the geometry records; both are plain
   int32_t, so a swap goes unnoticed by the compiler. */
typedef OSErr (*DisplayPixelsProc)(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                                   void* platformContext);

typedef struct ColorServicesInfo
{
    int32_t infoSize; /* at least sizeof(ColorServicesInfo) */
    int16_t selector; /* 0 choose, 1 convert, 2 sample point, 3 special colour */
    int16_t sourceSpace;
    int16_t resultSpace;
    Boolean resultGamutInfoValid;
    Boolean resultInGamut;
    void* reservedSourceSpaceInfo;
    void* reservedResultSpaceInfo;
    /* One array serves both directions: a conversion reads its input here and leaves its result in
       the same place, so keep a copy if the source colour is needed afterwards. */
    int16_t colorComponents[4];
    void* reserved;
    union
    {
        /* The selector decides which member counts: the prompt for 0, the sample point for 2, the
           colour number for 3. The members share storage, and writing specialColorID sets just 4
           of the 8 bytes, so a pointer must not be read back after it. */
        unsigned char* pickerPrompt;
        Point16* globalSamplePoint;
        int32_t specialColorID;
    } selectorParameter;
} ColorServicesInfo;
PIGMORA_ABI_ASSERT(sizeof(ColorServicesInfo) == 56, "ColorServicesInfo");
typedef OSErr (*ColorServicesProc)(ColorServicesInfo* info);

/* --- Procedure tables of the record --- */
typedef struct BufferProcs
{
    int16_t bufferProcsVersion; /* 2 */
    /* The count tells a caller how many of the pointers below are present, so adding a procedure
       means raising it and appending at the end; inserting one in the middle would shift the slots
       that built plug-ins call. */
    int16_t numBufferProcs;     /* 5 */
    /* The ID is not the memory itself. The order of use is allocate, lock to get an address, work,
       unlock, free; the address from lockProc holds until the unlock. */
    OSErr (*allocateProc)(int32_t size, BufferID* bufferID);
    Ptr (*lockProc)(BufferID bufferID, Boolean moveHigh);
    void (*unlockProc)(BufferID bufferID);
    void (*freeProc)(BufferID bufferID);
    int32_t (*spaceProc)(void);
} BufferProcs;

typedef struct ResourceProcs
{
    int16_t resourceProcsVersion; /* 3 */
    int16_t numResourceProcs;     /* 4 */
    int16_t (*countProc)(int32_t type);
    Handle (*getProc)(int32_t type, int16_t index);
    void (*deleteProc)(int32_t type, int16_t index);
    OSErr (*addProc)(int32_t type, Handle data);
} ResourceProcs;

typedef struct HandleProcs
{
    int16_t handleProcsVersion; /* 1 */
    int16_t numHandleProcs;     /* 8 */
    Handle (*newProc)(int32_t size);
    void (*disposeProc)(Handle h);
    int32_t (*getSizeProc)(Handle h);
    /* Resizing can move the block, so an address taken from the handle earlier is stale
       afterwards; read it again through the handle. */
    OSErr (*setSizeProc)(Handle h, int32_t newSize);
    Ptr (*lockProc)(Handle h, Boolean moveHigh);
    void (*unlockProc)(Handle h);
    void (*recoverSpaceProc)(int32_t size);
    void (*disposeRegularHandleProc)(Handle h);
} HandleProcs;

typedef OSErr (*PIInterpolateProc)(const void* source, void* destination, const void* area, const Fixed* coords,
                                   int32_t method);
typedef struct ImageServicesProcs
{
    int16_t imageServicesProcsVersion; /* 1 */
    int16_t numImageServicesProcs;     /* 6 */
    /* The six procedures share one type, so pointers filled in the wrong order compile without
       complaint; their place in the table is the sole thing that tells them apart. */
    PIInterpolateProc interpolate1DProc;
    PIInterpolateProc interpolate2DProc;
    PIInterpolateProc interpolate1DMultiProc;
    PIInterpolateProc interpolate2DMultiProc;
    PIInterpolateProc interpolate1DMulti32Proc;
    PIInterpolateProc interpolate2DMulti32Proc;
} ImageServicesProcs;

/* A property comes back in one of two ways: a number or pointer through simpleProperty, or a block
   through complexProperty. The simple result is 8 bytes wide, so passing the address of an int32_t
   would let the call overwrite what lies beside it. */
typedef OSErr (*GetPropertyProc)(int32_t signature, int32_t key, int32_t index, intptr_t* simpleProperty,
                                 Handle* complexProperty);
/* Takes its values directly, where the getter takes addresses for them. */
typedef OSErr (*SetPropertyProc)(int32_t signature, int32_t key, int32_t index, intptr_t simpleProperty,
                                 Handle complexProperty);
typedef struct PropertyProcs
{
    int16_t propertyProcsVersion; /* 1 */
    int16_t numPropertyProcs;     /* 2 */
    GetPropertyProc getPropertyProc;
    SetPropertyProc setPropertyProc;
} PropertyProcs;

typedef struct PSScaling
{
    /* The two rectangles define the scale by their sizes: a 200 by 200 source mapped to a 100 by
       100 destination reads at half size, and equal sizes mean no scaling. */
    VRect sourceRect;
    VRect destinationRect;
} PSScaling;
typedef struct PixelMemoryDesc
{
    void* data;
    /* Steps here are in bits, unlike the byte steps elsewhere in the record. Interleaved 8-bit
       RGB, 100 pixels wide without row padding, has rowBits 2400, colBits 24 and depth 8; its
       second plane starts at bitOffset 8. */
    int32_t rowBits;
    int32_t colBits;
    int32_t bitOffset;
    int32_t depth;
} PixelMemoryDesc;
typedef struct ChannelPortProcs
{
    int16_t channelPortProcsVersion; /* 1 */
    int16_t numChannelPortProcs;     /* 3 */
    /* The caller asks for writeRect and learns from wroteRect which part was really filled, so
       process that rectangle and not the one asked for. */
    OSErr (*readPixelsProc)(PIChannelPort port, const PSScaling* scaling, const VRect* writeRect,
                            const PixelMemoryDesc* destination, VRect* wroteRect);
    OSErr (*writeBasePixelsProc)(PIChannelPort port, const VRect* writeRect, const PixelMemoryDesc* source);
    OSErr (*readPortForWritePortProc)(PIChannelPort* readPort, PIChannelPort writePort);
} ChannelPortProcs;

/* --- The document, as the plug-in may read it --- */
typedef struct ReadChannelDesc
{
    int32_t minVersion; /* 0 */
    /* Channels, layers and the document number their versions separately, up to 3, 1 and 2, so
       check the range of the very record being read. */
    int32_t maxVersion; /* 3 */
    struct ReadChannelDesc* next;
    PIChannelPort port;
    VRect bounds;
    int32_t depth;
    VPoint tileSize;
    VPoint tileOrigin;
    Boolean target;
    Boolean shown;
    int16_t channelType;
    void* contextInfo;
    const char* name;
    /* Reading goes through port and writing through this separate one; test it for null before
       handing it to a write call. */
    PIChannelPort writePort; /* null: read only */
    uint32_t channelID;
    const uint16_t* unicodeName; /* UTF-16, terminated */
} ReadChannelDesc;

typedef struct ReadLayerDesc
{
    int32_t minVersion; /* 0 */
    int32_t maxVersion; /* 1 */
    struct ReadLayerDesc* next;
    ReadChannelDesc* compositeChannelsList;
    ReadChannelDesc* transparency;
    ReadChannelDesc* layerMask;
    int32_t sheetID;
    int32_t isPixelBased;
    const char* name;
    const uint16_t* unicodeName;
} ReadLayerDesc;

typedef struct ReadImageDocumentDesc
{
    int32_t minVersion; /* 0 */
    int32_t maxVersion; /* 2 */
    int32_t imageMode;
    int32_t depth;
    VRect bounds;
    Fixed hResolution;
    Fixed vResolution;
    /* The three tables are read with the same index: in an indexed image, pixel value 7 has the
       colour redLUT[7], greenLUT[7], blueLUT[7]. */
    uint8_t redLUT[256];
    uint8_t greenLUT[256];
    uint8_t blueLUT[256];
    ReadChannelDesc* targetCompositeChannels;
    ReadChannelDesc* targetTransparency;
    ReadChannelDesc* targetLayerMask;
    ReadChannelDesc* mergedCompositeChannels;
    ReadChannelDesc* mergedTransparency;
    ReadChannelDesc* alphaChannels;
    ReadChannelDesc* selection;
    ReadLayerDesc* layersDescriptor;
} ReadImageDocumentDesc;

/* The full-size coordinates. A plug-in that sets PluginUsing32BitCoordinates
 * works with the 32-bit rectangles here instead of the record's 16-bit ones. */
typedef struct BigDocumentStruct
{
    VPoint imageSize32;
    VRect filterRect32;
    VRect inRect32;
    VRect outRect32;
    VRect maskRect32;
    VPoint floatCoord32;
    VPoint wholeSize32;
    int32_t PluginUsing32BitCoordinates;
    int32_t reserved;
} BigDocumentStruct;
PIGMORA_ABI_ASSERT(sizeof(BigDocumentStruct) == 96, "BigDocumentStruct");

/* --- The basic suite and the suites it hands out --- */
typedef struct SPBasicSuite
{
    /* The suite comes back as an untyped pointer, so name, version and the struct it is cast to
       must agree; the digit ending a type name such as PSHandleSuite2 is the version it describes.
       Pair each successful acquire with a ReleaseSuite of the same name and version. */
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
    /* Nonzero means the two texts are equal, the opposite sense of strcmp. */
    int32_t (*IsEqual)(const char* token1, const char* token2);
    SPErr (*AllocateBlock)(size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    /* The block can move. After success use the address in newblock and drop the old one. */
    SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newblock);
    SPErr (*Undefined)(void);
} SPBasicSuite;

/* Suites are found by the text itself, across separately built binaries, so a changed letter or
   space in one of these strings makes the lookup fail at run time, not at compile time. */
#define kPSBufferSuite "Photoshop Buffer Suite for Plug-ins"
#define kPSChannelPortsSuite "Photoshop ChannelPorts Suite for Plug-ins"
#define kPSHandleSuite "Photoshop Handle Suite for Plug-ins"
#define kASZStringSuite "AS ZString Suite"
#define kASZStringDictionarySuite "AS ZString Dictionary Suite"
#define kPSColorSpaceSuite "Photoshop ColorSpace Suite for Plug-ins"
#define kPSExpresViewSuite "OS Direct ExpressView Suite"

typedef struct PSBufferSuite1
{
    /* Takes a wish and a lower limit: requestedSize holds the wanted size going in and the size
       granted coming out. No error code is returned, so check the pointer for null. */
    Ptr (*New)(uint32_t* requestedSize, uint32_t minimumSize);
    /* Takes the address of the caller's pointer. Ptr* and Handle are both char**, so a Handle
       passed here by mistake compiles; handles go to the handle suite instead. */
    void (*Dispose)(Ptr* buffer);
    uint32_t (*GetSize)(Ptr buffer);
    int32_t (*GetSpace)(void);
} PSBufferSuite1;

typedef struct PSHandleSuite2
{
    Handle (*New)(int32_t size);
    void (*Dispose)(Handle h);
    void (*DisposeRegularHandle)(Handle h);
    /* Locks or unlocks depending on the flag. Keep the state returned in oldLock and pass it back
       later, so that a block locked by an outer caller stays locked. */
    void (*SetLock)(Handle h, Boolean lock, Ptr* address, Boolean* oldLock);
    int32_t (*GetSize)(Handle h);
    OSErr (*SetSize)(Handle h, int32_t newSize);
    void (*RecoverSpace)(int32_t size);
} PSHandleSuite2;

/* Sets the size of the table, 50 pointers or 400 bytes, so changing it changes what a built
   plug-in expects. */
#define kPSExpresViewProcCount 50
typedef struct PSExpresViewSuite
{
    SPErr (*procs[kPSExpresViewProcCount])(void);
} PSExpresViewSuite;

/* --- Channel ports, colour spaces and texts, handed out by the basic suite --- */
#define kPIChannelPortNotImplemented PI_CODE('!', 'I', 'M', 'P')
#define kPIParameterError PI_CODE('P', 'a', 'r', 'm')
/* A channel operation registered by a plug-in: source, destination and
 * mask ports, the operation's parameters, the rectangle, the reference the
 * plug-in registered it with. */
typedef SPErr (*PIChannelOpProc)(PIChannelPort source, PIChannelPort destination, PIChannelPort mask,
                                 void* parameters, const VRect* rect, void* reference);
typedef struct PSChannelPortsSuite1
{
    /* A port can hold its picture at several reduced sizes. The level argument of the calls below
       picks one, and level 0 is the full-size base, where WritePixelsToBaseLevel puts its pixels. */
    SPErr (*CountLevels)(PIChannelPort port, int32_t* count);
    SPErr (*GetDepth)(PIChannelPort port, int32_t level, int32_t* depth);
    SPErr (*GetDataBounds)(PIChannelPort port, int32_t level, VRect* bounds);
    SPErr (*GetWriteLimit)(PIChannelPort port, int32_t level, VRect* writeBounds);
    /* Origin comes before size here, the reverse of the order in ReadChannelDesc. Both are
       VPoints, so a mix-up compiles. */
    SPErr (*GetTilingGrid)(PIChannelPort port, int32_t level, VPoint* tileOrigin, VPoint* tileSize);
    SPErr (*GetSupportRect)(PIChannelPort port, int32_t level, const VRect* bounds, int32_t* supportLevel,
                            VRect* supportBounds);
    SPErr (*GetDependentRect)(PIChannelPort port, int32_t sourceLevel, const VRect* sourceBounds,
                              int32_t dependentLevel, VRect* dependentBounds);
    SPErr (*CanRead)(PIChannelPort port, Boolean* canRead);
    SPErr (*CanWrite)(PIChannelPort port, Boolean* canWrite);
    SPErr (*ReadPixelsFromLevel)(PIChannelPort port, int32_t level, const VRect* rect,
                                 const PixelMemoryDesc* destination);
    SPErr (*WritePixelsToBaseLevel)(PIChannelPort port, const VRect* rect, const PixelMemoryDesc* source);
    SPErr (*ReadScaledPixels)(PIChannelPort port, const VRect* rect, const PSScaling* scaling,
                              const PixelMemoryDesc* destination);
    SPErr (*FindSourceForScaledRead)(PIChannelPort port, const VRect* rect, const PSScaling* scaling,
                                     int32_t level, int32_t* sourceLevel, VRect* sourceRect, VRect* sourceBounds);
    SPErr (*New)(PIChannelPort* port, const VRect* rect, int32_t depth);
    SPErr (*Dispose)(PIChannelPort* port);
    SPErr (*SupportsOperation)(const char* name, Boolean* supported);
    /* The operation is chosen by name and its parameters pass as void*, so the caller must supply
       the block that this operation expects. SupportsOperation tells beforehand whether the name
       is known. */
    SPErr (*ApplyOperation)(const char* name, PIChannelPort source, PIChannelPort destination, PIChannelPort mask,
                            void* parameters, const VRect* rect);
    /* The reference is handed to the operation on each call, so what it points to must outlive the
       registration; RemoveOperation gives it back, which is the moment to release it. */
    SPErr (*AddOperation)(const char* name, PIChannelOpProc proc, void* reference);
    SPErr (*RemoveOperation)(const char* name, void** reference);
    SPErr (*NewCopyOnWrite)(PIChannelPort* port, PIChannelPort source);
    SPErr (*Freeze)(PIChannelPort port);
    SPErr (*Restore)(PIChannelPort port);
} PSChannelPortsSuite1;

/* The host's channel operations. */
#define kPIChannelOpGaussianBlur "Photoshop Gaussian Blur Filter"
#define kPIChannelOpSetPixels "Photoshop Set Pixels"
#define kPIChannelOpMinimum "Photoshop Minimum Filter"
#define kPIChannelOpMaximum "Photoshop Maximum Filter"
#define kPIChannelOpMedian "Photoshop Median Filter"
#define kPIChannelOpCopyPixels "Photoshop Copy Pixels"

/* The struct is declared but not defined, so a plug-in cannot look inside a text and must go
   through the suite, while the compiler still tells it from other pointers. */
typedef struct ASZByteRun* ASZString;
typedef struct ASZStringSuite1
{
    SPErr (*MakeFromUnicode)(const uint16_t* text, size_t length, ASZString* out);
    SPErr (*MakeFromCString)(const char* text, size_t length, ASZString* out);
    SPErr (*MakeFromPascalString)(const unsigned char* text, size_t length, ASZString* out);
    SPErr (*MakeRomanizationOfInteger)(int32_t value, ASZString* out);
    SPErr (*MakeRomanizationOfFixed)(Fixed value, int16_t places, Boolean trim, Boolean separate, ASZString* out);
    SPErr (*MakeRomanizationOfDouble)(double value, ASZString* out);
    ASZString (*GetEmpty)(void);
    SPErr (*Copy)(ASZString source, ASZString* copy);
    SPErr (*Replace)(ASZString text, uint32_t index, ASZString replacement);
    SPErr (*TrimEllipsis)(ASZString text);
    SPErr (*TrimSpaces)(ASZString text);
    SPErr (*RemoveAccelerators)(ASZString text);
    /* Texts are counted by reference: each AddRef needs its own Release, and a text must not be
       used after its last one. */
    SPErr (*AddRef)(ASZString text);
    SPErr (*Release)(ASZString text);
    Boolean (*IsAllWhiteSpace)(ASZString text);
    Boolean (*IsEmpty)(ASZString text);
    Boolean (*WillReplace)(ASZString text, uint32_t index);
    /* Ask for the length first, allot the buffer, then fetch the text with the matching call. The
       three pairs measure different encodings, so a length from one does not fit the buffer of
       another. */
    uint32_t (*LengthAsUnicodeCString)(ASZString text);
    SPErr (*AsUnicodeCString)(ASZString text, uint16_t* buffer, uint32_t size, Boolean checkBufferSize);
    uint32_t (*LengthAsCString)(ASZString text);
    SPErr (*AsCString)(ASZString text, char* buffer, uint32_t size, Boolean checkBufferSize);
    uint32_t (*LengthAsPascalString)(ASZString text);
    SPErr (*AsPascalString)(ASZString text, unsigned char* buffer, uint32_t size, Boolean checkBufferSize);
} ASZStringSuite1;
#define kASBufferTooSmall PI_CODE('B', 'U', 'F', 'F')
#define kASOutOfMemory PI_CODE('M', 'E', 'M', ' ')

typedef struct ASZStringDictionarySuite1
{
    SPErr (*AddTags)(void* plugin, const char** tags);
    SPErr (*AddTagsRsrc)(void* plugin, uint32_t type, int16_t id);
    SPErr (*MakeFromTag)(void* plugin, const char* tag, ASZString* out);
} ASZStringDictionarySuite1;

typedef struct ColorSpaceOpaque* ColorID;
typedef struct PSColorSpaceSuite1
{
    SPErr (*Make)(ColorID* colour);
    SPErr (*Delete)(ColorID* colour);
    SPErr (*StuffComponents)(ColorID colour, int16_t space, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);
    SPErr (*ExtractComponents)(ColorID colour, int16_t space, uint8_t* c0, uint8_t* c1, uint8_t* c2, uint8_t* c3,
                               Boolean* inGamut);
    SPErr (*StuffXYZ)(ColorID colour, const void* xyz);
    SPErr (*ExtractXYZ)(ColorID colour, void* xyz);
    /* Converts in place, overwriting its input. The count is 16 bits, so a batch of more than
       32767 colours has to be split: 100000 colours take four calls. */
    SPErr (*Convert8)(int16_t inSpace, int16_t outSpace, void* colours, int16_t count);
    SPErr (*Convert16)(int16_t inSpace, int16_t outSpace, void* colours, int16_t count);
    SPErr (*GetNativeSpace)(ColorID colour, int16_t* space);
    SPErr (*IsBookColor)(ColorID colour, Boolean* isBook);
    SPErr (*ExtractColorName)(ColorID colour, ASZString* name);
    SPErr (*PickColor)(ColorID* colour, ASZString prompt);
    SPErr (*Convert8to16)(void* in, void* out, int16_t count);
    SPErr (*Convert16to8)(void* in, void* out, int16_t count);
    SPErr (*ConvertToMonitorRGB)(int16_t space, void* in, void* out, int16_t count);
    SPErr (*Convert32to8)(void* in, void* out, int16_t count);
} PSColorSpaceSuite1;
#define kPSColorSize 20

/* --- Scripting parameters: the descriptor block of the record ---
 * The host records no scripting parameters and plays none back: a read
 * descriptor it opens holds no key, and a write descriptor keeps nothing. */
typedef struct PIOpaqueReadDescriptor* PIReadDescriptor;
typedef struct PIOpaqueWriteDescriptor* PIWriteDescriptor;
typedef Handle PIDescriptorHandle;
/* This and the four ID types after it are one and the same uint32_t, so swapping a key and a type
   in a call such as putEnumeratedProc draws no compiler error. */
typedef uint32_t DescriptorKeyID;
typedef uint32_t DescriptorTypeID;
typedef uint32_t DescriptorUnitID;
typedef uint32_t DescriptorEnumID;
typedef uint32_t DescriptorClassID;
typedef unsigned char Str255[256]; /* a length byte and up to 255 characters */
typedef struct PIDescriptorSimpleReference
{
    DescriptorTypeID desiredClass;
    DescriptorKeyID keyForm;
    /* A struct and not a union: the four members lie side by side, and keyForm says which of them
       identifies the object. */
    struct
    {
        Str255 name;
        int32_t index;
        DescriptorTypeID type;
        DescriptorEnumID value;
    } keyData;
} PIDescriptorSimpleReference;
PIGMORA_ABI_ASSERT(sizeof(PIDescriptorSimpleReference) == 276, "PIDescriptorSimpleReference");

typedef struct ReadDescriptorProcs
{
    int16_t readDescriptorProcsVersion; /* 0 */
    int16_t numReadDescriptorProcs;     /* 18 */
    PIReadDescriptor (*openReadDescriptorProc)(PIDescriptorHandle descriptor, DescriptorKeyID* keys);
    OSErr (*closeReadDescriptorProc)(PIReadDescriptor descriptor);
    /* Meant to be called in a loop that ends when it returns 0, with the value fetched by the
       getter that fits the returned type. Here the first call already finds no key, so the loop
       body does not run and the plug-in keeps its defaults. */
    Boolean (*getKeyProc)(PIReadDescriptor descriptor, DescriptorKeyID* key, DescriptorTypeID* type, int32_t* flags);
    OSErr (*getIntegerProc)(PIReadDescriptor descriptor, int32_t* value);
    OSErr (*getFloatProc)(PIReadDescriptor descriptor, double* value);
    OSErr (*getUnitFloatProc)(PIReadDescriptor descriptor, DescriptorUnitID* unit, double* value);
    OSErr (*getBooleanProc)(PIReadDescriptor descriptor, Boolean* value);
    OSErr (*getTextProc)(PIReadDescriptor descriptor, Handle* text);
    OSErr (*getAliasProc)(PIReadDescriptor descriptor, Handle* alias);
    OSErr (*getEnumeratedProc)(PIReadDescriptor descriptor, DescriptorEnumID* value);
    OSErr (*getClassProc)(PIReadDescriptor descriptor, DescriptorTypeID* value);
    OSErr (*getSimpleReferenceProc)(PIReadDescriptor descriptor, PIDescriptorSimpleReference* value);
    OSErr (*getObjectProc)(PIReadDescriptor descriptor, DescriptorTypeID* type, PIDescriptorHandle* value);
    OSErr (*getCountProc)(PIReadDescriptor descriptor, uint32_t* count);
    OSErr (*getStringProc)(PIReadDescriptor descriptor, Str255* value);
    /* The pinned getters hold the value within the limits: with 0 to 100, a stored 140 comes back
       as 100. Integers take their limits by value, the floating forms by address. */
    OSErr (*getPinnedIntegerProc)(PIReadDescriptor descriptor, int32_t min, int32_t max, int32_t* value);
    OSErr (*getPinnedFloatProc)(PIReadDescriptor descriptor, const double* min, const double* max, double* value);
    OSErr (*getPinnedUnitFloatProc)(PIReadDescriptor descriptor, const double* min, const double* max,
                                    DescriptorUnitID* unit, double* value);
} ReadDescriptorProcs;
PIGMORA_ABI_ASSERT(sizeof(ReadDescriptorProcs) == 8 + 18 * 8, "ReadDescriptorProcs");

typedef struct WriteDescriptorProcs
{
    int16_t writeDescriptorProcsVersion; /* 0 */
    int16_t numWriteDescriptorProcs;     /* 14: the two scoped procedures follow uncounted */
    PIWriteDescriptor (*openWriteDescriptorProc)(void);
    OSErr (*closeWriteDescriptorProc)(PIWriteDescriptor descriptor, PIDescriptorHandle* made);
    OSErr (*putIntegerProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, int32_t value);
    OSErr (*putFloatProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, const double* value);
    OSErr (*putUnitFloatProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorUnitID unit,
                              const double* value);
    OSErr (*putBooleanProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, Boolean value);
    OSErr (*putTextProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, Handle text);
    OSErr (*putAliasProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, Handle alias);
    OSErr (*putEnumeratedProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID type,
                               DescriptorEnumID value);
    OSErr (*putClassProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID value);
    OSErr (*putSimpleReferenceProc)(PIWriteDescriptor descriptor, DescriptorKeyID key,
                                    const PIDescriptorSimpleReference* value);
    OSErr (*putObjectProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID type,
                           PIDescriptorHandle value);
    OSErr (*putCountProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, uint32_t count);
    OSErr (*putStringProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, const unsigned char* value);
    OSErr (*putScopedClassProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID value);
    OSErr (*putScopedObjectProc)(PIWriteDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID type,
                                 PIDescriptorHandle value);
} WriteDescriptorProcs;
/* Counts 16 pointers against the 14 announced in numWriteDescriptorProcs, since the scoped
   procedures take up room without being counted. The size is 8 + 128 = 136 bytes. */
PIGMORA_ABI_ASSERT(sizeof(WriteDescriptorProcs) == 8 + 16 * 8, "WriteDescriptorProcs");

typedef struct PIDescriptorParameters
{
    int16_t descriptorParametersVersion; /* 0 */
    int16_t playInfo;                    /* 1: show the dialog */
    int16_t recordInfo;                  /* 1: the dialog is needed */
    PIDescriptorHandle descriptor;       /* none: nothing is played back */
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
} PIDescriptorParameters;
PIGMORA_ABI_ASSERT(sizeof(PIDescriptorParameters) == 32, "PIDescriptorParameters");

/* --- The record --- */
struct FilterRecord
{
    int32_t serialNumber;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    Handle parameters;

    Point16 imageSize;
    int16_t planes;
    Rect16 filterRect;
    RGBColor16 background;
    RGBColor16 foreground;
    int32_t maxSpace;
    int32_t bufferSpace;

    Rect16 inRect;
    /* Both ends of a plane range are included: 0 to 2 asks for three planes, and equal ends ask
       for one. */
    int16_t inLoPlane;
    int16_t inHiPlane;
    Rect16 outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    void* inData;
    /* Step from row to row by this value and not by width times planes, because rows can carry
       padding; the output has its own step, which need not be the same. */
    int32_t inRowBytes;
    int32_t outRowBytes;
    void* outData;

    Boolean isFloating;
    /* Check this before reading through maskData. */
    Boolean haveMask;
    Boolean autoMask;
    Rect16 maskRect;
    void* maskData;
    int32_t maskRowBytes;

    uint8_t backColor[4];
    uint8_t foreColor[4];
    int32_t hostSig;
    HostProc hostProc;
    int16_t imageMode;
    Fixed imageHRes;
    Fixed imageVRes;
    Point16 floatCoord;
    Point16 wholeSize;

    void* platformData;
    BufferProcs* bufferProcs;
    ResourceProcs* resourceProcs;
    ProcessEventProc processEvent;
    DisplayPixelsProc displayPixels;
    HandleProcs* handleProcs;
    ColorServicesProc colorServices;
    AdvanceStateProc advanceState;
    ImageServicesProcs* imageServicesProcs;
    PropertyProcs* propertyProcs;
    /* The same procedure type as in propertyProcs. Its slot has to stay even for plug-ins that use
       the table, because removing it would move each field after it by 8 bytes. */
    GetPropertyProc getPropertyObsolete;
    ChannelPortProcs* channelPortProcs;
    ReadImageDocumentDesc* documentInfo;
    SPBasicSuite* sSPBasic;
    void* plugInRef;
    /* Untyped here; it has to be cast to PIDescriptorParameters before use. */
    void* descriptorParameters;
    BigDocumentStruct* bigDocumentData;
    unsigned char* errorString; /* the plug-in's: a length byte and the text */

    int16_t filterCase;
    int16_t samplingSupport;
    /* A sampling step in 16.16: 0x10000 reads at full size, 0x20000 takes one pixel for every two
       in each direction. */
    Fixed inputRate;
    Fixed maskRate;
    int32_t depth;

    int16_t inTileHeight, inTileWidth;
    int16_t absTileHeight, absTileWidth;
    int16_t outTileHeight, outTileWidth;
    int16_t maskTileHeight, maskTileWidth;

    /* With inRowBytes these steps locate an input sample as in PSPixelMap. Use them in place of an
       assumed interleaving, and take the output steps from the out fields. */
    int32_t inColumnBytes;
    int32_t inPlaneBytes;
    int32_t outColumnBytes;
    int32_t outPlaneBytes;

    /* The planes of a request are numbered in the order of these counts: with 3 layer planes and 1
       transparency plane, planes 0 to 2 are colour and plane 3 is transparency. */
    int16_t inLayerPlanes, inTransparencyMask, inLayerMasks, inInvertedLayerMasks, inNonLayerPlanes;
    int16_t outLayerPlanes, outTransparencyMask, outLayerMasks, outInvertedLayerMasks, outNonLayerPlanes;
    int16_t absLayerPlanes, absTransparencyMask, absLayerMasks, absInvertedLayerMasks, absNonLayerPlanes;
};
/* The fields end at offset 414 and alignment rounds the size to 416, so one more int16_t at the
   end, or two swapped fields of equal size, would pass this check while still changing the
   interface. */
PIGMORA_ABI_ASSERT(sizeof(FilterRecord) == 416, "FilterRecord");

#ifdef __cplusplus
}
#endif
#undef PIGMORA_ABI_ASSERT

#endif
