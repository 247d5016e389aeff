#pragma once
// The picture cache and downloader: avatars and other pictures fetched from
// URLs, checked to decode as pictures, kept on disk and in the ynImg table of
// the signed-in user, and handed back to the requester on the UI thread.
//
// Stored types (1 user avatar, 2 live picture, 5 troop avatar) are named by
// the URL hash in the shared image folder and cached in memory; any other
// type is a one-off picture under a new GUID name in the user's image folder.
// Either way the file's extension is that of the decoded picture format,
// never one taken from the URL.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "YnBase.h"
#include "YnDbPeers.h"  // _YnImg
#include "YnNotify.h"
#include "mycpp/myDeque.h"
#include "mycpp/myLock.h"
#include "mycpp/singleton.h"

class IHttpLibrary;
class QImageReader;

// The 31-bit hash of a URL that names stored pictures and keys ynImg rows:
// h = h * 131 + c over the URL's UTF-16 code units, AND 0x7FFFFFFF.
int urlHash(const std::wstring& url);

// code: 0 success, 1 no URL, 4 not a picture, 12 download failed.
typedef std::function<void(int code, const std::shared_ptr<_YnImg>& image)> YnImgCallback;

// One picture job on its way through the worker and back to the UI thread.
struct _YnImgNotify : public _YnBase
{
    int imgId = 0;
    int imgType = 0;
    int code = 0;
    std::wstring url;
    std::wstring extra;      // handed to the library unchanged
    std::wstring localPath;  // empty: the worker chooses the path
    YnImgCallback callback;
    // Set when a valid stored picture was found without a download: the
    // requester gets that very record.
    std::shared_ptr<_YnImg> found;
};

class CYnImgMgr : public CYnNotify,
                  public mycpp::myDequeThread<std::shared_ptr<_YnBase>>,
                  public mycpp::singleton<CYnImgMgr>
{
public:
    enum { eImgUser = 1, eImgLive = 2, eImgTroop = 5 };
    // Caps of one download.
    static constexpr long long kMaxDownloadBytes = 20LL * 1024 * 1024;
    static constexpr int kMaxDownloadSeconds = 60;
    // Largest picture decoded, by its declared size (larger ones are refused
    // before any pixel is decoded).
    static constexpr long long kMaxPicturePixels = 64LL * 1024 * 1024;

    CYnImgMgr();
    ~CYnImgMgr() override;

    // The picture of a user, troop or item. The callback runs exactly once,
    // on the UI thread (as long as the manager is running); nothing at all
    // happens without a callback. Returns an empty record.
    std::shared_ptr<_YnImg> getImage(const std::wstring& url, int imgId, int imgType,
                                     const std::wstring& extra, const YnImgCallback& callback);
    // Caps of the downloads started from now on (tests shorten the time).
    void setDownloadLimits(long long maxBytes, int maxSeconds);
    // A one-off download (imgId 0, imgType 0), without cache or table.
    void download(const std::wstring& url, const std::wstring& extra, const YnImgCallback& callback);

    // The cache entry, else the per-user ynImg row (read now, then cached).
    std::shared_ptr<_YnImg> findImage(int imgId, int imgType);
    void addImgItem(int imgId, int imgType, int hashCode, const std::wstring& url,
                    const std::wstring& localPath);

    // Stores picture bytes (a reply body) in the user's image folder, else
    // the shared one, under a new GUID name (0600); the path, or "" when the
    // bytes are no picture or cannot be written.
    std::wstring saveImage(const std::string& bytes);
    // False for an empty path or a missing file; a file that does not decode
    // is deleted.
    static bool isImageFile(const std::wstring& path);
    // "png", "jpg", "gif", ... of a picture file, or "" when it does not
    // decode or declares more than kMaxPicturePixels (or no size at all).
    static std::string pictureFormat(const std::wstring& path);

    std::wstring getSharedFolder() const { return m_sharedFolder; }
    static bool isStoredType(int imgType)
    {
        return imgType == eImgUser || imgType == eImgLive || imgType == eImgTroop;
    }

    // Worker side (image thread).
    void process(const std::shared_ptr<_YnImgNotify>& job);

protected:
    void onData(std::shared_ptr<_YnBase>& item) override;

private:
    // The format of the picture the reader holds, decoded once after its
    // declared size was checked; "" when refused or undecodable.
    static std::string decodedFormat(QImageReader& reader);
    void validate(bool found, const std::shared_ptr<_YnImg>& entry, int imgId, int imgType,
                  const std::wstring& url, const std::wstring& extra, const YnImgCallback& callback);
    void queueJob(int imgId, int imgType, const std::wstring& url, const std::wstring& extra,
                  const YnImgCallback& callback);
    void complete(const std::shared_ptr<_YnImgNotify>& job, int code);
    void onNotify(const std::shared_ptr<_YnBase>& record, void* user);
    void updateCache(const std::wstring& url, int imgId, int imgType, const std::wstring& localPath);
    void removeCacheEntry(int imgId, int imgType);
    std::shared_ptr<_YnImg> cached(int imgId, int imgType);
    std::wstring oneOffFolder() const;

    std::wstring m_sharedFolder;        // ends with '/'
    IHttpLibrary* m_library = nullptr;  // the worker's
    // Limits asked for by setDownloadLimits, taken by the worker before its
    // next download (0: no change asked).
    std::atomic<long long> m_askedBytes{0};
    std::atomic<int> m_askedSeconds{0};

    // Cached records are never changed once published (a change replaces the
    // entry), so requesters on any thread may read the ones they got.
    mycpp::myLock m_cacheLock;
    std::map<std::pair<int, int>, std::shared_ptr<_YnImg>> m_cache;
};
