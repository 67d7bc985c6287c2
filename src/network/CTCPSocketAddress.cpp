#include "CTCPSocket.h"

namespace
{
// An optional minus sign, then at least one digit.
bool IsIntegerField(const gCString& text)
{
    long k = text[0] == u'-' ? 1 : 0;
    if (k >= text.GetLength())
        return false;
    for (; k < text.GetLength(); ++k)
        if (text[k] < u'0' || text[k] > u'9')
            return false;
    return true;
}

// The four dotted fields: the first three each end at a '.', the fourth is
// the rest. False when there are fewer than three dots.
bool SplitDotted(const gCString& text, gCString fields[4])
{
    long start = 0;
    for (int k = 0; k < 3; ++k)
    {
        const long dot = text.Find(gCString(u"."), start);
        if (dot < 0)
            return false;
        fields[k] = text.GetMid(start, dot - start);
        start = dot + 1;
    }
    fields[3] = text.GetMid(start, text.GetLength() - start);
    return true;
}

bool InRange(uint32_t address, uint32_t network, uint32_t mask)
{
    return (address & mask) == network;
}

// Which private range the address lies in: 1 for 10/8, 2 for 172.16/12,
// 3 for 192.168/16, 0 for none.
int PrivateRange(uint32_t address)
{
    if (InRange(address, 0x0A000000u, 0xFF000000u))
        return 1;
    if (InRange(address, 0xAC100000u, 0xFFF00000u))
        return 2;
    if (InRange(address, 0xC0A80000u, 0xFFFF0000u))
        return 3;
    return 0;
}
} // namespace

bool CTCPSocket::IsNumericHost(const gCString& text)
{
    gCString fields[4];
    if (!SplitDotted(text, fields))
        return false;
    // A further dot ends the fourth field.
    const long dot = fields[3].Find(gCString(u"."), 0);
    if (dot >= 0)
        fields[3] = fields[3].GetLeft(dot);
    for (const gCString& field : fields)
        if (!IsIntegerField(field))
            return false;
    return true;
}

void CTCPSocket::SplitIPPort(const gCString& text, gCString& host, uint16_t& port)
{
    const long colon = text.Find(gCString(u":"), 0);
    if (colon < 0)
    {
        host = text;
        port = 0;
        return;
    }
    host = text.GetLeft(colon);
    const int32_t value = text.GetMid(colon + 1, text.GetLength() - colon - 1).Int32();
    // A number that is no port leaves the caller's default.
    port = value > 0 && value <= 65535 ? uint16_t(value) : 0;
}

uint32_t CTCPSocket::ConvertIPAddress(const gCString& text)
{
    gCString fields[4];
    long start = 0;
    int k = 0;
    for (; k < 3; ++k)
    {
        const long dot = text.Find(gCString(u"."), start);
        if (dot < 0)
            break;
        fields[k] = text.GetMid(start, dot - start);
        start = dot + 1;
    }
    fields[k] = text.GetMid(start, text.GetLength() - start);
    // The fields wrap as the words they are.
    uint32_t address = 0;
    for (const gCString& field : fields)
        address = (address << 8) + uint32_t(field.Int32());
    return address;
}

gCString CTCPSocket::ConvertIPAddress(uint32_t address)
{
    gCString text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        if (shift != 24)
            text += u".";
        text += uint32_t((address >> shift) & 0xFF);
    }
    return text;
}

uint32_t CTCPSocket::GetSegmentFromIPAddress(uint32_t address, long n)
{
    if (n < 1 || n > 4)
        return 0;
    return (address >> ((4 - n) * 8)) & 0xFF;
}

bool CTCPSocket::IsIPLocal(uint32_t a, uint32_t b)
{
    if ((a >> 24) == 127)
        return true;
    const int range = PrivateRange(a);
    return range && range == PrivateRange(b);
}

bool CTCPSocket::IsIPLegal(uint32_t a, uint32_t b)
{
    const uint32_t first = a >> 24;
    if (first == 0 || first == 1 || first == 127)
        return false;
    const int range = PrivateRange(a);
    return !range || range == PrivateRange(b);
}
