/*
 * Supplies the neutral answers of the base message, the factories of the concrete kinds and the
 * argument list built from them. A concrete kind overrides just the getters that fit it, so other
 * calls land in the base versions here. Those return references, hence the static or thread-local
 * objects behind them.
 */
#include "sio_message.h"

namespace sio {

namespace {

const std::string& emptyString()
{
    static const std::string s;
    return s;
}

}  // namespace

message::~message() = default;

int64_t message::get_int() const
{
    return 0;
}
double message::get_double() const
{
    return 0.0;
}
bool message::get_bool() const
{
    return false;
}
const std::string& message::get_string() const
{
    return emptyString();
}

const std::shared_ptr<const std::string>& message::get_binary() const
{
    // A null pointer, unlike the getter of a binary_message, so callers holding an arbitrary
    // message must test it before dereferencing.
    static const std::shared_ptr<const std::string> none;
    return none;
}

std::vector<message::ptr>& message::get_vector()
{
    // One vector per thread serves every mismatched message, so a reference kept from an earlier
    // call sees its contents vanish at the next.
    thread_local std::vector<message::ptr> scratch;
    scratch.clear();
    return scratch;
}

const std::vector<message::ptr>& message::get_vector() const
{
    static const std::vector<message::ptr> none;
    return none;
}

std::map<std::string, message::ptr>& message::get_map()
{
    thread_local std::map<std::string, message::ptr> scratch;
    scratch.clear();
    return scratch;
}

const std::map<std::string, message::ptr>& message::get_map() const
{
    static const std::map<std::string, message::ptr> none;
    return none;
}

message::ptr null_message::create()
{
    return std::make_shared<null_message>();
}
message::ptr bool_message::create(bool value)
{
    return std::make_shared<bool_message>(value);
}
message::ptr int_message::create(int64_t value)
{
    return std::make_shared<int_message>(value);
}
message::ptr double_message::create(double value)
{
    return std::make_shared<double_message>(value);
}

message::ptr string_message::create(const std::string& value)
{
    return std::make_shared<string_message>(value);
}

message::ptr string_message::create(std::string&& value)
{
    return std::make_shared<string_message>(std::move(value));
}

binary_message::binary_message(std::shared_ptr<const std::string> value)
    : message(flag_binary), m_value(value ? std::move(value) : std::make_shared<const std::string>())
{
}

message::ptr binary_message::create(const std::shared_ptr<const std::string>& value)
{
    return std::make_shared<binary_message>(value);
}

message::ptr array_message::create()
{
    return std::make_shared<array_message>();
}
void array_message::push(const std::string& text)
{
    m_value.push_back(string_message::create(text));
}

message::ptr object_message::create()
{
    return std::make_shared<object_message>();
}

void object_message::insert(const std::string& key, const std::string& text)
{
    // An existing key gets its value replaced.
    m_value[key] = string_message::create(text);
}

message::list::list(const message::ptr& value)
{
    // An empty pointer adds no argument, whereas a null_message counts as one.
    if (value) m_vector.push_back(value);
}

message::list::list(const std::string& text)
{
    m_vector.push_back(string_message::create(text));
}
message::list::list(std::string&& text)
{
    m_vector.push_back(string_message::create(std::move(text)));
}
message::list::list(const char* text)
{
    // Null text still becomes one argument, an empty string, since std::string must not be built
    // from a null pointer.
    m_vector.push_back(string_message::create(std::string(text ? text : "")));
}

message::list::list(const std::shared_ptr<const std::string>& binary)
{
    m_vector.push_back(binary_message::create(binary));
}

void message::list::push(const message::ptr& value)
{
    if (value) m_vector.push_back(value);
}

void message::list::insert(size_t pos, const message::ptr& value)
{
    if (!value) return;
    // Clamping turns a position past the end into an append: 9 in a list of two becomes 2.
    if (pos > m_vector.size()) pos = m_vector.size();
    m_vector.insert(m_vector.begin() + long(pos), value);
}

const message::ptr& message::list::at(size_t i) const
{
    static const message::ptr none;
    return i < m_vector.size() ? m_vector[i] : none;
}

message::ptr message::list::to_array_message() const
{
    auto array = std::make_shared<array_message>();
    // Later pushes to the list do not reach the array, but the elements are shared, so changing a
    // nested message shows in both.
    array->get_vector() = m_vector;
    return array;
}

}  // namespace sio
