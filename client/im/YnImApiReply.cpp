#include "YnImApiReply.h"

#include <memory>

#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnHttpUserReply.h"

namespace {

// Null, or an array or object without elements.
bool isEmpty(const Json::Value& v)
{
    return v.isNull() || ((v.isArray() || v.isObject()) && v.empty());
}

const Json::Value& member(const Json::Value& v, const char* key)
{
    static const Json::Value none;
    return v.isObject() ? v[key] : none;
}

char firstChar(const Json::Value& v)
{
    const std::string text = ynJsonString(v);
    return text.empty() ? 0 : text[0];
}

// A course of the lists 35 and 36.
bool readListCourse(const Json::Value& element, _YnImLiveCourseArray& record)
{
    if (!element.isObject()) return false;
    auto course = std::make_shared<_YnImLiveCourse>();
    course->courseId = ynJsonInt(element["id"]);
    course->name = ynJsonWString(element["name"]);
    course->courseType = firstChar(element["course_type"]);
    if (course->courseId <= 0) return true;  // skipped
    if (record.courses.size() < kImReplyMaxElements) record.courses.push_back(course);
    return true;
}

bool readCourseList(const Json::Value& list, _YnImLiveCourseArray& record)
{
    if (isEmpty(list) || !list.isArray()) return false;
    for (const Json::Value& element : list) {
        if (!readListCourse(element, record)) return false;
    }
    return true;
}

std::shared_ptr<_YnImLiveCourse> readOwnCourse(const Json::Value& element, bool withType)
{
    auto course = std::make_shared<_YnImLiveCourse>();
    course->id = ynJsonInt(element["id"]);
    course->courseId = ynJsonInt(element["courseId"]);
    if (withType) course->courseType = firstChar(element["courseType"]);
    course->name = ynJsonWString(element["name"]);
    course->userId = ynJsonInt(element["userId"]);
    return course;
}

// "status" as rows 37 to 39 give it: missing or empty is malformed.
bool readStatus(const Json::Value& root, int def, int& status)
{
    const Json::Value& value = member(root, "status");
    if (isEmpty(value)) return false;
    status = ynJsonInt(value, def);
    return true;
}

template <class Record, class Read>
int readInto(const std::shared_ptr<_YnBase>& base, const std::string& body, Read read)
{
    auto record = std::dynamic_pointer_cast<Record>(base);
    if (!record) return 13;
    Json::Value root;
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors)) return 12;
    } catch (...) {
        return 12;
    }
    return read(root, *record);
}

}  // namespace

int parseLiveCourseReply(const Json::Value& root, _YnImLiveCourseArray& record, int apiIndex)
{
    if (!root.isObject() || root.empty()) return 2;
    const Json::Value& data = root["data"];
    switch (apiIndex) {
        case eHttpApiGetAdminMgrLive:
            return readCourseList(data, record) ? 0 : 2;
        case eHttpApiGetRecommendByUser: {
            if (isEmpty(data) || !data.isObject()) return 2;
            record.kind = ynJsonString(data["type"]) == "recommend" ? 2 : 1;
            return readCourseList(data["courseList"], record) ? 0 : 2;
        }
        case eHttpApiLiveCourseMy: {
            record.kind = 3;
            int status = 0;
            if (!readStatus(root, -999, status)) return 2;
            if (status != 0) return 0;
            if (isEmpty(data) || !data.isArray()) return 2;
            for (const Json::Value& element : data) {
                if (!element.isObject()) return 2;
            }
            for (const Json::Value& element : data) {
                auto course = readOwnCourse(element, false);
                if (course->id <= 0) continue;
                if (record.courses.size() < kImReplyMaxElements) record.courses.push_back(course);
            }
            return 0;
        }
        case eHttpApiLiveCourseInfo: {
            record.kind = 4;
            int status = 0;
            if (!readStatus(root, -9999, status)) return 2;
            if (status != 0) return 0;
            if (isEmpty(data) || !data.isObject()) return 2;
            auto course = readOwnCourse(data, true);
            if (course->id > 0) record.courses.push_back(course);
            return 0;
        }
        default:
            return 13;
    }
}

int parseCourseStudentsReply(const Json::Value& root, _YnImLiveCourseMemberHead& record)
{
    if (!root.isObject() || root.empty()) return 2;
    int status = 0;
    if (!readStatus(root, -999, status)) return 2;
    if (status != 0) {
        record.text = ynJsonWString(root["messages"]);
        record.code = status;
        return 1;
    }
    const Json::Value& data = root["data"];
    if (!data.isArray()) return 2;
    for (const Json::Value& element : data) {
        if (!element.isObject()) return 2;
    }
    for (const Json::Value& element : data) {
        // Beyond the cap nothing is kept: no need to build it.
        if (record.members->size() >= kImReplyMaxElements) break;
        auto student = std::make_shared<_YnImLiveCourseMember>();
        student->userId = ynJsonInt(element["userId"]);
        student->username = ynJsonWString(element["username"]);
        student->createTime = ynJsonInt(element["createTime"]);
        if (student->userId <= 0) continue;
        record.members->push_back(student);
    }
    return 0;
}

int parseCourseUploadReply(const Json::Value& root, _YnLiveChatImageMessage& record)
{
    const Json::Value& status = member(root, "status");
    if (status.isNull() || !ynJsonBool(status)) return 13;
    record.thumb = ynJsonWString(root["thumb"]);
    record.origin = ynJsonWString(root["origin"]);
    return 0;
}

void ynInstallImApiReplyReaders()
{
    auto courses = [](const std::shared_ptr<_YnBase>& base, const std::string& body, int apiIndex) {
        return readInto<_YnImLiveCourseArray>(base, body,
                                              [apiIndex](const Json::Value& root, _YnImLiveCourseArray& r) {
                                                  return parseLiveCourseReply(root, r, apiIndex);
                                              });
    };
    auto makeCourses = [] { return std::make_shared<_YnImLiveCourseArray>(); };
    for (int row :
         {eHttpApiGetAdminMgrLive, eHttpApiGetRecommendByUser, eHttpApiLiveCourseMy, eHttpApiLiveCourseInfo})
        setHttpReplyReader(row, makeCourses, courses);
    setHttpReplyReader(
        eHttpApiLiveCourseStudent, [] { return std::make_shared<_YnImLiveCourseMemberHead>(); },
        [](const std::shared_ptr<_YnBase>& base, const std::string& body, int) {
            return readInto<_YnImLiveCourseMemberHead>(
                base, body, [](const Json::Value& root, _YnImLiveCourseMemberHead& r) {
                    return parseCourseStudentsReply(root, r);
                });
        });
    setHttpReplyReader(
        eHttpApiCourseUpload, [] { return std::make_shared<_YnLiveChatImageMessage>(); },
        [](const std::shared_ptr<_YnBase>& base, const std::string& body, int) {
            return readInto<_YnLiveChatImageMessage>(base, body,
                                                     [](const Json::Value& root, _YnLiveChatImageMessage& r) {
                                                         return parseCourseUploadReply(root, r);
                                                     });
        });
}
