// Import of an image into a new layer, and export of one layer as an image
// or as its four channels.
#include <cmath>
#include <memory>
#include <vector>

#include "CImage.h"
#include "CImNav.h"
#include "CImage8.h"
#include "CProjectInfo.h"
#include "CQK3FileLocationManager.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierFilesSupport.h"
#include "CQK3UIManagerTierSupport.h"
#include "CScriptManagerFace.h"
#include "MessageIds.h"
#include "SLayerExport.h"
#include "CQK3CommandRecords.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCImageIO.h"
#include "gCProgress.h"

using namespace tiercommands;
using namespace filecommands;

namespace
{
// The image write types of the platform, as the export names them.
constexpr int32_t kWritableImageTypes = 0x30000;
// What the channel files add to the chosen name: bump, shine, reflection.
constexpr const char16_t* kChannelSuffixes[] = {u"_bm", u"_sh", u"_rf"};

// The files of one export, each written aside and put in place only once
// every one of them is whole. Whatever goes wrong, no half file is left and
// no file that was there is replaced by a part of the export.
class CExportFiles
{
public:
    ~CExportFiles()
    {
        for (auto& file : m_aFiles)
            if (file->IsOpen())
                (void)file->Discard(); // the old file stays
    }

    // Opens the replacement of the file: 0, or the open's failure.
    long Open(const gCFRef& ref)
    {
        m_aRefs.push_back(ref);
        m_aFiles.push_back(std::make_unique<gCFile>());
        return gCFileIO::InitSaveFile(*m_aFiles.back(), m_aRefs.back(), nullptr, 2);
    }
    gCFile& Last() { return *m_aFiles.back(); }

    // Puts every file in place, in order. When one cannot be, the files
    // already put in place are removed again and the rest discarded: the
    // export is all or nothing.
    long Commit()
    {
        for (size_t k = 0; k < m_aFiles.size(); ++k)
            if (long r = m_aFiles[k]->Close())
            {
                for (size_t j = 0; j < k; ++j)
                    (void)gCFileIO::FileDelete(m_aRefs[j]); // ours: nothing else is lost
                return r;
            }
        return 0;
    }

private:
    std::vector<gCFRef> m_aRefs;
    std::vector<std::unique_ptr<gCFile>> m_aFiles;
};
} // namespace

long CQK3UIManager::DoLayerImport(gCStream* stream)
{
    if (stream)
    {
        // The framework's objects answer null when memory runs out.
    std::unique_ptr<CImage> image(new CImage());
        if (!image)
            return 5;
        const int64_t start = stream->GetFilePos();
        if (gCImageIO::ReadImage(*stream, image.get()))
        {
            ShowText(16, kImageNotUsableText);
            return 0;
        }
        long layer = -1;
        (void)GetBackboneData(msgSetActiveLayer, this, AddressOf(&layer)); // none: -1
        if (CScriptManagerFace* script = RecordingScript())
        {
            // The script keeps the image's bytes, read from where it starts.
            if (!stream->SetFilePos(start))
                (void)script->ScriptImportImageToLayer(layer, *stream,
                                                       ApplicationText(kImportedImageNameText)); // the import goes on
        }
        // The canvas copies the image into its new layer; ours goes here in
        // every case.
        if (long r = SetBackboneData(msgImportImage, this, AddressOf(image.get())))
            return r;
        return SetUIData(msgCanvasRefresh, this, 1);
    }

    CQK3FileLocationManager* locations = FileLocationManager();
    if (!locations)
    {
        ReportText(6, kNoFileKindsText);
        return 0;
    }
    gCFRef chosen;
    const long r = locations->GetFileReferenceForID(CQK3FileLocationManager::kImages, 1, &chosen, gCString(), 0);
    if (r == kCancelled)
        return 0;
    if (r)
    {
        ShowText(16, kImageNotChosenText);
        return 0;
    }
    gCFile in;
    if (in.Open(&chosen, 1))
        return 16;
    if (!gCImageIO::IsImage(in))
    {
        ShowText(16, kImageNotUsableText);
        return 0;
    }
    if (in.GetFilePos() != 0 && in.Rewind())
        return 16;
    // The import runs as a command, so that it is recorded and undone as
    // one; the command shows its own failure.
    (void)ExecuteCommand(long(cidLayerImportFromStream), AddressOf(&in), this, 1);
    return 0;
}

long CQK3UIManager::DoLayerExport(long layer, const gCFRef* file, long channels)
{
    CProjectInfo* project = nullptr;
    (void)GetBackboneData(msgGetProjectInfo, this, AddressOf(&project)); // none: answered below
    if (!project)
        return 6;

    gCFTypeList types;
    if (long r = types.SetDefaultList(kWritableImageTypes))
        return r;
    (void)types.SetDefaultEntry(gCString(u"PNG")); // unchanged when there is none

    gCFRef chosen;
    if (file)
        chosen = *file;
    else
    {
        gCString name;
        SLayerPropertyRecord query;
        query.m_nLayer = int32_t(layer);
        query.SetPointerValue(&name);
        (void)GetBackboneData(msgLayerName, this, AddressOf(&query)); // no layer: no name
        CQK3FileLocationManager* locations = FileLocationManager();
        if (!locations)
        {
            ReportText(6, kNoFileKindsText);
            return 0;
        }
        // A layer is mostly transparent where it is not painted: its dialog
        // starts on a type that keeps that, whatever the painting was last
        // exported as.
        const long r = locations->GetFileReferenceForID(CQK3FileLocationManager::kImages, 0, &chosen, name, 0,
                                                        gCString(u"PNG"));
        if (r == kCancelled)
            return 0;
        if (r)
            return 16;
    }

    const int32_t writeType = chosen.FenwixWriteType();
    const gCString format = types.GetTrimmedName(writeType);
    gCImageIO::CParamsForWriteImage params;
    params.m_nQuality = 85;
    params.m_nHorizontalResolution = std::lround(project->m_rResolution);
    params.m_nVerticalResolution = params.m_nHorizontalResolution;

    // A format without alpha gets the colours alone, opaque.
    const bool dropAlpha = !types.SupportsWriteAlphaFromFenwixType(writeType);
    const auto prepared = [dropAlpha](CImage* image)
    {
        if (!dropAlpha)
            return;
        CImNav nav(image);
        if (nav.IsLocked())
            nav.SetAlpha(255);
    };

    CExportFiles files;
    long r = 0;
    if (!channels)
    {
        gCProgress progress(2, gCString(), 0);
        SLayerExport request;
        request.m_nLayer = int32_t(layer);
        r = GetBackboneData(msgExportLayerImage, this, AddressOf(&request));
        // Whatever image came back is ours.
        const std::unique_ptr<CImage> image(request.m_pImage);
        if (r)
            return r;
        if (!image)
        {
            ShowText(24, kPaintingNotSavedText);
            return 0;
        }
        (void)progress.Advance(1);
        prepared(image.get());
        if ((r = files.Open(chosen)) || (r = gCImageIO::WriteImage(files.Last(), image.get(), format, params)) ||
            (r = files.Commit()))
            return r;
        (void)progress.Advance(1);
    }
    else
    {
        gCProgress progress(5, gCString(), 0);
        std::unique_ptr<CImage> colour(new CImage());
        std::unique_ptr<CImage8> relief[3];
        for (auto& channel : relief)
            channel.reset(new CImage8());
        if (!colour || !relief[0] || !relief[1] || !relief[2])
            return 5;
        SLayerExport request;
        request.m_nLayer = int32_t(layer);
        request.m_pImage = colour.get();
        for (int k = 0; k < 3; ++k)
            request.m_apRelief[k] = relief[k].get();
        if ((r = GetBackboneData(msgExportChannels, this, AddressOf(&request))))
            return r;
        (void)progress.Advance(1);
        prepared(colour.get());
        if ((r = files.Open(chosen)) || (r = gCImageIO::WriteImage(files.Last(), colour.get(), format, params)))
            return r;
        (void)progress.Advance(1);
        const gCString base = chosen.FileName();
        for (int k = 0; k < 3; ++k)
        {
            gCFRef channel = chosen;
            if ((r = channel.SetName(base + kChannelSuffixes[k])) || (r = files.Open(channel)) ||
                (r = gCImageIO::WriteImage(files.Last(), relief[k].get(), format, params)))
                return r;
            (void)progress.Advance(1);
        }
        if ((r = files.Commit()))
            return r;
    }

    if (CScriptManagerFace* script = RecordingScript())
        (void)script->ScriptExportLayer(layer, chosen.FileReference(), channels); // the files are written
    return 0;
}
