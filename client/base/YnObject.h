#pragma once
// Roots of every form interface and every handle (presenter). Windows and
// presenters never know each other's classes: they meet through these bases
// and the form registry (YnFormRegistry.h), which binds the two sides.
#include <string>

#include "YnValue.h"

class CYnObjectHandle;
class CYnObjectUi;
struct YnRegistryAccess;

class CYnObject
{
public:
    CYnObject() = default;
    virtual ~CYnObject() = default;
    CYnObject(const CYnObject&) = delete;
    CYnObject& operator=(const CYnObject&) = delete;

    virtual void setValue(int key, const CYnValue& value);
    virtual void doAction(int action);

    // Convenience for pushing one value: the value lives for the call only.
    void setByteValue(int key, unsigned char value);
    void setIntValue(int key, int value);
    void setStringValue(int key, const std::wstring& text);
};

// Base of the form side. The bound handle is written only by the registry.
class CYnObjectUi : public CYnObject
{
public:
    ~CYnObjectUi() override;

    CYnObjectHandle* getHandle() const { return m_handle; }
    // The registry look-up under the same name, so that a form's own
    // getHandle() does not hide it inside form code.
    static CYnObjectHandle* getHandle(int id);

private:
    friend struct YnRegistryAccess;
    CYnObjectHandle* m_handle = nullptr;
};

// Base of the presenter side. The bound form is written only by the registry.
class CYnObjectHandle : public CYnObject
{
public:
    ~CYnObjectHandle() override;

    CYnObjectUi* getForm() const { return m_form; }
    static CYnObjectUi* getForm(int id);

private:
    friend struct YnRegistryAccess;
    CYnObjectUi* m_form = nullptr;
};

// Adds the window operations; window classes wrap the QWidget calls of the
// same window.
class CYnWindowForm : public CYnObjectUi
{
public:
    virtual void showForm();
    virtual void hideForm();
    virtual void closeForm();
    virtual void setFormGeometry(int x, int y, int width, int height);
    virtual bool isFormVisible();

    // Registry operations by id, reachable unqualified inside form code.
    static void showForm(int id);
    static void hideForm(int id);
};
