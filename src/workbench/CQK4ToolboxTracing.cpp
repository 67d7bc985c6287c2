/*
 * Keeps a tracing image as a toolbox object: a definition holding the picture's path and settings,
 * and a small picture drawn as its preview. The path comes in through LocalSetSource,
 * SetDefinition or a stored block. Activation checks that the file exists and hands the whole
 * definition to the backbone, or reports the path when it is gone. The preview draws from the
 * thumbnail alone, so it does not depend on the file still being there.
 */
#include "CQK4ToolboxTracing.h"

#include "CImWidget.h"
#include "CImage.h"
#include "CStretcher.h"
#include "CTracingImageDef.h"
#include "ToolboxFile.h"
#include "ToolboxRecords.h"
#include "ToolboxSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRect.h"

CQK4ToolboxTracing::CQK4ToolboxTracing() : m_pDefinition(std::make_unique<CTracingImageDef>())
{
    m_nType = kTracing;
}

// Defaulted here because the header only declares the two owned types, and unique_ptr needs them
// complete to delete them.
CQK4ToolboxTracing::~CQK4ToolboxTracing() = default;

void CQK4ToolboxTracing::SetDefinition(const CTracingImageDef& definition)
{
    *m_pDefinition = definition;
}

long CQK4ToolboxTracing::LocalSetSource(gCFRef* file)
{
    m_pDefinition->m_csPath = file ? file->FileReference() : gCString();
    if (!file)
        return 0;
    // Dropped before the file is opened, so an unreadable file leaves no thumbnail rather than one
    // of the previous picture. The path stays set and the result is still 0.
    m_pThumbnail.reset();
    gCFile stream;
    if (stream.Open(file, 1) || !stream.IsOpen())
        return 0;
    CImage picture;
    if (gCImageIO::ReadImage(stream, &picture) == 0)
        m_pThumbnail = toolboxrecords::Thumbnail(&picture, kThumbnailSide);
    return 0;
}

long CQK4ToolboxTracing::SetupPreviewWidget(CImWidget* preview, gCRect*)
{
    return preview ? preview->SetOpaqueBlit(1) : 0;
}

long CQK4ToolboxTracing::RenderUserObject(CImWidget* preview, long redraw)
{
    if (!preview || !m_pThumbnail)
        return 0;
    const gCRect fitted = gCRect::FitInside(gCRect(0, 0, m_pThumbnail->GetWidth(), m_pThumbnail->GetHeight()),
                                            gCRect(0, 0, int32_t(preview->Width()), int32_t(preview->Height())));
    if (fitted.Width() <= 0 || fitted.Height() <= 0)
        return 0;
    (void)preview->SetSize(fitted.Width(), fitted.Height(), 0);
    // Fetched after SetSize, so the stretch fills a picture of the fitted size.
    CImage* picture = toolbox::OwnPicture(preview);
    if (!picture)
        return 0;
    (void)CStretcher::StretchBlit(picture, m_pThumbnail.get(), 1);
    return preview->AlphaChanged(redraw);
}

long CQK4ToolboxTracing::ActivateUserObject()
{
    gCFRef file(m_pDefinition->m_csPath);
    // The empty path is tested first, so the existence check only decides for a real path. The
    // definition remains owned by this object; the backbone gets its address.
    if (!m_pDefinition->m_csPath.IsEmpty() && gCFileIO::Verify(file))
    {
        (void)SetBackboneData(kTracingDefinition, m_pDefinition.get(), toolbox::At(m_pDefinition.get()));
        return 0;
    }
    gCString text = toolbox::TableText(kFileMissingText, 0);
    text += m_pDefinition->m_csPath.IsEmpty() ? toolbox::TableText(kFileMissingText, 1) : m_pDefinition->m_csPath;
    ReportError(9, text);
    return 0;
}

long CQK4ToolboxTracing::LocalMatches(CQK4ToolboxObject* other)
{
    auto* tracing = dynamic_cast<CQK4ToolboxTracing*>(other);
    if (!tracing || !CQK4ToolboxFileObject::LocalMatches(other))
        return 0;
    const CTracingImageDef& a = *m_pDefinition;
    const CTracingImageDef& b = *tracing->m_pDefinition;
    // The numbers are compared exactly: an opacity of 0.5 and one of 0.51 make two different
    // objects even for the same file.
    return gCString::CompareStringsNoCase(a.m_csPath, b.m_csPath) == 0 && a.m_fVisible == b.m_fVisible &&
                   a.m_fAutoTrace == b.m_fAutoTrace && a.m_nFitMode == b.m_nFitMode &&
                   a.m_rOpacity == b.m_rOpacity && a.m_rExtra == b.m_rExtra && a.m_rScale == b.m_rScale &&
                   a.m_ptOffset.x == b.m_ptOffset.x && a.m_ptOffset.y == b.m_ptOffset.y
               ? 1
               : 0;
}

long CQK4ToolboxTracing::LocalWritePersistencyData(gCStream* stream)
{
    return toolboxfile::WriteTracingRecords(stream, *m_pDefinition, m_pThumbnail.get());
}

long CQK4ToolboxTracing::LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream)
{
    bool replaced = false;
    if (const long r = toolboxfile::ReadTracingRecord(tag, size, stream, m_pDefinition, m_pThumbnail, replaced))
        return r;
    // The picture's file is the object's source: it is what the object is
    // named by and compared with, so it comes back with the path.
    if (replaced && !m_pDefinition->m_csPath.IsEmpty())
    {
        if (!m_pSource)
            m_pSource = std::make_unique<gCFRef>();
        // A path that cannot be turned into a reference leaves the object without a source, not
        // with the one it had before.
        if (m_pSource->SetFileReference(m_pDefinition->m_csPath))
            m_pSource.reset();
    }
    return 0;
}
