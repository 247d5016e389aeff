#pragma once
// The rich chat input: animated emoticons, mentions and pictures inside the
// text, turned back into the outgoing message text on send.
//
// Outgoing text: an emoticon is its text symbol ("[爱心]"), a mention is
// "(@" + name + "@)", any other picture is "{" + local path + "}". What each
// image stands for is recorded when it is inserted, so text the user typed
// that merely looks like a token stays text (see messageParts()).
#include <QHash>
#include <QList>
#include <QSet>
#include <QTextEdit>
#include <QUrl>
#include <QVector>
#include <functional>
#include <vector>

class QMovie;

struct YnMessagePart
{
    enum Kind { Text, Emoticon, Mention, Picture };
    Kind kind = Text;
    QString value;  // the text, the symbol, the "(@name@)" token, or the picture path
    bool operator==(const YnMessagePart& o) const { return kind == o.kind && value == o.value; }
};

class CYnTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit CYnTextEdit(QWidget* parent = nullptr);
    ~CYnTextEdit() override;

    void setPlaceholderText(const QString& text);
    // Limits the message text (a picture counts as long as its token): what
    // goes over is cut where it was typed, the pictures elsewhere stay.
    void setMaxLength(int maxLength) { m_maxLength = maxLength; }
    int maxLength() const { return m_maxLength; }

    // Inserts an emoticon (url = its text symbol) or any animated picture.
    void insertImage(const QUrl& url, const QString& filePath);
    void insertDroppedImage(const QString& path);
    void insertImageFile(const QString& path);
    void insertMention(const QString& name);

    QString toMessageText(bool clearAfter);
    QString messageText(bool clearAfter);
    // The same walk, keeping what each piece is.
    QList<YnMessagePart> messageParts() const;
    // Local paths of the pictures that were inserted (pasted, dropped, chosen).
    QStringList insertedPictures() const;

    void clearContent();
    void pasteFromClipboard();

    std::function<QString(const QString& resourcePath)> emoticonPathResolver;
    std::function<QString()> pasteImagePath;

    int movieCount() const { return m_movies.size(); }
    bool isComposing() const { return m_composing; }

signals:
    void signalDropFile(QString fileName);
    void signalDropImage(QString imageName);
    void signalDropEmotion(QString name);
    void signalPasterFile(std::vector<QString> files);

public slots:
    void animate(int frame);

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private slots:
    void onTextChanged();

private:
    QString walk(const QList<YnMessagePart>& parts) const;
    // What each document position counts in the message text.
    QVector<int> messageWeights() const;
    void insertImageAs(const QUrl& url, const QString& filePath, YnMessagePart::Kind kind);
    // The size a picture of `natural` size is drawn at: no taller than a
    // line the box shows whole, its aspect kept.
    QSize shownImageSize(const QSize& natural) const;
    void noteImage(const QString& name, YnMessagePart::Kind kind);
    void relayout();
    bool insertSavedImage(const QImage& image);

    int m_maxLength = -1;
    QString m_placeholder;
    bool m_composing = false;
    QList<QUrl> m_urls;
    QList<QMovie*> m_movies;
    QHash<QMovie*, QUrl> m_movieUrls;
    QHash<QString, YnMessagePart::Kind> m_imageKinds;
    bool m_inTextChanged = false;
};
