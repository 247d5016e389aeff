#pragma once
// Reading an API reply into the typed record of its row.
//
// The dispatcher makes the record of an index with makeHttpRecord and fills
// it with parseHttpResult. The reply formats of the plain rows (the header
// block of the session reply, the "true" replies, the picture and text
// bodies) are read here; the JSON replies of the live, IM and profile rows
// are read by their own subsystems, which plug a reader (and the record type
// it fills) into the table with setHttpReplyReader, normally from a static
// initialiser or at start-up before the first request.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "YnBase.h"

// Header names compare without regard to case, as HTTP has them.
struct YnHttpHeaderLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};
typedef std::map<std::string, std::string, YnHttpHeaderLess> YnHttpHeaderMap;

// Splits a raw response (header lines, blank line, body) at CR LF. Each line
// holding ':' gives a name and a value, both trimmed of blanks and tabs; a
// later line of the same name replaces the earlier value; lines without ':'
// (the status line) are skipped. Of several "Set-Cookie" lines the one that
// sets the session cookie ("__ynk__" or "__ynkn__") is kept, else the last.
// False when no blank line ends the block.
bool splitHttpResponse(const std::string& text, std::string* body, YnHttpHeaderMap* headers);

// 0 when the header block could be split into the map, 13 when the text ends
// before the blank line.
int parseHttpHeaders(const std::string& text, YnHttpHeaderMap& headers);

// Reads a reply body into the record the dispatcher made for the index.
// 0 on success, else a code of the error-text table: 1 for an index without
// a reader (1, 34, above 39, or a row whose subsystem plugged none in),
// 12 when a JSON body is no valid JSON, 13 when reading failed.
int parseHttpResult(const std::shared_ptr<_YnBase>& record, const std::string& body, int apiIndex);

// The empty record of an index: the plugged-in type, else _YnUserLogin for
// rows 0 and 17, _YnUserExtend for row 19 and _YnBase for the other rows;
// null for rows 1, 34 and any index outside the table (those deliver nothing).
std::shared_ptr<_YnBase> makeHttpRecord(int apiIndex);

// Plug-in of a JSON reader. The reader gets the record made by the factory
// and the reply text (for row 0 the body behind the header block) and
// returns a result code; it may throw, which counts as 13. An empty factory
// keeps the default record type. Rows with a fixed format here (0's header
// block, 16, 26, 27, 31) keep it; the reader of row 0 reads the body.
typedef std::function<std::shared_ptr<_YnBase>()> YnHttpRecordFactory;
typedef std::function<int(const std::shared_ptr<_YnBase>& record, const std::string& body, int apiIndex)>
    YnHttpReplyReader;
void setHttpReplyReader(int apiIndex, const YnHttpRecordFactory& factory, const YnHttpReplyReader& reader);

// Stores the picture bytes of the reward QR-code reply (row 26) and returns
// the stored file's path, or "" when the bytes are no picture. The image
// cache installs its saveImage here.
typedef std::function<std::wstring(const std::string& bytes)> YnHttpImageSaver;
void setHttpImageSaver(const YnHttpImageSaver& saver);
