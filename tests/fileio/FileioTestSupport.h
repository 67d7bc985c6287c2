#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "CExecutableRootsService.h"
#include "CTempFolder.h"
#include "CImageEncoderFace.h"
#include "CScopedService.h"
#include "gCMemFile.h"
#include "gCString.h"

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened gives no bytes, just like an empty one; FileExists tells the
    // two apart.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    // The stream closes on return, so the bytes can be read back at once.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool FileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The data of a memory file, whatever its position.
inline Bytes MemBytes(gCMemFile& file)
{
    const uint8_t* data = file.GetBlock() ? file.GetBlock()->m_pData : nullptr;
    return data ? Bytes(data, data + file.GetSize()) : Bytes();
}

// UTF-16 text as little-endian bytes.
inline Bytes Utf16Bytes(std::u16string_view units)
{
    Bytes out;
    for (char16_t u : units)
    {
        // Low byte first: U+20AC becomes AC 20.
        out.push_back(uint8_t(u & 0xFF));
        out.push_back(uint8_t(u >> 8));
    }
    return out;
}

inline std::u16string Units(const gCString& text)
{
    // The length is passed along, so a NUL inside the text does not cut it short.
    return std::u16string(text.c_str(), size_t(text.GetLength()));
}

// Installs roots for the test's life and puts the previous service back.
class CRootsGuard
{
public:
    CRootsGuard(const gCString& applicationRoot, const gCString& supportRoot)
    {
        m_Roots.SetApplicationRoot(applicationRoot);
        m_Roots.SetSupportRoot(supportRoot);
    }

private:
    CExecutableRootsService m_Roots;
    // Declared after the service it installs, so it is undone before that service is destroyed.
    CScopedService<CRootsService> m_Install{&m_Roots};
};

// An encoder that writes given bytes and answers a given result; what it was
// asked is kept for the test to look at.
class CRecordingImageEncoder : public CImageEncoderFace
{
public:
    CRecordingImageEncoder() { CImageEncoderFace::Install(this); }
    // Leaves no encoder installed, whatever was there before.
    ~CRecordingImageEncoder() override { CImageEncoderFace::Install(nullptr); }

    long WriteImage(gCStream& stream, CImageBase* image, const gCString& format,
                    const CImageEncoderFace::CParamsForWriteImage& params) override
    {
        ++m_nCalls;
        m_pImage = image;
        m_csFormat = format;
        // Only the address is kept, so it is good no longer than the caller's parameters.
        m_pParams = &params;
        // A failed write is answered in place of m_nResult.
        if (!m_aOutput.empty())
            if (long r = stream.WriteBlock(m_aOutput.data(), int64_t(m_aOutput.size())))
                return r;
        return m_nResult;
    }

    Bytes m_aOutput;
    long m_nResult = 0;
    int m_nCalls = 0;
    CImageBase* m_pImage = nullptr;
    gCString m_csFormat;
    const CImageEncoderFace::CParamsForWriteImage* m_pParams = nullptr;
};
