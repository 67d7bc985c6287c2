#pragma once
#include <cstdint>
#include <memory>

#include "CQK4ToolboxFileObject.h"

class CImage;
class CTracingImageDef;

// The tracing image kept in the toolbox: its picture file with the tracing
// settings it was shown with, and a small picture of it. Activating it
// loads the picture as the tracing image again with those settings.
class CQK4ToolboxTracing : public CQK4ToolboxFileObject
{
public:
    // The text a missing picture file is reported with: field 0 the start,
    // field 1 what stands for no path.
    static constexpr uint32_t kFileMissingText = 0xB2D060B9;
    // Sets (and asks for) the tracing settings, value the address of a
    // CTracingImageDef; setting reloads the picture with them.
    static constexpr uint32_t kTracingDefinition = 0xFF000033;
    // The largest side of the thumbnail.
    static constexpr int32_t kThumbnailSide = 50;
    static constexpr int32_t kTagDefinition = toolboxfile::kTagTracingDefinition;
    static constexpr int32_t kTagThumbnail = toolboxfile::kTagTracingThumbnail;

    CQK4ToolboxTracing();
    ~CQK4ToolboxTracing() override;

    // The file's path becomes the settings' path; with a file the picture
    // is read and a thumbnail made of it (none when that fails). 0.
    long LocalSetSource(gCFRef* file) override;
    long SetupPreviewWidget(CImWidget* preview, gCRect* bounds) override;
    long RenderUserObject(CImWidget* preview, long redraw) override;
    // Loads the picture with the stored settings; a file that has gone is
    // reported (error 9 with its path). 0.
    long ActivateUserObject() override;
    // The same file (case ignored) with every setting equal.
    long LocalMatches(CQK4ToolboxObject* other) override;
    long ManagedByToolbox() override { return 1; }
    // The settings (1000) and the thumbnail as PNG (1001).
    long LocalWritePersistencyData(gCStream* stream) override;
    long LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream) override;

    CTracingImageDef* Definition() const { return m_pDefinition.get(); }
    CImage* Thumbnail() const { return m_pThumbnail.get(); }
    // Takes the settings (a copy).
    void SetDefinition(const CTracingImageDef& definition);

private:
    std::unique_ptr<CTracingImageDef> m_pDefinition;
    std::unique_ptr<CImage> m_pThumbnail;
};
