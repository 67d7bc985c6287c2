#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "CAlertService.h"
#include "CAppBase.h"
#include "CAudioService.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessAudioService.h"
#include "CHeadlessImageCodecService.h"
#include "CScopedService.h"
#include "FuzzTempFolder.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCString.h"
#include "gCStringTable.h"

// A target looks for crashes, reads outside a buffer and unbounded work, not
// for answers: the readers' result codes are discarded with (void) on
// purpose, and a refusal is as good an outcome as a success.
//
// What the fuzz targets share: an application object that owns a resource
// file, its index and a string table (the readers that size blocks or look
// resources up need one), headless sound and alerts, and a file of the
// process's own to hand bytes to readers that take an open file.
class CFuzzApp : public CAppBase
{
public:
    CFuzzApp()
    {
        m_pfileResource = &m_File;
        m_pResourceIndex = &m_Index;
        m_pStringTable = &m_Table;
    }

    long IsSystemCursorVisible() const override { return 1; }
    void HideSystemCursor() override {}
    void ShowSystemCursor() override {}
    long IsFenwixCursorVisible() const override { return 0; }
    void HideFenwixCursor() override {}
    void ShowFenwixCursor() override {}

    gCFile m_File;
    gCResourceIndex m_Index;
    gCStringTable m_Table;
    CHeadlessAudioService m_Audio;
    CHeadlessAlertService m_Alerts;
    CScopedService<CAudioService> m_InstallAudio{&m_Audio};
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
};

// Ends an input with the application's resource file closed, its index
// empty and its alerts cleared, so that what the input allocated is freed
// within it. The fuzzer scans the whole heap for leaks after any input that
// made more allocations than it freed: an index or an alert kept to the
// next input made that most inputs and took most of a target's time.
class CFuzzInputEnd
{
public:
    explicit CFuzzInputEnd(CFuzzApp& app) : m_App(app) {}
    ~CFuzzInputEnd()
    {
        m_App.m_Index.ClearContents();
        (void)m_App.m_File.Close(); // read only: nothing to lose
        m_App.m_Alerts.Clear();
    }
    CFuzzInputEnd(const CFuzzInputEnd&) = delete;
    CFuzzInputEnd& operator=(const CFuzzInputEnd&) = delete;

private:
    CFuzzApp& m_App;
};

// A temporary file that holds one input at a time, removed at exit.
class CFuzzFile
{
public:
    CFuzzFile()
    {
        m_sPath = FuzzTempFolder() + "/pigmora-fuzz-XXXXXX";
        const int fd = mkstemp(m_sPath.data());
        if (fd < 0)
            std::abort();
        close(fd);
    }
    ~CFuzzFile() { std::remove(m_sPath.c_str()); }
    CFuzzFile(const CFuzzFile&) = delete;
    CFuzzFile& operator=(const CFuzzFile&) = delete;

    // Where the bytes are written, for readers that open the file themselves.
    const std::string& Path() const { return m_sPath; }
    // Writes the bytes and opens the file read-only; 0 or the open's code.
    long Open(gCFile& file, const uint8_t* data, size_t size)
    {
        // Closing the previous input's file: a read-only file has nothing to lose.
        (void)file.Close();
        FILE* out = std::fopen(m_sPath.c_str(), "wb");
        if (!out || (size && std::fwrite(data, 1, size, out) != size))
            std::abort();
        std::fclose(out);
        gCFRef ref{gCString(m_sPath.c_str())};
        return file.Open(&ref, 1);
    }

private:
    std::string m_sPath;
};

// Writes the input into the file, opens it as the application's resource
// file and indexes it anew (a damaged file indexes what it can); false when
// it cannot be opened.
inline bool OpenResources(CFuzzApp& app, CFuzzFile& file, const uint8_t* data, size_t size)
{
    if (file.Open(app.m_File, data, size))
        return false;
    app.m_Index.ClearContents();
    (void)app.m_Index.SetupIndex(&app.m_File);
    return true;
}

// The bytes as UTF-16 units, little-endian pairs; an odd last byte is
// dropped.
inline gCString TextOf(const uint8_t* data, size_t size)
{
    std::u16string units;
    for (size_t k = 0; k + 1 < size; k += 2)
        units.push_back(char16_t(data[k] | (data[k + 1] << 8)));
    gCString text;
    text.CopySystemString(units.data(), long(units.size()));
    return text;
}

// Any bytes decode to a small picture, PNG is the one type read and written,
// and the file types' list is made from it: for the readers that keep an
// icon or a thumbnail and write it again.
inline CHeadlessImageCodecService* InstallPngPictureCodec()
{
    static CHeadlessImageCodecService* codec = []
    {
        auto* made = new CHeadlessImageCodecService();
        made->SetPicture(2, 2, std::vector<uint32_t>{0xFF102030u, 0, 0x80FFFFFFu, 0xFF000000u});
        CImageCodecService::SImageType png;
        png.csDescription = gCString(u"PNG image");
        png.csMime = gCString(u"image/png");
        png.csExtension = gCString(u"png");
        made->SetImageTypes({png}, {png});
        made->SetRecognisedMimeType(gCString(u"image/png"));
        made->SetEncodedBytes(std::vector<uint8_t>{0x89, 'P', 'N', 'G'});
        CImageCodecService::Install(made);
        (void)gCFTypeList::InitOSImageTypeList();
        return made;
    }();
    return codec;
}

// Any bytes of an image record decode to a small picture, so that the
// readers' image paths run to the end (a grain's only when the service hands
// out 8-bit pictures, a 32-bit image's otherwise).
inline void InstallSmallPictureCodec()
{
    static CHeadlessImageCodecService* codec = []
    {
        auto* c = new CHeadlessImageCodecService();
        c->SetPicture(2, 2, std::vector<uint32_t>{0xFF102030u, 0, 0x80FFFFFFu, 0xFF000000u});
        CImageCodecService::Install(c);
        return c;
    }();
    (void)codec;
}

// A resource file of one widget block named "Fuzz" of the kind: the input as
// its chunk stream, then the input again as the file's own blocks for the
// children, lists, pictures and cursors the chunks name.
inline std::vector<uint8_t> FuzzWidgetBlock(uint32_t type, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> block;
    const auto little = [&block](uint32_t value)
    {
        for (int k = 0; k < 4; ++k)
            block.push_back(uint8_t(value >> (8 * k)));
    };
    const char16_t name[] = u"Fuzz\r\n";
    little(type);
    little(uint32_t(4 + 12 + 4 + size));
    little(1);
    for (char16_t unit : name)
        if (unit)
        {
            block.push_back(uint8_t(unit));
            block.push_back(uint8_t(unit >> 8));
        }
    little(uint32_t(size));
    block.insert(block.end(), data, data + size);
    block.insert(block.end(), data, data + size);
    return block;
}
