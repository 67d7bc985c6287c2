#pragma once
#include <cstdint>
#include <memory>

#include "CRichText.h"
#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCRect.h"
#include "gCString.h"

class CImageBase;
class CImNav;
class CImNav8;
class CMemBlock;
class gCMemFile;
class gCStream;

// Documents of the Photoshop format (PSD): the merged image read into and
// written from a framework image, and the building blocks the layered import
// and export share (layer records, packed rows, image resources, Unicode
// strings). Every number in a PSD is big-endian and is swapped around the
// stream's own little-endian reads and writes; four-character codes are the
// big-endian value of their characters ('8BPS' is 0x38425053). Nothing is
// kept between calls but the last resolution record, and that on the
// interface thread only.
class gCPsdIO : public gCBaseObject
{
public:
    static constexpr uint32_t FourCC(const char (&code)[5])
    {
        return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
               uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
    }

    // The one layer record the single-image writer gives a transparent
    // image. The merged image of a document that holds it alone carries
    // straight colours; every other program blends its merged image over
    // white.
    static constexpr char kOwnLayerName[] = "Background ";

    // The largest side either way: the format's own limit.
    static constexpr int32_t kMaxSide = 30000;
    static constexpr int32_t kMaxChannels = 24;
    static constexpr int32_t kMaxLayerChannels = 1000;

    // The ResolutionInfo image resource (1005), 16 bytes in file order.
    struct CPSDResolutionInfo
    {
        // Pixels per inch, 16.16 fixed point.
        uint32_t m_nHRes = 0;
        uint16_t m_nHResUnit = 0;
        uint16_t m_nWidthUnit = 0;
        uint32_t m_nVRes = 0;
        uint16_t m_nVResUnit = 0;
        uint16_t m_nHeightUnit = 0;
    };
    static_assert(sizeof(CPSDResolutionInfo) == 16, "the resource holds 16 bytes");

    // One channel of a layer record.
    struct CChannelInfo
    {
        // -1 transparency, 0 red, 1 green, 2 blue; the grey channel of a
        // greyscale document is kept as 3.
        int16_t m_nID = 0;
        // The channel's image data with its 2-byte compression field.
        uint32_t m_nLength = 0;
        // Writers only: where the length field stands, to be patched.
        int64_t m_nLengthPos = 0;
    };

    // The content of a text layer: a rich text placed and turned, and the
    // type tool block exactly as read.
    class CTextLayerData : public gCBaseObject
    {
    public:
        CTextLayerData();
        virtual ~CTextLayerData();
        CTextLayerData(const CTextLayerData&) = delete;
        CTextLayerData& operator=(const CTextLayerData&) = delete;

        CRichText m_Text;
        // Translation in document pixels.
        float m_rX = 0;
        float m_rY = 0;
        // In turns: 1.0 is a whole turn.
        float m_rRotation = 0;
        // The block's 12 header bytes (signature, key, length) and its data.
        std::unique_ptr<gCMemFile> m_pBlockCopy;
    };

    // One layer record as read.
    class CLayerRecord : public gCBaseObject
    {
    public:
        CLayerRecord();
        virtual ~CLayerRecord();
        CLayerRecord(const CLayerRecord&) = delete;
        CLayerRecord& operator=(const CLayerRecord&) = delete;

        // In document pixels; empty when the file's was upside down.
        gCRect m_rcBounds;
        gCArray<CChannelInfo> m_aChannels;
        uint32_t m_nBlendKey = FourCC("norm");
        // From an 'lsct' block: 0 none, 1 open folder, 2 closed folder, 3
        // the end of a section.
        int32_t m_nSectionType = 0;
        uint8_t m_nOpacity = 255;
        // As read; bit 1 hides the layer.
        uint8_t m_nFlags = 0;
        gCString m_csName;
        // Made when a type tool block ('TySh', 'tySh') is met.
        std::unique_ptr<CTextLayerData> m_pTextData;
    };

    // Layer records in file order (the bottom layer first); the list owns
    // them and deletes them when it goes.
    class CLayerRecordList : public gCArray<CLayerRecord*>
    {
    public:
        CLayerRecordList() = default;
        ~CLayerRecordList();
        void DeleteAll();
    };

    // The document header's values.
    struct SHeader
    {
        uint16_t nChannels = 0;
        int32_t nHeight = 0;
        int32_t nWidth = 0;
        uint16_t nDepth = 0;
        // 1 greyscale, 3 RGB.
        uint16_t nColourMode = 0;
    };

    gCPsdIO() = default;
    virtual ~gCPsdIO();

    // --- Reading ---

    // 1 when the stream's next four bytes are '8BPS'; the position stays.
    static long TypeOf(gCStream& stream);
    // Reads and checks the file header from the stream's position: 17 for a
    // signature other than '8BPS', a version other than 1, a side over
    // 30000 or more than 24 channels; 10 for a colour mode other than
    // greyscale and RGB, a depth other than 8 and 16, a side below 1; a read
    // error as it came.
    [[nodiscard]] static long ReadHeader(gCStream& stream, SHeader& header);
    // The merged image, into a 32-bit image (straight colour, alpha from the
    // document's transparency plane, else opaque) or an 8-bit one (grey),
    // resized to the document. A transparent merged image that another
    // program blended over white is divided back (UnblendWhite), so that it
    // looks as it did there. 6 for no image or one of another depth; 17,
    // before anything is allocated, for a document of more than 256 MB of
    // pixels whose file holds less than a byte for each 4096 of them.
    [[nodiscard]] virtual long ReadImage(gCStream& stream, CImageBase* image);
    // A pixel of a merged image blended over white, s = c × a / 255 + 255 −
    // a, back to its straight colour c, rounded; alpha 0 and 255 as they
    // are. Colours darker than the white leaves room for give 0.
    static uint32_t UnblendWhite(uint32_t pixel);
    // The records of a layer info section, the stream standing after its
    // length; the stream is left after the last record. `mergedAlpha`
    // becomes 1 when the layer count is negative (the merged image's first
    // alpha plane is its transparency). A record whose blend signature is
    // not '8BIM' ends the reading with 0, and the list holds the records
    // read before it. 17 for more records than the bytes that remain could
    // hold, for a layer of more than 1000 channels and for a length that
    // passes the stream's end.
    [[nodiscard]] static long ReadLayerRecords(gCStream& stream, CLayerRecordList& records,
                                               uint16_t colourMode, int32_t& mergedAlpha);
    // The image data section into the image. Compressions other than raw
    // (0) and packed (1) read nothing more and answer 0. `mergedAlpha` is
    // whether a transparency plane follows the colour; it is set to 0 when
    // none was read (too few channels, an unknown compression), so that
    // the caller knows the image holds no transparency of the file's.
    [[nodiscard]] static long ReadFlatImage(gCStream& stream, CImageBase* image, uint16_t colourMode,
                                            int32_t bytesPerSample, int32_t channels,
                                            int32_t& mergedAlpha);
    // One packed row (PackBits) of `packedCount` bytes into the row, whose
    // count is its capacity in bytes; the bytes the packed data do not
    // reach are cleared. Runs count bytes whatever the bytes a sample (the
    // row of a 16-bit document is packed as its bytes lie). 5 for a count
    // of 0; 16 for data that would unpack past the row or whose run is cut
    // short.
    [[nodiscard]] static long DeRLE(gCStream& stream, CMemBlock& row, int32_t bytesPerSample,
                                    uint32_t packedCount);
    // A count (uint32) and that many UTF-16 characters, taken up to the
    // first 0. 16 above maxCount; a count of 0 leaves the string as it was.
    [[nodiscard]] static long ReadUniString(gCStream& stream, gCString& text, uint32_t maxCount);
    // One image resource's data; a ResolutionInfo (1005) of 16 bytes or
    // more replaces m_ResInfo. 5 for a length of 0.
    [[nodiscard]] static long ProcessImageResourceChunk(gCStream& stream, uint16_t id, uint32_t length);
    // The content of a type tool block whose copy the record's text data
    // holds; `copy` stands after the block's 12-byte header. 'tySh' gives
    // the text with its fonts, styles, lines and colour; 'TySh' reads its
    // descriptors. A version the reader does not know ends it with 0 and
    // what was read so far. 5 for no memory or a 'tySh' without faces or
    // styles; a read error as it came.
    [[nodiscard]] static long ReadTextLayerInfo(gCMemFile& copy, CLayerRecord& record, uint32_t key);
    // A descriptor header: 'Objc' (else 17), the name, the class id (17
    // when `expectedId` is not 0 and differs) and the item count (17 above
    // 32000).
    [[nodiscard]] static long ReadObjDescriptorHeader(gCStream& stream, gCString& name, uint32_t expectedId,
                                                      char* key, uint32_t& count);
    // A key: a length and that many bytes into `key` (256 bytes; a longer
    // key is skipped and leaves it empty), or a length 0 and the id.
    [[nodiscard]] static long ReadDescriptorKey(gCStream& stream, uint32_t& id, char* key);
    // A descriptor from its class name on; every item is read or skipped by
    // its layout, so the stream ends after it. An item type the format does
    // not define ends the descriptor with 0. `context` is the class id of
    // the descriptor it belongs to ('TxLr' reads the engine data).
    [[nodiscard]] static long ReadDescriptor(gCStream& stream, CLayerRecord& record, uint32_t context);

    // --- Writing ---

    // The image as a single-image document: 3 channels for an opaque 32-bit
    // image, 4 with a transparent layer record for one with transparency, 1
    // grey channel for an 8-bit image. An absent or empty image writes
    // nothing and answers 0; 6 for a side over 30000 or another depth; 5
    // when the pixels cannot be locked or a buffer cannot be had.
    [[nodiscard]] virtual long WriteImage(gCStream& stream, CImageBase* image,
                                          const CPSDResolutionInfo& resolution);
    // One image resource block: '8BIM', the id, an empty name, the data
    // length and the data, padded to an even length.
    [[nodiscard]] static long WriteImageResource(gCStream& stream, uint16_t id, CImageBase* image,
                                                 const CPSDResolutionInfo& resolution);
    // The one layer record of a transparent single image; the record's
    // channel entries receive the positions of their length fields.
    [[nodiscard]] static long WriteLayerInfo(gCStream& stream, CImageBase* image, CLayerRecord& record);
    // That layer's four channels, each packed when that is smaller.
    [[nodiscard]] static long WriteLayerPixelData(gCStream& stream, CImageBase* image,
                                                  CLayerRecord& record);
    // The packed length of a row, as WriteCompressedRowToBuffer packs it,
    // truncated to 16 bits; the pixel form packs the byte (pixel >> shift).
    static uint16_t CalcRLERowLength(const uint8_t* row, int32_t length);
    static uint16_t CalcRLERowLength(const uint32_t* row, int32_t length, int32_t shift);
    // Packs the row into the buffer, stopping early rather than passing its
    // size.
    static void WriteCompressedRowToBuffer(const uint8_t* row, int32_t length, uint8_t* buffer,
                                           int32_t size);
    static void WriteCompressedRowToBuffer(const uint32_t* row, int32_t length, int32_t shift,
                                           uint8_t* buffer, int32_t size);
    // The packed lengths of every row plus 2 × rows: the size of a packed
    // channel's row table and rows. Channel index 0..3 is alpha, red,
    // green, blue.
    static uint32_t CalcCompressedSize(CImNav& nav, int32_t channel);
    static uint32_t CalcCompressedSize(CImNav8& nav);
    // One layer channel, packed (row table, then rows) or raw.
    [[nodiscard]] static long WriteChannel(gCStream& stream, CImNav& nav, int32_t channel, long packed);
    // The record's text as a version-5 'tySh' block (header, transform and
    // body). Nothing, and 0, without text data or for a text the record
    // cannot hold; else the first write's error.
    [[nodiscard]] static long WriteTextLayerInfoV5(gCStream& stream, CLayerRecord& record);
    // The record's text as a 'TySh' block: the transform, the text
    // descriptor with the engine data, and the warp descriptor. Nothing, and
    // 0, without text data; else the first error.
    [[nodiscard]] static long WriteTextLayerInfo(gCStream& stream, CLayerRecord& record);
    // The count + 1, the characters and a 0 character.
    [[nodiscard]] static long WriteUniString(gCStream& stream, const gCString& text);
    // A key: the text's length and bytes, or a length 0 and the id.
    [[nodiscard]] static long WriteDescriptorKey(gCStream& stream, uint32_t id, uint32_t textLength,
                                                 const char* text);

    // The last resolution read or written: {75.0, 1, 5, 75.0, 1, 5} at first.
    static inline CPSDResolutionInfo m_ResInfo{0x004B0000, 1, 5, 0x004B0000, 1, 5};
};
