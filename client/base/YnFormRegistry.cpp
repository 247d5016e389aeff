#include "YnFormRegistry.h"

#include <map>
#include <vector>

namespace {

struct Entry
{
    CYnObjectUi* form = nullptr;
    CYnObjectHandle* handle = nullptr;
    unsigned formSerial = 0;  // the registration the form pointer belongs to
};

// The lock is built before the map and destroyed after it.
struct Registry
{
    mycpp::myLock lock;
    std::map<int, Entry> entries;
    unsigned nextSerial = 0;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Built during static initialisation so the registry exists before main and
// before any worker thread can race to create it.
const bool s_registryBuilt = (registry(), true);

void crossLink(Entry& e)
{
    if (e.handle) YnRegistryAccess::bindForm(e.handle, e.form);
    if (e.form) YnRegistryAccess::bindHandle(e.form, e.handle);
}

void putForm(int id, CYnObjectUi* form)
{
    Registry& r = registry();
    mycpp::myAutoLock guard(r.lock);
    Entry& e = r.entries[id];
    e.form = form;
    e.formSerial = form ? ++r.nextSerial : 0;
    crossLink(e);
}

void putHandle(int id, CYnObjectHandle* handle)
{
    Registry& r = registry();
    mycpp::myAutoLock guard(r.lock);
    Entry& e = r.entries[id];
    e.handle = handle;
    crossLink(e);
}

CYnWindowForm* windowOf(CYnObjectUi* form)
{
    return dynamic_cast<CYnWindowForm*>(form);
}

// Forms are collected under the lock and called after it is released: a form
// that reaches back into the registry (or blocks on another thread that does)
// can then never deadlock against it.
std::vector<CYnWindowForm*> formsInIdOrder()
{
    Registry& r = registry();
    std::vector<CYnWindowForm*> forms;
    mycpp::myAutoLock guard(r.lock);
    for (auto& kv : r.entries) {
        if (CYnWindowForm* w = windowOf(kv.second.form)) forms.push_back(w);
    }
    return forms;
}

}  // namespace

void registerHandle(int id, CYnObjectHandle* handle)
{
    putHandle(id, handle);
}
void registerForm(int id, CYnObjectUi* form)
{
    putForm(id, form);
}
void setFormOf(int id, CYnObjectUi* form)
{
    putForm(id, form);
}
void setHandleOf(int id, CYnObjectHandle* handle)
{
    putHandle(id, handle);
}

void unregisterForm(int id)
{
    Registry& r = registry();
    mycpp::myAutoLock guard(r.lock);
    auto it = r.entries.find(id);
    if (it == r.entries.end()) return;
    it->second.form = nullptr;
    it->second.formSerial = 0;
    if (it->second.handle) YnRegistryAccess::bindForm(it->second.handle, nullptr);
}

void unregisterHandle(int id)
{
    Registry& r = registry();
    mycpp::myAutoLock guard(r.lock);
    auto it = r.entries.find(id);
    if (it == r.entries.end()) return;
    it->second.handle = nullptr;
    if (it->second.form) YnRegistryAccess::bindHandle(it->second.form, nullptr);
}

CYnObjectUi* getForm(int id)
{
    Registry& r = registry();
    mycpp::myAutoLock guard(r.lock);
    auto it = r.entries.find(id);
    return it == r.entries.end() ? nullptr : it->second.form;
}

unsigned formRegistration(int id)
{
    Registry& r = registry();
    mycpp::myAutoLock guard(r.lock);
    auto it = r.entries.find(id);
    return it == r.entries.end() ? 0 : it->second.formSerial;
}

CYnObjectHandle* getHandle(int id)
{
    Registry& r = registry();
    mycpp::myAutoLock guard(r.lock);
    auto it = r.entries.find(id);
    return it == r.entries.end() ? nullptr : it->second.handle;
}

void showForm(int id)
{
    if (CYnWindowForm* w = windowOf(getForm(id))) w->showForm();
}

void hideForm(int id)
{
    if (CYnWindowForm* w = windowOf(getForm(id))) w->hideForm();
}

void showAllForms()
{
    for (CYnWindowForm* w : formsInIdOrder()) w->showForm();
}

void hideAllForms()
{
    for (CYnWindowForm* w : formsInIdOrder()) w->hideForm();
}

mycpp::myLock& formRegistryLock()
{
    return registry().lock;
}
