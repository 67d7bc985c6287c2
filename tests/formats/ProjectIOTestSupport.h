#pragma once
// A painting world for the painting file's tests: the painting doubles, the
// raw picture codec standing in for PNG, and helpers that paint and look.
#include <cstdint>
#include <string>
#include <vector>

#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCellNav.h"
#include "CPaintingWorld.h"
#include "CProjectInfo.h"
#include "CQK3ProjectIO.h"
#include "CRawImageCodec.h"
#include "FormatsTestSupport.h"
#include "MessageIds.h"
#include "gCMemFile.h"

using SHls = CPaintingDoubles::SHls;

// The painting doubles with the raw picture codec standing in for PNG, and
// what the tests look at and paint with.
class CPaintingWorld : public CPaintingDoubles
{
public:
    CPaintingWorld()
    {
        m_Codec.m_fEncodesRaw = true;
        m_Codec.SetRecognisedMimeType(gCString(u"image/png"));
    }

    // The whole map's cells, row by row; missing tiles as zero cells.
    static std::vector<uint64_t> Cells(CLayerBase* layer)
    {
        std::vector<uint64_t> cells;
        auto* paint = dynamic_cast<CLayer*>(layer);
        if (!paint)
            return cells;
        CPaintCellMap& map = paint->PaintCellMap();
        const bool spilled = !paint->IsLoaded();
        if (spilled)
            (void)paint->Load(); // a test map always loads
        CPaintCellNav nav(&map, nullptr);
        for (int32_t y = 0; y < map.Height(); ++y)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < map.Width(); ++x)
            {
                const CPaintCell* c = nav.GetNext(1);
                cells.push_back(c ? uint64_t(c->m_pxColour.Value()) | uint64_t(c->SecondWord()) << 32 : 0);
            }
        }
        return cells;
    }

    // A rectangle of the layer painted with one cell.
    static void Paint(CLayerBase* layer, const gCRect& area, CPaintCell cell)
    {
        auto* paint = dynamic_cast<CLayer*>(layer);
        CPaintCellNav nav(&paint->PaintCellMap(), &area);
        nav.Fill(cell);
    }

    static CPaintCell Cell(uint32_t colour, uint16_t height, uint8_t shine, uint8_t metal)
    {
        CPaintCell c;
        c.m_pxColour = CPixel(colour);
        c.m_nHeight = height;
        c.m_nShine = shine;
        c.m_nMetal = metal;
        return c;
    }

    // The painting written into a memory file with the selection. Reading
    // takes a painting of 50 to 32000 pixels a side, as the program makes
    // them: a smaller world saves, but its reading answers 17.
    long Save(gCMemFile& file, uint32_t selection = CQK3ProjectIO::kFullSave)
    {
        return CQK3ProjectIO::SaveProject(&m_Canvas, &m_Project, 0, file, selection);
    }

    // A painting in memory read into this world.
    long Load(gCMemFile& file)
    {
        (void)file.SetFilePos(0);
        return CQK3ProjectIO::LoadProject(file, file.Length(), 1.0f, &m_Project, &m_Canvas);
    }

    CRawImageCodec m_Codec;
    CScopedImageTypes m_Types{m_Codec, false};
};

// The blocks of a painting in memory: tags in order (after the header of
// `header` bytes), each with its body.
struct SBlock
{
    uint32_t m_nTag;
    std::vector<uint8_t> m_aBody;
};

inline std::vector<SBlock> Blocks(gCMemFile& file, size_t header)
{
    std::vector<SBlock> blocks;
    const std::vector<uint8_t> bytes = Contents(file);
    size_t at = header + 4;
    while (at + 12 <= bytes.size())
    {
        uint32_t tag = 0;
        int64_t size = 0;
        std::memcpy(&tag, &bytes[at], 4);
        std::memcpy(&size, &bytes[at + 4], 8);
        if (size < 0 || at + 12 + size_t(size) > bytes.size())
            break;
        blocks.push_back({tag, std::vector<uint8_t>(bytes.begin() + long(at + 12), bytes.begin() + long(at + 12 + size_t(size)))});
        at += 12 + size_t(size);
    }
    return blocks;
}

inline std::vector<uint32_t> Tags(const std::vector<SBlock>& blocks)
{
    std::vector<uint32_t> tags;
    for (const SBlock& b : blocks)
        tags.push_back(b.m_nTag);
    return tags;
}

// The header a memory file holds: both lines with their line ends and zero
// bytes.
constexpr size_t kMemoryHeaderBytes = 44;
constexpr size_t kFileHeaderBytes = 42;

// A painting file assembled block by block.
class CAssembled
{
public:
    explicit CAssembled(const std::string& product = "Pigmora 2", uint32_t version = 0x00030000)
    {
        m_Bytes.Text("Solvane Design Project file. \r\n").Text(product).Text("\r\n").Le32(version);
    }
    CAssembled& Block(uint32_t tag, const std::vector<uint8_t>& body)
    {
        m_Bytes.Le32(tag).Le64(body.size()).Append(body);
        return *this;
    }
    CAssembled& Raw(const CBytes& bytes)
    {
        m_Bytes.Append(bytes);
        return *this;
    }
    std::vector<uint8_t> Get() const { return m_Bytes.Get(); }

private:
    CBytes m_Bytes;
};

// The document block's body: an empty name, width and height.
inline std::vector<uint8_t> DocumentBody(uint32_t width, uint32_t height)
{
    return CBytes().U8(0).U8(0).Le32(width).Le32(height).Get();
}
