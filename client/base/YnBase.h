#pragma once
// The polymorphic record that every result, event and notification travels
// as between threads. Always held by shared pointer; the producer does not
// change a record after handing it over.
#include <QMetaType>
#include <memory>
#include <string>

struct _YnBase
{
    _YnBase() = default;
    _YnBase(int type_, int value_, const std::wstring& text_ = std::wstring())
        : type(type_), text(text_), value(value_)
    {
    }
    virtual ~_YnBase() = default;
    virtual int queryCode() const { return 0; }

    int getType() const { return type; }

    int type = 0;
    int code = 0;
    std::wstring text;
    int value = 0;  // result records: the error code, 0 = success
};

typedef std::shared_ptr<_YnBase> SharedYnBasePtr;
Q_DECLARE_METATYPE(SharedYnBasePtr)

// Registers the record pointer types of this folder for queued signals.
void registerYnBaseMetaTypes();
