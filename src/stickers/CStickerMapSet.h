#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CImageBase.h"
#include "gCPoint.h"
#include "gCRect.h"

class CImWidget;
class CStickerSheet;

// The working data of the dialogs that make sticker sheets from pictures: a
// map set of up to eight sheet-sized images (one per sticker map; 0 and 4
// are 32-bit colour maps, the others 8-bit) and a grid of columns and rows.
// It cuts the set along the grid into a new sheet, paints a loaded sheet's
// stickers back into the set, fits one map into a preview and lays out the
// grid lines over it. The dialogs own one each and keep their own widgets;
// what they draw the lines with and how they blank an empty preview is
// theirs. Interface thread only.
class CStickerMapSet
{
public:
    static constexpr int32_t kMapCount = 8;
    // The largest grid side a loaded sheet may bring.
    static constexpr int32_t kMaxImportGrid = 50;

    // What reassembly found: the last map index seen (-1 for none) and,
    // as bit k, each map the set had to create.
    struct CImportResult
    {
        long m_nLastMap = -1;
        uint32_t m_nCreatedMaps = 0;
    };

    // No maps, grid 1 x 1, no sheet id, empty image rectangle.
    CStickerMapSet();
    ~CStickerMapSet();
    CStickerMapSet(const CStickerMapSet&) = delete;
    CStickerMapSet& operator=(const CStickerMapSet&) = delete;

    static bool IsColourMap(long map) { return map == 0 || map == 4; }
    // An empty image of the map's depth: CImage for 0 and 4, CImage8 else.
    static std::unique_ptr<CImageBase> MakeMapImage(long map);

    // Null for an index outside 0..7 or an absent map.
    CImageBase* Map(long map) const;
    bool HasPixels(long map) const;
    // Takes the image as map `map` (the previous one is deleted); an index
    // outside 0..7 deletes the image.
    void SetMap(long map, std::unique_ptr<CImageBase> image);
    void DeleteMap(long map);
    // Deletes every map.
    void ResetFiles();

    int32_t Columns() const { return m_nColumns; }
    int32_t Rows() const { return m_nRows; }
    void SetGrid(int32_t columns, int32_t rows)
    {
        m_nColumns = columns;
        m_nRows = rows;
    }

    // Fills a new, empty sheet from the set and the grid: 0; 2 when no
    // colour map gives every cell at least 2 x 2 pixels (the sheet is then
    // untouched); otherwise the first failing cell's code, the sheet
    // keeping the cells added before it.
    [[nodiscard]] long ConvertToStickerSheet(CStickerSheet& sheet) const;
    // One grid cell of one map image into sticker column + row x columns:
    // 0; 5 for a cell that cannot be locked or an image that cannot be
    // made; the copy's code.
    [[nodiscard]] long AddImageToStickerSheet(CStickerSheet& sheet, CImageBase* image, long column, long row,
                                              long map) const;
    // Replaces the set by the stickers of a loaded sheet painted back at
    // their sheet positions, and takes its id and grid (clamped to
    // 1..kMaxImportGrid; 1 x 1 without a grid). Always 0.
    long ImportSticker(const CStickerSheet& sheet, CImportResult* result = nullptr);

    // Where a map of `mapSize` shows in `preview`: fitted, never enlarged,
    // centred (the preview's coordinates, whatever they are relative to).
    static gCRect FitPreview(const gCPoint& mapSize, const gCRect& preview);
    // Shows map `map` in the preview widget, fitted and centred, and makes
    // its place the image rectangle (the preview's parent's coordinates):
    // 0; 5 when a lock fails. Nothing, 0, for a missing widget or an absent
    // map: blanking an empty preview is the dialog's.
    [[nodiscard]] long UpdatePreview(long map, CImWidget* preview);

    // The grid line positions of the image rectangle, in its coordinates:
    // columns + 1 vertical and rows + 1 horizontal lines, the first just
    // before the first pixel, the last just after the last.
    void GridLines(std::vector<int32_t>& xs, std::vector<int32_t>& ys) const;
    // Hands `addLine` one 1-pixel rectangle per grid line in the coordinates
    // of a carrier whose top left lies at `origin` in the image rectangle's
    // coordinates and which is `carrierSize` large: vertical lines span its
    // height, horizontal lines its width. Always 0.
    long DrawGrid(const gCPoint& origin, const gCPoint& carrierSize,
                  const std::function<void(const gCRect& line)>& addLine) const;

    // The id of the sheet last reassembled; all zero for none.
    uint8_t m_aSheetID[16] = {};
    // Where the previewed map lies, in the coordinates of the preview's
    // parent; the grid lines are drawn from it.
    gCRect m_rcImage;

private:
    // The set is kept in the order map 0, 4, 1, 5, 2, 6, 3, 7.
    static long Slot(long map) { return (map % 4) * 2 + map / 4; }
    // The grid cell's pixels in the image.
    gCRect CellOf(const CImageBase* image, long column, long row) const;
    // Gives the sheet the cell's copy as map `map` of sticker column + row x
    // columns, placing a sticker not yet placed at its cell's centre.
    void AttachCell(CStickerSheet& sheet, std::unique_ptr<CImageBase> copy, long column, long row, long map) const;
    // Paints map `map` of one sticker into the set at `place`.
    void ImportStickerMap(const CStickerSheet& sheet, CImageBase* source, const gCRect& place, long map,
                          CImportResult& result);

    int32_t m_nColumns = 1;
    int32_t m_nRows = 1;
    std::unique_ptr<CImageBase> m_apMaps[kMapCount];
};
