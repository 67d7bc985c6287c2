// pigmora-canvasmake: writes one of the shipped canvas preset files through
// the program's own preset code.
//
//   pigmora-canvasmake <strings.gsf> <grain.png or -> <output> <colour>
//                      <opacity> <scale> <depth> <shine> <reflection>
//
// The strings file gives the header text (282). The colour is eight hex
// digits, alpha first; the opacity 0 to 255; the other values 0 to 1. The
// grain picture, read as grey, goes into the file; "-" gives a paper
// without grain. The output replaces its old self only once complete.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CAppBase.h"
#include "CImage8.h"
#include "CQK3CanvasPreset.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "ToolSupport.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCStringTable.h"

namespace
{
namespace fs = std::filesystem;

using toolsupport::CToolApp;
using toolsupport::Fail;
using toolsupport::Text;

bool Number(const char* text, float& value)
{
    const char* end = text + std::char_traits<char>::length(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 10)
    {
        std::fprintf(stderr, "usage: pigmora-canvasmake <strings.gsf> <grain.png|-> <output> <colour> <opacity> "
                             "<scale> <depth> <shine> <reflection>\n");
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
    if (gCFTypeList::InitOSImageTypeList())
        return Fail("image types", "cannot be listed");

    CQK3CanvasPreset preset;
    if (std::string(argv[2]) != "-")
    {
        const gCFRef grain(Text(fs::absolute(argv[2]).string()));
        if (preset.SetGrainImage(&grain))
            return Fail(argv[2], "cannot be read as a grain");
    }
    uint32_t colour = 0;
    {
        const char* end = argv[4] + std::char_traits<char>::length(argv[4]);
        const auto [at, error] = std::from_chars(argv[4], end, colour, 16);
        if (error != std::errc() || at != end)
            return Fail(argv[4], "is not a colour");
    }
    float values[5] = {};
    for (int k = 0; k < 5; ++k)
        if (!Number(argv[5 + k], values[k]))
            return Fail(argv[5 + k], "is not a number");
    CCanvasInfo& info = preset.CanvasInfo();
    info.m_pxPaperColour = CPixel(colour);
    info.m_nPaperOpacity = int32_t(values[0]);
    info.m_rPaperTextureScale = values[1];
    info.m_rPaperTextureDepth = values[2];
    info.m_rPaperShine = values[3];
    info.m_rPaperReflect = values[4];
    if (preset.CreatePreset(gCFRef(Text(fs::absolute(argv[3]).string()))))
        return Fail(argv[3], "cannot be written");
    return 0;
}
