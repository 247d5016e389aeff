#include "YnImgMgr.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "YnCfg.h"
#include "YnDbImgImpl.h"
#include "YnHttpParse.h"
#include "YnHttpW.h"
#include "YnLog.h"
#include "mycpp/myFile.h"
#include "mycpp/myGlobal.h"
#include "mycpp/myString.h"

namespace {

const char* const kSource = "img\\YnImgMgr";

// The file extension of a decoded format, letters and digits only.
std::string extensionOf(const QByteArray& format)
{
    std::string out;
    for (char c : format.toLower().toStdString())
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    if (out == "jpeg") out = "jpg";
    return out;
}

// The extensions a stored picture may carry, most common first.
const std::vector<std::string>& storedExtensions()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out{"png", "jpg", "gif", "bmp"};
        for (const QByteArray& format : QImageReader::supportedImageFormats()) {
            const std::string ext = extensionOf(format);
            bool known = ext.empty();
            for (const std::string& e : out) known = known || e == ext;
            if (!known) out.push_back(ext);
        }
        return out;
    }();
    return list;
}

std::wstring wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

bool isWebUrl(const std::wstring& url)
{
    const std::wstring lower = mycpp::myString::tolower(url.substr(0, 8));
    return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}

}  // namespace

// The manager as the table's answers reach it on the database worker. The
// manager's destructor closes it and waits for a step in progress, so that
// an answer that comes later (the worker outlives the manager at exit) finds
// nobody instead of a destroyed manager.
class CYnImgMgr::LookupGate
{
public:
    // Runs `step` unless the manager has gone.
    template <class Step>
    void run(const Step& step)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_closed) return;
            ++m_busy;
        }
        step();
        std::lock_guard<std::mutex> guard(m_lock);
        if (--m_busy == 0) m_idle.notify_all();
    }
    void close()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_closed = true;
        m_idle.wait(guard, [this] { return m_busy == 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_idle;
    int m_busy = 0;
    bool m_closed = false;
};

namespace {

// Runs the validation of one request exactly once, while the manager is
// there: with the row when the table answers, or as "not found" when the
// lookup is dropped unanswered (no user database open, the user switched
// meanwhile, a failed query).
class LookupOnce
{
public:
    typedef std::function<void(bool found, const std::shared_ptr<_YnImg>& row)> Step;
    LookupOnce(std::shared_ptr<CYnImgMgr::LookupGate> gate, const Step& step)
        : m_gate(std::move(gate)), m_step(step)
    {
    }
    ~LookupOnce() { fire(false, nullptr); }
    void fire(bool found, const std::shared_ptr<_YnImg>& row)
    {
        if (!m_done.exchange(true)) m_gate->run([&] { m_step(found, row); });
    }

private:
    std::shared_ptr<CYnImgMgr::LookupGate> m_gate;
    Step m_step;
    std::atomic<bool> m_done{false};
};

bool renameOver(const std::wstring& from, const std::wstring& to)
{
    return std::rename(mycpp::myString::WideToUTF8(from).c_str(), mycpp::myString::WideToUTF8(to).c_str()) ==
           0;
}

}  // namespace

int urlHash(const std::wstring& url)
{
    return ynDbUrlHash(url);
}

CYnImgMgr::CYnImgMgr() : m_lookupGate(std::make_shared<LookupGate>())
{
    CYnNotify::setCallback(
        [this](const std::shared_ptr<_YnBase>& record, void* user) { onNotify(record, user); }, nullptr);

    m_sharedFolder = CYnCfg::instance().getAllUsersFolder() + L"image/";
    mycpp::myFile::createDirectories(m_sharedFolder);

    m_library = CreateHttpLibrary();
    if (m_library)
        m_library->setDownloadLimits(kMaxDownloadBytes, kMaxDownloadSeconds);
    else
        YNLOG_ERROR(kSource) << "CreateHttpLibrary failed: pictures cannot be downloaded";

    // The tables and the reply readers sit below this manager and reach it
    // through these hooks.
    CYnDbPeers::instance().getImage =
        [this](const std::wstring& url, int imgId, int imgType,
               const std::function<void(int, const std::shared_ptr<_YnImg>&)>& done) {
            getImage(url, imgId, imgType, std::wstring(), done);
        };
    setHttpImageSaver([this](const std::string& bytes) { return saveImage(bytes); });

    mycpp::myThread::setThreadName("CYnImgMgr");
    start();
    // The worker decodes with Qt's image plug-ins, which go with the
    // program's static objects, possibly before this one: it stops as the
    // application object goes, whichever way the program ends.
    qAddPostRoutine([] { CYnImgMgr::instance().stop(); });
}

CYnImgMgr::~CYnImgMgr()
{
    m_lookupGate->close();
    setEnabled(false);
    setHttpImageSaver(nullptr);
    CYnDbPeers::instance().getImage = nullptr;
    // The worker calls into this object until it is stopped.
    mycpp::myDequeThread<std::shared_ptr<_YnBase>>::stop();
    if (m_library) DestoryHttpLibrary(&m_library);
    mycpp::myAutoLock guard(m_cacheLock);
    m_cache.clear();
}

// ---------------------------------------------------------------------------
// Requests

std::shared_ptr<_YnImg> CYnImgMgr::getImage(const std::wstring& url, int imgId, int imgType,
                                            const std::wstring& extra, const YnImgCallback& callback)
{
    if (!callback) return std::shared_ptr<_YnImg>();

    // One validation per request, so the requester hears exactly once: from
    // the cache when it holds the picture, else after the table was asked.
    if (std::shared_ptr<_YnImg> entry = cached(imgId, imgType)) {
        validate(true, entry, imgId, imgType, url, extra, callback);
        return std::shared_ptr<_YnImg>();
    }
    auto once = std::make_shared<LookupOnce>(
        m_lookupGate,
        [this, imgId, imgType, url, extra, callback](bool found, const std::shared_ptr<_YnImg>& row) {
            if (found && row) {
                mycpp::myAutoLock guard(m_cacheLock);
                m_cache[{imgId, imgType}] = row;
            }
            validate(found && row, row, imgId, imgType, url, extra, callback);
        });
    CYnDbImgImpl(true).get(
        imgId, imgType, [once](bool found, const std::shared_ptr<_YnImg>& row) { once->fire(found, row); });
    return std::shared_ptr<_YnImg>();
}

void CYnImgMgr::download(const std::wstring& url, const std::wstring& extra, const YnImgCallback& callback)
{
    queueJob(0, 0, url, extra, callback);
}

void CYnImgMgr::validate(bool found, const std::shared_ptr<_YnImg>& entry, int imgId, int imgType,
                         const std::wstring& url, const std::wstring& extra, const YnImgCallback& callback)
{
    const int h = urlHash(url);
    if (found && entry && entry->hashCode == h) {
        if (!entry->localPath.empty() && mycpp::myFile::isExist(entry->localPath)) {
            if (!pictureFormat(entry->localPath).empty()) {
                auto job = std::make_shared<_YnImgNotify>();
                job->imgId = imgId;
                job->imgType = imgType;
                job->url = url;
                job->localPath = entry->localPath;
                job->callback = callback;
                job->found = entry;
                // Files reach their final name only whole and decoded (see
                // process), so this one is no download in progress.
                if (isEnabled()) notify(job);
                return;
            }
            mycpp::myFile::remove(entry->localPath);
        }
        removeCacheEntry(imgId, imgType);
    }
    queueJob(imgId, imgType, url, extra, callback);
}

void CYnImgMgr::queueJob(int imgId, int imgType, const std::wstring& url, const std::wstring& extra,
                         const YnImgCallback& callback)
{
    auto job = std::make_shared<_YnImgNotify>();
    job->imgId = imgId;
    job->imgType = imgType;
    job->url = url;
    job->extra = extra;
    job->callback = callback;
    push(job);
}

// ---------------------------------------------------------------------------
// Worker

void CYnImgMgr::onData(std::shared_ptr<_YnBase>& item)
{
    if (auto job = std::dynamic_pointer_cast<_YnImgNotify>(item)) process(job);
}

void CYnImgMgr::process(const std::shared_ptr<_YnImgNotify>& job)
{
    if (job->url.rfind(L"//", 0) == 0) job->url = L"http:" + job->url;
    if (job->url.empty()) {
        complete(job, 1);
        return;
    }
    if (!isWebUrl(job->url)) {
        YNLOG_NOTICE(kSource) << L"CYnImgMgr download Fail!!! = " << job->url << L" (only http and https)";
        complete(job, 12);
        return;
    }

    const bool stored = isStoredType(job->imgType);
    const std::wstring folder = stored ? m_sharedFolder : oneOffFolder();
    const std::wstring base = stored ? std::to_wstring(urlHash(job->url)) : mycpp::myGlobal::getGuid(true);
    mycpp::myFile::createDirectories(folder);

    // A stored picture already on disk (from an earlier run) is used as it is.
    if (job->localPath.empty() && stored) {
        for (const std::string& ext : storedExtensions()) {
            const std::wstring candidate = folder + base + L"." + wide(ext);
            if (!mycpp::myFile::isExist(candidate)) continue;
            if (!pictureFormat(candidate).empty()) {
                job->localPath = candidate;
                complete(job, 0);
                return;
            }
            mycpp::myFile::remove(candidate);
        }
    } else if (!job->localPath.empty() && isImageFile(job->localPath)) {
        complete(job, 0);
        return;
    }

    // Downloaded beside its final place and moved there only once it is
    // whole and decodes, so nobody ever sees (or deletes) a partial file.
    const std::wstring part = folder + L"." + base + L"." + mycpp::myGlobal::getGuid(true) + L".part";
    const int seconds = m_askedSeconds.exchange(0);
    if (seconds > 0 && m_library) m_library->setDownloadLimits(m_askedBytes.load(), seconds);
    if (!m_library || !m_library->download(job->url.c_str(), job->extra.c_str(), part.c_str())) {
        mycpp::myFile::remove(part);
        YNLOG_NOTICE(kSource) << L"CYnImgMgr download Fail!!! = " << job->url;
        complete(job, 12);
        return;
    }
    const std::string format = pictureFormat(part);
    if (format.empty()) {
        mycpp::myFile::remove(part);
        complete(job, 4);
        return;
    }
    const std::wstring target = job->localPath.empty() ? folder + base + L"." + wide(format) : job->localPath;
    if (!renameOver(part, target)) {
        mycpp::myFile::remove(part);
        YNLOG_ERROR(kSource) << L"写文件失败:" << target;
        complete(job, 12);
        return;
    }
    job->localPath = target;
    complete(job, 0);
}

void CYnImgMgr::setDownloadLimits(long long maxBytes, int maxSeconds)
{
    m_askedBytes.store(maxBytes > 0 ? maxBytes : kMaxDownloadBytes);
    m_askedSeconds.store(maxSeconds > 0 ? maxSeconds : kMaxDownloadSeconds);
}

void CYnImgMgr::complete(const std::shared_ptr<_YnImgNotify>& job, int code)
{
    job->code = code;
    if (code != 0) job->localPath.clear();
    if (code == 0 && isStoredType(job->imgType))
        CYnDbImgImpl(true).save(job->imgId, job->imgType, urlHash(job->url), job->url, job->localPath);
    // Without the window (shutdown) the job ends here, its callback unrun.
    if (isEnabled()) notify(job);
}

// ---------------------------------------------------------------------------
// UI thread

void CYnImgMgr::onNotify(const std::shared_ptr<_YnBase>& record, void*)
{
    auto job = std::dynamic_pointer_cast<_YnImgNotify>(record);
    if (!job) return;
    if (job->code == 0 && isStoredType(job->imgType) && !job->found)
        updateCache(job->url, job->imgId, job->imgType, job->localPath);
    if (!job->callback) return;

    std::shared_ptr<_YnImg> image = job->found;
    if (!image) {
        image = std::make_shared<_YnImg>();
        image->imgId = job->imgId;
        image->imgType = job->imgType;
        image->url = job->url;
        image->localPath = job->localPath;
        image->hashCode = urlHash(job->url);
    }
    YnImgCallback callback;
    callback.swap(job->callback);
    callback(job->code, image);
}

void CYnImgMgr::updateCache(const std::wstring& url, int imgId, int imgType, const std::wstring& localPath)
{
    const int h = urlHash(url);
    std::shared_ptr<_YnImg> entry = findImage(imgId, imgType);
    if (entry && entry->hashCode == h && entry->localPath == localPath) return;
    addImgItem(imgId, imgType, h, url, localPath);
}

// ---------------------------------------------------------------------------
// Cache

std::shared_ptr<_YnImg> CYnImgMgr::cached(int imgId, int imgType)
{
    mycpp::myAutoLock guard(m_cacheLock);
    const auto it = m_cache.find({imgId, imgType});
    return it == m_cache.end() ? nullptr : it->second;
}

void CYnImgMgr::removeCacheEntry(int imgId, int imgType)
{
    mycpp::myAutoLock guard(m_cacheLock);
    m_cache.erase({imgId, imgType});
}

std::shared_ptr<_YnImg> CYnImgMgr::findImage(int imgId, int imgType)
{
    if (std::shared_ptr<_YnImg> entry = cached(imgId, imgType)) return entry;
    std::shared_ptr<_YnImg> row = CYnDbImgImpl(true).get(imgId, imgType);
    if (row) {
        mycpp::myAutoLock guard(m_cacheLock);
        m_cache[{imgId, imgType}] = row;
    }
    return row;
}

void CYnImgMgr::addImgItem(int imgId, int imgType, int hashCode, const std::wstring& url,
                           const std::wstring& localPath)
{
    auto image = std::make_shared<_YnImg>();
    image->imgId = imgId;
    image->imgType = imgType;
    image->hashCode = hashCode;
    image->url = url;
    image->localPath = localPath;
    mycpp::myAutoLock guard(m_cacheLock);
    m_cache[{imgId, imgType}] = image;
}

// ---------------------------------------------------------------------------
// Files

std::wstring CYnImgMgr::oneOffFolder() const
{
    const std::wstring user = CYnCfg::instance().getUserImageFolder();
    return user.empty() ? m_sharedFolder : user;
}

std::string CYnImgMgr::decodedFormat(QImageReader& reader)
{
    reader.setDecideFormatFromContent(true);
    // Asked before reading: the reader lets its format go once it has read.
    const QByteArray format = reader.format();
    // The declared size comes first: a small file may declare a picture
    // that takes gigabytes to decode.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() ||
        static_cast<long long>(size.width()) * size.height() > kMaxPicturePixels) {
        if (!format.isEmpty())
            YNLOG_NOTICE(kSource) << "picture refused, declared size " << size.width() << "x"
                                  << size.height();
        return std::string();
    }
    if (reader.read().isNull()) return std::string();
    return extensionOf(format);
}

std::string CYnImgMgr::pictureFormat(const std::wstring& path)
{
    if (path.empty()) return std::string();
    QImageReader reader(QString::fromStdWString(path));
    return decodedFormat(reader);
}

bool CYnImgMgr::isImageFile(const std::wstring& path)
{
    if (path.empty() || !mycpp::myFile::isExist(path)) return false;
    if (!pictureFormat(path).empty()) return true;
    mycpp::myFile::remove(path);
    return false;
}

std::wstring CYnImgMgr::saveImage(const std::string& bytes)
{
    // Checked before anything is written, so no file is left for bytes that
    // are no picture.
    // Decoded once, from the bytes: the file written below holds the same.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const std::string format = decodedFormat(reader);
    if (format.empty()) return std::wstring();

    const std::wstring folder = oneOffFolder();
    mycpp::myFile::createDirectories(folder);
    const std::wstring path = folder + mycpp::myGlobal::getGuid(false) + L"." + wide(format);
    // Pictures of the user's conversations are the user's alone.
    const int fd =
        ::open(mycpp::myString::WideToUTF8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        YNLOG_ERROR(kSource) << L"写文件失败:" << path;
        return std::wstring();
    }
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (written && closed) return path;
    YNLOG_ERROR(kSource) << L"写文件失败:" << path;
    mycpp::myFile::remove(path);
    return std::wstring();
}
