/*
 * Reads a PSD stream into a painting and writes a painting out as one. Import checks the header,
 * reads the sections in file order into a staging canvas, and only then replaces the open
 * painting; the layers are preferred and the merged image is the fallback. Export writes
 * placeholder lengths, patches them later, and renders one layer at a time into the composite
 * image, whose pixels it then stores. Both directions return 0 or an error code at the first
 * failure. They share the static gCPsdIO::m_ResInfo for the resolution and rely on layer records
 * and pixel data standing in the same order.
 */
#include "CQK2PSDIO.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <zlib.h>

#include "CCanvas.h"
#include "CCanvasFace.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK3RendererFace.h"
#include "gCMemFile.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CMemBlock.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CStagingCanvas.h"
#include "CTextLayer.h"
#include "MessageIds.h"
#include "ProjectIOSupport.h"
#include "PsdBytes.h"
#include "gCProgress.h"
#include "gCRPoint.h"
#include "gCStream.h"

using PsdBytes::Remaining;

namespace
{
constexpr uint32_t kProgressTitleID = 3000000203u;
// The smallest width or height, in pixels, that the import accepts; 49 is refused and 50 is read.
constexpr int32_t kMinSide = 50;
// The height given to AddBumpToFlatPaint for imported layers and for the merged image alike, so
// both get the same relief.
constexpr long kReliefHeight = 60;
// A little above deflate's limit of 1032 to 1, so valid data pass. Ten packed bytes may claim at
// most 11000 bytes of output.
constexpr uint64_t kMaxExpansion = 1100;

// Shows the stream position as a whole percentage of the stream's length; an empty stream shows 0
// instead of dividing by zero.
void Progress(gCStream& stream, gCProgress& progress)
{
    const int64_t length = stream.Length();
    const int64_t at = stream.GetFilePos();
    // A cancellation is not consulted: the import runs to its end.
    (void)progress.SetPos(length > 0 ? long(at * 100 / length) : 0, -1);
}

// Undoes the row-wise difference coding of ZIP-with-prediction data: each
// sample (8 or 16 bits, big-endian) was stored as its difference from the
// one before it in the row.
void UndoPrediction(uint8_t* data, int32_t width, int32_t height, int32_t bytesPerSample)
{
    // Rows are coded independently, so the running sum starts afresh at each row and the first
    // sample of a row is stored as it is.
    const size_t rowBytes = size_t(width) * size_t(bytesPerSample);
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = data + size_t(y) * rowBytes;
        // Byte sums wrap modulo 256, as the coding expects: a previous sample of 250 and a
        // difference of 10 give 4.
        if (bytesPerSample == 1)
        {
            for (int32_t x = 1; x < width; ++x)
                row[x] = uint8_t(row[x] + row[x - 1]);
            continue;
        }
        // The two bytes must be added as one number because a carry crosses them: 0x01FF plus a
        // difference of 0x0001 is 0x0200. Going left to right matters too, since the previous
        // sample has to be restored already.
        for (int32_t x = 1; x < width; ++x)
        {
            const uint16_t prev = uint16_t(row[2 * x - 2] << 8 | row[2 * x - 1]);
            const uint16_t cur = uint16_t(uint16_t(row[2 * x] << 8 | row[2 * x + 1]) + prev);
            row[2 * x] = uint8_t(cur >> 8);
            row[2 * x + 1] = uint8_t(cur);
        }
    }
}

// `packedBytes` of ZIP data inflated into width x height samples; 16 when
// the data are damaged or too short.
long Inflate(gCStream& stream, int64_t packedBytes, std::vector<uint8_t>& out, int32_t width, int32_t height,
             int32_t bytesPerSample, bool predicted)
{
    // The claimed size is checked against what the stream still holds before a buffer of that size
    // is made.
    if (packedBytes <= 0 || packedBytes > Remaining(stream))
        return 16;
    // Deflate expands at most about a thousandfold: more samples than the
    // data can give are damage, refused before they are allocated.
    if (uint64_t(width) * uint64_t(height) * uint64_t(bytesPerSample) > uint64_t(packedBytes) * kMaxExpansion)
        return 16;
    std::vector<uint8_t> packed;
    try
    {
        packed.resize(size_t(packedBytes));
        out.assign(size_t(width) * size_t(height) * size_t(bytesPerSample), 0);
    }
    catch (const std::exception&)
    {
        return 5;
    }
    if (long r = stream.ReadBlock(packed.data(), packedBytes))
        return r;
    // On entry this is the room in the output buffer, on return the number of bytes zlib really
    // wrote.
    uLongf produced = uLongf(out.size());
    const int z = uncompress(out.data(), &produced, packed.data(), uLong(packed.size()));
    // Z_BUF_ERROR is let through because a stream that holds more than the wanted samples ends
    // that way with the buffer full. The length comparison still refuses output that came out
    // short.
    if ((z != Z_OK && z != Z_BUF_ERROR) || produced != out.size())
        return 16;
    // The differences are undone only after the whole block is inflated, on rows of exactly width
    // samples; a caller that passes several planes as one tall image still gets correct rows.
    if (predicted)
        UndoPrediction(out.data(), width, height, bytesPerSample);
    return 0;
}

// One plane of `width` x `height` samples at the stream's position, after
// its compression field: the first byte of every sample lands in `plane`
// (rows of `width` bytes). `limit` bounds the plane's bytes in the stream.
long ReadPlaneRows(gCStream& stream, uint16_t compression, int32_t width, int32_t height, int32_t bytesPerSample,
                   int64_t limit, const uint16_t* rowCounts, std::vector<uint8_t>& plane)
{
    try
    {
        plane.assign(size_t(width) * size_t(height), 0);
    }
    catch (const std::exception&)
    {
        return 5;
    }
    // This is the only branch that uses the limit, as the number of packed bytes to inflate. Raw
    // and run-length rows do without it, so a caller that has ruled out ZIP may pass 0.
    if (compression == 2 || compression == 3)
    {
        std::vector<uint8_t> samples;
        if (long r = Inflate(stream, limit, samples, width, height, bytesPerSample, compression == 3))
            return r;
        // Samples are big-endian, so the first byte is the high one: a 16-bit sample 0x80FF
        // becomes 0x80. The low byte is dropped, not rounded.
        for (size_t k = 0; k < plane.size(); ++k)
            plane[k] = samples[k * size_t(bytesPerSample)];
        return 0;
    }
    // One decoded row at full sample depth, reused for every row of the plane.
    CMemBlock row;
    if (!row.Resize((unsigned long)width * (unsigned long)bytesPerSample, 0))
        return 5;
    for (int32_t y = 0; y < height; ++y)
    {
        if (compression == 1)
        {
            // The counts are still in the file's byte order, as ReadRowCounts stores them, and are
            // swapped here at the point of use. Row y needs rowCounts[y], so the array must hold
            // at least height entries in this branch.
            if (long r = gCPsdIO::DeRLE(stream, row, bytesPerSample, PsdBytes::Swap16(rowCounts[y])))
                return r;
        }
        else if (long r = stream.ReadBlock(row.m_pData, int64_t(row.m_nCount)))
        {
            return r;
        }
        uint8_t* out = plane.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
            out[x] = row.m_pData[size_t(x) * size_t(bytesPerSample)];
    }
    return 0;
}

// `count` big-endian row byte counts.
long ReadRowCounts(gCStream& stream, uint64_t count, std::vector<uint16_t>& counts)
{
    // The 64-bit count keeps the doubling from overflowing, and a table longer than the rest of
    // the stream is refused before memory is taken for it.
    if (count * 2 > uint64_t(Remaining(stream)))
        return 16;
    try
    {
        counts.assign(size_t(count), 0);
    }
    catch (const std::exception&)
    {
        return 5;
    }
    // The values are left big-endian for ReadPlaneRows to swap. A count of zero reads nothing and
    // succeeds.
    return count ? stream.ReadBlock(counts.data(), int64_t(count * 2)) : 0;
}

// Whether the layer info section at `infoStart` counts any layer.
bool ClaimsLayers(gCStream& stream, int64_t infoStart)
{
    // The count is signed because the format uses a negative one to flag transparency in the
    // merged image, so every nonzero value claims layers. A failed read counts as no claim. The
    // stream position is moved, and the caller has to set it again.
    int16_t count = 0;
    return stream.SetFilePos(infoStart) == 0 && stream.ReadInt16Flip(count) == 0 && count != 0;
}

gCString Trimmed(const gCString& name)
{
    // Only tab, space, line feed and carriage return count as blank.
    auto blank = [](char16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; };
    long first = 0, last = name.GetLength();
    while (first < last && blank(name[first]))
        ++first;
    while (last > first && blank(name[last - 1]))
        --last;
    // A name made only of blanks leaves first equal to last and gives an empty string. Two leading
    // spaces and one trailing space around a single letter give first 2 and last 3, so one
    // character is taken.
    return name.GetMid(first, last - first);
}

// The planes of one layer, kept until every channel is read so that the
// cells do not depend on the order of the channels in the record: alpha,
// red, green, blue over the part of the layer inside the document.
struct SLayerPlanes
{
    // The index is the channel number plus one: -1 (transparency) goes to 0, and 0, 1 and 2 (red,
    // green, blue) go to 1, 2 and 3.
    std::vector<uint8_t> aPlane[4];
    // Tells a plane that was read from one that was left out, whose vector is empty and must not
    // be indexed.
    bool fHas[4] = {false, false, false, false};
};

// Expects the stream at the first channel's data of this record and leaves it after the last one,
// ready for the next record. It works in two passes: first every wanted channel is decoded into a
// plane, then the cells inside the document are filled from the planes together.
long ReadRecordChannels(gCStream& stream, CLayer& layer, const gCPsdIO::CLayerRecord& record, int32_t bytesPerSample,
                        int32_t docWidth, int32_t docHeight, gCProgress& progress)
{
    CPaintCellMap& map = layer.PaintCellMap();
    CPaintCellNav nav(&map, nullptr);
    const long channels = record.m_aChannels.GetSize();
    // With no channels there is nothing to read from the stream; the layer's map is made opaque
    // and still gets its relief.
    if (channels == 0)
    {
        nav.SetAlpha(255);
        return layer.AddBumpToFlatPaint(kReliefHeight);
    }
    // Decided from the record, not from the planes read: a transparency channel that is listed but
    // skipped must make the layer clear, not opaque.
    bool transparency = false;
    for (long c = 0; c < channels; ++c)
        transparency = transparency || record.m_aChannels.GetData()[c].m_nID == -1;

    // The rectangle may lie partly outside the document or be empty. With a side below 1 the
    // channels are not decoded, only stepped over.
    const gCRect& rc = record.m_rcBounds;
    const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
    SLayerPlanes planes;
    for (long c = 0; c < channels; ++c)
    {
        Progress(stream, progress);
        const gCPsdIO::CChannelInfo& info = record.m_aChannels.GetData()[c];
        // A channel's stored length includes its two-byte compression field, so its end is
        // measured from here.
        const int64_t start = stream.GetFilePos();
        const int16_t id = info.m_nID;
        // Other channel numbers, such as the format's masks at -2 and below, are passed over by
        // their length alone.
        if (id >= -1 && id <= 3 && w >= 1 && h >= 1)
        {
            uint16_t compression = 0;
            if (long r = stream.ReadUint16Flip(compression))
                return r;
            // A compression the format does not define leaves the channel out.
            if (compression > 3)
            {
                // The loop's ordinary seek at the bottom is bypassed by the continue, so the
                // stream has to be moved to the next channel here.
                if (long r = stream.SetFilePos(start + int64_t(info.m_nLength)))
                    return r;
                continue;
            }
            // Filled only for run-length data, whose row counts stand between the compression
            // field and the rows.
            std::vector<uint16_t> counts;
            if (compression == 1)
                if (long r = ReadRowCounts(stream, uint64_t(h), counts))
                    return r;
            // What is left for the rows themselves. A channel of 1002 bytes has 1000 left when
            // raw; run-length data of 10 rows spend another 20 on their counts, leaving 980. A
            // length too small for its own fields gives a negative value, treated as 0 below.
            const int64_t limit = start + int64_t(info.m_nLength) - stream.GetFilePos();
            // No packing in the format expands its bytes more than about a
            // thousandfold (a packed run 64 times, deflate 1032 times): a
            // rectangle its data cannot fill is damage, refused before a
            // plane of its size is made.
            if (uint64_t(w) * uint64_t(h) > uint64_t(std::max<int64_t>(limit, 0)) * kMaxExpansion)
                return 16;
            std::vector<uint8_t> plane;
            if (long r = ReadPlaneRows(stream, compression, w, h, bytesPerSample, limit, counts.data(), plane))
                return r;
            // Each colour needs its own copy because the planes are used separately later. If the
            // record also has a colour channel, the one read last decides.
            if (id == 3)
            {
                // Grey sets all three colours.
                try
                {
                    for (int k = 1; k <= 3; ++k)
                    {
                        planes.aPlane[k] = plane;
                        planes.fHas[k] = true;
                    }
                }
                catch (const std::exception&)
                {
                    return 5;
                }
            }
            else
            {
                planes.aPlane[id + 1] = std::move(plane);
                planes.fHas[id + 1] = true;
            }
        }
        // The next channel is found from the recorded length, not from where decoding stopped, so
        // padding or surplus bytes in one channel do not shift the others.
        if (long r = stream.SetFilePos(start + int64_t(info.m_nLength)))
            return r;
    }

    // Only the part inside the document is kept.
    const int32_t x0 = std::max(0, rc.left), x1 = std::min(docWidth, rc.right);
    // Both ranges are half open. A layer from left -10 to right 30 in a document 100 wide gives x0
    // = 0 and x1 = 30, and reading begins at column 10 of its planes.
    const int32_t y0 = std::max(0, rc.top), y1 = std::min(docHeight, rc.bottom);
    // When no plane was read the cells are not touched at all; otherwise a layer with a listed but
    // unread transparency channel would go through the loop for nothing but clear cells.
    const bool anyData = planes.fHas[0] || planes.fHas[1] || planes.fHas[2] || planes.fHas[3];
    if (anyData)
        for (int32_t y = y0; y < y1; ++y)
        {
            if (x0 >= x1)
                break;
            nav.StartAt(x0, y);
            // The offset uses the layer's own width and top, not the clipped ones, since the
            // planes hold the full rectangle.
            const size_t rowAt = size_t(y - rc.top) * size_t(w);
            for (int32_t x = x0; x < x1; ++x)
            {
                const size_t at = rowAt + size_t(x - rc.left);
                // Three cases: the plane's value; 0 when transparency is listed but its plane was
                // left out; 255 when the record has no transparency channel.
                const uint32_t a = transparency ? (planes.fHas[0] ? planes.aPlane[0][at] : 0) : 255;
                // Transparent cells make no tiles; where a neighbour made one,
                // the cell still takes its colour.
                CPaintCell* cell = nav.GetNext(a == 0 ? 1 : 0);
                // The cell may be null for a transparent position without a tile. GetNext has been
                // called regardless, because the walk along the row depends on one call for each
                // x.
                if (!cell)
                    continue;
                // Start from the cell's present colour, so a colour channel the record lacks keeps
                // what the cell had.
                uint32_t word = cell->m_pxColour.Value();
                word = (word & 0x00FFFFFFu) | a << 24;
                for (int k = 1; k <= 3; ++k)
                    if (planes.fHas[k])
                    {
                        // Places red, green and blue at bits 16, 8 and 0 for k = 1, 2 and 3, below
                        // the alpha in the top byte.
                        const int shift = 24 - 8 * k;
                        word = (word & ~(0xFFu << shift)) | uint32_t(planes.aPlane[k][at]) << shift;
                    }
                cell->m_pxColour = CPixel(word);
            }
        }
    // The walk over the map is ended before the map is culled and the relief is laid.
    nav.Unlock();
    // Without a transparency channel the cells written above are already
    // opaque; making the whole map opaque would also blacken the clear
    // surroundings of a layer smaller than the document.
    if (transparency)
        map.CullEmptyBlocks();
    return layer.AddBumpToFlatPaint(kReliefHeight);
}
} // namespace

// Finds the key by a linear search. Keys outside the table, "norm" among them, give 0, which
// KeyForBlendMode writes as "norm" again.
long CQK2PSDIO::BlendModeForKey(uint32_t key)
{
    struct SEntry
    {
        uint32_t nKey;
        long nId;
    };
    using P = gCPsdIO;
    // Keys are four characters, so the short ones carry a trailing space that is part of the
    // match. The numbers listed here all come back to the same key through KeyForBlendMode.
    static constexpr SEntry kTable[] = {
        {P::FourCC("dark"), 1},  {P::FourCC("lite"), 2},  {P::FourCC("hue "), 3},  {P::FourCC("sat "), 4},
        {P::FourCC("colr"), 5},  {P::FourCC("lum "), 6},  {P::FourCC("mul "), 25}, {P::FourCC("scrn"), 23},
        {P::FourCC("diss"), 9},  {P::FourCC("over"), 10}, {P::FourCC("hLit"), 11}, {P::FourCC("sLit"), 12},
        {P::FourCC("diff"), 13}, {P::FourCC("smud"), 14}, {P::FourCC("div "), 15}, {P::FourCC("pass"), 26},
        {P::FourCC("idiv"), 16}, {P::FourCC("lbrn"), 24}, {P::FourCC("lddg"), 18}, {P::FourCC("vLit"), 19},
        {P::FourCC("lLit"), 20}, {P::FourCC("pLit"), 21}, {P::FourCC("hMix"), 22},
    };
    for (const SEntry& e : kTable)
        if (e.nKey == key)
            return e.nId;
    return 0;
}

// Returns 0 or a code. Up to the point where the new project is created, the open painting and the
// caller's project are left unchanged, so a failed read costs nothing.
long CQK2PSDIO::ReadImage(gCStream& stream, CCanvasFace& canvas, CProjectInfo& project)
{
    gCProgress progress(100, ProjectIO::TableText(kProgressTitleID), 0);
    Progress(stream, progress);
    gCPsdIO::SHeader header;
    const long headerResult = gCPsdIO::ReadHeader(stream, header);
    // Sides below 1 are refused by the header check as unsupported; here
    // every side below the painting's minimum is a size error.
    if (headerResult == 10 && (header.nWidth < 1 || header.nHeight < 1) &&
        (header.nColourMode == 1 || header.nColourMode == 3) && (header.nDepth == 8 || header.nDepth == 16))
        return 6;
    // Comes after the size case above, which has to turn the header's own 10 into 6 first.
    if (headerResult)
        return headerResult;
    if (header.nWidth < kMinSide || header.nHeight < kMinSide)
        return 6;

    // The whole document is read into a painting of its own first: one cut
    // short or damaged part way leaves the open painting as it was.
    CStagingCanvas staged;
    {
        // A separate project description gives the staging canvas the document's size while
        // keeping the caller's canvas settings; the caller's own size fields are written only
        // after the read succeeded.
        CProjectInfo size(header.nWidth, header.nHeight, project.m_pCanvasInfo);
        if (long r = staged.CreateProject(&size))
            return r;
    }
    // Stays empty when the document has no resolution resource, and then no resolution is sent to
    // the backbone.
    std::optional<float> resolution;
    if (long r = ReadDocument(stream, staged, header, resolution, progress))
        return r;

    // Read whole: it replaces the open painting.
    project.m_nWidth = header.nWidth;
    project.m_nHeight = header.nHeight;
    (void)canvas.SetUIData(msgNewDocumentPending, nullptr, 0);
    // From here on the open painting is being replaced, so later failures no longer leave it as it
    // was. The project travels as an address inside the integer argument.
    if (long r = canvas.SetBackboneData(msgCreateProject, &canvas, int64_t(reinterpret_cast<intptr_t>(&project))))
        return r;
    CLayerManager* manager = canvas.LayerManager();
    if (!manager)
        return 6;
    (void)manager->TakeDocument(staged.m_LayerManager, false); // without the paper nothing is copied
    // Sent after the new project exists, so that it applies to the imported document. The address
    // is that of a local value and is good only for the duration of the call.
    if (resolution)
        (void)canvas.SetBackboneData(msgResolution, &canvas, int64_t(reinterpret_cast<intptr_t>(&*resolution)));
    Progress(stream, progress);
    return 0;
}

// Goes through the sections in file order: colour mode data, image resources, layers and masks,
// merged image. Each section's end is computed from its length field and sought explicitly, so
// whatever an inner reader consumes, the next section starts at the right place.
long CQK2PSDIO::ReadDocument(gCStream& stream, CCanvasFace& canvas, const gCPsdIO::SHeader& header,
                             std::optional<float>& resolution, gCProgress& progress)
{
    // A depth of 8 gives 1 and a depth of 16 gives 2.
    const int32_t bytesPerSample = header.nDepth / 8;
    uint32_t modeData = 0;
    if (long r = stream.ReadUint32Flip(modeData))
        return r;
    // The colour mode data are stepped over; their length is zero for plain RGB documents.
    if (long r = stream.SetFilePos(stream.GetFilePos() + int64_t(modeData)))
        return r;

    uint32_t resourcesLength = 0;
    if (long r = stream.ReadUint32Flip(resourcesLength))
        return r;
    const int64_t resourcesStart = stream.GetFilePos();
    // Computed in 64 bits, so a 32-bit length near its maximum cannot wrap to a position before
    // the start.
    const int64_t resourcesEnd = resourcesStart + int64_t(resourcesLength);
    while (stream.GetFilePos() < resourcesEnd)
    {
        Progress(stream, progress);
        uint32_t signature = 0;
        uint16_t id = 0;
        uint8_t nameLength = 0;
        if (long r = stream.ReadUint32Flip(signature))
            return r;
        // Every resource starts with this signature. Anything else means the walk has lost its
        // place, and going on would read lengths from arbitrary bytes.
        if (signature != gCPsdIO::FourCC("8BIM"))
            return 17;
        if (long r = stream.ReadUint16Flip(id))
            return r;
        if (long r = stream.ReadUint8(nameLength))
            return r;
        // The length byte and the name fill an even number of bytes.
        const int64_t nameField = (int64_t(nameLength) + 2) & ~int64_t(1);
        // One less than the field because the length byte is already read. A name of 0 skips 1
        // byte, and names of 4 and 5 both have a field of 6 and skip 5.
        if (long r = stream.SetFilePos(stream.GetFilePos() + nameField - 1))
            return r;
        uint32_t dataLength = 0;
        if (long r = stream.ReadUint32Flip(dataLength))
            return r;
        // An empty resource has neither data nor padding, so the next one follows directly.
        if (dataLength == 0)
            continue;
        // Data are padded to an even length: 5 bytes occupy 6, while 6 stay 6.
        const int64_t padded = (int64_t(dataLength) + 1) & ~int64_t(1);
        const int64_t dataStart = stream.GetFilePos();
        if (long r = gCPsdIO::ProcessImageResourceChunk(stream, id, uint32_t(padded)))
            return r;
        // The value is 16.16 fixed point: 0x012C0000 divided by 65536 is 300. It is taken straight
        // after the resource was processed, because the holder is static and shared with the
        // export.
        if (id == 1005)
            resolution = float(gCPsdIO::m_ResInfo.m_nHRes) / 65536.0f;
        // Measured from the start of the data, so it does not matter how much of the resource was
        // consumed above.
        if (long r = stream.SetFilePos(dataStart + padded))
            return r;
    }

    // Also brings the stream back when the last resource ran past the section's stated end.
    if (long r = stream.SetFilePos(resourcesEnd))
        return r;
    uint32_t layerAndMask = 0;
    if (long r = stream.ReadUint32Flip(layerAndMask))
        return r;
    const int64_t sectionStart = stream.GetFilePos();
    Progress(stream, progress);
    // Filled while the layer records are read, but needed only if the merged image is used: it
    // says whether that image carries a transparency plane.
    int32_t mergedAlpha = 0;
    // Decides between the layers and the merged image. It stays false when the section is absent
    // or its records cannot be read.
    bool layersTaken = false;
    if (layerAndMask != 0)
    {
        uint32_t layerInfo = 0;
        if (long r = stream.ReadUint32Flip(layerInfo))
            return r;
        const int64_t infoStart = stream.GetFilePos();
        if (layerInfo != 0)
        {
            gCPsdIO::CLayerRecordList records;
            const long read = gCPsdIO::ReadLayerRecords(stream, records, header.nColourMode, mergedAlpha);
            // A layer section that cannot be read leaves the merged image; so
            // do records that end before the first one is whole.
            const bool nothingRead = read == 0 && records.IsEmpty() && ClaimsLayers(stream, infoStart);
            if (read == 0 && !nothingRead)
            {
                // Set before the pixels are read: once the records are accepted, a failure in
                // their pixel data ends the import and does not fall back to the merged image.
                layersTaken = true;
                const long r = ReadLayerPixels(stream, canvas, bytesPerSample, records, progress);
                records.DeleteAll();
                if (r)
                    return r;
            }
            records.DeleteAll();
            // Skips what is left of the layer info, whether it was read, partly read or given up.
            if (long r = stream.SetFilePos(infoStart + int64_t(layerInfo)))
                return r;
        }
        else
        {
            // No layers at all counts as read: the painting keeps its own.
            layersTaken = true;
        }
        Progress(stream, progress);
        uint32_t globalMask = 0;
        if (long r = stream.ReadUint32Flip(globalMask))
            return r;
        // Leaves the whole section, including the global mask and any further blocks, so that the
        // stream stands at the merged image's compression field.
        if (long r = stream.SetFilePos(sectionStart + int64_t(layerAndMask)))
            return r;
    }
    if (!layersTaken)
        if (long r = ReadFlatImage(stream, canvas, header.nColourMode, bytesPerSample, header.nChannels,
                                   mergedAlpha, progress))
            return r;
    return 0;
}

// Prepares and finishes the work of ReadLayers. Expects the stream just after the layer records,
// where the first layer's channel data begin.
long CQK2PSDIO::ReadLayerPixels(gCStream& stream, CCanvasFace& canvas, int32_t bytesPerSample,
                                gCPsdIO::CLayerRecordList& records, gCProgress& progress)
{
    CLayerManager* manager = canvas.LayerManager();
    if (!manager)
        return 6;
    const long count = records.GetSize();
    // Without records the canvas keeps the layer it was created with, because ReadLayers, which
    // deletes it, is not reached.
    if (count == 0)
        return 0;
    // The stack's group walk runs once, when every layer is in, as it does
    // for a painting file: after each layer it would make the import's time
    // grow with the square of the layers.
    ProjectIO::CActiveScope reading;
    // The result is kept and tested only after the group information is rebuilt, so the manager's
    // groups match its layers even when reading stopped half way.
    const long r = ReadLayers(stream, canvas, manager, bytesPerSample, records, progress);
    manager->RebuildLayerGroupInfo();
    if (r)
        return r;
    // The last layer read is on top of the stack and becomes the active one.
    manager->SetActiveLayer(canvas.LayerCount() - 1);
    Progress(stream, progress);
    return 0;
}

// Turns record j into layer j, in the file's order from bottom to top. Each record's channel data
// must be consumed or skipped exactly, since the next record's data follow without a marker.
long CQK2PSDIO::ReadLayers(gCStream& stream, CCanvasFace& canvas, CLayerManager* manager, int32_t bytesPerSample,
                           gCPsdIO::CLayerRecordList& records, gCProgress& progress)
{
    const long count = records.GetSize();
    // The single layer of a newly made project is removed, otherwise each record would land one
    // place too high.
    if (canvas.LayerCount() == 1)
        manager->DeleteLayerNoUndo(0);
    const int32_t docWidth = canvas.DocumentWidth(), docHeight = canvas.DocumentHeight();
    for (long j = 0; j < count; ++j)
    {
        Progress(stream, progress);
        gCPsdIO::CLayerRecord& record = *records.GetData()[j];
        // Records that open or close a group have no paint to read, so they only make a stack
        // entry and their channel data are skipped.
        if (record.m_nSectionType != 0)
        {
            if (j >= canvas.LayerCount())
            {
                // The index is held within the stack, and becomes 0 while it is empty. It is set
                // again after the insertion so that adding a group marker does not change which
                // layer is active.
                const long active = std::clamp(canvas.ActiveLayerIndex(), 0L, std::max(0L, canvas.LayerCount() - 1));
                manager->SetActiveLayer(active);
                if (long r = manager->AddNewLayer(0, 0, record.m_nSectionType, canvas.LayerCount(), 0))
                    return r;
                manager->SetActiveLayer(active);
            }
            // The sum of the channel lengths is the distance to the next record's data; 64 bits
            // keep several large lengths from overflowing.
            int64_t skip = 0;
            for (long c = 0; c < record.m_aChannels.GetSize(); ++c)
                skip += record.m_aChannels.GetData()[c].m_nLength;
            if (long r = stream.SetFilePos(stream.GetFilePos() + skip))
                return r;
        }
        else
        {
            if (j >= canvas.LayerCount())
            {
                manager->SetActiveLayer(canvas.LayerCount() - 1);
                // The presence of text data alone decides the layer's type.
                const long type = record.m_pTextData ? CLayerBase::kLayerText : CLayerBase::kLayerPaint;
                if (long r = manager->AddNewLayer(1, 0, type, canvas.LayerCount(), 0))
                    return r;
                if (record.m_pTextData)
                {
                    auto* text = dynamic_cast<CTextLayer*>(manager->Layer(canvas.LayerCount() - 1));
                    if (!text)
                        return 6;
                    if (long r = text->SetPSTextInfo(record.m_pTextData.get()))
                        return r;
                }
            }
            // Text layers come through here as well: the pixels stored with the record are read in
            // addition to the text information.
            auto* layer = dynamic_cast<CLayer*>(manager->Layer(j));
            if (!layer)
                return 6;
            if (long r = ReadRecordChannels(stream, *layer, record, bytesPerSample, docWidth, docHeight, progress))
                return r;
        }

        CLayerBase* layer = manager->Layer(j);
        if (!layer)
            return 6;
        const bool groupEnd = record.m_nSectionType == CLayerBase::kLayerGroupEnd;
        // The flag with value 2 means hidden. The marker that ends a group is left visible
        // whatever its flags say.
        if ((record.m_nFlags & 2) && !groupEnd)
            (void)layer->SetLayerVisible(0);
        // The byte is scaled to 0 .. 1, so 128 becomes about 0.502. A group's end marker is held
        // at full opacity.
        layer->SetLayerOpacity(groupEnd ? 1.0f : float(record.m_nOpacity) / 255.0f);
        layer->SetLayerName(Trimmed(record.m_csName));
        layer->SetLayerBlendMode(BlendModeForKey(record.m_nBlendKey));
        // The thumbnail is rebuilt last, when the pixels and their relief are in place, and only
        // for layers that have a paint map.
        if (layer->LayerHasPaintMap())
            if (auto* paint = dynamic_cast<CLayer*>(layer))
                (void)paint->RebuildThumbnail(gCRPoint(float(paint->Width()), float(paint->Height())));
    }
    return 0;
}

// Reads the merged image into layer 0, one whole plane after another. The cells are visited once
// per plane, each visit adding one component, so the order of the planes decides when a colour is
// complete.
long CQK2PSDIO::ReadFlatImage(gCStream& stream, CCanvasFace& canvas, uint16_t colourMode, int32_t bytesPerSample,
                              int32_t channels, int32_t mergedAlpha, gCProgress& progress)
{
    uint16_t compression = 0;
    if (long r = stream.ReadUint16Flip(compression))
        return r;
    CLayerManager* manager = canvas.LayerManager();
    auto* layer = manager ? dynamic_cast<CLayer*>(manager->Layer(0)) : nullptr;
    // The target is the layer the new project came with, and it must be a paint layer; anything
    // else gives 6.
    if (!layer || layer->LayerType() != CLayerBase::kLayerPaint)
        return 6;
    const int32_t width = canvas.DocumentWidth(), height = canvas.DocumentHeight();
    // Colour mode 1 is greyscale with one plane; the header check leaves RGB as the other case.
    const int32_t colourPlanes = colourMode == 1 ? 1 : 3;
    const int32_t planes = colourPlanes + (mergedAlpha ? 1 : 0);
    // The planes wanted must exist in the data: RGB with merged transparency needs 4 channels, so
    // a header that states 3 is refused.
    if (planes > channels)
        return 17;

    std::vector<uint16_t> counts;
    std::vector<uint8_t> zipData;
    if (compression == 1)
    {
        // The counts of all channels stand together before the first row, including channels that
        // are not used, so the whole table has to be read to reach the pixels.
        if (long r = ReadRowCounts(stream, uint64_t(channels) * uint64_t(height), counts))
            return r;
    }
    else if (compression == 2 || compression == 3)
    {
        // The whole image is one deflated stream of all its planes.
        const uint64_t all = uint64_t(channels) * uint64_t(height);
        // The planes are treated as one image with height times channels rows: 3 channels of 100
        // rows inflate as 300. Prediction works row by row, so it is undone correctly across the
        // planes.
        if (long r = Inflate(stream, Remaining(stream), zipData, width, int32_t(all), bytesPerSample, compression == 3))
            return r;
    }
    else if (compression != 0)
    {
        return 10;
    }

    CPaintCellMap& map = layer->PaintCellMap();
    CPaintCellNav nav(&map, nullptr);
    for (int32_t p = 0; p < planes; ++p)
    {
        Progress(stream, progress);
        std::vector<uint8_t> plane;
        if (compression == 2 || compression == 3)
        {
            plane.resize(size_t(width) * size_t(height));
            // Counted in samples and scaled to bytes only in the index below. At 100 by 50, plane
            // 2 starts at sample 10000, which is byte 20000 for 16-bit data.
            const size_t base = size_t(p) * size_t(height) * size_t(width);
            // Takes the high byte of each sample, as ReadPlaneRows does for the other
            // compressions.
            for (size_t k = 0; k < plane.size(); ++k)
                plane[k] = zipData[(base + k) * size_t(bytesPerSample)];
        }
        else if (long r = ReadPlaneRows(stream, compression, width, height, bytesPerSample, 0,
                                        counts.empty() ? nullptr : counts.data() + size_t(p) * size_t(height), plane))
        {
            return r;
        }
        for (int32_t y = 0; y < height; ++y)
        {
            // Every plane starts its own walk over the rows, because the previous plane left the
            // navigator at the end of the map.
            nav.StartAt(0, y);
            const uint8_t* row = plane.data() + size_t(y) * size_t(width);
            for (int32_t x = 0; x < width; ++x)
            {
                CPaintCell* cell = nav.GetNext(0);
                if (!cell)
                    continue;
                const uint32_t v = row[x];
                uint32_t word = cell->m_pxColour.Value();
                // The grey plane sets all three colours at once and makes the cell opaque: 0x80
                // gives 0xFF808080. A second plane then replaces only the alpha.
                if (colourMode == 1)
                    word = p == 0 ? 0xFF000000u + v * 0x010101u : (word & 0x00FFFFFFu) | v << 24;
                else
                {
                    // Planes 0, 1 and 2 go to bits 16, 8 and 0, and plane 3 goes to the alpha at
                    // bit 24.
                    const int shift = p == 3 ? 24 : 16 - 8 * p;
                    word = (word & ~(0xFFu << shift)) | v << shift;
                }
                // The alpha plane comes last. Our own documents always have
                // their layers taken, so a transparent merged image read
                // here is another program's, blended over white.
                if (p == colourPlanes)
                    word = gCPsdIO::UnblendWhite(word);
                cell->m_pxColour = CPixel(word);
            }
        }
    }
    nav.Unlock();
    // RGB planes do not touch the alpha, so without a transparency plane the whole layer is made
    // opaque here, before the relief is laid and empty blocks are dropped.
    if (!mergedAlpha)
        nav.SetAlpha(255);
    if (long r = layer->AddBumpToFlatPaint(kReliefHeight))
        return r;
    map.CullEmptyBlocks();
    (void)layer->RebuildThumbnail(gCRPoint(float(layer->Width()), float(layer->Height())));
    Progress(stream, progress);
    return 0;
}

// --- Export ---

namespace
{
using PsdBytes::Write16;
using PsdBytes::Write32;

constexpr uint32_t k8BIM = gCPsdIO::FourCC("8BIM");

// Maps 0 .. 1 to a byte: 1.0 gives 255, and 0.5 gives 127.5, which rounds to 128.
uint8_t OpacityByte(float opacity)
{
    // Rounded half away from zero; only the low 8 bits are written.
    const float scaled = opacity * 255.0f;
    const long rounded = long(scaled < 0 ? scaled - 0.5f : scaled + 0.5f);
    return uint8_t(rounded);
}

// Decides whether the paper is written as an additional layer at the bottom. The condition on the
// bottom layer is the same one WriteLayerPixelData tests before it renders the paper, so the two
// must be changed together.
bool PaperShown(CCanvasFace& canvas)
{
    CLayerManager* manager = canvas.LayerManager();
    if (!manager || manager->m_rPaperOpacity <= 0.0f || canvas.LayerCount() < 1)
        return false;
    CLayerBase* bottom = manager->Layer(0);
    return bottom && (bottom->LayerHasPaintMap() || bottom->LayerType() == CLayerBase::kLayerGroupEnd);
}

// The rectangle, four channels (transparency, red, green, blue) whose length
// fields are remembered in the record, and the blend signature and key.
long WriteRecordStart(gCStream& stream, CCanvasFace& canvas, gCPsdIO::CLayerRecord& record, uint32_t key)
{
    // The array is sized before anything is written, because the loop below stores into its four
    // entries.
    if (record.m_aChannels.SetSize(4, -1) != 0)
        return 5;
    // The fields are top, left, bottom and right, then the channel count. Each exported layer
    // covers the whole document, so top and left are 0.
    if (long r = PsdBytes::WriteFields(stream, {PsdBytes::U32(0), PsdBytes::U32(0),
                                                PsdBytes::U32(uint32_t(canvas.DocumentHeight())),
                                                PsdBytes::U32(uint32_t(canvas.DocumentWidth())), PsdBytes::U16(4)}))
        return r;
    for (int c = 0; c < 4; ++c)
    {
        gCPsdIO::CChannelInfo& info = record.m_aChannels.GetData()[c];
        // The numbers run -1, 0, 1, 2; the first is written as 0xFFFF in its 16-bit field.
        info.m_nID = int16_t(c - 1);
        info.m_nLength = 0;
        if (long r = Write16(stream, uint16_t(info.m_nID)))
            return r;
        // The packed length is not known until the pixels are written, after all the records, so
        // the position of its zero placeholder is kept for filling it in then.
        info.m_nLengthPos = stream.GetFilePos();
        if (long r = Write32(stream, 0))
            return r;
    }
    return PsdBytes::WriteFields(stream, {PsdBytes::U32(k8BIM), PsdBytes::U32(key)});
}

// The extra data's start: no mask, no blending ranges, the name as a Pascal
// string padded to 4 bytes, and the 'luni' block with the whole name.
long WriteNames(gCStream& extra, const gCString& name)
{
    // Two zero lengths, one for the absent mask and one for the absent blending ranges.
    if (long r = PsdBytes::WriteFields(extra, {PsdBytes::U32(0), PsdBytes::U32(0)}))
        return r;
    const gCString::CAscii ascii = name.Ascii();
    // The short name is cut to fit its length byte; the complete name follows in the Unicode
    // block.
    const long length = std::min<long>(ascii.GetLength(), CQK2PSDIO::kMaxPascalName);
    if (long r = extra.WriteUint8(uint8_t(length)))
        return r;
    if (length)
        if (long r = extra.WriteBlock(ascii.c_str(), length))
            return r;
    // The length byte counts towards the padding: a name of 5 makes 6 bytes and gets 2 zeros, and
    // an empty name gets 3.
    for (long k = 1 + length; k % 4; ++k)
        if (long r = extra.WriteUint8(0))
            return r;
    const uint32_t n = uint32_t(name.GetLength());
    // The block's length covers the four-byte character count and two bytes for each character: a
    // name of 3 gives 10.
    if (long r = PsdBytes::WriteFields(extra, {PsdBytes::U32(k8BIM), PsdBytes::U32(gCPsdIO::FourCC("luni")),
                                               PsdBytes::U32(2 * n + 4), PsdBytes::U32(n)}))
        return r;
    for (uint32_t k = 0; k < n; ++k)
        if (long r = Write16(extra, uint16_t(name[long(k)])))
            return r;
    return 0;
}

// The length stands before the data, which is why the content is collected in memory first. Empty
// content writes just the zero length and leaves the block pointer alone.
long WriteExtra(gCStream& stream, gCMemFile& extra)
{
    const uint64_t size = extra.GetSize();
    if (long r = Write32(stream, uint32_t(size)))
        return r;
    return size ? stream.WriteBlock(extra.GetBlock()->m_pData, int64_t(size)) : 0;
}
} // namespace

namespace
{
// A text layer's text, placed and turned as the layer shows it, as a
// version-5 block: the text box's centre, by the first paragraph's
// alignment, turned with the text about the layer's centre.
long WriteNewTextBlock(gCStream& extra, CTextLayer& text, gCPsdIO::CLayerRecord& record)
{
    // Owned here until it is complete; an early return frees it and leaves the record without text
    // data.
    auto data = std::make_unique<gCPsdIO::CTextLayerData>();
    if (long r = data->m_Text.SetText(text.m_Editor.m_rtText))
        return r;
    const gCPoint box = text.EditorSize();
    const float w = float(box.x), h = float(box.y);
    const float v = text.m_Editor.FirstBaseline();
    const CRichText::CParagraphProp* first = data->m_Text.GetParagraphProperty(0);
    // Text without a paragraph is placed as left aligned.
    const CRichText::EAlignment alignment = first ? first->m_eAlignment : CRichText::eAlignLeft;
    // The anchor relative to the box's centre: the left edge, the middle or the right edge,
    // depending on the alignment.
    const float dx = alignment == CRichText::eAlignCentre ? 0.0f
                     : alignment == CRichText::eAlignRight ? w / 2
                                                           : -w / 2;
    const float dy = -h / 2;
    // The rotation is kept in turns and becomes radians with the opposite sign: a quarter turn
    // gives about -1.571.
    const float a = text.m_Editor.m_rTextRotation * -6.2831855f;
    const float c = std::cos(a), s = std::sin(a);
    const gCRPoint origin = text.m_Editor.m_ptTextOrigin;
    data->m_rRotation = text.m_Editor.m_rTextRotation;
    // The anchor on the first baseline is turned about the box's centre, then moved by the text
    // origin and half the layer's size. Unrotated left-aligned text in a 200 by 40 box with
    // baseline 30, origin (0, 0) and a layer of 800 by 600 lands at x = -100 + 400 = 300 and y =
    // -20 + 30 + 300 = 310.
    data->m_rX = dx * c - (dy + v) * s + origin.x + float(text.Width()) / 2;
    data->m_rY = dx * s + (dy + v) * c + origin.y + float(text.Height()) / 2;
    // Handed over before the writing call, because that call takes the text from the record.
    record.m_pTextData = std::move(data);
    return gCPsdIO::WriteTextLayerInfoV5(extra, record);
}
} // namespace

// Numbers 7, 8, 17 and 27 share their keys with 25, 23, 24 and 0, and the import reads those keys
// back as the latter numbers. The blend mode's appearance in the file is kept, its number is not.
uint32_t CQK2PSDIO::KeyForBlendMode(long id)
{
    // The position in the table is the blend mode's number, so entries must not be reordered. The
    // fifth character is the string's terminator.
    static constexpr char kKeys[28][5] = {"norm", "dark", "lite", "hue ", "sat ", "colr", "lum ",
                                          "mul ", "scrn", "diss", "over", "hLit", "sLit", "diff",
                                          "smud", "div ", "idiv", "lbrn", "lddg", "vLit", "lLit",
                                          "pLit", "hMix", "scrn", "lbrn", "mul ", "pass", "norm"};
    // Numbers outside the table are written as normal blending.
    if (id < 0 || id > 27)
        id = 0;
    return gCPsdIO::FourCC(kKeys[id]);
}

// Writes the record of one layer and notes in records[index] where its channel lengths belong. The
// list must already have an entry for the layer, and WriteLayerPixelData must later get that same
// entry.
long CQK2PSDIO::WriteLayerInfo(gCStream& stream, long index, CCanvasFace& canvas, gCPsdIO::CLayerRecordList& records)
{
    CLayerManager* manager = canvas.LayerManager();
    CLayerBase* layer = manager ? manager->Layer(index) : nullptr;
    if (!layer || index < 0 || index >= records.GetSize())
        return 6;
    gCPsdIO::CLayerRecord& record = *records.GetData()[index];
    // Used twice for a group: in the record itself and again in its section block.
    const uint32_t key = KeyForBlendMode(layer->LayerBlendMode());
    if (long r = WriteRecordStart(stream, canvas, record, key))
        return r;
    // 8 stands for a visible layer and 10 for a hidden one, the difference being the value 2 that
    // ReadLayers tests.
    const uint8_t flags = layer->LayerVisible() ? 8 : 10;
    // Opacity, clipping, flags and a filler byte, in the order the format lays down.
    if (long r = PsdBytes::WriteFields(stream, {PsdBytes::U8(OpacityByte(layer->LayerOpacity())), PsdBytes::U8(0),
                                                PsdBytes::U8(flags), PsdBytes::U8(0)}))
        return r;
    // An unnamed layer is written with one space, which the import trims back to an empty name.
    record.m_csName = layer->m_csName.IsEmpty() ? gCString(u" ") : layer->m_csName;

    // Collected in memory because the total length has to precede names and blocks in the stream.
    gCMemFile extra;
    if (long r = WriteNames(extra, record.m_csName))
        return r;
    const long type = layer->LayerType();
    if (type == CLayerBase::kLayerText)
    {
        // The block it was imported with goes back unchanged.
        auto* text = dynamic_cast<CTextLayer*>(layer);
        if (text && text->m_pPSTextRecord && text->m_pPSTextRecord->GetSize())
        {
            if (long r = extra.WriteBlock(text->m_pPSTextRecord->GetBlock()->m_pData,
                                          int64_t(text->m_pPSTextRecord->GetSize())))
                return r;
        }
        else if (text && !text->m_Editor.m_rtText.m_csText.IsEmpty())
        {
            // Used for text that has no stored block, such as text typed here. A layer with
            // neither a block nor any text gets no text block.
            if (long r = WriteNewTextBlock(extra, *text, record))
                return r;
        }
    }
    else if (type == CLayerBase::kLayerGroupOpen || type == CLayerBase::kLayerGroupClosed ||
             type == CLayerBase::kLayerGroupEnd)
    {
        record.m_nSectionType = int32_t(type);
        // The length 12 covers the section type, the signature and the blend key, four bytes each.
        // The type is the layer's own type number, which ReadLayers gives back to AddNewLayer.
        if (long r = PsdBytes::WriteFields(extra, {PsdBytes::U32(k8BIM), PsdBytes::U32(gCPsdIO::FourCC("lsct")),
                                                   PsdBytes::U32(12), PsdBytes::U32(uint32_t(type)),
                                                   PsdBytes::U32(k8BIM), PsdBytes::U32(key)}))
            return r;
    }
    // The fill opacity, always written as 255; the layer's real opacity is in the record.
    if (long r = PsdBytes::WriteFields(extra, {PsdBytes::U32(k8BIM), PsdBytes::U32(gCPsdIO::FourCC("iOpa")),
                                               PsdBytes::U32(4), PsdBytes::U8(255), PsdBytes::U8(0), PsdBytes::U8(0),
                                               PsdBytes::U8(0)}))
        return r;
    return WriteExtra(stream, extra);
}

// Renders one layer, or the paper for index -1, into the composite image and stores that image's
// planes. The composite is overwritten on every call, so whatever it showed before has to be
// rendered again afterwards.
long CQK2PSDIO::WriteLayerPixelData(gCStream& stream, long index, CCanvasFace& canvas, gCPsdIO::CLayerRecord& record,
                                    gCProgress&)
{
    auto* painting = dynamic_cast<CCanvas*>(&canvas);
    if (!painting)
        return 6;
    if (index == -1)
    {
        if (canvas.LayerCount() > 0)
        {
            CLayerBase* bottom = canvas.LayerManager()->Layer(0);
            if (bottom && (bottom->LayerHasPaintMap() || bottom->LayerType() == CLayerBase::kLayerGroupEnd))
            {
                CQK3RendererFace* renderer = CCanvas::CurrentRenderer();
                if (!renderer)
                    return 6;
                // The paper alone: the bottom layer is taken out of the
                // picture for the moment.
                const float opacity = bottom->LayerOpacity();
                // The opacity is restored directly after the render and before its result is
                // looked at, so a failed render does not leave the bottom layer invisible.
                bottom->SetLayerOpacity(0.0f);
                const long r = renderer->Render(canvas.CompositeImage(), &canvas, 1, 1, 0, nullptr, 1);
                bottom->SetLayerOpacity(opacity);
                if (r)
                    return r;
            }
        }
    }
    else if (long r = painting->PrelightLayer(index, 0, 1))
    {
        return r;
    }
    // The record must be the one its start was written with, since it holds the positions of the
    // channel length fields.
    return gCPsdIO::WriteLayerPixelData(stream, canvas.CompositeImage(), record);
}

// Writes header, resources, all layer records, all layer pixels and the merged image. Lengths that
// are known only later are written as 0 and patched, so the stream must allow writing at an
// earlier position.
long CQK2PSDIO::WriteImage(gCStream& stream, CCanvasFace& canvas, CProjectInfo&)
{
    auto* painting = dynamic_cast<CCanvas*>(&canvas);
    CLayerManager* manager = canvas.LayerManager();
    CImage* composite = canvas.CompositeImage();
    if (!painting || !manager || !composite)
        return 6;
    const int32_t width = canvas.DocumentWidth(), height = canvas.DocumentHeight();
    // A document its own reader would refuse is not written.
    if (width > gCPsdIO::kMaxSide || height > gCPsdIO::kMaxSide || width < 1 || height < 1)
        return 6;
    gCProgress progress(100, gCString(), 1);
    {
        // Makes sure the composite's pixels can be reached before the first byte is written. The
        // navigator lives only in this block and is gone before the layers are rendered into the
        // image.
        CImNav nav(composite);
        if (!nav.m_pPixels)
            return 5;
    }
    // Signature, version 1, six reserved zero bytes, 3 channels, height before width, 8 bits per
    // channel, colour mode 3 for RGB, and an empty colour mode section.
    if (long r = PsdBytes::WriteFields(stream, {PsdBytes::U32(gCPsdIO::FourCC("8BPS")), PsdBytes::U16(1),
                                                PsdBytes::U32(0), PsdBytes::U16(0), PsdBytes::U16(3),
                                                PsdBytes::U32(uint32_t(height)), PsdBytes::U32(uint32_t(width)),
                                                PsdBytes::U16(8), PsdBytes::U16(3), PsdBytes::U32(0)}))
        return r;

    float resolution = 75.0f;
    if (long r = canvas.GetBackboneData(msgResolution, &canvas, int64_t(reinterpret_cast<intptr_t>(&resolution))))
        return r;
    // Converts to 16.16 fixed point: 75 becomes 4915200. The import divides by the same 65536.
    const uint32_t fixed = uint32_t(resolution * 65536.0f);
    gCPsdIO::m_ResInfo = gCPsdIO::CPSDResolutionInfo{fixed, 1, 5, fixed, 1, 5};
    {
        gCMemFile resources;
        for (uint16_t id : {uint16_t(1005), uint16_t(1037), uint16_t(1034), uint16_t(1036)})
            if (long r = gCPsdIO::WriteImageResource(resources, id, composite, gCPsdIO::m_ResInfo))
                return r;
        if (long r = WriteExtra(stream, resources))
            return r;
    }

    // The outer length covers layer info and global mask, the inner one only the layer info. Both
    // positions are kept for patching.
    const int64_t sectionAt = stream.GetFilePos();
    if (long r = Write32(stream, 0))
        return r;
    const int64_t infoAt = stream.GetFilePos();
    if (long r = Write32(stream, 0))
        return r;
    const bool paper = PaperShown(canvas);
    const long layers = canvas.LayerCount();
    // The paper counts as a layer, so this number must agree with the records written below. It is
    // written as a positive count, which in the format means that the merged image has no
    // transparency plane.
    if (long r = Write16(stream, uint16_t(layers + (paper ? 1 : 0))))
        return r;
    gCPsdIO::CLayerRecordList records;
    for (long k = 0; k < layers; ++k)
    {
        auto* record = new gCPsdIO::CLayerRecord;
        // The list takes over the record only when Add succeeds; until then it has to be deleted
        // here.
        if (!record || records.Add(record) != 0)
        {
            delete record;
            return 5;
        }
    }
    gCPsdIO::CLayerRecord paperRecord;
    // The paper's record comes first because the file lists layers from the bottom up. It is kept
    // apart from the list so that list index k stays the layer's index.
    if (paper)
    {
        if (long r = WriteRecordStart(stream, canvas, paperRecord, gCPsdIO::FourCC("norm")))
            return r;
        if (long r = PsdBytes::WriteFields(stream, {PsdBytes::U8(OpacityByte(manager->m_rPaperOpacity)),
                                                    PsdBytes::U8(0), PsdBytes::U8(8), PsdBytes::U8(0)}))
            return r;
        paperRecord.m_csName = u"Paper";
        gCMemFile extra;
        if (long r = WriteNames(extra, paperRecord.m_csName))
            return r;
        if (long r = WriteExtra(stream, extra))
            return r;
    }
    for (long k = 0; k < layers; ++k)
        if (long r = WriteLayerInfo(stream, k, canvas, records))
            return r;
    // Pixel data have no labels and are matched to the records by order alone, so the paper leads
    // here as it did among the records.
    if (paper)
        if (long r = WriteLayerPixelData(stream, -1, canvas, paperRecord, progress))
            return r;
    for (long k = 0; k < layers; ++k)
        if (long r = WriteLayerPixelData(stream, k, canvas, *records.GetData()[k], progress))
            return r;
    records.DeleteAll();
    // The four bytes of the length field are not part of the length: with the field at 100 and the
    // stream now at 1104, 1000 is stored.
    if (long r = PsdBytes::Patch32(stream, infoAt, uint32_t(stream.GetFilePos() - infoAt - 4)))
        return r;
    // An empty global mask. It lies outside the layer info but inside the outer section, so it is
    // written between the two patches.
    if (long r = Write32(stream, 0))
        return r;
    if (long r = PsdBytes::Patch32(stream, sectionAt, uint32_t(stream.GetFilePos() - sectionAt - 4)))
        return r;

    // The merged image: raw, red, green and blue planes, no transparency.
    if (long r = painting->PrelightLayer(-1, 0, 1))
        return r;
    // Compression 0, raw rows. The composite was rendered again just above, since the layer passes
    // had left only the last layer in it.
    if (long r = Write16(stream, 0))
        return r;
    CImNav nav(composite);
    if (!nav.m_pPixels)
        return 5;
    std::vector<uint8_t> row;
    try
    {
        row.resize(size_t(width));
    }
    catch (const std::exception&)
    {
        return 5;
    }
    // Red, green and blue are written as three complete planes one after the other, not
    // interleaved, which is why the image is walked three times.
    for (int shift : {16, 8, 0})
        for (int32_t y = 0; y < height; ++y)
        {
            // Rows are addressed by the image's own row stride, which need not equal width times
            // four.
            const auto* pixels =
                reinterpret_cast<const CPixel*>(static_cast<const uint8_t*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes);
            for (int32_t x = 0; x < width; ++x)
                row[size_t(x)] = uint8_t(pixels[x].Value() >> shift);
            if (long r = stream.WriteBlock(row.data(), width))
                return r;
        }
    return 0;
}
