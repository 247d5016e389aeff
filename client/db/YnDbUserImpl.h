#pragma once
// ynUser: every account that has signed in on this computer, with its
// (optionally remembered, enciphered) password, avatar URL, switches and the
// time of its last sign-in. Shared database.
#include <memory>
#include <string>

#include "YnDbWriteBack.h"

struct _YnUserConfig;

class CYnDbUserImpl : public CYnDbWriteBack
{
public:
    bool isGlobal() const override { return true; }

    // Creation, and the column upgrade of older files.
    void create() const;
    bool exists(int userId) const;
    // Empty when no row matches.
    std::shared_ptr<_YnUserConfig> getBy(const std::wstring& column, const CYnDbParam& value) const;
    std::shared_ptr<_YnUserConfig> getByName(const std::wstring& name) const;
    std::shared_ptr<_YnUserConfig> getById(int id) const;
    // Queues the whole row (password enciphered when remembered); false for
    // an empty record.
    bool insert(const std::shared_ptr<_YnUserConfig>& record) const;

    // mode 0 enciphers, 1 deciphers. Enciphering gives "" when the text cannot
    // be enciphered; deciphering gives "" (and a log line) for a stored text
    // that does not decipher, never the stored text itself.
    static std::wstring cipherPassword(const std::wstring& text, int mode);
    // The 16-character cipher key, a deployment setting ("password_key" of
    // the settings file beside the program; default "mirolunafekopazi").
    static std::string cipherKey();
    static void setCipherKey(const std::string& key);
};
