/*
 * Keeps the input as a rich document in which each emoticon, mention and picture is one image
 * character, and turns that document back into message text. Every insertion records the image's
 * name and kind; messageParts() and messageWeights() read that record to build the text and to
 * measure it. Animated images run through one QMovie per URL, whose frames replace the document's
 * resource. Each change of the text ends in onTextChanged(), which cuts what exceeds the limit,
 * while paste and drop sort their data into pictures, files, emoticons or plain text first.
 */
#include "YnTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QMimeData>
#include <QMovie>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtMath>

#include "YnEmojiTable.h"
#include "YnTextLimit.h"

CYnTextEdit::CYnTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    connect(this, &QTextEdit::textChanged, this, &CYnTextEdit::onTextChanged);
    setMouseTracking(true);
}

CYnTextEdit::~CYnTextEdit() = default;

void CYnTextEdit::setPlaceholderText(const QString& text)
{
    // Kept apart from the base class, whose placeholder onTextChanged() blanks while there is
    // content and restores from here.
    m_placeholder = text;
    QTextEdit::setPlaceholderText(text);
}

// Kinds are keyed by name, so noting a name again changes the kind of all images that carry it.
void CYnTextEdit::noteImage(const QString& name, YnMessagePart::Kind kind)
{
    m_imageKinds.insert(name, kind);
}

void CYnTextEdit::relayout()
{
    // Setting the same wrap width again makes QTextEdit lay the document out anew, and marking it
    // dirty repaints images whose resource changed under an unchanged name.
    setLineWrapColumnOrWidth(lineWrapColumnOrWidth());
    document()->markContentsDirty(0, document()->characterCount());
}

QSize CYnTextEdit::shownImageSize(const QSize& natural) const
{
    // A line is as tall as its tallest picture (which stands on the
    // baseline) and the text's descent: a taller picture than the box can
    // show above that descent leaves its line cut whatever the scrolling.
    ensurePolished();
    // With a viewport height of 100, a margin of 4 and a descent of 4, 88 remain: a picture of
    // 400x176 is then shown at 200x88. Polishing comes first so that a style sheet's font is
    // already applied.
    const qreal room = maximumViewportSize().height() - 2 * document()->documentMargin() -
                       QFontMetricsF(document()->defaultFont()).descent();
    const int tallest = qFloor(room);
    // An unreadable picture has an invalid size, which is passed through for the caller to test; a
    // box without usable height leaves the natural size alone.
    if (!natural.isValid() || tallest <= 0 || natural.height() <= tallest) return natural;
    return natural.scaled(QSize(natural.width(), tallest), Qt::KeepAspectRatio);
}

void CYnTextEdit::insertImage(const QUrl& url, const QString& filePath)
{
    // An emoticon is named by its symbol and drawn from the resources;
    // anything else is a picture.
    const QString name = url.toString();
    // A symbol missing from the table still counts as an emoticon when its file is a resource and
    // its name is no absolute path.
    const bool emoticon = CYnEmojiTable::instance().findByTextSymbol(name) != nullptr ||
                          (filePath.startsWith(QLatin1String(":/")) && !name.startsWith(QLatin1Char('/')));
    insertImageAs(url, filePath, emoticon ? YnMessagePart::Emoticon : YnMessagePart::Picture);
}

void CYnTextEdit::insertImageAs(const QUrl& url, const QString& filePath, YnMessagePart::Kind kind)
{
    setFocus();
    const QString name = url.toString();
    // Must precede the insertion: that fires textChanged, and onTextChanged() weighs the image by
    // its kind. An emoticon not yet noted would count as a picture, two characters too long.
    noteImage(name, kind);

    QTextImageFormat format;
    format.setName(name);
    // Sized from the start: the line is laid out (and scrolled into view)
    // at its final height before the first frame arrives.
    const QSize shown = shownImageSize(QImageReader(filePath).size());
    if (shown.isValid()) {
        format.setWidth(shown.width());
        format.setHeight(shown.height());
    }
    textCursor().insertImage(format);
    // A URL seen before already has its resource and movie, and those serve all copies of the
    // image in the document.
    if (m_urls.contains(url))
        return;
    m_urls.append(url);
    // Opened only to find out whether the file can be read; QMovie and QImage open it again by its
    // path.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;  // the document shows its broken-picture placeholder
    auto* movie = new QMovie(filePath, QByteArray(), this);
    movie->setCacheMode(QMovie::CacheNone);
    m_movies.append(movie);
    // Registered before start(), which can deliver the first frame at once: animate() drops frames
    // of a movie it does not find here.
    m_movieUrls.insert(movie, url);
    connect(movie, &QMovie::frameChanged, this, &CYnTextEdit::animate);
    movie->start();
    // A still picture (or one QMovie cannot read) still needs its resource.
    if (!movie->isValid()) {
        QImage image(filePath);
        if (!image.isNull())
            document()->addResource(QTextDocument::ImageResource, url, image);
    }
    file.close();
}

void CYnTextEdit::animate(int)
{
    // The movie is known only through sender(), so a direct call does nothing. The frame number is
    // not needed, as the movie holds its current pixmap.
    auto* movie = qobject_cast<QMovie*>(sender());
    if (!movie || !m_movieUrls.contains(movie))
        return;
    // Adding a resource under the same URL replaces the previous frame, so every copy of the image
    // advances together.
    document()->addResource(QTextDocument::ImageResource, m_movieUrls.value(movie), movie->currentPixmap());
    relayout();
}

void CYnTextEdit::insertDroppedImage(const QString& path)
{
    // The bare path, without a file scheme, serves as URL and thus as the image's name, which is
    // what later goes out between the braces.
    insertImageAs(QUrl(path), path, YnMessagePart::Picture);
}

void CYnTextEdit::insertImageFile(const QString& path)
{
    setFocus();
    insertDroppedImage(path);
}

// Draws "@name" into a transparent pixmap, so the mention is a single character that is deleted
// whole, while its name in the document is the token to be sent. For "Li" the token "(@Li@)"
// counts 6 towards the limit and the space after it 1.
void CYnTextEdit::insertMention(const QString& name)
{
    setFocus();
    const QString label = QStringLiteral("@") + name;
    const QFontMetrics fm(font());
    const int width = qMax(1, fm.horizontalAdvance(label));
    QPixmap pixmap(width, qMax(1, fm.height()));
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the document.
        QPainter p(&pixmap);
        p.setFont(font());
        p.setPen(QColor(0x45, 0xA1, 0xFA));
        p.drawText(pixmap.rect(), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, label);
    }
    const QString token = QStringLiteral("(@") + name + QStringLiteral("@)");
    document()->addResource(QTextDocument::ImageResource, QUrl(token), pixmap);
    noteImage(token, YnMessagePart::Mention);
    QTextImageFormat format;
    format.setName(token);
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    QTextCursor cursor = textCursor();
    cursor.insertImage(format);
    cursor.insertText(QStringLiteral(" "));
    setTextCursor(cursor);
    relayout();
}

// Walks blocks and fragments in document order and merges neighbouring text into one part. A
// paragraph break adds nothing, so the paragraphs "ab" and "cd" become the single part "abcd"; a
// line separator inside a paragraph does become a newline.
QList<YnMessagePart> CYnTextEdit::messageParts() const
{
    QList<YnMessagePart> parts;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QString name = format.toImageFormat().name();
                // One fragment may hold several copies of the same image.
                const int copies = qMax(1, fragment.length());
                // An image whose name was never noted is treated as a picture, here and in
                // messageWeights() alike.
                const auto kind = m_imageKinds.value(name, YnMessagePart::Picture);
                for (int i = 0; i < copies; ++i)
                    parts.append({kind, name});
            } else {
                // A U+FFFC that is no picture (pasted from a copy of one) is
                // nothing: it never goes out as text.
                QString text = withoutObjectMarks(fragment.text());
                if (text.isEmpty()) continue;
                text.replace(QChar::LineSeparator, QLatin1Char('\n'));
                text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
                if (!parts.isEmpty() && parts.last().kind == YnMessagePart::Text)
                    parts.last().value += text;
                else
                    parts.append({YnMessagePart::Text, text});
            }
        }
    }
    return parts;
}

// The weights must add up to the length of the text walk() builds from messageParts(); a change to
// a token's form there needs the same change here, or the limit cuts at the wrong length.
QVector<int> CYnTextEdit::messageWeights() const
{
    // Positions as in the plain text: a block break counts nothing (blocks
    // are joined with nothing), a picture as long as its token.
    QVector<int> weights(qMax(0, document()->characterCount() - 1), 0);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            const QString text = fragment.text();
            for (int i = 0; i < fragment.length(); ++i) {
                const int at = fragment.position() + i;
                if (at >= weights.size()) break;
                int weight = 1;
                if (format.isImageFormat()) {
                    const QString name = format.toImageFormat().name();
                    const auto kind = m_imageKinds.value(name, YnMessagePart::Picture);
                    // The 2 stands for the braces: a picture "/tmp/a.png" counts 10 + 2 = 12,
                    // while an emoticon or mention counts just its name.
                    weight = name.size() + (kind == YnMessagePart::Picture ? 2 : 0);
                } else if (i < text.size() && text.at(i) == QChar::ObjectReplacementCharacter) {
                    weight = 0;
                }
                weights[at] = weight;
            }
        }
    }
    return weights;
}

QString CYnTextEdit::walk(const QList<YnMessagePart>& parts) const
{
    QString out;
    for (const YnMessagePart& p : parts) {
        switch (p.kind) {
        case YnMessagePart::Text:
        case YnMessagePart::Emoticon:
        case YnMessagePart::Mention: out += p.value; break;
        case YnMessagePart::Picture: out += QLatin1Char('{') + p.value + QLatin1Char('}'); break;
        }
    }
    return out;
}

QString CYnTextEdit::toMessageText(bool clearAfter)
{
    // Read before clearing, since clearContent() also forgets the image kinds the text depends on.
    const QString text = walk(messageParts());
    if (clearAfter)
        clearContent();
    return text;
}

QString CYnTextEdit::messageText(bool clearAfter)
{
    return toMessageText(clearAfter);
}

QStringList CYnTextEdit::insertedPictures() const
{
    QStringList out;
    for (const YnMessagePart& p : messageParts())
        if (p.kind == YnMessagePart::Picture)
            out << p.value;
    return out;
}

// Text, URLs, kinds and movies go together. A URL left in m_urls would make insertImageAs() skip
// creating the movie and the resource when the same image is inserted again.
void CYnTextEdit::clearContent()
{
    clear();
    document()->clear();
    // Emptied before the movies are stopped, so that animate() ignores any frame still arriving
    // from them.
    m_movieUrls.clear();
    m_urls.clear();
    m_imageKinds.clear();
    for (QMovie* movie : m_movies) {
        movie->stop();
        delete movie;
    }
    m_movies.clear();
}

void CYnTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Preedit text is not yet in the document, which may still be empty while the user composes;
    // this flag hides the placeholder meanwhile. The explicit onTextChanged() call below applies
    // it even if the document did not change.
    m_composing = !event->preeditString().isEmpty();
    QTextEdit::inputMethodEvent(event);
    onTextChanged();
}

void CYnTextEdit::onTextChanged()
{
    // Cutting the text changes the document and fires textChanged again; the flag stops that inner
    // call.
    if (m_inTextChanged)
        return;
    m_inTextChanged = true;
    QTextEdit::setPlaceholderText((!document()->isEmpty() || m_composing) ? QString() : m_placeholder);
    setFocus();
    ensureCursorVisible();
    // -1 means no limit. With a limit of 10 and weights adding up to 12, 2 units are cut at the
    // cursor.
    if (m_maxLength != -1) {
        const QVector<int> weights = messageWeights();
        int length = 0;
        for (int w : weights) length += w;
        if (length > m_maxLength) cutTextOverLimit(this, length - m_maxLength, weights);
    }
    m_inTextChanged = false;
}

void CYnTextEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QTextEdit::dragEnterEvent(event);
}

void CYnTextEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QTextEdit::dragMoveEvent(event);
}

// Each URL is handled on its own: a loadable picture is inserted, another existing path is
// signalled to the owner, a resource URL becomes an emoticon, and the rest is inserted as text.
void CYnTextEdit::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    for (const QUrl& url : urls) {
        const QString local = url.toLocalFile();
        if (!local.isEmpty() && !QPixmap(local).isNull()) {
            insertDroppedImage(local);
        } else if (!local.isEmpty() && QFileInfo::exists(local)) {
            emit signalDropFile(local);
        } else {
            const QString text = url.toString();
            if (text.size() > 3 && text.startsWith(QLatin1String("qrc"))) {
                // Dropping "qrc" turns "qrc:/a/b.png" into the resource path ":/a/b.png". Without
                // a resolver, or when it returns an empty symbol, nothing is inserted.
                const QString resource = text.mid(3);
                const QString symbol = emoticonPathResolver ? emoticonPathResolver(resource) : QString();
                if (!symbol.isEmpty())
                    insertImage(QUrl(symbol), resource);
            } else {
                setFocus();
                textCursor().insertText(withoutObjectMarks(text));
            }
        }
    }
    event->acceptProposedAction();
    viewport()->setCursor(Qt::IBeamCursor);
}

bool CYnTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // Images and URLs are accepted here so that QTextEdit hands them on to insertFromMimeData().
    return source->hasImage() || source->hasUrls() || QTextEdit::canInsertFromMimeData(source);
}

void CYnTextEdit::insertFromMimeData(const QMimeData*)
{
    // Every paste goes through the same rules as the paste command, so no
    // foreign HTML (and no picture it names) slips into the document.
    pasteFromClipboard();
}

// The picture is saved first because insertion reads it back from its path. False means that
// nothing was inserted: the image is null, no path is provided or saving failed.
bool CYnTextEdit::insertSavedImage(const QImage& image)
{
    if (image.isNull() || !pasteImagePath)
        return false;
    const QString path = pasteImagePath();
    if (path.isEmpty() || !image.save(path))
        return false;
    insertDroppedImage(path);
    return true;
}

// The order decides what a clipboard with several formats gives: image data first, then local file
// URLs, then an absolute path to a picture, and plain text last.
void CYnTextEdit::pasteFromClipboard()
{
    setFocus();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    if (data->hasImage()) {
        insertSavedImage(qvariant_cast<QImage>(data->imageData()));
        return;
    }
    const QString text = data->text();
    const QUrl url(text.trimmed());
    if (url.isLocalFile()) {
        const QString local = url.toLocalFile();
        if (!QPixmap(local).isNull()) {
            insertDroppedImage(local);
            return;
        }
        std::vector<QString> files;
        for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            line = line.trimmed();
            // A line that is not a file URL is passed on as it stands, trimmed.
            files.push_back(QUrl(line).isLocalFile() ? QUrl(line).toLocalFile() : line);
        }
        if (files.empty())
            files.push_back(local);
        emit signalPasterFile(files);
        return;
    }
    if (!text.isEmpty() && QFileInfo(text).isAbsolute() && QFileInfo::exists(text)) {
        // The picture is saved anew through pasteImagePath, so the message names the copy and not
        // the pasted path. If that fails, the path is inserted as text.
        const QImage image(text);
        if (!image.isNull() && insertSavedImage(image))
            return;
    }
    // Plain text only: no markup from the clipboard enters the input.
    textCursor().insertText(withoutObjectMarks(text));
}
