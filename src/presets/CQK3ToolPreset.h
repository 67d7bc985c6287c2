#pragma once
#include <cstdint>

#include "C3RPoint.h"
#include "CQK3ToolPresetFace.h"
#include "ToolPresetFile.h"
#include "gCCmdTarget.h"
#include "gCString.h"

class CImage;
class CMemBlock;
class CToolBase;
class gCFRef;
class gCFile;
class gCMemFile;
class gCStream;

// One tool preset file in memory: a tool's settings block, the tool it
// belongs to, a small icon, and the colours and metallic value taken with
// it (the fields and the file's records: ToolPresetFile.h). A preset is
// cheap to list: prepared with a file reference, it reads the file only
// when its icon or settings are needed.
class CQK3ToolPreset : public gCCmdTarget, public CQK3ToolPresetFace, public toolpresetfile::SToolPresetItems
{
public:
    enum : int32_t
    {
        tagHeader = toolpresetfile::tagHeader,
        tagVersion = toolpresetfile::tagVersion,
        tagIcon = toolpresetfile::tagIcon,
        tagToolID = toolpresetfile::tagToolID,
        tagToolData = toolpresetfile::tagToolData,
        tagApplySize = toolpresetfile::tagApplySize,
        tagApplyColour = toolpresetfile::tagApplyColour,
        tagColour = toolpresetfile::tagColour,
        tagColour2 = toolpresetfile::tagColour2,
        tagMetallic = toolpresetfile::tagMetallic,
    };
    static constexpr int32_t kVersion = toolpresetfile::kVersion;
    static const char16_t* const kHeaderText;

    CQK3ToolPreset();
    ~CQK3ToolPreset() override;
    CQK3ToolPreset(const CQK3ToolPreset&) = delete;
    CQK3ToolPreset& operator=(const CQK3ToolPreset&) = delete;

    // The whole file into an open stream; the settings are those of the
    // given tool, or of the current tool when none is given. 0, 6 for a null
    // stream, 24 without a current tool, else the failing step's code.
    [[nodiscard]] long WritePreset(gCStream* stream, CToolBase* tool);
    // Reads the file into the preset. With skip set the settings block is
    // left out and the preset does not count as loaded. 0; 6 for a null
    // reference, a wrong header or version; 16 for a damaged or cut file;
    // 24 out of memory; or the open's failure.
    [[nodiscard]] long ReadPreset(gCFRef* ref, long skip);
    [[nodiscard]] long ReadPreset(const gCFRef& file, long skip) override;
    // Non-zero when the stream starts with a preset header; the stream is
    // left at its start.
    static long IsPresetFile(gCFile* file);
    static long IsPresetFile(gCFRef* ref);
    // The icon's PNG bytes, undecoded; the last icon record wins. 0 (also
    // for an empty file, the block then untouched), 6, 16 or 24.
    [[nodiscard]] static long GetPresetIconDataBlock(CMemBlock* block, gCFRef* ref);
    // A copy of the image becomes the icon; null leaves none. 0 or 24.
    [[nodiscard]] long SetIcon(CImage* image);
    // Keeps a copy of the reference without reading the file. 0 or 24.
    [[nodiscard]] long PreparePreset(gCFRef* ref);
    // Applies the preset to the current tool, or, when it belongs to another
    // tool, selects that tool and applies nothing. 0; 6 without settings;
    // 24 when the file cannot be read or there is no current tool; the
    // tool's failure to take the settings (its settings stay as they were).
    [[nodiscard]] long ActivatePreset();
    gCString Name() const override;
    gCString FilePath() const;

    CImage* IconImage() const override { return m_pIcon; }
    long ToolCommand() const override { return m_nToolCommand; }
    gCMemFile* ToolData() const { return m_pToolData; }

    gCFRef* m_pFileRef = nullptr;

private:
    // The command table's name of a command (kept as 32 bits, so the high
    // ids come as negative numbers); empty for none.
    static gCString CommandName(long command);
    static int64_t At(const void* value) { return int64_t(intptr_t(value)); }
    [[nodiscard]] long LoadToolDataSafely(CToolBase& tool);
};
