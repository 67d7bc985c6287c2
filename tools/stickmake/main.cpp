// pigmora-stickmake: writes one of the shipped sticker sheet files from its
// image maps, through the program's own sheet code.
//
//   pigmora-stickmake <strings.gsf> <maps folder> <output.stk>
//
// The strings file gives the sheet file header (text 279). The folder holds
// sheet.txt, whose lines are
//
//   name <sheet name>
//   slot <index in the table of shipped sheet ids>
//   grid <columns> <rows>
//   size <width> <height>
//
// and NN-colour.png, NN-relief.png and NN-gloss.png for stickers NN = 00,
// 01, ... (each map optional but the colour map). Sticker NN sits at the
// centre of its grid cell, row by row. The output is written beside its
// final name and renamed when complete.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CAppBase.h"
#include "CImage.h"
#include "CImage8.h"
#include "CNativePath.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CStickerSheet.h"
#include "ShippedStickerSheets.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCStringTable.h"
#include "ToolSupport.h"

namespace
{
namespace fs = std::filesystem;

using toolsupport::CToolApp;
using toolsupport::Fail;
using toolsupport::Text;

struct SDescription
{
    std::string name;
    int slot = -1;
    int columns = 0, rows = 0, width = 0, height = 0;
};

bool ReadDescription(const fs::path& file, SDescription& out)
{
    std::ifstream in(file);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "name")
            std::getline(words >> std::ws, out.name);
        else if (key == "slot")
            words >> out.slot;
        else if (key == "grid")
            words >> out.columns >> out.rows;
        else if (key == "size")
            words >> out.width >> out.height;
    }
    return !out.name.empty() && out.slot >= 0 && out.slot < ShippedStickerSheets::kSlots && out.columns > 0 &&
           out.rows > 0 && out.width > 0 && out.height > 0;
}

// 0 when the map is missing; else ReadImage's and SetImage's codes.
long AddMap(CStickerSheet& sheet, long index, long map, const fs::path& file)
{
    if (!fs::exists(file))
        return 0;
    gCFRef ref(Text(file.string()));
    CImageBase* image = map == 0 ? static_cast<CImageBase*>(new CImage) : static_cast<CImageBase*>(new CImage8);
    if (long r = gCImageIO::ReadImage(ref, *image))
    {
        delete image;
        return r;
    }
    if (long r = sheet.SetImage(index, map, image))
    {
        delete image;
        return r;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: pigmora-stickmake <strings.gsf> <maps folder> <output.stk>\n");
        return 2;
    }
    gCStringTable strings;
    {
        gCFRef ref(Text(fs::absolute(argv[1]).string()));
        gCFile file;
        if (file.Open(&ref, 1) || strings.GetFromRes(&file))
            return Fail(argv[1], "cannot be read");
    }
    CToolApp app(&strings);
    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> install(&codecs);
    gCImageIO::InstallEncoders();

    const fs::path folder(argv[2]);
    SDescription description;
    if (!ReadDescription(folder / "sheet.txt", description))
        return Fail((folder / "sheet.txt").string(), "is not a sheet description");
    CStickerSheet sheet;
    std::memcpy(sheet.m_aID, ShippedStickerSheets::kIDs[description.slot], 16);
    sheet.m_csName = Text(description.name);
    sheet.m_ptGrid = gCPoint(description.columns, description.rows);
    sheet.m_ptSize = gCPoint(description.width, description.height);
    const char* kinds[] = {"colour", "relief", "gloss"};
    for (long index = 0;; ++index)
    {
        const std::string prefix = (index < 10 ? "0" : "") + std::to_string(index) + "-";
        if (!fs::exists(folder / (prefix + "colour.png")))
            break;
        for (long map = 0; map < 3; ++map)
        {
            const fs::path file = folder / (prefix + kinds[map] + ".png");
            if (AddMap(sheet, index, map, file))
                return Fail(file.string(), "cannot be read as a map");
        }
        const float cellWidth = float(description.width) / float(description.columns);
        const float cellHeight = float(description.height) / float(description.rows);
        const long column = index % description.columns, row = index / description.columns;
        sheet.Sticker(index)->SetSheetPosition(gCRPoint((float(column) + 0.5f) * cellWidth / float(description.width),
                                                        (float(row) + 0.5f) * cellHeight / float(description.height)));
    }
    if (sheet.StickerCount() == 0)
        return Fail(folder.string(), "holds no stickers");
    gCFRef ref(Text(fs::absolute(argv[3]).string()));
    gCFile out;
    if (out.OpenToReplace(&ref, 2))
        return Fail(argv[3], "cannot be written");
    if (sheet.SaveData(out, 1))
    {
        (void)out.Discard();
        return Fail(argv[3], "cannot be written");
    }
    return out.Close() ? 1 : 0;
}
