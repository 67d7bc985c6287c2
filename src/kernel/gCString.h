#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCRelocatable.h"

struct gCPoint;
struct gCRPoint;
struct C3Point;
struct C3RPoint;
struct gCRect;
struct gCRRect;

// The one text type: UTF-16 code units in an owned buffer, zero-terminated,
// with the capacity growing in steps of 16 units. No operation knows about
// surrogate pairs; a "character" is one code unit. Operations with a result
// answer 5 when out of memory and leave the string as it was; the others
// leave it as it was too. Nothing throws.
class gCString
{
public:
    // The 8-bit (Mac OS Roman) form of a string, owned by the caller, so no
    // other conversion can overwrite it. Holds at most 4095 bytes of text.
    class CAscii
    {
    public:
        enum
        {
            kSize = 4096
        };
        const char* c_str() const { return m_aText; }
        operator const char*() const { return m_aText; }
        long GetLength() const { return m_nLength; }

    private:
        friend class gCString;
        char m_aText[kSize];
        long m_nLength = 0;
    };

    gCString() = default;
    gCString(const gCString& other);
    gCString(gCString&& other) noexcept;
    gCString(const char16_t* text);
    // 8-bit text in Mac OS Roman.
    explicit gCString(const char* text);
    // Numbers as "%d", "%u" and "%g" (reals in single precision).
    explicit gCString(int value);
    explicit gCString(unsigned int value);
    explicit gCString(long value);
    explicit gCString(unsigned long value);
    explicit gCString(float value);
    explicit gCString(double value);
    // Points and rectangles: their numbers joined by ", ".
    explicit gCString(const gCPoint& point);
    explicit gCString(const gCRPoint& point);
    explicit gCString(const C3Point& point);
    explicit gCString(const C3RPoint& point);
    explicit gCString(const gCRect& rect);
    explicit gCString(const gCRRect& rect);
    ~gCString() { Destroy(); }

    gCString& operator=(const gCString& other);
    gCString& operator=(gCString&& other) noexcept;
    gCString& operator=(const char16_t* text);

    void Destroy();

    // --- Basics ---
    long GetLength() const { return m_nLength; }
    long GetCapacity() const { return m_nCapacity; }
    bool IsEmpty() const { return m_nLength == 0; }
    // Zero-terminated; null for a string that never had a buffer.
    const char16_t* GetBuffer() const { return m_pBuffer; }
    // Never null: an empty text for a string without a buffer.
    const char16_t* c_str() const { return m_pBuffer ? m_pBuffer : u""; }
    // The unit at an index below the length; 0 outside the text.
    char16_t operator[](long index) const
    {
        return index >= 0 && index < m_nLength ? m_pBuffer[index] : u'\0';
    }
    char16_t GetAt(long index) const { return (*this)[index]; }

    // --- Appending ---
    [[nodiscard]] long AppendString(const char16_t* text);
    gCString& operator+=(const gCString& other);
    gCString& operator+=(const char16_t* text);
    gCString& operator+=(char16_t unit);
    gCString& operator+=(int value);
    gCString& operator+=(unsigned int value);
    gCString& operator+=(long value);
    gCString& operator+=(unsigned long value);
    gCString& operator+=(float value);
    gCString& operator+=(double value);
    // A char is neither a unit nor a number here: say which.
    gCString& operator+=(char) = delete;

    gCString operator+(const gCString& other) const;
    gCString operator+(const char16_t* text) const;
    gCString operator+(char16_t unit) const;
    gCString operator+(int value) const;
    gCString operator+(unsigned int value) const;
    gCString operator+(long value) const;
    gCString operator+(unsigned long value) const;
    gCString operator+(float value) const;
    gCString operator+(double value) const;
    gCString operator+(char) const = delete;
    friend gCString operator+(const char16_t* text, const gCString& string);

    // --- Comparison ---
    bool operator==(const gCString& other) const;
    bool operator==(const char16_t* text) const;
    // Without regard to case: 0 when equal, negative when a sorts first.
    // Empty strings sort after all others.
    static long CompareStringsNoCase(const gCString& a, const gCString& b);

    // --- Search (-1: not found) ---
    long Find(const gCString& text, long start = 0) const;
    long FindOneOf(const gCString& set) const { return FindOneOfFrom(0, set); }
    long FindOneOfFrom(long start, const gCString& set) const;
    long FindOneOfFromEnd(const gCString& set) const;
    long FindFromEnd(const gCString& text) const;

    // --- Cutting ---
    gCString GetLeft(long n) const;
    gCString GetRight(long n) const;
    gCString GetMid(long start, long n) const;
    gCString GetClipLeft(long n) const;
    gCString GetClipRight(long n) const;
    gCString GetSubString(long first, long last) const;
    void SubString(long first, long last);
    gCString GetFirstWord() const;
    void FirstWord();

    // --- Editing ---
    [[nodiscard]] long Insert(char16_t unit, long index);
    [[nodiscard]] long Insert(const gCString& text, long index);
    void RemoveChar(long index, long n);
    gCString GetRemoveChar(long index, long n) const;
    long Replace(char16_t from, char16_t to);
    [[nodiscard]] long Replace(long index, long n, const gCString& text);
    long Replace(const gCString& find, const gCString& with);
    void Strip(char16_t unit);
    void Strip(const gCString& set);
    void Trim(char16_t unit);
    void TrimLeft(char16_t unit);
    void TrimRight(char16_t unit);
    void Trim(const gCString& set);
    void TrimLeft(const gCString& set);
    void TrimRight(const gCString& set);
    // Drops units of a set of n units from the chosen ends.
    void TrimUnits(const char16_t* set, long n, bool left, bool right);
    gCString GetTrim(char16_t unit) const;
    gCString GetTrimLeft(char16_t unit) const;
    gCString GetTrimRight(char16_t unit) const;
    gCString GetTrim(const gCString& set) const;
    gCString GetTrimLeft(const gCString& set) const;
    gCString GetTrimRight(const gCString& set) const;
    void RepeatChar(char16_t unit, long n);
    static gCString GetRepeatChar(char16_t unit, long n);
    [[nodiscard]] long PadString(long width, char16_t unit, long atEnd);
    void Reverse();
    gCString GetReverse() const;
    void ToUpper();
    void ToLower();
    void WordToUpper();
    void PureAlpha();
    gCString GetPureAlpha() const;
    void PureAlphaNumeric();
    gCString GetPureAlphaNumeric() const;

    // --- Splitting ---
    // 1 when this string is empty, 2 when the separator is absent, 0 split.
    [[nodiscard]] long SplitString(gCString& left, gCString& right, const gCString& separator,
                     long dropLast) const;
    // Appends the pieces; answers the array's new count.
    long SplitString(gCArray<gCString>& pieces, char16_t separator) const;
    long SplitString(gCArray<gCString>& pieces, const gCString& separators) const;

    // --- Conversions ---
    // Text from the operating system: normalised to composed form (NFC),
    // ending at the first zero unit.
    void CopySystemString(const char16_t* units, long count);
    // 8-bit text in Mac OS Roman.
    [[nodiscard]] long CopyString(const char* text);
    [[nodiscard]] long CopyStringFromBuffer(const char* bytes, long n);
    [[nodiscard]] long CopyStringFromBuffer(const char* text);
    CAscii Ascii() const;

    void SetReal(float value, long decimals);
    static gCString GetHex(unsigned char value);
    static gCString GetHex(unsigned short value);
    static gCString GetHex(uint32_t value);
    // Other integers take the 32-bit form.
    static gCString GetHex(int32_t value) { return GetHex(uint32_t(value)); }
    static gCString GetHex(long value) { return GetHex(uint32_t(value)); }
    static gCString GetHex(unsigned long value) { return GetHex(uint32_t(value)); }

    int32_t Int32() const;
    int64_t Int64() const;
    long IsInteger() const;
    long IsReal() const;
    gCPoint Point() const;
    gCRPoint RPoint() const;
    C3Point Point3D() const;
    C3RPoint RPoint3D() const;
    gCRect Rect() const;
    gCRRect RRect() const;

    // printf conversions in a UTF-16 format, always in the C locale; %s takes
    // 8-bit UTF-8 text. At most 32766 units are produced.
    void Format(const char16_t* format, ...);

private:
    bool Reserve(long n);
    long ReplaceUnits(long index, long n, const char16_t* text, long count);
    long SplitUnits(gCArray<gCString>& pieces, const char16_t* set, long n) const;
    long FirstBreak() const;
    bool Assign(const char16_t* text, long n);
    bool AppendUnits(const char16_t* text, long n);
    void Clear();
    void SetLength(long n);
    void AppendNumberText(const char* text);
    void CaseMap(bool upper);

    char16_t* m_pBuffer = nullptr;
    int32_t m_nCapacity = 0;
    int32_t m_nLength = 0;
};

template <> struct gCRelocatable<gCString> : std::true_type
{
};

// Length-prefixed byte strings, in place. gC2PStr keeps at most 255 bytes.
char* gC2PStr(char* text);
unsigned char* gP2CStr(unsigned char* text);
