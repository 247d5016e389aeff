#pragma once
// The values that travel over a socket.io connection: every argument of an
// emit, an event or an acknowledgement is one message, always held by shared
// pointer. A getter asked for a kind the message is not gives the neutral
// value (0, 0.0, false, an empty text, vector or map) instead of failing, so
// that readers of server data stay lenient.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sio {

class message
{
public:
    enum flag {
        flag_integer = 0,
        flag_double = 1,
        flag_string = 2,
        flag_binary = 3,
        flag_array = 4,
        flag_object = 5,
        flag_boolean = 6,
        flag_null = 7
    };

    typedef std::shared_ptr<message> ptr;
    class list;

    virtual ~message();
    message(const message&) = delete;
    message& operator=(const message&) = delete;

    flag get_flag() const { return m_flag; }

    virtual int64_t get_int() const;
    virtual double get_double() const;
    virtual bool get_bool() const;
    virtual const std::string& get_string() const;
    virtual const std::shared_ptr<const std::string>& get_binary() const;

    // On a message of another kind these give a scratch container of the
    // calling thread that is emptied at every call, so that a careless write
    // never reaches a shared value.
    virtual std::vector<ptr>& get_vector();
    virtual const std::vector<ptr>& get_vector() const;
    virtual std::map<std::string, ptr>& get_map();
    virtual const std::map<std::string, ptr>& get_map() const;

protected:
    explicit message(flag f) : m_flag(f) {}

private:
    flag m_flag;
};

class null_message : public message
{
public:
    static message::ptr create();
    null_message() : message(flag_null) {}
};

class bool_message : public message
{
public:
    static message::ptr create(bool value);
    explicit bool_message(bool value) : message(flag_boolean), m_value(value) {}
    bool get_bool() const override { return m_value; }

private:
    bool m_value;
};

class int_message : public message
{
public:
    static message::ptr create(int64_t value);
    explicit int_message(int64_t value) : message(flag_integer), m_value(value) {}
    int64_t get_int() const override { return m_value; }
    double get_double() const override { return double(m_value); }

private:
    int64_t m_value;
};

class double_message : public message
{
public:
    static message::ptr create(double value);
    explicit double_message(double value) : message(flag_double), m_value(value) {}
    double get_double() const override { return m_value; }

private:
    double m_value;
};

class string_message : public message
{
public:
    static message::ptr create(const std::string& value);
    static message::ptr create(std::string&& value);
    explicit string_message(std::string value) : message(flag_string), m_value(std::move(value)) {}
    const std::string& get_string() const override { return m_value; }

private:
    std::string m_value;
};

class binary_message : public message
{
public:
    static message::ptr create(const std::shared_ptr<const std::string>& value);
    explicit binary_message(std::shared_ptr<const std::string> value);
    const std::shared_ptr<const std::string>& get_binary() const override { return m_value; }

private:
    std::shared_ptr<const std::string> m_value;
};

class array_message : public message
{
public:
    static message::ptr create();
    array_message() : message(flag_array) {}
    std::vector<message::ptr>& get_vector() override { return m_value; }
    const std::vector<message::ptr>& get_vector() const override { return m_value; }

    void push(const message::ptr& value) { m_value.push_back(value); }
    void push(const std::string& text);

private:
    std::vector<message::ptr> m_value;
};

class object_message : public message
{
public:
    static message::ptr create();
    object_message() : message(flag_object) {}
    std::map<std::string, message::ptr>& get_map() override { return m_value; }
    const std::map<std::string, message::ptr>& get_map() const override { return m_value; }

    void insert(const std::string& key, const message::ptr& value) { m_value[key] = value; }
    void insert(const std::string& key, const std::string& text);

private:
    std::map<std::string, message::ptr> m_value;
};

// The arguments of one emit, event or acknowledgement, in order.
class message::list
{
public:
    list() = default;
    list(std::nullptr_t) {}
    list(const message::ptr& value);
    list(const std::string& text);
    list(std::string&& text);
    list(const char* text);
    list(const std::shared_ptr<const std::string>& binary);
    list(std::initializer_list<message::ptr> values) : m_vector(values) {}
    explicit list(std::vector<message::ptr> values) : m_vector(std::move(values)) {}

    void push(const message::ptr& value);
    void insert(size_t pos, const message::ptr& value);
    size_t size() const { return m_vector.size(); }
    bool empty() const { return m_vector.empty(); }
    // An index past the end gives an empty pointer.
    const message::ptr& at(size_t i) const;
    const message::ptr& operator[](size_t i) const { return at(i); }
    const std::vector<message::ptr>& values() const { return m_vector; }
    // All arguments as one array message (a copy of the pointers).
    message::ptr to_array_message() const;

private:
    std::vector<message::ptr> m_vector;
};

}  // namespace sio
