#pragma once
#include "gCArray.h"

// An array used as a stack: the top is the last element.
template <class T> class gCStack
{
public:
    [[nodiscard]] long Push(const T& value) { return m_aItems.Add(value); }

    // The top element, removed; a default value when the stack is empty.
    T Pop()
    {
        const long n = m_aItems.GetSize();
        if (n == 0)
            return T();
        T top = m_aItems[n - 1];
        m_aItems.RemoveAt(n - 1, 1);
        return top;
    }

    // A default value when the stack is empty.
    const T& Top() const { return m_aItems[m_aItems.GetSize() - 1]; }
    long GetSize() const { return m_aItems.GetSize(); }
    bool IsEmpty() const { return m_aItems.IsEmpty(); }
    void RemoveAll() { m_aItems.RemoveAll(); }

    gCArray<T> m_aItems;
};
