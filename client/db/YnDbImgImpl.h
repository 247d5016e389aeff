#pragma once
// ynImg: the index of downloaded pictures, one row per (imgId, imgType). The
// table exists in both databases; the local flag chooses the per-user one.
#include <functional>
#include <memory>
#include <string>

#include "YnDbWriteBack.h"

struct _YnImg;

class CYnDbImgImpl : public CYnDbWriteBack
{
public:
    explicit CYnDbImgImpl(bool local) : m_local(local) {}
    bool isGlobal() const override { return !m_local; }

    void create() const;
    bool save(int imgId, int imgType, int hashCode, const std::wstring& url,
              const std::wstring& localPath) const;
    bool save(int imgId, const std::wstring& url, int imgType, const std::wstring& localPath) const;
    bool save(const std::shared_ptr<_YnImg>& image) const;

    // Synchronous: the row, or empty.
    std::shared_ptr<_YnImg> get(int imgId, int imgType) const;
    // Asynchronous: callback(found, image) once on the write-back worker; no
    // query at all without a callback.
    void get(int imgId, int imgType,
             const std::function<void(bool, const std::shared_ptr<_YnImg>&)>& callback) const;
    std::shared_ptr<_YnImg> getByHash(int hashCode) const;
    std::shared_ptr<_YnImg> getByUrl(const std::wstring& url) const;
    bool existsHash(int hashCode) const;

private:
    bool m_local;
};
