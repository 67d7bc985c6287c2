#pragma once
// What the table and multi-line editor tests share: a notification target
// that records what it is told (and reads the cell address a click carries)
// and answers as scripted, and the pixels of an image.
#include <cstdint>
#include <map>
#include <vector>

#include "CImNav.h"
#include "CImage.h"
#include "gCCmdTarget.h"

class CTableLog : public gCCmdTarget
{
public:
    struct SSeen
    {
        uint32_t id;
        void* sender;
        // The {column, row} the value points at, for the cell notifications.
        int32_t column = -99;
        int32_t row = -99;
        bool byProcessData = false;
    };
    long Message(uint32_t id, void* data, uint64_t value) override { return Note(id, data, value, false); }
    long ProcessData(uint32_t id, const void* data, int64_t value, long) override
    {
        return Note(id, const_cast<void*>(data), uint64_t(value), true);
    }
    long Count(uint32_t id) const
    {
        long n = 0;
        for (const SSeen& s : m_aSeen)
            n += s.id == id ? 1 : 0;
        return n;
    }

    std::vector<SSeen> m_aSeen;
    std::map<uint32_t, long> m_aAnswer;

private:
    long Note(uint32_t id, void* data, uint64_t value, bool byProcessData)
    {
        SSeen seen{id, data};
        seen.byProcessData = byProcessData;
        if (id == 0xF0100006u || id == 0xF0100007u)
        {
            // The whole 64-bit value is the address: a truncated one would
            // not read back the cell.
            const auto* cell = reinterpret_cast<const int32_t*>(uintptr_t(value));
            seen.column = cell[0];
            seen.row = cell[1];
        }
        m_aSeen.push_back(seen);
        const auto answer = m_aAnswer.find(id);
        return answer == m_aAnswer.end() ? 0 : answer->second;
    }
};

namespace tabletest
{
inline uint32_t PixelOf(const CImage& image, int32_t x, int32_t y)
{
    CImNav nav(const_cast<CImage*>(&image));
    return nav.Row(y)[x].Value();
}

inline uint32_t AlphaOf(const CImage& image, int32_t x, int32_t y)
{
    return PixelOf(image, x, y) >> 24;
}

// An opaque picture of one colour.
inline CImage* Picture(int32_t w, int32_t h, uint32_t colour)
{
    auto* image = new CImage(w, h, 0);
    CImNav nav(image);
    nav.Fill(CPixel(colour));
    return image;
}
} // namespace tabletest
