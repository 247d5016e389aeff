#include "logModeLevel.h"

#include <mycpp/datetime.h>
#include <mycpp/myFile.h>
#include <mycpp/myString.h>

#include <fcntl.h>
#include <unistd.h>

#include <cwchar>

logModeLevelFile::logModeLevelFile() : logModeLevel(0x6C, 12) {}

logModeLevelFile::~logModeLevelFile()
{
    close();
}

void logModeLevelFile::close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool logModeLevelFile::setPath(const wchar_t* dir, const wchar_t* name, const wchar_t* ext)
{
    if (!dir)
        return false;
    std::wstring folder = dir;
    if (folder.empty() || !mycpp::myFile::isDirectory(folder)) {
        // A relative folder lives beside the program; an absolute one is
        // taken as it is. Either is created when missing (one level).
        if (folder.empty() || folder[0] != L'/')
            folder = mycpp::myFile::getAbsCurrentPath() + L"/" + folder;
        if (!mycpp::myFile::isDirectory(folder) && !mycpp::myFile::createDirectory(folder))
            return false;
    }
    m_dir = folder;
    m_ext = (ext && *ext) ? std::wstring(ext) : std::wstring(L"log");
    m_name = (name && *name) ? std::wstring(name)
                             : mycpp::myFile::getBaseName(mycpp::myFile::getAbsFileName());
    m_pathSet = true;
    return true;
}

bool logModeLevelFile::openFile()
{
    const std::wstring date = mycpp::datetime(m_fileTime).toYmdString();
    wchar_t index[16];
    std::swprintf(index, 16, L"%03d", m_index);
    std::wstring folder = m_dir;
    if (timeDir())
        folder += L"/" + date;
    const std::wstring path = folder + L"/" + m_name + L"." + date + L"_" + index + L"." + m_ext;

    mycpp::myFile::createDirectories(folder);
    close();
    // Log lines can carry personal data: the files are the user's alone.
    const std::string native = mycpp::myString::WideToUTF8(path);
    const int fd = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    m_file = ::fdopen(fd, "a");
    if (!m_file) {
        ::close(fd);
        return false;
    }
    m_path = path;
    return true;
}

void logModeLevelFile::write(const _logData& record)
{
    if (!m_pathSet && !setPath(L"log", nullptr, nullptr)) {
        std::fputs("open file false!\n", stderr);
        return;
    }
    if (!passes(filter(), record.level))
        return;

    const int mode = sizeMode();
    const bool newDay = mode == 0 && !mycpp::datetime::isSameDay(record.time, m_fileTime);
    const bool overLimit = mode == 1 && m_bytes > sizeLimit();
    if (!m_file || newDay || overLimit) {
        if (newDay) {
            m_index = 0;
            m_bytes = 0;
        } else if (overLimit) {
            ++m_index;
            m_bytes = 0;
        }
        m_fileTime = record.time;
        if (!openFile()) {
            std::fputs("open file false!\n", stderr);
            return;
        }
    }

    std::size_t size = 0;
    const char* line = compose(record, &size);
    if (std::fwrite(line, 1, size, m_file) == size) {
        m_bytes += static_cast<int>(size);
        std::fflush(m_file);
    } else {
        // The next record opens the file again.
        close();
    }
}
