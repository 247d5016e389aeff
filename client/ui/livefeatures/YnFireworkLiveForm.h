#pragma once
// The fireworks overlay: a transparent page laid over a player that draws
// the fireworks of small and big firework gifts with the sender's name. The
// player creates it on the first such gift and closes it (deleting it) when
// the gifts stop; clicks go through it to the controls below.
#include <functional>
#include <memory>
#include <vector>

#include "YnLiveFormUiItem.h"

struct _YnBase;
class CYnLiveForm;
class CYnWebView;

class CYnFireworkLiveForm : public CYnLiveFormUiItem
{
    Q_OBJECT
public:
    static const char* const kPageUrl;

    CYnFireworkLiveForm(QWidget* parent, CYnLiveForm* liveForm);
    ~CYnFireworkLiveForm() override;

    void initItem() override;
    void setItemMode(int mode) override;
    // A _YnLiveChatGiftMessage: kind 2 a small firework, any other a big one.
    void onItemEvent(const std::shared_ptr<_YnBase>& record) override;

    CYnWebView* webView() const { return m_webView; }
    bool isLoaded() const { return m_loaded; }

    // The page call for one gift: arguments are JSON string literals.
    static QString fireworkScript(int giftType, const QString& sender);

private slots:
    void onWindowObjectCleared();
    void onLoadFinished(bool ok);

private:
    CYnWebView* m_webView = nullptr;
    bool m_loaded = false;
    std::vector<std::function<void()>> m_pendingCalls;
};
