#pragma once
// What the package template and creator tests share: templates built record
// by record, so that each test shows the bytes it reads.
#include <cstdint>
#include <cstring>
#include <string>

namespace packagetest
{
// A run of template records.
class CTemplateBytes
{
public:
    CTemplateBytes& Record(int32_t tag, const std::string& payload)
    {
        return Raw(tag, int64_t(payload.size()), payload);
    }
    // A record whose length field says `length`, whatever follows.
    CTemplateBytes& Raw(int32_t tag, int64_t length, const std::string& payload)
    {
        m_sBytes.append(reinterpret_cast<const char*>(&tag), 4);
        m_sBytes.append(reinterpret_cast<const char*>(&length), 8);
        m_sBytes += payload;
        return *this;
    }
    // A text as UTF-16 (ASCII only here) with the CR LF the writer adds.
    CTemplateBytes& Text(int32_t tag, const std::string& text)
    {
        std::string units;
        for (char c : text + "\r\n")
        {
            units.push_back(c);
            units.push_back('\0');
        }
        return Record(tag, units);
    }
    CTemplateBytes& Version(int32_t version)
    {
        std::string value(4, '\0');
        std::memcpy(value.data(), &version, 4);
        return Record(6, value);
    }
    const std::string& Bytes() const { return m_sBytes; }

private:
    std::string m_sBytes;
};
} // namespace packagetest
