#pragma once
#include <cstdint>
#include <cstring>
#include <new>

#include "gCBaseObject.h"
#include "gCMemory.h"
#include "gCRelocatable.h"

// A growable array of values. Failures are result codes: 0 success, 5 out of
// memory with the array left exactly as it was. Elements are relocated as raw
// bytes, so only relocatable types may be held. An array of pointers never
// deletes what they point to. Copying can run out of memory, so it is the
// explicit Copy(), never a constructor that would hand back an empty array.
template <class T> class gCArray : public gCBaseObject
{
    static_assert(gCRelocatable_v<T>, "gCArray moves its elements as raw bytes");

public:
    gCArray() = default;
    gCArray(const gCArray&) = delete;
    gCArray& operator=(const gCArray&) = delete;
    gCArray(gCArray&& other) noexcept
        : m_pData(other.m_pData), m_nCount(other.m_nCount), m_nCapacity(other.m_nCapacity),
          m_nGrowBy(other.m_nGrowBy)
    {
        other.m_pData = nullptr;
        other.m_nCount = 0;
        other.m_nCapacity = 0;
    }
    gCArray& operator=(gCArray&& other) noexcept
    {
        if (this != &other)
        {
            RemoveAll();
            m_pData = other.m_pData;
            m_nCount = other.m_nCount;
            m_nCapacity = other.m_nCapacity;
            m_nGrowBy = other.m_nGrowBy;
            other.m_pData = nullptr;
            other.m_nCount = 0;
            other.m_nCapacity = 0;
        }
        return *this;
    }
    ~gCArray() { RemoveAll(); }

    long GetSize() const { return m_nCount; }
    long GetCapacity() const { return m_nCapacity; }
    long GetGrowStep() const { return m_nGrowBy; }
    bool IsEmpty() const { return m_nCount == 0; }
    T* GetData() { return m_pData; }
    const T* GetData() const { return m_pData; }

    // Indexes below 0 read the first element and beyond the end the last.
    // An empty array has no element to give: the read answers a default
    // value (a scratch value of this thread, reset each time).
    const T& operator[](long index) const
    {
        return m_nCount ? m_pData[Clamp(index)] : Scratch();
    }
    const T& GetAt(long index) const { return (*this)[index]; }

    // Writes go only to an element that exists: 6, and nothing written, for
    // an index outside the array.
    [[nodiscard]] long SetAt(long index, const T& value)
    {
        if (index < 0 || index >= m_nCount)
            return 6;
        m_pData[index] = value;
        return 0;
    }

    [[nodiscard]] long Add(const T& value)
    {
        if (IsInside(&value))
        {
            T copy(value);
            return Add(copy);
        }
        if (long r = SetSize(m_nCount + 1, -1))
            return r;
        m_pData[m_nCount - 1] = value;
        return 0;
    }

    [[nodiscard]] long InsertAt(long index, const T& value)
    {
        if (IsInside(&value))
        {
            T copy(value);
            return InsertAt(index, copy);
        }
        if (index < 0)
            index = 0;
        if (index >= m_nCount)
        {
            if (long r = SetSize(index + 1, -1))
                return r;
            m_pData[index] = value;
            return 0;
        }
        if (long r = MakeRoom(int64_t(m_nCount) + 1))
            return r;
        OpenGap(index, 1);
        m_pData[index] = value;
        return 0;
    }

    [[nodiscard]] long InsertAt(long index, const gCArray& other)
    {
        if (&other == this)
        {
            gCArray copy;
            if (long r = copy.Copy(other))
                return r;
            return InsertAt(index, copy);
        }
        if (index < 0)
            index = 0;
        const long m = other.m_nCount;
        if (index >= m_nCount)
        {
            if (long r = SetSize(index + m, -1))
                return r;
        }
        else
        {
            if (m == 0)
                return 0;
            if (long r = MakeRoom(int64_t(m_nCount) + m))
                return r;
            OpenGap(index, m);
        }
        for (long k = 0; k < m; ++k)
            m_pData[index + k] = other.m_pData[k];
        return 0;
    }

    void RemoveAt(long index, long count)
    {
        if (index < 0 || index >= m_nCount || count <= 0)
            return;
        if (count > m_nCount - index)
            count = m_nCount - index;
        for (long k = index; k < index + count; ++k)
            m_pData[k].~T();
        std::memmove(static_cast<void*>(m_pData + index),
                     static_cast<const void*>(m_pData + index + count),
                     sizeof(T) * size_t(m_nCount - index - count));
        m_nCount -= int32_t(count);
    }

    void RemoveAll()
    {
        for (long k = 0; k < m_nCount; ++k)
            m_pData[k].~T();
        if (m_pData)
            gCMemory::m_pFreeProc(m_pData);
        m_pData = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
    }

    // A grow step of 0 or more replaces the array's own; a negative one keeps it.
    [[nodiscard]] long SetSize(long size, long growBy)
    {
        if (growBy >= 0)
            m_nGrowBy = int32_t(growBy < INT32_MAX ? growBy : INT32_MAX);
        if (size < 0)
            size = 0;
        if (size == m_nCount)
            return 0;
        if (size == 0)
        {
            RemoveAll();
            return 0;
        }
        if (long r = MakeRoom(size))
            return r;
        if (size > m_nCount)
        {
            for (long k = m_nCount; k < size; ++k)
                new (static_cast<void*>(m_pData + k)) T();
        }
        else
        {
            for (long k = size; k < m_nCount; ++k)
                m_pData[k].~T();
        }
        m_nCount = int32_t(size);
        return 0;
    }

    [[nodiscard]] long Copy(const gCArray& other)
    {
        if (&other == this)
            return 0;
        if (long r = SetSize(other.m_nCount, -1))
            return r;
        for (long k = 0; k < m_nCount; ++k)
            m_pData[k] = other.m_pData[k];
        return 0;
    }

    [[nodiscard]] long Append(const gCArray& other)
    {
        const long m = other.m_nCount;
        if (m == 0)
            return 0;
        if (&other == this)
        {
            gCArray copy;
            if (long r = copy.Copy(other))
                return r;
            return Append(copy);
        }
        const long old = m_nCount;
        if (long r = SetSize(old + m, -1))
            return r;
        for (long k = 0; k < m; ++k)
            m_pData[old + k] = other.m_pData[k];
        return 0;
    }

    void Move(long from, long to)
    {
        if (m_nCount == 0)
            return;
        from = Clamp(from);
        to = Clamp(to);
        if (from == to)
            return;
        alignas(T) unsigned char held[sizeof(T)];
        std::memcpy(held, static_cast<const void*>(m_pData + from), sizeof(T));
        if (from < to)
            std::memmove(static_cast<void*>(m_pData + from),
                         static_cast<const void*>(m_pData + from + 1), sizeof(T) * size_t(to - from));
        else
            std::memmove(static_cast<void*>(m_pData + to + 1),
                         static_cast<const void*>(m_pData + to), sizeof(T) * size_t(from - to));
        std::memcpy(static_cast<void*>(m_pData + to), held, sizeof(T));
    }

    // The automatic grow step for a given count: a quarter, within 8..2048.
    static long AutoGrowStep(long count)
    {
        long step = count / 4;
        return step < 8 ? 8 : step > 2048 ? 2048 : step;
    }

protected:
    long Clamp(long index) const
    {
        return index < 0 ? 0 : index >= m_nCount ? m_nCount - 1 : index;
    }

    static T& Scratch()
    {
        thread_local T scratch{};
        scratch = T{};
        return scratch;
    }

    bool IsInside(const T* p) const { return m_pData && p >= m_pData && p < m_pData + m_nCapacity; }

    // Room for n elements, without changing the count. The first allocation
    // is exact; later ones add the grow step.
    long MakeRoom(int64_t n)
    {
        if (n > INT32_MAX)
            return 5;
        if (!m_pData)
        {
            void* p = gCMemory::m_pReallocProc(nullptr, Bytes(n));
            if (!p)
                return 5;
            m_pData = static_cast<T*>(p);
            m_nCapacity = int32_t(n);
            return 0;
        }
        if (m_nCapacity >= n)
            return 0;
        const int64_t step = m_nGrowBy < 0 ? AutoGrowStep(m_nCount) : m_nGrowBy;
        int64_t capacity = m_nCount + step >= n ? m_nCount + step : n + step;
        if (capacity > INT32_MAX)
            capacity = n;
        void* p = gCMemory::m_pReallocProc(m_pData, Bytes(capacity));
        if (!p)
            return 5;
        m_pData = static_cast<T*>(p);
        m_nCapacity = int32_t(capacity);
        return 0;
    }

    // Moves the tail from index up by n and constructs the n freed slots.
    void OpenGap(long index, long n)
    {
        std::memmove(static_cast<void*>(m_pData + index + n),
                     static_cast<const void*>(m_pData + index), sizeof(T) * size_t(m_nCount - index));
        for (long k = index; k < index + n; ++k)
            new (static_cast<void*>(m_pData + k)) T();
        m_nCount += int32_t(n);
    }

    static unsigned long Bytes(int64_t n) { return static_cast<unsigned long>(n) * sizeof(T); }

    T* m_pData = nullptr;
    int32_t m_nCount = 0;
    int32_t m_nCapacity = 0;
    int32_t m_nGrowBy = -1;
};

template <class T> struct gCRelocatable<gCArray<T>> : std::true_type
{
};
