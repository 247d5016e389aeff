#include "YnHttpParse.h"

#include <json/json.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "YnHttpTable.h"
#include "YnUser.h"
#include "mycpp/myString.h"

namespace {

const int kMaxJsonDepth = 256;

struct ReaderSlot
{
    YnHttpRecordFactory factory;
    YnHttpReplyReader reader;
};

using ReaderSlots = std::array<std::shared_ptr<const ReaderSlot>, eHttpApiCount>;

// Written while the subsystems plug in (possibly from their static
// initialisers, hence built on first use), read by every worker.
struct ReaderTable
{
    std::shared_mutex lock;
    // Shared, so that a worker takes a slot without copying its functions.
    ReaderSlots readers;
    YnHttpImageSaver imageSaver;
    // Raised with every change of the readers (under the lock).
    std::atomic<unsigned> generation{0};
};

ReaderTable& table()
{
    static ReaderTable t;
    return t;
}

const ReaderSlot kEmptySlot;

// The slot of a row (null: no reader plugged in). Each thread reads from a
// copy of the readers of its own, taken again only after they changed: the
// table's lock, taken by every worker for every reply, moved its memory
// between the workers' CPUs on each reply while they ran side by side. The
// slot keeps the copy it came from alive, so a reader may make a request
// of its own (which can take a newer copy) while it runs.
std::shared_ptr<const ReaderSlot> slotOf(int apiIndex)
{
    thread_local std::shared_ptr<const ReaderSlots> copy;
    thread_local unsigned copied = 0;
    ReaderTable& t = table();
    if (!copy || t.generation.load(std::memory_order_acquire) != copied) {
        std::shared_lock<std::shared_mutex> guard(t.lock);
        copy = std::make_shared<const ReaderSlots>(t.readers);
        copied = t.generation.load(std::memory_order_relaxed);
    }
    return std::shared_ptr<const ReaderSlot>(copy, (*copy)[static_cast<size_t>(apiIndex)].get());
}

std::string trimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The JSON rows whose subsystem has not plugged a reader in: the body must
// still be JSON, but nothing can be read out of it.
int readJson(const ReaderSlot& slot, const std::shared_ptr<_YnBase>& record, const std::string& body,
             int apiIndex)
{
    if (!slot.reader) {
        // Bounded: a reply nested deeper than any of ours is refused instead
        // of running the parser out of stack. One reader per worker thread.
        thread_local const std::unique_ptr<Json::CharReader> reader = [] {
            Json::CharReaderBuilder builder;
            builder["stackLimit"] = kMaxJsonDepth;
            return std::unique_ptr<Json::CharReader>(builder.newCharReader());
        }();
        Json::Value root;
        try {
            // No error text: nothing reads it, and the reader would format one for every reply.
            if (!reader->parse(body.data(), body.data() + body.size(), &root, nullptr)) return 12;
        } catch (...) {
            return 13;
        }
        return 1;
    }
    try {
        return slot.reader(record, body, apiIndex);
    } catch (...) {
        return 13;
    }
}

}  // namespace

bool YnHttpHeaderLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

namespace {

bool isSetCookie(const std::string& name)
{
    const YnHttpHeaderLess less;
    return !less(name, "Set-Cookie") && !less("Set-Cookie", name);
}

// A Set-Cookie value that sets the session cookie of either column.
bool setsSessionCookie(const std::string& value)
{
    const std::string name = trimBlanks(value.substr(0, value.find('=')));
    return name == "__ynk__" || name == "__ynkn__";
}

}  // namespace

bool splitHttpResponse(const std::string& text, std::string* body, YnHttpHeaderMap* headers)
{
    size_t pos = 0;
    for (;;) {
        const size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) return false;
        if (end == pos) {
            if (body) *body = text.substr(end + 2);
            return true;
        }
        const std::string line = text.substr(pos, end - pos);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && headers) {
            const std::string name = trimBlanks(line.substr(0, colon));
            std::string value = trimBlanks(line.substr(colon + 1));
            auto it = headers->find(name);
            // A later cookie of another name must not hide the session's.
            const bool keep = it != headers->end() && isSetCookie(name) && setsSessionCookie(it->second) &&
                              !setsSessionCookie(value);
            if (!keep) (*headers)[name] = std::move(value);
        }
        pos = end + 2;
    }
}

int parseHttpHeaders(const std::string& text, YnHttpHeaderMap& headers)
{
    return splitHttpResponse(text, nullptr, &headers) ? 0 : 13;
}

int parseHttpResult(const std::shared_ptr<_YnBase>& record, const std::string& body, int apiIndex)
{
    if (apiIndex < 0 || apiIndex >= eHttpApiCount || apiIndex == eHttpApiUpdateOnline ||
        apiIndex == eHttpApiS)
        return 1;
    if (!record) return 13;

    switch (apiIndex) {
        case eHttpApiSetCourseRtmp:
        case eHttpApiFeedbackEntrance:
            // Plain text: exactly "true" or a failure.
            record->value = (body == "true") ? 1 : 0;
            return record->value ? 0 : 12;
        case eHttpApiRewardQrcode: {
            // The body is the QR-code picture itself.
            YnHttpImageSaver saver;
            {
                std::shared_lock<std::shared_mutex> guard(table().lock);
                saver = table().imageSaver;
            }
            record->text = saver ? saver(body) : std::wstring();
            return record->text.empty() ? 13 : 0;
        }
        case eHttpApiRewardAlipayQrcode:
            record->text = mycpp::myString::toString(body);
            return 0;
        case eHttpApiSession: {
            std::string json;
            if (!splitHttpResponse(body, &json, nullptr)) return 13;
            const auto slot = slotOf(apiIndex);
            return readJson(slot ? *slot : kEmptySlot, record, json, apiIndex);
        }
        default:
            const auto slot = slotOf(apiIndex);
            return readJson(slot ? *slot : kEmptySlot, record, body, apiIndex);
    }
}

std::shared_ptr<_YnBase> makeHttpRecord(int apiIndex)
{
    if (apiIndex < 0 || apiIndex >= eHttpApiCount || apiIndex == eHttpApiUpdateOnline ||
        apiIndex == eHttpApiS)
        return nullptr;
    const auto slot = slotOf(apiIndex);
    if (slot && slot->factory) {
        if (std::shared_ptr<_YnBase> record = slot->factory()) return record;
    }
    switch (apiIndex) {
        case eHttpApiSession:
        case eHttpApiMemberView:
            return std::make_shared<_YnUserLogin>();
        case eHttpApiMember:
            return std::make_shared<_YnUserExtend>();
        default:
            return std::make_shared<_YnBase>();
    }
}

void setHttpReplyReader(int apiIndex, const YnHttpRecordFactory& factory, const YnHttpReplyReader& reader)
{
    if (apiIndex < 0 || apiIndex >= eHttpApiCount) return;
    auto slot = std::make_shared<const ReaderSlot>(ReaderSlot{factory, reader});
    std::unique_lock<std::shared_mutex> guard(table().lock);
    table().readers[apiIndex] = std::move(slot);
    table().generation.fetch_add(1, std::memory_order_release);
}

void setHttpImageSaver(const YnHttpImageSaver& saver)
{
    std::unique_lock<std::shared_mutex> guard(table().lock);
    table().imageSaver = saver;
}
