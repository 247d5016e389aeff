/*
 * Default behaviour of the form and presenter bases: the operations do nothing, or answer false,
 * unless a subclass overrides them. The typed setters all funnel into the virtual setValue, and
 * the static functions taking an id go to the registry.
 */
#include "YnObject.h"

#include "YnFormRegistry.h"

void CYnObject::setValue(int, const CYnValue&) {}
void CYnObject::doAction(int) {}

// The value is a stack object, so it is freed after the call also when
// setValue throws.
void CYnObject::setByteValue(int key, unsigned char value)
{
    CYnValue v(value);
    setValue(key, v);
}

void CYnObject::setIntValue(int key, int value)
{
    CYnValue v(value);
    setValue(key, v);
}

void CYnObject::setStringValue(int key, const std::wstring& text)
{
    CYnValue v(text);
    setValue(key, v);
}

CYnObjectUi::~CYnObjectUi()
{
    m_handle = nullptr;
}
CYnObjectHandle* CYnObjectUi::getHandle(int id)
{
    // The leading :: picks the registry function; without it the name would find this member again
    // and recurse without end.
    return ::getHandle(id);
}

CYnObjectHandle::~CYnObjectHandle()
{
    m_form = nullptr;
}
CYnObjectUi* CYnObjectHandle::getForm(int id)
{
    return ::getForm(id);
}

void CYnWindowForm::showForm() {}
void CYnWindowForm::hideForm() {}
void CYnWindowForm::closeForm() {}
void CYnWindowForm::setFormGeometry(int, int, int, int) {}
bool CYnWindowForm::isFormVisible()
{
    return false;
}
void CYnWindowForm::showForm(int id)
{
    ::showForm(id);
}
void CYnWindowForm::hideForm(int id)
{
    ::hideForm(id);
}
