#pragma once
// The rating window the teacher's review request opens for every other
// participant: our own page (MarkTemplate.html) with the teacher's name and
// picture, five stars and a comment; its submit comes back to commitMark.
#include <QString>

#include "YnDragWidget.h"

class CYnWebView;
class QLabel;
class QPushButton;
class QTimer;

class CYnLiveFormMark : public CYNDragWidget
{
    Q_OBJECT
public:
    static const char* const kTemplateUrl;

    CYnLiveFormMark(int ratedTeacherId, QWidget* parent = nullptr);
    ~CYnLiveFormMark() override;

    void setNameHead(const QString& name, const QString& head);

    bool isPageLoaded() const { return m_pageLoaded; }
    int ratedTeacherId() const { return m_ratedTeacherId; }
    CYnWebView* webView() const { return m_view; }
    QPushButton* closeButton() const { return m_close; }

public slots:
    // Called by the page: the score "1" to "5" and the comment.
    void commitMark(QString strStar, QString strMessage);

private:
    void onLoadFinished(bool ok);
    void onWindowObjectCleared();

    bool m_pageLoaded = false;
    int m_ratedTeacherId = 0;
    QString m_teacherName;
    QString m_teacherHead;
    CYnWebView* m_view = nullptr;
    QPushButton* m_close = nullptr;
};

// The teacher's thanks for a five-star review, over the live window for
// five seconds (a click closes it at once).
class CYnLiveFormMarkResult : public CYNWidget
{
    Q_OBJECT
public:
    explicit CYnLiveFormMarkResult(QWidget* parent = nullptr);

    void setTeacher(const QString& name, const QPixmap& head);
    void setStudentName(const QString& text);

    QTimer* closeTimer() const { return m_timer; }
    QLabel* teacherLabel() const { return m_labelTeacher; }
    QLabel* studentLabel() const { return m_labelStudent; }

protected:
    void showEvent(QShowEvent* ev) override;
    void mousePressEvent(QMouseEvent* ev) override;
    void paintUnderBody(QPainter* painter, const QRect& body) override;

private:
    // Without a compositor: the part of the live window the card covers,
    // as it looked when the card came up, dimmed by the card's own
    // background as a compositor would.
    QPixmap m_under;
    QLabel* m_head = nullptr;
    QLabel* m_labelTeacher = nullptr;
    QLabel* m_labelStudent = nullptr;
    QLabel* m_labelThanks = nullptr;
    QLabel* m_labelRepacket = nullptr;
    QLabel* m_arrow = nullptr;
    QTimer* m_timer = nullptr;
};
