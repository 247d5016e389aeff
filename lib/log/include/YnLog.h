#pragma once
// Short forms for building a log stream at the calling line:
//
//   YNLOG_NOTICE("live\\YnLiveChatImpl") << L"进入房间 " << roomId;
//
// The stream is a temporary: it is queued at the end of the statement.
// Wide texts are written as UTF-8; Qt strings are converted by the caller
// (the library knows no Qt).

#include "YnLogW.h"

#define YNLOG(level, file) ILogLibrary::logStream((level), __LINE__, (file), false)
#define YNLOG_NOW(level, file) ILogLibrary::logStream((level), __LINE__, (file), true)

#define YNLOG_DEBUG(file) YNLOG(ILogLibrary::LEVEL_DEBUG, file)
#define YNLOG_INFO(file) YNLOG(ILogLibrary::LEVEL_INFO, file)
#define YNLOG_NOTICE(file) YNLOG(ILogLibrary::LEVEL_NOTICE, file)
#define YNLOG_WARN(file) YNLOG(ILogLibrary::LEVEL_WARN, file)
#define YNLOG_ERROR(file) YNLOG(ILogLibrary::LEVEL_ERROR, file)
#define YNLOG_FATAL(file) YNLOG(ILogLibrary::LEVEL_FATAL, file)
