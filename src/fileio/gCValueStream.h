#pragma once
#include <cstdint>

#include "gCStream.h"

// The typed reads and writes of a stream, shared by gCFile and gCMemFile
// (each derives from it with itself as TStream): every value is read or
// written as the bytes it is in memory, through the stream's own
// ReadFixed(void*, n) and WriteFixed(const void*, n). A stream declares its
// instantiation extern and instantiates it in its own source file; the
// members are defined outside the class, so that they are made there alone,
// where those two are seen and each fixed size folds into them.
template <class TStream> class gCValueStream : public gCStream
{
public:
    [[nodiscard]] long ReadInt32(int32_t& value) override;
    [[nodiscard]] long ReadInt8(char& value) override;
    [[nodiscard]] long ReadInt16(int16_t& value) override;
    [[nodiscard]] long ReadInt64(int64_t& value) override;
    [[nodiscard]] long ReadUint8(uint8_t& value) override;
    [[nodiscard]] long ReadUint16(uint16_t& value) override;
    [[nodiscard]] long ReadUint32(uint32_t& value) override;
    [[nodiscard]] long ReadUint64(uint64_t& value) override;
    [[nodiscard]] long ReadReal(float& value) override;
    [[nodiscard]] long ReadReal64(double& value) override;
    [[nodiscard]] long ReadFlag(int32_t& value) override;

    [[nodiscard]] long WriteInt32(int32_t value) override;
    [[nodiscard]] long WriteInt8(char value) override;
    [[nodiscard]] long WriteInt16(int16_t value) override;
    [[nodiscard]] long WriteInt64(int64_t value) override;
    [[nodiscard]] long WriteUint8(uint8_t value) override;
    [[nodiscard]] long WriteUint16(uint16_t value) override;
    [[nodiscard]] long WriteUint32(uint32_t value) override;
    [[nodiscard]] long WriteUint64(uint64_t value) override;
    [[nodiscard]] long WriteReal(float value) override;
    [[nodiscard]] long WriteReal64(double value) override;
    [[nodiscard]] long WriteFlag(int32_t value) override;

private:
    template <class T> [[nodiscard]] long Read(T& value)
    {
        return static_cast<TStream*>(this)->ReadFixed(&value, int64_t(sizeof(T)));
    }
    template <class T> [[nodiscard]] long Write(T value)
    {
        return static_cast<TStream*>(this)->WriteFixed(&value, int64_t(sizeof(T)));
    }
};

template <class TStream> long gCValueStream<TStream>::ReadInt32(int32_t& value)
{
    return Read(value);
}
template <class TStream> long gCValueStream<TStream>::ReadInt8(char& value)
{
    return Read(value);
}
template <class TStream> long gCValueStream<TStream>::ReadInt16(int16_t& value)
{
    return Read(value);
}
template <class TStream> long gCValueStream<TStream>::ReadInt64(int64_t& value)
{
    return Read(value);
}
template <class TStream> long gCValueStream<TStream>::ReadUint8(uint8_t& value)
{
    return Read(value);
}
template <class TStream> long gCValueStream<TStream>::ReadUint16(uint16_t& value)
{
    return Read(value);
}
template <class TStream> long gCValueStream<TStream>::ReadUint32(uint32_t& value)
{
    return Read(value);
}
template <class TStream> long gCValueStream<TStream>::ReadUint64(uint64_t& value)
{
    return Read(value);
}
template <class TStream> long gCValueStream<TStream>::ReadReal(float& value)
{
    return Read(value);
}
template <class TStream> long gCValueStream<TStream>::ReadReal64(double& value)
{
    return Read(value);
}
template <class TStream> long gCValueStream<TStream>::ReadFlag(int32_t& value)
{
    return Read(value);
}

template <class TStream> long gCValueStream<TStream>::WriteInt32(int32_t value)
{
    return Write(value);
}
template <class TStream> long gCValueStream<TStream>::WriteInt8(char value)
{
    return Write(value);
}
template <class TStream> long gCValueStream<TStream>::WriteInt16(int16_t value)
{
    return Write(value);
}
template <class TStream> long gCValueStream<TStream>::WriteInt64(int64_t value)
{
    return Write(value);
}
template <class TStream> long gCValueStream<TStream>::WriteUint8(uint8_t value)
{
    return Write(value);
}
template <class TStream> long gCValueStream<TStream>::WriteUint16(uint16_t value)
{
    return Write(value);
}
template <class TStream> long gCValueStream<TStream>::WriteUint32(uint32_t value)
{
    return Write(value);
}
template <class TStream> long gCValueStream<TStream>::WriteUint64(uint64_t value)
{
    return Write(value);
}
template <class TStream> long gCValueStream<TStream>::WriteReal(float value)
{
    return Write(value);
}
template <class TStream> long gCValueStream<TStream>::WriteReal64(double value)
{
    return Write(value);
}
template <class TStream> long gCValueStream<TStream>::WriteFlag(int32_t value)
{
    return Write(value);
}
