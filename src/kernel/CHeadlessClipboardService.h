#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "CClipboardService.h"

// A clipboard without a platform: its one item lives in memory, so tests can
// put flavours on it, read what was copied, cut it off, and make single
// flavours fail to read. It reads PDF only when a test gives it the page to
// draw.
class CHeadlessClipboardService : public CClipboardService
{
public:
    long Put(const std::vector<SFlavour>& flavours) override;
    long Types(std::vector<std::string>& types) override;
    long Data(const std::string& type, std::vector<uint8_t>& bytes) override;
    // With a page set: asks the target for the page's size and fills it with
    // the page's pixels, whatever the bytes; 16 when the target refuses.
    // Without one: 10.
    long RenderPDFPage(const void* data, uint64_t size,
                       CImageCodecService::CDecodeTarget& target) override;

    // The item as it stands, and how many times Put was called.
    const std::vector<SFlavour>& Flavours() const { return m_aFlavours; }
    long PutCount() const { return m_nPuts; }
    // Adds a flavour to the item as another program would.
    void Offer(const std::string& type, const std::vector<uint8_t>& bytes);
    void Offer(const std::string& type, const std::string& bytes);
    void Clear() { m_aFlavours.clear(); }
    // While unreachable every operation answers 2.
    void SetReachable(bool reachable) { m_fReachable = reachable; }
    // The data of this flavour cannot be had (the flavour is still listed).
    void SetUnreadable(const std::string& type) { m_aUnreadable.insert(type); }
    // The page that RenderPDFPage draws: colours multiplied by alpha.
    void SetPage(int32_t width, int32_t height, std::vector<uint32_t> pixels);

private:
    std::vector<SFlavour> m_aFlavours;
    std::set<std::string> m_aUnreadable;
    bool m_fReachable = true;
    long m_nPuts = 0;
    bool m_fHasPage = false;
    int32_t m_nPageWidth = 0;
    int32_t m_nPageHeight = 0;
    std::vector<uint32_t> m_aPage;
};
