#pragma once

template <class P> class CDeleter;

// Deletes a freshly created object at scope exit unless ownership was handed
// on: the caller clears m_fArmed once the object has an owner.
template <class T> class CDeleter<T*>
{
public:
    explicit CDeleter(T** owner) : m_ppObject(owner) {}
    CDeleter(const CDeleter&) = delete;
    CDeleter& operator=(const CDeleter&) = delete;
    ~CDeleter() { Delete(); }

    void Delete()
    {
        if (m_fArmed && m_ppObject && *m_ppObject)
        {
            delete *m_ppObject;
            *m_ppObject = nullptr;
        }
    }

    T** m_ppObject;
    long m_fArmed = 1;
};
