/*
 * Lets a test check, as plain text, what the code under test asks of its windows. The test makes
 * one Journal first and hands it to the fakes, which keep a reference to it, so it must outlive
 * them. Code that looks a window up in the form registry finds the fake, whose overrides turn the
 * arguments into text and append a line; the test searches those lines afterwards. FakeWindow
 * holds the operations common to the windows, and the classes below it add those of one interface
 * each. Many of these are empty and leave no trace.
 */
#pragma once
// Small fake windows for the tests of the handles and the live main object.
// Each registers itself under its id while it lives and writes every call it
// gets into one journal, as "<window>.<operation>(<arguments>)", e.g.
// "tray.setValue(6,4)" or "login.setValue(2,登陆超时。)".
//
// Header only; include it from a test that links the client's base library.
#include <QString>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "YnFormRegistry.h"
#include "YnForms.h"

namespace lctest {

// Lines may be added on one thread while another reads, so m_lines is touched only under m_lock.
// The searches scan a copy taken through lines(): each answers for one moment, and two calls in a
// row may see different contents. The mutex is not recursive, so a method holding the guard must
// not call lines().
class Journal
{
public:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(line);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The copy is made before the guard is released, so the caller can walk it while more
        // lines arrive.
        return m_lines;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.clear();
    }
    bool contains(const std::string& line) const { return indexOf(line) >= 0; }
    // Compares whole lines: after one showForm() on the tray, "tray.showForm()" counts 1 and
    // "tray.showForm" counts 0.
    int count(const std::string& line) const
    {
        const auto all = lines();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
    // Position of the first line equal to `line` at or after `from`; -1 when none.
    int indexOf(const std::string& line, int from = 0) const
    {
        const auto all = lines();
        // A negative `from` starts at 0 and one past the end finds nothing. To check order, pass
        // the earlier line's position plus 1; check first that it was found, since -1 + 1 would
        // search from the start.
        for (int i = std::max(0, from); i < static_cast<int>(all.size()); ++i)
            if (all[i] == line) return i;
        return -1;
    }
    // Lines starting with the prefix, in order.
    std::vector<std::string> starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // A line shorter than the prefix does not match; an empty prefix matches every line.
        for (const auto& l : lines())
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }
    std::string text() const
    {
        std::string all;
        for (const auto& l : lines()) all += l + "\n";
        return all;
    }

private:
    // Mutable because the const readers lock it too.
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

inline std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

// "4", "1" (a byte), or the text of a wide string.
inline std::string valueText(const CYnValue& v)
{
    switch (v.type()) {
        case CYnValue::eInt:
            return std::to_string(v.toInt());
        case CYnValue::eByte:
            // An int 4 and a byte 4 both read "4", so the journal does not tell the two types
            // apart.
            return std::to_string(int(v.toByte()));
        case CYnValue::eWString:
            return utf8(v.toWString());
        default:
            // A type without a text form still gives a line: a type numbered 9 would read "?9".
            return "?" + std::to_string(v.type());
    }
}

// The window operations every fake records.
template <class Interface>
class FakeWindow : public Interface
{
public:
    FakeWindow(Journal& journal, const char* name, int id) : m_journal(journal), m_name(name), m_id(id)
    {
        // Id 0 means a fake that is not registered. The derived part is not built yet at this
        // point, so nothing should call the window through the registry until its constructor has
        // returned.
        if (m_id) registerForm(m_id, this);
    }
    ~FakeWindow() override
    {
        // The id is given up only while it still names this object; a window registered under it
        // since then keeps its entry.
        if (m_id && getForm(m_id) == this) unregisterForm(m_id);
    }

    void setValue(int key, const CYnValue& value) override
    {
        log("setValue(" + std::to_string(key) + "," + valueText(value) + ")");
    }
    void doAction(int action) override { log("doAction(" + std::to_string(action) + ")"); }
    void showForm() override
    {
        m_visible = true;
        log("showForm()");
    }
    void hideForm() override
    {
        m_visible = false;
        log("hideForm()");
    }
    // Only recorded: m_visible stays as it was, so after showForm() and closeForm()
    // isFormVisible() still returns true.
    void closeForm() override { log("closeForm()"); }
    // Answers from the last showForm() or hideForm(), and leaves no line itself.
    bool isFormVisible() override { return m_visible; }

protected:
    void log(const std::string& call) { m_journal.add(std::string(m_name) + "." + call); }

    Journal& m_journal;
    // The pointer is kept, not the text, so the name must live as long as the fake; the classes
    // below pass string literals.
    const char* m_name;
    int m_id;
    bool m_visible = false;
};

class FakeTray : public FakeWindow<IYnSystemTray>
{
public:
    explicit FakeTray(Journal& j) : FakeWindow(j, "tray", eIdTray) {}
    void addMessage(int kind, const SharedYnImUserMsgPtr&) override
    {
        // Only the kind is written; the message itself is ignored, so null and real messages give
        // the same line.
        log("addMessage(" + std::to_string(kind) + ")");
    }
    void openMessage(const SharedIYnDialogPtr&) override { log("openMessage()"); }
    void setMessageState(int kind, int id) override
    {
        log("setMessageState(" + std::to_string(kind) + "," + std::to_string(id) + ")");
    }
    void setMessageBoxState(int kind, int id) override
    {
        log("setMessageBoxState(" + std::to_string(kind) + "," + std::to_string(id) + ")");
    }
};

class FakeLoginForm : public FakeWindow<IYnLoginForm>
{
public:
    explicit FakeLoginForm(Journal& j) : FakeWindow(j, "login", eIdLogin) {}
    void setAccountList(const std::shared_ptr<std::vector<std::wstring>>& names) override
    {
        std::string all;
        // A null list is walked as an empty one, so both give "login.setAccountList()". Names "a"
        // and "b" give "login.setAccountList(a,b)".
        for (const auto& n : names ? *names : std::vector<std::wstring>())
            all += (all.empty() ? "" : ",") + utf8(n);
        log("setAccountList(" + all + ")");
    }
};

// Of the calls particular to the main window only addContact() is recorded; the other list updates
// are accepted silently, so their absence from the journal proves nothing.
class FakeMainForm : public FakeWindow<IYnMainForm>
{
public:
    explicit FakeMainForm(Journal& j) : FakeWindow(j, "main", eIdMain) {}
    void clearLiveList() override {}
    void addLiveGroup(const SharedYnLiveGroupPtr&) override {}
    void addLiveGroups(const LiveGroups&) override {}
    void updateLiveGroup(const SharedYnLiveGroupPtr&) override {}
    void updateLiveGroups(const LiveGroups&) override {}
    void removeLiveGroupOf(const SharedYnLiveGroupPtr&) override {}
    void removeLiveGroup(int) override {}
    void removeLiveGroups(const LiveGroups&) override {}
    void addLiveItem(int, const SharedYnLiveItemPtr&) override {}
    void addLiveItems(int, const LiveItems&) override {}
    void updateLiveItem(int, const SharedYnLiveItemPtr&) override {}
    void updateLiveItems(int, const LiveItems&) override {}
    void removeLiveItemOf(int, const SharedYnLiveItemPtr&) override {}
    void removeLiveItem(int, int) override {}
    void removeLiveItems(int, const LiveItems&) override {}
    void clearLiveGroup(int) override {}
    void clearContactList() override {}
    void addContactGroup(const SharedYnImGroupPtr&) override {}
    void addContactGroups(const ContactGroups&) override {}
    void updateContactGroup(const SharedYnImGroupPtr&) override {}
    void updateContactGroups(const ContactGroups&) override {}
    void removeContactGroupOf(const SharedYnImGroupPtr&) override {}
    void removeContactGroup(int) override {}
    void removeContactGroups(const ContactGroups&) override {}
    void addContact(int groupId, const SharedYnUserContactPtr& c) override
    {
        // Contact 42 added to group 3 gives "main.addContact(3,42)"; a null contact is written as
        // id 0.
        log("addContact(" + std::to_string(groupId) + "," + std::to_string(c ? c->id : 0) + ")");
    }
    void addContacts(int, const Contacts&) override {}
    void updateContact(int, const SharedYnUserContactPtr&) override {}
    void updateContacts(int, const Contacts&) override {}
    void removeContact(int, const SharedYnUserContactPtr&) override {}
    void removeContactOf(int, const SharedYnUserContactPtr&) override {}
    void removeContacts(int, const Contacts&) override {}
    void clearContactGroup(int) override {}
    void clearSessionList() override {}
    void addSession(const SharedIYnDialogPtr&) override {}
    void addSessions(const Dialogs&) override {}
    void updateSession(const SharedIYnDialogPtr&) override {}
    void updateSessions(const Dialogs&) override {}
    void removeSession(const SharedIYnDialogPtr&) override {}
    void removeSessions(const Dialogs&) override {}
    void addCheckMessage(const SharedYnImUserCheckMsgPtr&) override {}
    void updateCheckMessage(const SharedYnImUserCheckMsgPtr&) override {}
    // Callers get null, as if there were no last session.
    SharedIYnDialogPtr lastSessionDialog() override { return nullptr; }
    void updateTroop(const SharedIMTroopPtr&) override {}
    void updateTroops(const Troops&) override {}
    void repaintList() override {}
    void showPopupLive(const SharedYnPopupLivePtr&) override {}
    void closePopupLive(const SharedYnPopupLivePtr&) override {}
    void setLiveGroupLoadFailed(int, bool) override {}
    void setContactGroupLoadFailed(int, bool) override {}
    void setTroopsLoadFailed(bool) override {}
};

// Records just the common window operations; events and video frames are dropped without reading
// their pointers.
class FakeLiveForm : public FakeWindow<IYnLiveForm>
{
public:
    explicit FakeLiveForm(Journal& j) : FakeWindow(j, "live", eIdLive) {}
    void setRoomInfo(const SharedYnLiveItemPtr&) override {}
    void setRoleMode(int) override {}
    void remindAlreadyOpened() override {}
    void onLiveEvent(const SharedYnBasePtr&) override {}
    void onVideoFrame2(const SdkVideoFrame*) override {}
    void onVideoFrame1(const SdkVideoFrame*) override {}
};

class FakeDataForm : public FakeWindow<IYnDataForm>
{
public:
    // The id chooses the name as well as the registry entry, so two cards with different ids can
    // share a journal: eIdDataBase writes "card", any other id "card6".
    FakeDataForm(Journal& j, int id) : FakeWindow(j, id == eIdDataBase ? "card" : "card6", id) {}
    void setUser(const SharedYnUserContactPtr& u, bool cached) override
    {
        // `cached` is written as 1 or 0: user 7 from the cache gives "setUser(7,1)", and a null
        // user gives id 0.
        log("setUser(" + std::to_string(u ? u->id : 0) + "," + std::to_string(cached) + ")");
        lastUser = u;
    }
    void setUserExtend(const std::shared_ptr<_YnUserExtend>&, bool cached) override
    {
        log("setUserExtend(" + std::to_string(cached) + ")");
    }
    void setUserLogin(const SharedYnUserLoginPtr& u, bool cached) override
    {
        log("setUserLogin(" + std::to_string(u ? u->id : 0) + "," + std::to_string(cached) + ")");
        lastLogin = u;
    }
    void setRemark(int, const std::wstring&) override {}
    void setSignature(int, const std::wstring&) override {}
    void onSignatureFailed(int, const std::wstring&) override {}
    void refreshFriend() override { log("refreshFriend()"); }

    // Hold the objects of the latest setUser() and setUserLogin(), null included, for tests that
    // need more than the id. No lock guards them, unlike the journal, so read them on the thread
    // that makes the calls.
    SharedYnUserContactPtr lastUser;
    SharedYnUserLoginPtr lastLogin;
};

class FakeSettingForm : public FakeWindow<IYnSettingForm>
{
public:
    explicit FakeSettingForm(Journal& j) : FakeWindow(j, "setting", eIdSetting) {}
    void setDeviceList(int kind, const std::vector<_YnSdkDevice>& devices,
                       const _YnSdkDevice& current) override
    {
        // Devices are given by number and only the current one by id: kind 1 with two devices and
        // current "mic" gives "setting.setDeviceList(1,2,mic)".
        log("setDeviceList(" + std::to_string(kind) + "," + std::to_string(devices.size()) + "," +
            current.id + ")");
    }
};

class FakeTroopCard : public FakeWindow<IYnDataFormTroop>
{
public:
    explicit FakeTroopCard(Journal& j) : FakeWindow(j, "troop", eIdDataTroop) {}
    void openTroop(int) override {}
    void refreshTroop() override {}
    void onTroopsLoaded(const std::vector<SharedIMTroopPtr>&) override {}
    void onTroopChanged(const SharedIMTroopPtr&) override {}
    void onTroopRequestResult(const SharedIMIOTroopHandlePtr&) override {}
    // The one call particular to this card that is recorded; the troop updates around it leave no
    // line.
    void setPendingRequestId(int id) override { log("setPendingRequestId(" + std::to_string(id) + ")"); }
    void setCourseLabel() override {}
};

}  // namespace lctest
