#include "YnImApiReply.h"

#include <algorithm>
#include <memory>

#include "YnHttpJson.h"
#include "YnHttpTable.h"

namespace {

char firstChar(const Json::Value& v)
{
    const std::string text = jsonGetString(v);
    return text.empty() ? 0 : text[0];
}

// A course of the lists 35 and 36.
bool readListCourse(const Json::Value& element, _YnImLiveCourseArray& record)
{
    if (!element.isObject()) return false;
    auto course = std::make_shared<_YnImLiveCourse>();
    course->courseId = jsonGetInt(element["id"]);
    course->name = jsonGetWString(element["name"]);
    course->courseType = firstChar(element["course_type"]);
    if (course->courseId <= 0) return true;  // skipped
    if (record.courses.size() < kImReplyMaxElements) record.courses.push_back(course);
    return true;
}

bool readCourseList(const Json::Value& list, _YnImLiveCourseArray& record)
{
    if (jsonIsEmpty(list) || !list.isArray()) return false;
    for (const Json::Value& element : list) {
        if (!readListCourse(element, record)) return false;
    }
    return true;
}

std::shared_ptr<_YnImLiveCourse> readOwnCourse(const Json::Value& element, bool withType)
{
    auto course = std::make_shared<_YnImLiveCourse>();
    course->id = jsonGetInt(element["id"]);
    course->courseId = jsonGetInt(element["courseId"]);
    if (withType) course->courseType = firstChar(element["courseType"]);
    course->name = jsonGetWString(element["name"]);
    course->userId = jsonGetInt(element["userId"]);
    return course;
}

// "status" as rows 37 to 39 give it: missing or empty is malformed.
bool readStatus(const Json::Value& root, int def, int& status)
{
    const Json::Value& value = jsonMember(root, "status");
    if (jsonIsEmpty(value)) return false;
    status = jsonGetInt(value, def);
    return true;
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
            if (jsonIsEmpty(data) || !data.isObject()) return 2;
            record.kind = jsonGetString(data["type"]) == "recommend" ? 2 : 1;
            return readCourseList(data["courseList"], record) ? 0 : 2;
        }
        case eHttpApiLiveCourseMy: {
            record.kind = 3;
            int status = 0;
            if (!readStatus(root, -999, status)) return 2;
            if (status != 0) return 0;
            if (jsonIsEmpty(data) || !data.isArray()) return 2;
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
            if (jsonIsEmpty(data) || !data.isObject()) return 2;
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
        record.text = jsonGetWString(root["messages"]);
        record.code = status;
        return 1;
    }
    const Json::Value& data = root["data"];
    if (!data.isArray()) return 2;
    for (const Json::Value& element : data) {
        if (!element.isObject()) return 2;
    }
    record.members->reserve(std::min<std::size_t>(record.members->size() + data.size(), kImReplyMaxElements));
    for (const Json::Value& element : data) {
        // Beyond the cap nothing is kept: no need to build it.
        if (record.members->size() >= kImReplyMaxElements) break;
        auto student = std::make_shared<_YnImLiveCourseMember>();
        student->userId = jsonGetInt(element["userId"]);
        student->username = jsonGetWString(element["username"]);
        student->createTime = jsonGetInt(element["createTime"]);
        if (student->userId <= 0) continue;
        record.members->push_back(std::move(student));
    }
    return 0;
}

int parseCourseUploadReply(const Json::Value& root, _YnLiveChatImageMessage& record)
{
    const Json::Value& status = jsonMember(root, "status");
    if (status.isNull() || !jsonGetBool(status)) {
        // A refusal says why in the service's own words.
        record.text = jsonGetWString(jsonMember(root, "message"));
        return 13;
    }
    record.thumb = jsonGetWString(root["thumb"]);
    record.origin = jsonGetWString(root["origin"]);
    return 0;
}

void ynInstallImApiReplyReaders()
{
    for (int row :
         {eHttpApiGetAdminMgrLive, eHttpApiGetRecommendByUser, eHttpApiLiveCourseMy, eHttpApiLiveCourseInfo})
        plugJsonReplyReader<_YnImLiveCourseArray>(
            row, [](const Json::Value& root, _YnImLiveCourseArray& r, int apiIndex) {
                return parseLiveCourseReply(root, r, apiIndex);
            });
    plugJsonReplyReader<_YnImLiveCourseMemberHead>(
        eHttpApiLiveCourseStudent, [](const Json::Value& root, _YnImLiveCourseMemberHead& r, int) {
            return parseCourseStudentsReply(root, r);
        });
    plugJsonReplyReader<_YnLiveChatImageMessage>(
        eHttpApiCourseUpload, [](const Json::Value& root, _YnLiveChatImageMessage& r, int) {
            return parseCourseUploadReply(root, r);
        });
}
