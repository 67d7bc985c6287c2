/*
 * Keeps a tool preset as a tool command, two names and an optional thumbnail, and uses them to
 * draw, match, store and apply it. The preset's settings are not held here: activating takes up
 * the tool, finds the preset's file by the names and applies what the file holds. The tool
 * therefore has to be selected before the preset is applied. Records are written and read by
 * shared toolboxfile functions, which work on the same fields.
 */
#include "CQK4ToolboxPreset.h"


#include "CImWidget.h"
#include "CImage.h"
#include "CQK3PresetManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ToolPreset.h"
#include "CQK3ToolPod.h"
#include "CQK4CreatePresetData.h"
#include "CStretcher.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "MessageIds.h"
#include "ToolboxFile.h"
#include "ToolboxRecords.h"
#include "ToolboxSupport.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"

CQK4ToolboxPreset::CQK4ToolboxPreset()
{
    m_nType = kPreset;
}

// Defined here because the header only declares CImage, and destroying the unique_ptr needs the
// complete class.
CQK4ToolboxPreset::~CQK4ToolboxPreset() = default;

long CQK4ToolboxPreset::SetCreationData(const CQK4CreatePresetData* data, long toolCommandID)
{
    if (!data)
        return 6;
    // An id above 2^31 turns negative in this field: 2147483649 is held as -2147483647. Readers go
    // through uint32_t to get the first value back.
    m_nToolCommandID = int32_t(toolCommandID);
    m_csCollection = data->m_csCategory;
    m_csItem = data->m_csName;
    // Dropped before the new copy is tried, so a failed copy leaves the new names without a
    // picture and never with the old one.
    m_imThumbnail.reset();
    if (CImage* icon = data->m_pIcon)
    {
        std::unique_ptr<CImage> copy(new CImage(icon->GetWidth(), icon->GetHeight()));
        // A constructor returns no error, so a picture that could not be made at full size is
        // recognised by its dimensions.
        if (!copy || copy->GetWidth() != icon->GetWidth() || copy->GetHeight() != icon->GetHeight())
            return 5;
        if (const long r = CStretcher::Blit(copy.get(), icon))
            return r;
        // Ownership passes only after the blit has succeeded, so a half-made copy never becomes
        // the thumbnail.
        m_imThumbnail = std::move(copy);
    }
    return 0;
}

CImage* CQK4ToolboxPreset::ToolPicture() const
{
    // Command ids lie above 2^31: the unsigned value, never sign-extended.
    const int32_t id = CQK3ToolPod::ImageForCommand(long(uint32_t(m_nToolCommandID)));
    CAppBase* app = CAppBase::m_pApp;
    // The picture is shared, so callers draw from it but do not delete it. An id of 0 means that
    // the command has no picture.
    return id && app ? CImage::CreateSharedFromRes(id, app->GetResourceFile(), app->GetResourceIndex()) : nullptr;
}

long CQK4ToolboxPreset::RenderUserObject(CImWidget* preview, long redraw)
{
    // The picture is found first: without one the preview keeps its own.
    CImage* source = !preview ? nullptr : m_imThumbnail ? m_imThumbnail.get() : ToolPicture();
    // OwnPicture is asked for only once there is something to draw.
    CImage* target = source ? toolbox::OwnPicture(preview) : nullptr;
    if (!target)
        return 0;
    (void)CStretcher::StretchBlit(target, source, 0);
    return preview->AlphaChanged(redraw);
}

long CQK4ToolboxPreset::ActivateUserObject()
{
    CQK3UIManagerFace* ui = toolbox::UI();
    CQK3PresetManagerFace* manager = ui ? ui->PresetManager() : nullptr;
    if (!manager)
        return 0;
    // The preset belongs to its tool: that tool is taken up first.
    // Command ids lie above 2^31: they compare and travel as the unsigned
    // 32-bit values they are, never sign-extended.
    const auto tool = long(uint32_t(m_nToolCommandID));
    // Stays -1 if nobody answers the query, and that value is then looked up like any other tool
    // type.
    int32_t toolType = -1;
    (void)GetBackboneData(msgCurrentToolType, this, toolbox::At(&toolType));
    // The tool is selected only when another one is in hand, so activating a preset of the current
    // tool does not select it again.
    if (uint32_t(ui->GetToolCommandFromToolID(toolType)) != uint32_t(tool))
        (void)ui->ExecuteCommand(tool, 0, nullptr, 0);
    // The preset files are the tool preset manager's; a manager that keeps
    // none has nothing to apply.
    auto* presets = dynamic_cast<CQK3PresetManager*>(manager);
    if (!presets)
        return 0;

    // Built before the lookups, since every failure below names the same preset.
    gCString failure(u"\n\n");
    failure += toolbox::TableText(kNotFoundText);
    failure += m_csCollection;
    failure += u" / ";
    failure += m_csItem;
    // With a reason of 0 the message ends after the names; otherwise the reason follows as a
    // paragraph of its own.
    const auto failed = [&failure](long code, uint32_t why) {
        ReportError(code, why ? failure + u"\n\n" + toolbox::TableText(why) : failure);
    };
    CQK3ResourceCollection* collection = presets->GetCollectionForTool(tool, 1);
    if (!collection)
    {
        failed(24, kNoCollectionText);
        return 0;
    }
    CQK3ResourceCategory* category = collection->CategoryByName(m_csCollection);
    gCFRef* file = category ? category->ObjectFileByName(m_csItem) : nullptr;
    if (!file)
    {
        failed(24, 0);
        return 0;
    }
    // The preset read from the file belongs to this method and is freed on return, after
    // ApplyPreset has used it.
    std::unique_ptr<CQK3ToolPreset> preset(presets->GetPresetForFileReference(file));
    if (!preset)
    {
        failed(24, kNotReadText);
        return 0;
    }
    if (const long r = CQK3PresetManager::ApplyPreset(collection, collection->CategoryUIDByName(m_csCollection),
                                                      *preset))
        failed(r, kNotReadText);
    return 0;
}

long CQK4ToolboxPreset::LocalMatches(CQK4ToolboxObject* other)
{
    auto* preset = dynamic_cast<CQK4ToolboxPreset*>(other);
    // The same category and name may exist for two tools, so the tool must agree before the base
    // class compares the rest.
    return preset && preset->m_nToolCommandID == m_nToolCommandID ? CQK4ToolboxCollectionObject::LocalMatches(other)
                                                                  : 0;
}

long CQK4ToolboxPreset::LocalWritePersistencyData(gCStream* stream)
{
    return toolboxfile::WritePresetRecords(stream, m_nToolCommandID, m_csCollection, m_csItem, m_imThumbnail.get());
}

long CQK4ToolboxPreset::LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream)
{
    // The record is read straight into the members, and the reader's error is passed up so that
    // the object can be refused.
    return toolboxfile::ReadPresetRecord(tag, size, stream, m_nToolCommandID, m_csCollection, m_csItem,
                                         m_imThumbnail);
}
