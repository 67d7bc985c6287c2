#include <cstdint>
#include <memory>

#include "CAppBase.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "MessageIds.h"
#include "gCStringTable.h"

namespace
{
// The copy word's text (esLayerCopyWord; the generated string ids are not
// visible to this library).
constexpr uint32_t kCopyWordID = 0xB2D05F26;

// What names are trimmed of at both ends.
constexpr char16_t kWhite[] = u"\t \n\r";

gCString Trimmed(const gCString& text)
{
    gCString trimmed(text);
    trimmed.TrimUnits(kWhite, 4, true, true);
    return trimmed;
}

void TrimEnd(gCString& text)
{
    text.TrimUnits(kWhite, 4, false, true);
}

bool SameName(const gCString& a, const gCString& b)
{
    return gCString::CompareStringsNoCase(Trimmed(a), Trimmed(b)) == 0;
}

// A plain decimal number, optionally signed, small enough that counting on
// from it cannot overflow.
bool ReadInteger(const gCString& word, int64_t& value)
{
    const long n = word.GetLength();
    long k = n > 0 && word[0] == u'-' ? 1 : 0;
    if (k == n || n - k > 15)
        return false;
    int64_t v = 0;
    for (; k < n; ++k)
    {
        if (word[k] < u'0' || word[k] > u'9')
            return false;
        v = v * 10 + (word[k] - u'0');
    }
    value = word[0] == u'-' ? -v : v;
    return true;
}

bool IsPaint(long type)
{
    return type == CLayerBase::kLayerPaint;
}
} // namespace

// The system string table's text for the id. Without an application or a
// table, or for an id the table lacks, the texts the resources ship with,
// so that no layer is ever named after the table's error text.
gCString CLayerManager::SystemText(uint32_t id)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
        {
            gCString text = table->GetString(id, 0);
            if (!(text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%'))
                return text;
        }
    switch (id)
    {
    case 0xB2D05F23:
        return gCString(u"Group");
    case 0xB2D05F24:
        return gCString(u"Background");
    case 0xB2D05F25:
        return gCString(u"Layer");
    case kCopyWordID:
        return gCString(u"Copy");
    default:
        return gCString();
    }
}

gCString CLayerManager::CreateUniqueLayerName(const gCString& base, long copy) const
{
    gCString name = Trimmed(base);
    if (name.IsEmpty())
        return name;
    const gCString copyWord = SystemText(kCopyWordID);

    const long lastSpace = name.FindFromEnd(gCString(u" "));
    const gCString last = lastSpace < 0 ? name : name.GetMid(lastSpace + 1, name.GetLength() - lastSpace - 1);
    // Everything before the last word, trailing white space trimmed.
    auto withoutLast = [&]() {
        gCString front = name.GetLeft(lastSpace);
        TrimEnd(front);
        return front;
    };
    auto withCopyWord = [&]() { return name + u" " + copyWord; };

    int64_t n = 0, number = 0;
    if (!copy)
    {
        if (lastSpace >= 0 && ReadInteger(last, number))
        {
            n = number + 1;
            name = withoutLast();
        }
    }
    else if (lastSpace < 0)
    {
        if (!(name == copyWord))
            name = withCopyWord();
    }
    else if (gCString::CompareStringsNoCase(last, copyWord) == 0)
        n = 1;
    else
    {
        const gCString front = name.GetLeft(lastSpace);
        const long previousSpace = front.FindFromEnd(gCString(u" "));
        const gCString secondLast =
            previousSpace < 0 ? front : front.GetMid(previousSpace + 1, front.GetLength() - previousSpace - 1);
        if (gCString::CompareStringsNoCase(secondLast, copyWord) == 0 && ReadInteger(last, number))
        {
            n = number + 1;
            name = withoutLast();
        }
        else
            name = withCopyWord();
    }

    for (;;)
    {
        gCString candidate = name;
        if (n != 0)
        {
            candidate += u" ";
            candidate += long(n);
        }
        bool taken = false;
        for (long i = 0; i < m_aLayers.GetSize() && !taken; ++i)
            taken = m_aLayers[i] && SameName(m_aLayers[i]->LayerName(), candidate);
        if (!taken)
            return candidate;
        ++n;
    }
}

namespace
{
// The layer FindClosestPaintLayer and FindClosestLayerOfType look for: the
// one at the index when it qualifies, else the nearest below, then above,
// which becomes active.
template <class TQualifies>
CLayerBase* FindClosest(CLayerManager& manager, long index, TQualifies qualifies)
{
    const long count = manager.m_aLayers.GetSize();
    if (count == 0)
        return nullptr;
    index = index < 0 ? 0 : index >= count ? count - 1 : index;
    auto fits = [&](long i) { return manager.m_aLayers[i] && qualifies(manager.m_aLayers[i]->LayerType()); };
    if (fits(index))
        return manager.m_aLayers[index];
    long found = -1;
    for (long i = index - 1; i >= 0 && found < 0; --i)
        if (fits(i))
            found = i;
    for (long i = index + 1; i < count && found < 0; ++i)
        if (fits(i))
            found = i;
    if (found < 0)
        return nullptr;
    long active = found;
    // The backbone hands the request to the document's command handler,
    // which tells the layer pane.
    (void)manager.SetBackboneData(msgSetActiveLayer, &manager, reinterpret_cast<int64_t>(&active));
    return manager.m_aLayers[found];
}
} // namespace

CLayerBase* CLayerManager::FindClosestPaintLayer(long index, long withOthers)
{
    return FindClosest(*this, index, [withOthers](long type) {
        return IsPaint(type) ||
               (withOthers && (type == CLayerBase::kLayerText || type == CLayerBase::kLayerSticker));
    });
}

CLayerBase* CLayerManager::FindClosestLayerOfType(long index, long type)
{
    return FindClosest(*this, index, [type](long other) { return other == type; });
}

long CLayerManager::ReplaceLayerWithType(long index, long type)
{
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return 2;
    if (index < 0 || index >= count)
        return 6;
    CLayerBase* old = m_aLayers[index];
    if (!old)
        return 2;
    const long current = old->LayerType();
    if (current == type || current == CLayerBase::kLayerGroupOpen || current == CLayerBase::kLayerGroupClosed ||
        current == CLayerBase::kLayerGroupEnd)
        return 0;
    if (const long r = AddLayerNoUndo(index + 1, type))
        return r;
    // The walk of the addition drops empty entries, which may move the old
    // layer down.
    const long at = LayerIndex(old);
    delete old;
    m_aLayers.RemoveAt(at, 1);
    RebuildLayerGroupInfo();
    return 0;
}

std::unique_ptr<CImage8> CLayerManager::CreateAlphaMapFromLayer(long index, long border, gCPoint& origin) const
{
    CLayer* layer = dynamic_cast<CLayer*>(Layer(index));
    if (!layer || !layer->LayerHasPaintMap())
        return nullptr;
    return layer->CreateAlphaMapFromLayer(border, origin);
}
