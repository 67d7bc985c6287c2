#pragma once

// Restores a variable to the value it had when the guard was made, at scope
// exit or at End(), whichever comes first.
template <class T> class CTempVar
{
public:
    explicit CTempVar(T& variable) : m_Saved(variable), m_pVariable(&variable) {}
    CTempVar(const CTempVar&) = delete;
    CTempVar& operator=(const CTempVar&) = delete;
    ~CTempVar() { End(); }

    void End()
    {
        if (m_fActive && m_pVariable)
        {
            *m_pVariable = m_Saved;
            m_pVariable = nullptr;
        }
        m_fActive = 0;
    }

private:
    T m_Saved;
    T* m_pVariable;
    long m_fActive = 1;
};
