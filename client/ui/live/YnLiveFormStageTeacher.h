#pragma once
// The teacher card at the stage's left end: the room teacher's animated
// avatar, name, ident badge and the three running totals (cash rewards,
// flowers, gold microphones). The live window's event entry drives it; it
// also owns the ranking ceremony popup, which stays closed while its switch
// is off (the program never turns it on).
#include <QPointer>
#include <QString>
#include <QWidget>

#include "IYnLiveFormStage.h"

class CYnLiveFormStageAvatarLabel;
class CYnLiveFormStageCeremony;
class IYnLiveHandle;
class QLabel;
class QTimer;

// n up to 10000 as the decimal number, above as "%.1f万" of n / 10000.
QString formatCount(qint64 n);
inline QString formatCount(int n)
{
    return formatCount(static_cast<qint64>(n));
}
// Above 10000 as "%.1f万" of x / 10000, otherwise "%.2f".
QString formatMoney(double x);

class CYnLiveFormStageTeacher : public QWidget, public IYnLiveFormStageTeacher
{
    Q_OBJECT
public:
    explicit CYnLiveFormStageTeacher(QWidget* parent = nullptr);
    ~CYnLiveFormStageTeacher() override;

    // Totals back to zero, animation stopped, the ceremony hidden.
    void reset();

    void addFlowers(int count) override;
    void addGoldMic(int count) override;
    void setFlowerCount(int count) override;
    void setGoldMicCount(int count) override;
    void setRewardTotal(double amount) override;
    void setTeacherName(const QString& name) override;
    void setIdent(int kind) override;
    void setAvatar(const QString& path) override;
    QString teacherName() const override;
    QString avatarPath() const override;

    void showCeremony(bool activateLater);
    void hideCeremony(bool immediately);
    // Nothing in the program turns the ceremony on; the popup is built and
    // kept working for the day it is.
    void setCeremonyEnabled(bool on) { m_ceremonyEnabled = on; }
    bool isCeremonyEnabled() const { return m_ceremonyEnabled; }

    CYnLiveFormStageAvatarLabel* avatar() const { return m_avatar; }
    CYnLiveFormStageCeremony* ceremony() const;
    QLabel* labelTeacherName() const { return m_labelTeacherName; }
    QLabel* labelTeacherIdent() const { return m_labelTeacherIdent; }
    QLabel* labelFlower() const { return m_labelFlower; }
    QLabel* labelReward() const { return m_labelReward; }
    QLabel* labelGoldMic() const { return m_labelGoldMic; }
    qint64 flowerTotal() const { return m_flowers; }
    qint64 goldMicTotal() const { return m_goldMics; }

    // The ident badge of a kind (1 superfine, 2 five star, 3 popular), or
    // empty for any other kind.
    static QString identPicture(int kind);

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;

private:
    IYnLiveHandle* handle() const;

    QPointer<QWidget> m_window;
    CYnLiveFormStageAvatarLabel* m_avatar = nullptr;
    QPointer<CYnLiveFormStageCeremony> m_ceremony;
    QTimer* m_ceremonyTimer = nullptr;
    QLabel* m_labelTeacherName = nullptr;
    QLabel* m_labelTeacherIdent = nullptr;
    QLabel* m_labelFlower = nullptr;
    QLabel* m_labelReward = nullptr;
    QLabel* m_labelGoldMic = nullptr;
    bool m_ceremonyEnabled = false;
    // The totals are counted here, not read back from their labels, so that
    // a total shown as "1.2万" still counts on.
    qint64 m_flowers = 0;
    qint64 m_goldMics = 0;
};
