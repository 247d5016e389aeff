#pragma once
// The room notice above the live chat: the teacher's text with its web
// addresses as links. The text is escaped piece by piece (the text between
// addresses and each address apart), so nothing of it becomes markup.
#include <QLabel>
#include <QString>

class CYnLiveFormChatNotice : public QLabel
{
    Q_OBJECT
public:
    explicit CYnLiveFormChatNotice(QWidget* parent = nullptr);

    void setNotice(const QString& text);
    QString rawText() const { return m_raw; }

    // The notice as label markup: escaped text, line breaks, links.
    static QString linkify(const QString& text);

public slots:
    // The chat view opens activated links itself.
    void openUrl(QString url);

private:
    QString m_raw;
};
