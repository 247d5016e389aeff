/*
 * Checks the message value tree that the decoder produces and callers build: what each kind
 * answers to every getter, what happens to writes through a getter of the wrong kind, and how
 * objects, arrays and argument lists are assembled. Values come from the shared test helpers, and
 * show() turns whole trees into text so that structure and order are compared in one step.
 */
#include <gtest/gtest.h>

#include "SioTestUtil.h"
#include "sio_message.h"

using namespace siotest;

TEST(SioMessage, KindsAndGetters)
{
    struct Case
    {
        sio::message::ptr m;
        sio::message::flag flag;
        int64_t i;
        double d;
        bool b;
        std::string s;
    };
    // A getter of the wrong kind gives a neutral value instead of failing. Integers also read as
    // doubles, but not the reverse: 2.5 gives get_int() 0, not 2.
    const Case cases[] = {
        {num(-5), sio::message::flag_integer, -5, -5.0, false, ""},
        {num(INT64_MAX), sio::message::flag_integer, INT64_MAX, double(INT64_MAX), false, ""},
        {dbl(2.5), sio::message::flag_double, 0, 2.5, false, ""},
        {str("x"), sio::message::flag_string, 0, 0.0, false, "x"},
        {boolean(true), sio::message::flag_boolean, 0, 0.0, true, ""},
        {null(), sio::message::flag_null, 0, 0.0, false, ""},
        {bin("ab"), sio::message::flag_binary, 0, 0.0, false, ""},
        {array({num(1)}), sio::message::flag_array, 0, 0.0, false, ""},
        {object({{"k", num(1)}}), sio::message::flag_object, 0, 0.0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.m));
        EXPECT_EQ(c.m->get_flag(), c.flag);
        EXPECT_EQ(c.m->get_int(), c.i);
        EXPECT_DOUBLE_EQ(c.m->get_double(), c.d);
        EXPECT_EQ(c.m->get_bool(), c.b);
        EXPECT_EQ(c.m->get_string(), c.s);
        EXPECT_EQ(c.m->get_vector().size(), c.flag == sio::message::flag_array ? 1u : 0u);
        EXPECT_EQ(c.m->get_map().size(), c.flag == sio::message::flag_object ? 1u : 0u);
        EXPECT_EQ(c.m->get_binary() != nullptr, c.flag == sio::message::flag_binary);
    }
    // The numeric flags are part of the interface.
    EXPECT_EQ(int(sio::message::flag_integer), 0);
    EXPECT_EQ(int(sio::message::flag_null), 7);
}

TEST(SioMessage, WrongKindContainersNeverLeakWrites)
{
    auto s = str("text");
    // The container getters return something writable even on a text, so the write compiles and
    // runs; the next read must still be empty.
    s->get_vector().push_back(num(1));
    s->get_map()["k"] = num(1);
    EXPECT_TRUE(s->get_vector().empty());
    EXPECT_TRUE(s->get_map().empty());
    // Absent keys read as empty pointers through the map's own look-up.
    auto o = object({{"a", num(1)}});
    // auto takes a copy of the map, so the entry that operator[] adds for "missing" does not end
    // up in the object.
    auto copy = o->get_map();
    EXPECT_EQ(copy["missing"], nullptr);
    EXPECT_EQ(copy["a"]->get_int(), 1);
}

TEST(SioMessage, BuildingObjectsArraysAndLists)
{
    auto o = sio::object_message::create();
    static_cast<sio::object_message&>(*o).insert("name", std::string("n"));
    // insert() and get_map() reach the same storage. Keys print in sorted order, so "n" precedes
    // "name" although it was added later.
    o->get_map()["n"] = num(3);
    auto a = sio::array_message::create();
    static_cast<sio::array_message&>(*a).push(std::string("s"));
    a->get_vector().push_back(o);
    EXPECT_EQ(show(a), "[\"s\",{\"n\":3,\"name\":\"n\"}]");

    sio::message::list l;
    EXPECT_EQ(l.size(), 0u);
    // Reading past the end gives a null pointer, not an exception.
    EXPECT_EQ(l.at(0), nullptr);
    l.push(num(1));
    l.push(nullptr);  // ignored
    l.insert(0, str("first"));
    // An index beyond the end appends: the list holds two entries here, so 99 puts the value
    // third.
    l.insert(99, boolean(false));
    EXPECT_EQ(show(l), "(\"first\",1,false)");
    EXPECT_EQ(show(l.to_array_message()), "[\"first\",1,false]");
    EXPECT_EQ(show(sio::message::list("text")), "(\"text\")");
    EXPECT_EQ(show(sio::message::list(nullptr)), "()");
    // A null buffer is replaced by an empty one, so get_binary() can be dereferenced.
    EXPECT_EQ(sio::binary_message::create(nullptr)->get_binary()->size(), 0u);
}
