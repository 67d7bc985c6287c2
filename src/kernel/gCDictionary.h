#pragma once
#include "gCArray.h"

// An array kept in the order of a comparison procedure, looked up by binary
// search. The procedure answers positive when a sorts before b, negative when
// after, 0 when equal. Adding through the array's own operations bypasses the
// order and is the caller's responsibility.
template <class T> class gCDictionary : public gCArray<T>
{
public:
    using CompareProc = long (*)(const T& a, const T& b, void* userData);

    gCDictionary() = default;
    gCDictionary(gCDictionary&&) = default;
    gCDictionary& operator=(gCDictionary&&) = default;
    virtual ~gCDictionary() { this->RemoveAll(); }

    virtual void SetCompareCallback(CompareProc compare, void* userData)
    {
        m_pCompare = compare;
        m_pUserData = userData;
    }

    // 0, 5 out of memory, 29 for a duplicate that is not allowed, 6 when no
    // comparison procedure was set (nothing is added then).
    [[nodiscard]] long AddKey(const T& key)
    {
        if (!m_pCompare)
            return 6;
        const long n = this->m_nCount;
        if (n == 0)
            return this->Add(key);
        const long first = Compare(key, 0);
        if (n == 1)
        {
            if (first > 0)
                return this->InsertAt(0, key);
            if (first == 0 && !m_fAllowDuplicates)
                return 29;
            return this->Add(key);
        }
        if (first > 0)
            return this->InsertAt(0, key);
        if (first == 0)
            return m_fAllowDuplicates ? this->InsertAt(0, key) : 29;
        const long last = Compare(key, n - 1);
        if (last < 0)
            return this->Add(key);
        if (last == 0)
            return m_fAllowDuplicates ? this->Add(key) : 29;
        // The key lies strictly between the first and the last element.
        long low = 0, high = n - 1;
        long probe = n / 2;
        while (high - low > 1)
        {
            const long c = Compare(key, probe);
            if (c == 0)
                return m_fAllowDuplicates ? this->InsertAt(probe, key) : 29;
            if (c < 0)
                low = probe;
            else
                high = probe;
            probe = (low + high) / 2;
        }
        return this->InsertAt(high, key);
    }

    // The index of an element equal to the key, or -1.
    long GetIndexOfElement(const T& key) const { return Search(key, false); }

    // The index of an element equal to the key, or else of the last element
    // that sorts before it; -1 when the key sorts before the first.
    long GetIndexOfElementLeq(const T& key) const { return Search(key, true); }

    // 0, or 31 when no element equals the key.
    [[nodiscard]] virtual long RemoveElement(const T& key)
    {
        const long index = GetIndexOfElement(key);
        if (index < 0)
            return 31;
        this->RemoveAt(index, 1);
        return 0;
    }

    long m_fAllowDuplicates = 0;

protected:
    long Compare(const T& key, long index) const
    {
        return m_pCompare(key, this->m_pData[index], m_pUserData);
    }

    long Search(const T& key, bool leq) const
    {
        const long n = this->m_nCount;
        if (n == 0 || !m_pCompare)
            return -1;
        const long first = Compare(key, 0);
        if (n == 1)
            return first == 0 || (leq && first < 0) ? 0 : -1;
        if (first == 0)
            return 0;
        if (first > 0)
            return -1;
        const long last = Compare(key, n - 1);
        if (last == 0)
            return n - 1;
        if (last < 0)
            return leq ? n - 1 : -1;
        long low = 0, high = n - 1;
        long probe = n / 2;
        while (high - low > 1)
        {
            const long c = Compare(key, probe);
            if (c == 0)
                return probe;
            if (c < 0)
                low = probe;
            else
                high = probe;
            probe = (low + high) / 2;
        }
        return leq ? low : -1;
    }

    CompareProc m_pCompare = nullptr;
    void* m_pUserData = nullptr;
};
