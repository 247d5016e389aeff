// The quick replies end to end in a temporary HOME: the window, the room's
// chat service and the real per-user table ynReply. Changes come back after
// leaving and re-entering the room and after the database is opened afresh
// (as at a restart); another user sees only the two read-only replies.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QStandardItemModel>
#include <mutex>

#include "LiveChatTestKit.h"
#include "YnCustomReplyForm.h"
#include "YnCustomReplyView.h"
#include "YnCustomReplyViewItem.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnLiveChatImpl.h"
#include "YnLiveChatMessages.h"
#include "YnLiveRecords.h"

using namespace livechattest;

namespace {

struct Room
{
    std::mutex lock;
    std::vector<SharedYnBasePtr> records;
    std::unique_ptr<CYnLiveChatImpl> chat;

    void enter()
    {
        auto item = std::make_shared<_YnLiveItem>();
        item->type = 2;
        item->liveId = 3021;
        CYnLiveChatImpl::Options options;
        options.connect = false;
        chat = std::make_unique<CYnLiveChatImpl>(
            item,
            [this](const SharedYnBasePtr& r) {
                std::lock_guard<std::mutex> guard(lock);
                records.push_back(r);
            },
            options);
        chat->customReply(3, 0, L"");
    }
    void leave()
    {
        if (chat && CYnLiveChatImpl::pendingCount() > 0) {
            chat.release();
            CYnLiveChatImpl::releasePending();
        }
        chat.reset();
    }
    // Hands the answers to the window as the live window's event entry does.
    void drain(CYnCustomReplyForm& form)
    {
        std::vector<SharedYnBasePtr> taken;
        {
            std::lock_guard<std::mutex> guard(lock);
            taken.swap(records);
        }
        for (const auto& r : taken)
            if (auto o = std::dynamic_pointer_cast<YnLiveCustomReplyOpt>(r)) form.view()->applyReplyOpt(o);
    }
};

// The live handle forwarding the window's requests to the room's chat.
struct ForwardingHandle : public LiveHandle
{
    Room* room = nullptr;
    void customReply(int action, int id, const std::wstring& text) override
    {
        LiveHandle::customReply(action, id, text);
        if (room && room->chat) room->chat->customReply(action, id, text);
    }
};

// The rows in order, "id:text" for the read-only ones and the text alone
// for the user's own (their ids are the service's choice).
QStringList texts(CYnCustomReplyForm& form)
{
    QStringList out;
    QStandardItemModel* model = form.view()->sourceModel();
    for (int g = 0; g < model->rowCount(); ++g) {
        QStandardItem* group = model->item(g);
        for (int r = 0; r < group->rowCount(); ++r) {
            const int id = group->child(r)->data(CYnCustomReplyView::kIdRole).toInt();
            out << (id <= 2 ? QStringLiteral("%1:%2").arg(id).arg(group->child(r)->text())
                            : group->child(r)->text());
        }
    }
    return out;
}

int idOf(CYnCustomReplyForm& form, const QString& text)
{
    QStandardItemModel* model = form.view()->sourceModel();
    for (int g = 0; g < model->rowCount(); ++g)
        for (int r = 0; r < model->item(g)->rowCount(); ++r)
            if (model->item(g)->child(r)->text() == text)
                return model->item(g)->child(r)->data(CYnCustomReplyView::kIdRole).toInt();
    return -1;
}

void flush()
{
    ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
}

}  // namespace

TEST(QuickRepliesStored, ComeBackAfterReenteringAndReopeningAndStayWithTheirUser)
{
    lctest::TempHome home;
    Env env;
    ForwardingHandle handle;
    Room room;
    handle.room = &room;
    YnLiveChatEnv e = liveChatEnv();
    e.liveHandle = [&handle] { return static_cast<IYnLiveHandle*>(&handle); };
    setLiveChatEnv(e);

    const std::wstring root = home.path().toStdWString();
    CYnDbMgr::instance().openUserDbAt(0, L"");
    CYnDbMgr::instance().openShared(root + L"/shared/");
    CYnDbMgr::instance().initGlobalTables();
    CYnDbMgr::instance().openUserDbAt(600, root + L"/600/db/");
    flush();

    CYnCustomReplyForm form;
    form.show();
    auto load = [&](int rows) {
        room.enter();
        return lctest::pumpUntil(
            [&] {
                room.drain(form);
                return form.view()->rowCount() == rows;
            },
            10000);
    };
    ASSERT_TRUE(load(2));
    EXPECT_EQ((QStringList{"1:1", "2:2"}), texts(form));

    for (const QString& t : {QStringLiteral("早上好"), QStringLiteral("再见")}) {
        form.input()->setText(t);
        form.addReply();
        ASSERT_TRUE(lctest::pumpUntil([&] {
            room.drain(form);
            return texts(form).last().endsWith(t);
        }));
    }
    EXPECT_EQ((QStringList{"1:1", "2:2", "早上好", "再见"}), texts(form));
    // A row's widget is made when the row is first painted.
    ASSERT_TRUE(lctest::pumpUntil([&] {
        return form.view()->rowWidget(idOf(form, QStringLiteral("早上好"))) &&
               form.view()->rowWidget(idOf(form, QStringLiteral("再见")));
    }));
    auto* first =
        qobject_cast<CYnCustomReplyViewItem*>(form.view()->rowWidget(idOf(form, QStringLiteral("早上好"))));
    auto* second =
        qobject_cast<CYnCustomReplyViewItem*>(form.view()->rowWidget(idOf(form, QStringLiteral("再见"))));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    first->editButton()->click();
    first->editor()->setText(QStringLiteral("改过"));
    first->commitEdit();
    second->deleteButton()->click();
    ASSERT_TRUE(lctest::pumpUntil([&] {
        room.drain(form);
        return form.view()->rowCount() == 3;
    }));
    flush();

    // Leave and enter again: the window is emptied, the load brings them back.
    room.leave();
    form.clearReplies();
    ASSERT_TRUE(load(3));
    EXPECT_EQ((QStringList{"1:1", "2:2", "改过"}), texts(form));

    // The database opened afresh, as at the next start.
    room.leave();
    form.clearReplies();
    flush();
    CYnDbMgr::instance().openUserDbAt(0, L"");
    CYnDbMgr::instance().openUserDbAt(600, root + L"/600/db/");
    flush();
    ASSERT_TRUE(load(3));
    EXPECT_EQ((QStringList{"1:1", "2:2", "改过"}), texts(form));

    // Another user has only the two read-only replies.
    room.leave();
    form.clearReplies();
    flush();
    CYnDbMgr::instance().openUserDbAt(601, root + L"/601/db/");
    flush();  // the new user's tables are made on the worker
    ASSERT_TRUE(load(2));
    EXPECT_EQ((QStringList{"1:1", "2:2"}), texts(form));

    room.leave();
    flush();
    CYnDbMgr::instance().openUserDbAt(0, L"");
}
