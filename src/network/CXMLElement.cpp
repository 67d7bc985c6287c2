/*
 * Turns the attribute part of a start tag into name and value pairs and searches them.
 * SetAttributes cuts the text into tokens, MakeAttribute splits and unescapes each one, and
 * AddAttribute appends the pair. Searches run from the front, so the earliest of several equal
 * names wins.
 */
#include "CXMLElement.h"

#include "CXMLParser.h"

CXMLElement::~CXMLElement()
{
    m_aAttributes.RemoveAll();
}

void CXMLElement::ShowDebug(long depth)
{
    gCString line = gCString::GetRepeatChar(u' ', depth) + m_csName + u"  ";
    for (long k = 0; k < m_aAttributes.GetSize(); ++k)
        line += m_aAttributes[k].m_csName + u"=" + m_aAttributes[k].m_csValue + u"; ";
    (void)line;
    CXMLSection::ShowDebug(depth);
}

long CXMLElement::SetAttributes(const gCString& text)
{
    gCString token;
    // For a="x y" b='1' the tokens are a=x y and b=1, since the space inside the quotes does not
    // split.
    bool quoted = false;
    for (long k = 0; k < text.GetLength(); ++k)
    {
        const char16_t c = text[k];
        if (c == u'"' || c == u'\'')
            quoted = !quoted;
        else if (c == u' ' && !quoted)
        {
            (void)MakeAttribute(token);
            token = gCString();
        }
        else
            token += c;
    }
    // The last token has no space after it, so the loop leaves it here.
    if (!token.IsEmpty())
        (void)MakeAttribute(token);
    return 0;
}

long CXMLElement::MakeAttribute(const gCString& token)
{
    if (token.IsEmpty())
        return 0;
    gCString name = token;
    gCString value;
    const long equals = token.Find(gCString(u"="));
    if (equals >= 0)
    {
        name = token.GetLeft(equals);
        // Only the first equals sign splits: a=b=c gives the name a and the value b=c.
        value = token.GetClipLeft(equals + 1);
    }
    if (name.IsEmpty())
        return 0;
    // Unescaping waits until the quotes are gone, so a quote written as &quot; stays in the value.
    CXMLParser::DeXMLiseString(value);
    (void)AddAttribute(name, value);
    return 0;
}

long CXMLElement::AddAttribute(const gCString& name, const gCString& value)
{
    CXMLElementAttribute attribute;
    attribute.m_csName = name;
    attribute.m_csValue = value;
    return m_aAttributes.Add(attribute) ? 5 : 0;
}

long CXMLElement::RemoveAttribute(const gCString& name)
{
    for (long k = 0; k < m_aAttributes.GetSize(); ++k)
        if (gCString::CompareStringsNoCase(m_aAttributes[k].m_csName, name) == 0)
        {
            m_aAttributes.RemoveAt(k, 1);
            break;
        }
    return 0;
}

CXMLElementAttribute* CXMLElement::GetAttributeByName(const gCString& name, long create)
{
    for (long k = 0; k < m_aAttributes.GetSize(); ++k)
        if (gCString::CompareStringsNoCase(m_aAttributes[k].m_csName, name) == 0)
            return &m_aAttributes.GetData()[k];
    if (!create || AddAttribute(name, gCString()))
        return nullptr;
    // The new attribute was appended, so it is the last entry.
    return &m_aAttributes.GetData()[m_aAttributes.GetSize() - 1];
}

void CXMLElement::ShowAttributes()
{
    for (long k = 0; k < m_aAttributes.GetSize(); ++k)
    {
        gCString line = u"\"" + m_aAttributes[k].m_csName + u"\":\"" + m_aAttributes[k].m_csValue + u"\"";
        (void)line;
    }
}
