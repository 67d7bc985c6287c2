// pigmora-presetmake: writes the shipped tool presets through the program's
// own preset code, from the settings of a fresh tool with a few changes.
//
//   pigmora-presetmake <tool presets folder>
//
// Each preset goes to <folder>/<tool's command name>/<category>/<name> plus
// the preset suffix, written beside its final name and renamed when
// complete.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "CQK3ToolPreset.h"
#include "CQK3UIManager.h"
#include "CToolBase.h"
#include "CVTLBackbone.h"
#include "StickersLibrary.h"
#include "ToolCommandTable.h"
#include "ToolSupport.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace
{
namespace fs = std::filesystem;

using toolsupport::Fail;
using toolsupport::Text;

struct SShippedPreset
{
    long type;
    const char* category;
    const char* name;
    float size;
};

// The oil brush's two differ enough in size for a stroke to tell them
// apart at a glance.
constexpr SShippedPreset kShipped[] = {
    {4900, "Essentials", "Fine Detail", 0.08f},
    {4900, "Essentials", "Broad Strokes", 0.45f},
    {4901, "Essentials", "Sketching", 0.05f},
    {4901, "Essentials", "Shading", 0.3f},
    {4920, "Essentials", "Light Scatter", 0.2f},
    {4920, "Essentials", "Dense Scatter", 0.6f},
};

std::string Utf8(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
        out += char(text[k] < 0x80 ? text[k] : '?'); // command names are ASCII
    return out;
}

int WriteOne(const fs::path& root, const SShippedPreset& shipped)
{
    const std::string tool = Utf8(
        CQK3UIManager::GetCommandStringForCommandID(uint32_t(toolcommands::CommandForToolType(shipped.type))));
    if (tool.empty())
        return Fail("pigmora-presetmake", "no command for tool type " + std::to_string(shipped.type));
    std::unique_ptr<CToolBase> made(CVTLBackbone::NewTool(shipped.type));
    if (!made)
        return Fail("pigmora-presetmake", "no tool of type " + std::to_string(shipped.type));
    made->SetToolSize(shipped.size);
    const fs::path folder = root / tool / shipped.category;
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path final = folder / (std::string(shipped.name) + ".toolpreset");
    const fs::path partial = folder / (std::string(shipped.name) + ".partial");
    gCFRef ref(Text(partial.string()));
    gCFile file;
    CQK3ToolPreset preset;
    preset.m_fApplySize = 1;
    if (file.Open(&ref, 3) != 0)
        return Fail(partial.string(), "cannot be written");
    const long written = preset.WritePreset(&file, made.get());
    if (file.Close() != 0 || written != 0)
        return Fail(partial.string(), "the preset could not be written");
    fs::rename(partial, final, error);
    return error ? Fail(final.string(), error.message()) : 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return Fail("pigmora-presetmake", "usage: pigmora-presetmake <tool presets folder>");
    // The painting tools as the backbone makes them; the sticker spray is
    // made by its own library's tool maker.
    CVTLBackbone::RegisterPaintingTools();
    RegisterStickersLibrary();
    for (const SShippedPreset& shipped : kShipped)
        if (int r = WriteOne(argv[1], shipped))
            return r;
    return 0;
}
