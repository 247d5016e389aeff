/*
 * Records which local file holds which picture and finds the record again by id and type, by hash
 * or by url. The save overloads end in one insert, and the lookups share readFirst, which marks a
 * missing row through the image id. All lookups are synchronous except the get that takes a
 * callback.
 */
#include "YnDbImgImpl.h"

#include <YnDbW.h>

#include "YnDbPeers.h"
#include "YnDbSchema.h"

namespace {

// Stands for "no row found" in imgId, so a picture stored under this very id would be reported as
// missing.
const int kMissing = -9999;

// Fills image from the first row; imgId stays kMissing without one.
void readFirst(IDbRecord* record, _YnImg& image)
{
    if (!record->next()) {
        return;
    }
    image.imgId = ynDbInt(record, L"imgId");
    image.imgType = ynDbInt(record, L"imgType");
    image.hashCode = ynDbInt(record, L"hashCode");
    image.url = ynDbText(record, L"urlPath");
    image.localPath = ynDbText(record, L"localPath");
}

// The id is preset to kMissing and changes only if readFirst sees a row. An empty result, or a
// lambda that is not run, therefore gives a null pointer.
std::shared_ptr<_YnImg> readSync(const CYnDbImgImpl& table, const CYnDbStatement& sql)
{
    auto image = std::make_shared<_YnImg>();
    image->imgId = kMissing;
    table.query(sql, false, [&](IDbRecord* record) { readFirst(record, *image); });
    if (image->imgId == kMissing) {
        return nullptr;
    }
    return image;
}

}  // namespace

void CYnDbImgImpl::create() const
{
    ensureTable(*this, L"ynImg", [this] {
        put(CYnDbStatement(YnDbSchema::kImg));
        put(CYnDbStatement(YnDbSchema::kImgIndex));
    });
}

bool CYnDbImgImpl::save(int imgId, int imgType, int hashCode, const std::wstring& url,
                        const std::wstring& localPath) const
{
    put(CYnDbStatement(
        L"INSERT OR REPLACE INTO ynImg(imgId,imgType,hashCode,urlPath,localPath)VALUES(?,?,?,?,?);",
        {imgId, imgType, hashCode, url, localPath}));
    return true;
}

bool CYnDbImgImpl::save(int imgId, const std::wstring& url, int imgType, const std::wstring& localPath) const
{
    // Derives the hash from the url, which is what lets getByUrl find the row later.
    return save(imgId, imgType, ynDbUrlHash(url), url, localPath);
}

bool CYnDbImgImpl::save(const std::shared_ptr<_YnImg>& image) const
{
    if (!image) {
        return false;
    }
    // The hash is computed afresh from the url; the hashCode held by the image is not used.
    return save(image->imgId, image->imgType, ynDbUrlHash(image->url), image->url, image->localPath);
}

std::shared_ptr<_YnImg> CYnDbImgImpl::get(int imgId, int imgType) const
{
    return readSync(*this, CYnDbStatement(L"select * from ynImg where [imgId]=? and [imgType]=? limit 1",
                                          {imgId, imgType}));
}

void CYnDbImgImpl::get(int imgId, int imgType,
                       const std::function<void(bool, const std::shared_ptr<_YnImg>&)>& callback) const
{
    if (!callback) {
        return;
    }
    // The query outlives this call, so the callback is captured by value and the image is created
    // inside the lambda.
    query(CYnDbStatement(L"select * from ynImg where [imgId]=? and [imgType]=? limit 1", {imgId, imgType}),
          true, [callback](IDbRecord* record) {
              auto image = std::make_shared<_YnImg>();
              image->imgId = kMissing;
              readFirst(record, *image);
              if (image->imgId == kMissing) {
                  callback(false, nullptr);
              } else {
                  callback(true, image);
              }
          });
}

std::shared_ptr<_YnImg> CYnDbImgImpl::getByHash(int hashCode) const
{
    return readSync(*this, CYnDbStatement(L"select * from ynImg where [hashCode]=? limit 1", {hashCode}));
}

std::shared_ptr<_YnImg> CYnDbImgImpl::getByUrl(const std::wstring& url) const
{
    // Finds rows whose hashCode came from ynDbUrlHash. A caller of the save overload that takes a
    // hash must pass that same value for its row to be found here.
    return getByHash(ynDbUrlHash(url));
}

bool CYnDbImgImpl::existsHash(int hashCode) const
{
    return getByHash(hashCode) != nullptr;
}
