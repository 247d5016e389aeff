/*
 * Converts Qt JSON values into trees of socket.io messages, so that a handler can be given a reply
 * without a connection. The two text helpers parse their input wrapped in an object under the key
 * "a" and pass the result to one recursive converter; one spreads an array into separate
 * arguments, the other yields a single message.
 */
#pragma once
// socket.io values from JSON text, for feeding acknowledgement handlers
// directly: ack("[{\"status\":0}]") is the argument list of one reply.
#include <sio_message.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace imtest {

// Recurses through arrays and objects. An undefined value becomes a null message, as JSON null
// does.
inline sio::message::ptr toSio(const QJsonValue& v)
{
    switch (v.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return sio::null_message::create();
        case QJsonValue::Bool:
            return sio::bool_message::create(v.toBool());
        case QJsonValue::Double: {
            const double d = v.toDouble();
            // JSON has one number type but socket.io has two, so whole numbers become integers: 3
            // and 3.0 give an int_message, 0.5 a double_message.
            if (d == static_cast<double>(static_cast<long long>(d)))
                return sio::int_message::create(static_cast<long long>(d));
            return sio::double_message::create(d);
        }
        case QJsonValue::String:
            return sio::string_message::create(v.toString().toStdString());
        case QJsonValue::Array: {
            auto a = sio::array_message::create();
            for (const QJsonValue& e : v.toArray()) a->get_vector().push_back(toSio(e));
            return a;
        }
        case QJsonValue::Object: {
            auto o = sio::object_message::create();
            const QJsonObject obj = v.toObject();
            for (auto it = obj.begin(); it != obj.end(); ++it)
                o->get_map()[it.key().toStdString()] = toSio(it.value());
            return o;
        }
    }
    return sio::null_message::create();
}

// The argument list of an acknowledgement written as a JSON array.
inline sio::message::list ack(const char* jsonArray)
{
    // Text that is not a JSON array leaves the list empty, like a reply without arguments.
    sio::message::list list;
    const QJsonArray args =
        QJsonDocument::fromJson(QByteArray("{\"a\":") + jsonArray + "}").object()["a"].toArray();
    for (const QJsonValue& v : args) list.push(toSio(v));
    return list;
}

// The wrapping lets a bare 5 or "x" be parsed, since QJsonDocument takes only an object or array
// at the top.
inline sio::message::ptr value(const char* json)
{
    return toSio(QJsonDocument::fromJson(QByteArray("{\"a\":") + json + "}").object()["a"]);
}

}  // namespace imtest
