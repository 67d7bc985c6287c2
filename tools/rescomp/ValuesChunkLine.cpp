#include "ValuesChunkLine.h"

namespace rescomp
{
namespace
{
bool IsReal(const std::string& value)
{
    if (value.size() > 1 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
        return false;
    return value.find_first_of(".eE") != std::string::npos;
}
} // namespace

bool AppendValuesLine(const std::vector<std::string>& fields, Bytes& payload, std::string& error)
{
    if (fields.size() < 2)
    {
        error = "has no tag";
        return false;
    }
    // Each value goes through the one-value line of its kind, which checks
    // it; its four bytes follow that line's tag.
    Bytes chunk = NewPayload();
    if (!AppendChunkLine({"int", fields[1], "0"}, chunk, error))
        return false;
    chunk.resize(chunk.size() - 4);
    for (size_t k = 2; k < fields.size(); ++k)
    {
        Bytes one = NewPayload();
        if (!AppendChunkLine({IsReal(fields[k]) ? "real" : "int", fields[1], fields[k]}, one, error))
            return false;
        chunk.insert(chunk.end(), one.end() - 4, one.end());
    }
    if (payload.size() < 4)
        payload = NewPayload();
    payload.insert(payload.end(), chunk.begin() + 4, chunk.end());
    // The chunk stream's size sits in the payload's first four bytes.
    const uint32_t size = uint32_t(payload.size() - 4);
    for (int k = 0; k < 4; ++k)
        payload[size_t(k)] = char(size >> (8 * k));
    return true;
}
} // namespace rescomp
