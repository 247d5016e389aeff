// The registry binds forms and handles by id; both sides must always point at
// each other, whatever order they register in, and a form may use the
// registry from inside the calls the registry makes into it.
#include <gtest/gtest.h>

#include <vector>

#include "YnFormRegistry.h"

namespace {

std::vector<int> g_calls;

class FakeForm : public CYnWindowForm
{
public:
    explicit FakeForm(int tag) : tag(tag) {}
    void showForm() override { g_calls.push_back(tag); }
    void hideForm() override
    {
        g_calls.push_back(-tag);
        // Reaching back into the registry from inside must not deadlock
        // (it runs with the registry unlocked).
        reentered = getForm(tag) == this;
    }
    int tag;
    bool reentered = false;
};

class FakeHandle : public CYnObjectHandle
{
};

// Ids are process-wide; each test clears the ids it used while the objects
// (members, so they outlive TearDown) are still alive.
class Registry : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int id : used) {
            unregisterForm(id);
            unregisterHandle(id);
        }
        g_calls.clear();
    }
    int use(int id)
    {
        used.push_back(id);
        return id;
    }
    std::vector<int> used;
    FakeForm f1{1}, f2{2}, f3{3}, f7{7}, f11{11};
    FakeHandle h1, h2, h3;
};

}  // namespace

TEST_F(Registry, UnknownIdsGiveNull)
{
    EXPECT_EQ(getForm(15), nullptr);
    EXPECT_EQ(getHandle(15), nullptr);
    EXPECT_EQ(getForm(901), nullptr);
    registerHandle(use(eIdIm), &h1);
    EXPECT_EQ(getForm(eIdIm), nullptr);  // handle only
    EXPECT_EQ(getHandle(eIdIm), &h1);
}

TEST_F(Registry, CrossLinksInEitherOrder)
{
    registerHandle(use(101), &h1);
    registerForm(101, &f1);
    registerForm(use(102), &f2);
    registerHandle(102, &h2);
    for (auto [form, handle] : {std::pair<FakeForm*, FakeHandle*>{&f1, &h1}, {&f2, &h2}}) {
        EXPECT_EQ(form->getHandle(), handle);
        EXPECT_EQ(handle->getForm(), form);
    }
    EXPECT_EQ(getForm(101), &f1);
    EXPECT_EQ(getHandle(102), &h2);
}

TEST_F(Registry, ReplacingAFormRelinksTheHandle)
{
    FakeForm& first = f1;
    FakeForm& second = f2;
    registerForm(use(103), &first);
    registerHandle(103, &h1);
    registerForm(103, &second);
    EXPECT_EQ(getForm(103), &second);
    EXPECT_EQ(h1.getForm(), &second);
    EXPECT_EQ(second.getHandle(), &h1);

    setHandleOf(103, &h2);
    EXPECT_EQ(second.getHandle(), &h2);
    EXPECT_EQ(h2.getForm(), &second);
    setFormOf(103, &f3);
    EXPECT_EQ(h2.getForm(), &f3);
    EXPECT_EQ(f3.getHandle(), &h2);
}

TEST_F(Registry, UnregisterClearsOneSideAndKeepsTheEntry)
{
    FakeHandle& h = h1;
    registerForm(use(104), &f1);
    registerHandle(104, &h);
    unregisterForm(104);
    EXPECT_EQ(getForm(104), nullptr);
    EXPECT_EQ(h.getForm(), nullptr);
    EXPECT_EQ(getHandle(104), &h);

    FakeForm& again = f2;
    registerForm(104, &again);  // reuses the entry and links the handle again
    EXPECT_EQ(again.getHandle(), &h);

    unregisterHandle(104);
    EXPECT_EQ(again.getHandle(), nullptr);
    unregisterForm(eIdInviteFriend);  // never registered: nothing happens
    EXPECT_EQ(getForm(eIdInviteFriend), nullptr);
}

TEST_F(Registry, ShowAndHideAllGoInIdOrderAndSkipHandleOnlyEntries)
{
    registerForm(use(eIdFindFriend), &f11);
    registerForm(use(eIdDataTroop), &f7);
    registerForm(use(eIdMain), &f3);
    registerHandle(use(eIdIm), &h1);
    hideAllForms();
    EXPECT_EQ(g_calls, (std::vector<int>{-3, -7, -11}));
    EXPECT_TRUE(f11.reentered);
    g_calls.clear();
    showAllForms();
    EXPECT_EQ(g_calls, (std::vector<int>{3, 7, 11}));
    g_calls.clear();
    showForm(eIdDataTroop);
    hideForm(eIdIm);  // no form: nothing
    EXPECT_EQ(g_calls, (std::vector<int>{7}));
}

TEST_F(Registry, DestroyedPartnersClearOnlyThemselves)
{
    {
        FakeForm f(1);
        registerForm(use(105), &f);
        registerHandle(105, &h1);
        unregisterForm(105);  // what a window's destructor does
    }
    EXPECT_EQ(h1.getForm(), nullptr);
    EXPECT_EQ(getForm(105), nullptr);
}

TEST(YnObject, BaseOperationsDoNothing)
{
    CYnObject o;
    o.setIntValue(1, 2);
    o.setStringValue(2, L"x");
    o.doAction(3);
    CYnWindowForm w;
    EXPECT_FALSE(w.isFormVisible());
    EXPECT_EQ(w.getHandle(), nullptr);
}

TEST(YnObject, TypedPushBuildsTheRightCode)
{
    struct Spy : CYnWindowForm
    {
        void setValue(int key, const CYnValue& v) override
        {
            keys.push_back(key);
            codes.push_back(v.type());
            if (v.type() == CYnValue::eWString) text = v.toWString();
        }
        std::vector<int> keys;
        std::vector<std::uint32_t> codes;
        std::wstring text;
    } spy;
    spy.setByteValue(1, 1);
    spy.setIntValue(2, 5);
    spy.setStringValue(3, L"提示");
    EXPECT_EQ(spy.keys, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(spy.codes, (std::vector<std::uint32_t>{12, 6, 16}));
    EXPECT_EQ(spy.text, L"提示");
}
