// pigmora-tintmake: writes the shipped interface tint file, a swatch file,
// from a text description.
//
//   pigmora-tintmake <strings.gsf> <description> <output>
//
// Each line of the description is one tint: its colour as six hexadecimal
// digits (RRGGBB) and its name, the rest of the line; '#' starts a comment.
// The file is written by the program's own swatch code, with the header
// texts of the built strings, to a temporary file beside the output that is
// renamed when complete.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "CAppBase.h"
#include "CNativePath.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManager.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCStringTable.h"
#include "ToolSupport.h"

namespace
{
namespace fs = std::filesystem;

using toolsupport::CToolApp;
using toolsupport::Fail;
using toolsupport::Text;

void DeleteAll(gCArray<CQK3SwatchInfo*>& swatches)
{
    for (long k = 0; k < swatches.GetSize(); ++k)
        delete swatches[k];
    swatches.RemoveAll();
}

// "RRGGBB name": false for anything else.
bool ReadTint(const std::string& line, CQK3SwatchInfo& swatch)
{
    if (line.size() < 8 || line[6] != ' ')
        return false;
    uint32_t rgb = 0;
    for (size_t k = 0; k < 6; ++k)
    {
        const char c = line[k];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        rgb = rgb << 4 | uint32_t(digit);
    }
    swatch.m_pxColour = CPixel(0xFF000000u | rgb);
    swatch.m_csName = Text(line.substr(7));
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: pigmora-tintmake <strings.gsf> <description> <output>\n");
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

    gCArray<CQK3SwatchInfo*> swatches;
    std::ifstream in(argv[2]);
    if (!in)
        return Fail(argv[2], "cannot be read");
    long number = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        auto* swatch = new CQK3SwatchInfo(0);
        if (!ReadTint(line, *swatch) || swatches.Add(swatch))
        {
            delete swatch;
            DeleteAll(swatches);
            return Fail(std::string(argv[2]) + ":" + std::to_string(number), "is not \"RRGGBB name\"");
        }
    }
    if (swatches.GetSize() == 0)
        return Fail(argv[2], "holds no tints");

    CQK3SwatchManager writer;
    gCFRef ref(Text(fs::absolute(argv[3]).string()));
    gCFile out;
    if (out.OpenToReplace(&ref, 2))
    {
        DeleteAll(swatches);
        return Fail(argv[3], "cannot be written");
    }
    long r = writer.SaveSwatchesToStream(0, &out, &swatches);
    DeleteAll(swatches);
    if (r)
        (void)out.Discard();
    else
        r = out.Close();
    return r ? Fail(argv[3], "cannot be written") : 0;
}
